#include "FactorySettingWriter.h"

#include "Connector/ConnectorTreeBuilder.h"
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
        return BuildConnectorTree<ISettingWriter, CompositeSettingWriter, SelectorSettingWriter>(
            context, description,
            [&](const std::string& item) {
                return BuildSingleWriter(model, printerBuffer, context, item, device, printerName, ql1Buffer, folder,
                                         writerWanted);
            },
            [](SelectorSettingWriter& selector, const std::string& name) { selector.SelectWriter(name); });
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
    std::string name;
    bool member = false;
    switch (ReadConnectorItem(context, item, 'W', &name, &member)) {
    case ConnectorItemState::kInvalid:
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, nullptr,
                       "FactorySettingWriter::BuildSingleWriter failed : invalid parameter");
        return false;
    case ConnectorItemState::kSkipped:
        return true;
    case ConnectorItemState::kWanted:
        break;
    }
    *writerWanted = true;
    const ConnectorDescriptor descriptor(name);
    std::unique_ptr<ValueFormattor> formattor =
        context.mapFiles != nullptr ? FactoryValueFormattor::Build(*context.mapFiles, descriptor.GetKind(), false)
                                    : FactoryValueFormattor::Build(folder, descriptor.GetKind(), false);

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
    AddBuiltConnector(context, name, member, std::move(writer));
    return true;
}

} // namespace KyvSettingInternal
