#include "FactorySettingReader.h"

#include "Connector/ConnectorTreeBuilder.h"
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
        return BuildConnectorTree<ISettingReader, CompositeSettingReader, SelectorSettingReader>(
            context, description,
            [&](const std::string& item) {
                return BuildSingleReader(model, printerBuffer, context, item, device, printerName, documentBuffer,
                                         ql1Buffer, folder, readerWanted);
            },
            [](SelectorSettingReader& selector, const std::string& name) { selector.SelectReader(name); });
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
    std::string name;
    bool member = false;
    switch (ReadConnectorItem(context, item, 'R', &name, &member)) {
    case ConnectorItemState::kInvalid:
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, nullptr,
                       "FactorySettingReader::BuildSingleReader failed : invalid parameter");
        return false;
    case ConnectorItemState::kSkipped:
        return true;
    case ConnectorItemState::kWanted:
        break;
    }
    *readerWanted = true;
    const ConnectorDescriptor descriptor(name);
    std::unique_ptr<ValueFormattor> formattor =
        context.mapFiles != nullptr ? FactoryValueFormattor::Build(*context.mapFiles, descriptor.GetKind(), true)
                                    : FactoryValueFormattor::Build(folder, descriptor.GetKind(), true);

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
    AddBuiltConnector(context, name, member, std::move(reader));
    return true;
}

} // namespace KyvSettingInternal
