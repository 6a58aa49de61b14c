#include "FactorySettingWriter.h"

#include "KyvSettingLog.h"
#include "ValueFormattor/FactoryValueFormattor.h"
#include "Writer/CompositeSettingWriter.h"
#include "Writer/ConcreteWriter/DevmodeGSettingWriter.h"
#include "Writer/ConcreteWriter/DevmodeSettingWriter.h"
#include "Writer/ConcreteWriter/DriverPSettingWriter.h"
#include "Writer/ConcreteWriter/DriverSettingWriter.h"
#include "Writer/ConcreteWriter/PrinterSettingWriter.h"
#include "Writer/ConcreteWriter/QL1SettingWriter.h"
#include "Writer/ConcreteWriter/RegSettingWriter.h"
#include "Writer/SelectorSettingWriter.h"

#include <new>

namespace KyvSettingInternal {

std::unique_ptr<ISettingWriter> FactorySettingWriter::Build(const char16_t* printerName, const char16_t* model,
                                                            Context& context, const std::string& description,
                                                            IKyvMclInterface* device,
                                                            intersettings::IPrinterSettingsSync* printerBuffer,
                                                            intersettings::IPrinterSettingsSync* ql1Buffer,
                                                            const std::u16string& folder, bool* writerWanted) {
    try {
        size_t start = 0;
        for (size_t separator = description.find(';'); separator != std::string::npos;
             separator = description.find(';', start)) {
            if (!BuildSingleWriter(model, printerBuffer, context, description.substr(start, separator - start), device,
                                   printerName, ql1Buffer, folder, writerWanted)) {
                return nullptr;
            }
            context.severalItems = true;
            start = separator + 1;
        }
        if (!BuildSingleWriter(model, printerBuffer, context, description.substr(start), device, printerName, ql1Buffer,
                               folder, writerWanted)) {
            return nullptr;
        }
        if (context.compositeWanted) {
            context.connectors.emplace(ConnectorDescriptor::KindName(ConnectorDescriptor::kVariable),
                                       std::make_unique<CompositeSettingWriter>(context.members));
        }
        if (context.severalItems) {
            auto selector = std::make_unique<SelectorSettingWriter>(std::move(context.connectors));
            context.connectors.clear();
            if (context.defaultChosen) {
                selector->SelectWriter(context.defaultName);
            }
            return selector;
        }
        if (context.connectors.empty()) {
            return nullptr;
        }
        context.singleName = context.connectors.begin()->first;
        std::unique_ptr<ISettingWriter> single = std::move(context.connectors.begin()->second);
        context.connectors.clear();
        context.members.clear();
        return single;
    } catch (const std::bad_alloc&) {
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, nullptr, "FactorySettingWriter::Build failed : memory allocation failed");
        return nullptr;
    }
}

bool FactorySettingWriter::BuildSingleWriter(const char16_t* model, intersettings::IPrinterSettingsSync* printerBuffer,
                                             Context& context, const std::string& item, IKyvMclInterface* device,
                                             const char16_t* printerName,
                                             intersettings::IPrinterSettingsSync* ql1Buffer,
                                             const std::u16string& folder, bool* writerWanted) {
    size_t comma = item.rfind(',');
    if (comma == std::string::npos) {
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, nullptr,
                       "FactorySettingWriter::BuildSingleWriter failed : invalid parameter");
        return false;
    }
    const std::string flags = item.substr(comma + 1);
    const bool member = flags.find("W*") != std::string::npos;
    if (flags.find('W') == std::string::npos) {
        return true;
    }
    *writerWanted = true;
    const std::string name = item.substr(0, comma);
    const ConnectorDescriptor descriptor(name);
    std::unique_ptr<ValueFormattor> formattor = FactoryValueFormattor::Build(folder, descriptor.GetKind(), false);
    if (!context.defaultChosen) {
        context.defaultChosen = true;
        context.defaultName = name;
    }

    std::unique_ptr<ISettingWriter> writer;
    switch (descriptor.GetKind()) {
    case ConnectorDescriptor::kPrinter:
        writer = std::make_unique<PrinterSettingWriter>(device, member, std::move(formattor));
        break;
    case ConnectorDescriptor::kDriver:
        writer = std::make_unique<DriverSettingWriter>(member, printerName, printerBuffer, std::move(formattor));
        break;
    case ConnectorDescriptor::kUserInterface:
        writer = std::make_unique<QL1SettingWriter>(member, descriptor, printerName, ql1Buffer, std::move(formattor));
        break;
    case ConnectorDescriptor::kRegistry:
        writer = std::make_unique<RegSettingWriter>(std::move(formattor), descriptor, member, printerName);
        break;
    case ConnectorDescriptor::kDevmode:
        writer = std::make_unique<DevmodeSettingWriter>(member, printerName);
        break;
    case ConnectorDescriptor::kDevmodeGlobal:
        writer = std::make_unique<DevmodeGSettingWriter>(member, printerName);
        break;
    case ConnectorDescriptor::kDriverDocument:
        writer =
            std::make_unique<DriverPSettingWriter>(member, printerName, printerBuffer, model, std::move(formattor));
        break;
    case ConnectorDescriptor::kVariable:
        context.compositeWanted = true;
        return true;
    default:
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, nullptr,
                       "FactorySettingWriter::BuildSingleWriter failed : invalid description");
        return false;
    }
    if (writer == nullptr) {
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, nullptr, "FactorySettingWriter::BuildSingleWriter failed : null writer");
        return false;
    }
    ISettingWriter* built = writer.get();
    // A name already taken keeps its first connector; the second one is not kept at all.
    if (!context.connectors.emplace(name, std::move(writer)).second) {
        return true;
    }
    if (member) {
        context.members.push_back(built);
    }
    return true;
}

} // namespace KyvSettingInternal
