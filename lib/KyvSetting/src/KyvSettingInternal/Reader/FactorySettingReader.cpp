/*
 * Supplies the reader side of a connector-tree builder shared through templates: the list of
 * reader classes, the letter 'R' that marks the items wanted, and two callbacks for selecting and
 * logging. BuildConnectors does the parsing and construction and hands back the finished tree,
 * which the caller owns.
 */
#include "FactorySettingReader.h"

#include "Connector/ConnectorTreeBuilder.h"
#include "KyvSettingLog.h"
#include "Reader/CompositeSettingReader.h"
#include "Reader/ConcreteReader/DevmodeSettingReader.h"
#include "Reader/ConcreteReader/DevmodeGSettingReader.h"
#include "Reader/ConcreteReader/DriverSettingReader.h"
#include "Reader/ConcreteReader/DriverPSettingReader.h"
#include "Reader/ConcreteReader/PrinterSettingReader.h"
#include "Reader/ConcreteReader/QL1SettingReader.h"
#include "Reader/ConcreteReader/RegSettingReader.h"
#include "Reader/SelectorSettingReader.h"

namespace KyvSettingInternal {

namespace {

using ReaderKinds = ConnectorKinds<ISettingReader, 'R', CompositeSettingReader, SelectorSettingReader,
                                   PrinterSettingReader, DriverSettingReader, QL1SettingReader, RegSettingReader,
                                   DevmodeSettingReader, DevmodeGSettingReader, DriverPSettingReader>;

} // namespace

// The three buffers have the same type, so the compiler will not notice two of them swapped; a
// reader would then work on another reader's list. Their order has to match in the callers, here
// and in the braces below.
std::unique_ptr<ISettingReader> FactorySettingReader::Build(const char16_t* printerName, const char16_t* model,
                                                            Context& context, const std::string& description,
                                                            IKyvMclInterface* device,
                                                            intersettings::IPrinterSettingsSync* printerBuffer,
                                                            intersettings::IPrinterSettingsSync* documentBuffer,
                                                            intersettings::IPrinterSettingsSync* ql1Buffer,
                                                            const std::u16string& folder, bool* readerWanted) {
    // The selection callback matters because a new selector starts with the first name in map
    // order, not in description order. For "QL1,R;DRV,R" it starts on "DRV", and selecting "QL1"
    // by name makes the first item active.
    return BuildConnectors<ReaderKinds>(
        context, description, {printerName, model, device, printerBuffer, documentBuffer, ql1Buffer, folder},
        readerWanted, [](SelectorSettingReader& selector, const std::string& name) { selector.SelectReader(name); },
        [](const char* function, const char* failure) {
            // Logged with a null object, as Build is static and has no reader to name.
            KYVSETTING_LOG(KYVBASE_LOG_ERROR, nullptr, "FactorySettingReader::%S failed : %S", function, failure);
        });
}

} // namespace KyvSettingInternal
