#include "FactorySettingReader.h"

#include "KyvSettingLog.h"
#include "Reader/CompositeSettingReader.h"
#include "Reader/ConcreteReader/DevmodeGSettingReader.h"
#include "Reader/ConcreteReader/DevmodeSettingReader.h"
#include "Reader/ConcreteReader/DriverPSettingReader.h"
#include "Reader/ConcreteReader/DriverSettingReader.h"
#include "Reader/ConcreteReader/PrinterSettingReader.h"
#include "Reader/ConcreteReader/QL1SettingReader.h"
#include "Reader/ConcreteReader/RegSettingReader.h"
#include "Reader/SelectorSettingReader.h"
#include "ValueFormattor/FactoryValueFormattor.h"

#include <new>

namespace KyvSettingInternal {

std::unique_ptr<ISettingReader> FactorySettingReader::Build(const char16_t* printerName, const char16_t* model,
                                                            Context& context, const std::string& description,
                                                            IKyvMclInterface* device,
                                                            intersettings::IPrinterSettingsSync* printerBuffer,
                                                            intersettings::IPrinterSettingsSync* documentBuffer,
                                                            intersettings::IPrinterSettingsSync* ql1Buffer,
                                                            const std::u16string& folder, bool* readerWanted) {
    try {
        size_t start = 0;
        for (size_t separator = description.find(';'); separator != std::string::npos;
             separator = description.find(';', start)) {
            if (!BuildSingleReader(model, printerBuffer, context, description.substr(start, separator - start), device,
                                   printerName, documentBuffer, ql1Buffer, folder, readerWanted)) {
                return nullptr;
            }
            context.severalItems = true;
            start = separator + 1;
        }
        if (!BuildSingleReader(model, printerBuffer, context, description.substr(start), device, printerName,
                               documentBuffer, ql1Buffer, folder, readerWanted)) {
            return nullptr;
        }
        if (context.compositeWanted) {
            context.connectors.emplace(ConnectorDescriptor::KindName(ConnectorDescriptor::kVariable),
                                       std::make_unique<CompositeSettingReader>(context.members));
        }
        if (context.severalItems) {
            auto selector = std::make_unique<SelectorSettingReader>(std::move(context.connectors));
            context.connectors.clear();
            if (context.defaultChosen) {
                selector->SelectReader(context.defaultName);
            }
            return selector;
        }
        if (context.connectors.empty()) {
            return nullptr;
        }
        context.singleName = context.connectors.begin()->first;
        std::unique_ptr<ISettingReader> single = std::move(context.connectors.begin()->second);
        context.connectors.clear();
        context.members.clear();
        return single;
    } catch (const std::bad_alloc&) {
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, nullptr, "FactorySettingReader::Build failed : memory allocation failed");
        return nullptr;
    }
}

bool FactorySettingReader::BuildSingleReader(const char16_t* model, intersettings::IPrinterSettingsSync* printerBuffer,
                                             Context& context, const std::string& item, IKyvMclInterface* device,
                                             const char16_t* printerName,
                                             intersettings::IPrinterSettingsSync* documentBuffer,
                                             intersettings::IPrinterSettingsSync* ql1Buffer,
                                             const std::u16string& folder, bool* readerWanted) {
    size_t comma = item.rfind(',');
    if (comma == std::string::npos) {
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, nullptr,
                       "FactorySettingReader::BuildSingleReader failed : invalid parameter");
        return false;
    }
    const std::string flags = item.substr(comma + 1);
    const bool member = flags.find("R*") != std::string::npos;
    if (flags.find('R') == std::string::npos) {
        return true;
    }
    *readerWanted = true;
    const std::string name = item.substr(0, comma);
    const ConnectorDescriptor descriptor(name);
    std::unique_ptr<ValueFormattor> formattor = FactoryValueFormattor::Build(folder, descriptor.GetKind(), true);
    if (!context.defaultChosen) {
        context.defaultChosen = true;
        context.defaultName = name;
    }

    std::unique_ptr<ISettingReader> reader;
    switch (descriptor.GetKind()) {
    case ConnectorDescriptor::kPrinter:
        reader = std::make_unique<PrinterSettingReader>(device, member, std::move(formattor));
        break;
    case ConnectorDescriptor::kDriver:
        reader = std::make_unique<DriverSettingReader>(member, printerName, printerBuffer, std::move(formattor));
        break;
    case ConnectorDescriptor::kUserInterface:
        reader = std::make_unique<QL1SettingReader>(member, descriptor, printerName, ql1Buffer, std::move(formattor));
        break;
    case ConnectorDescriptor::kRegistry:
        reader = std::make_unique<RegSettingReader>(std::move(formattor), descriptor, member, printerName);
        break;
    case ConnectorDescriptor::kDevmode:
        reader = std::make_unique<DevmodeSettingReader>(member, printerName);
        break;
    case ConnectorDescriptor::kDevmodeGlobal:
        reader = std::make_unique<DevmodeGSettingReader>(member, printerName);
        break;
    case ConnectorDescriptor::kDriverDocument:
        reader = std::make_unique<DriverPSettingReader>(member, printerName, printerBuffer, documentBuffer, model,
                                                        std::move(formattor));
        break;
    case ConnectorDescriptor::kVariable:
        context.compositeWanted = true;
        return true;
    default:
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, nullptr,
                       "FactorySettingReader::BuildSingleReader failed : invalid description");
        return false;
    }
    if (reader == nullptr) {
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, nullptr, "FactorySettingReader::BuildSingleReader failed : null reader");
        return false;
    }
    ISettingReader* built = reader.get();
    // A name already taken keeps its first connector; the second one is not kept at all.
    if (!context.connectors.emplace(name, std::move(reader)).second) {
        return true;
    }
    if (member) {
        context.members.push_back(built);
    }
    return true;
}

} // namespace KyvSettingInternal
