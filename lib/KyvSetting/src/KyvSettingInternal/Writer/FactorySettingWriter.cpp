/*
 * Instantiates the shared connector builder for writers. The type list names the composite, the
 * selector and the concrete writers it can create, and the letter 'W' picks the items that get
 * one. Build passes the handle's resources through and adds two callbacks, one to select a writer
 * and one to log failures.
 */
#include "FactorySettingWriter.h"

#include "Connector/ConnectorTreeBuilder.h"
#include "KyvSettingLog.h"
#include "Writer/CompositeSettingWriter.h"
#include "Writer/ConcreteWriter/DevmodeSettingWriter.h"
#include "Writer/ConcreteWriter/DevmodeGSettingWriter.h"
#include "Writer/ConcreteWriter/DriverSettingWriter.h"
#include "Writer/ConcreteWriter/DriverPSettingWriter.h"
#include "Writer/ConcreteWriter/PrinterSettingWriter.h"
#include "Writer/ConcreteWriter/QL1SettingWriter.h"
#include "Writer/ConcreteWriter/RegSettingWriter.h"
#include "Writer/SelectorSettingWriter.h"

namespace KyvSettingInternal {

namespace {

using WriterKinds = ConnectorKinds<ISettingWriter, 'W', CompositeSettingWriter, SelectorSettingWriter,
                                   PrinterSettingWriter, DriverSettingWriter, QL1SettingWriter, RegSettingWriter,
                                   DevmodeSettingWriter, DevmodeGSettingWriter, DriverPSettingWriter>;

} // namespace

std::unique_ptr<ISettingWriter> FactorySettingWriter::Build(const char16_t* printerName, const char16_t* model,
                                                            Context& context, const std::string& description,
                                                            IKyvMclInterface* device,
                                                            intersettings::IPrinterSettingsSync* printerBuffer,
                                                            intersettings::IPrinterSettingsSync* ql1Buffer,
                                                            const std::u16string& folder, bool* writerWanted) {
    // The resources are matched by position, and both buffers have the same pointer type: swapping
    // them would compile and send driver settings to the user-interface buffer. The selection
    // callback is needed because the selector starts with the first name in map order: for
    // "QL1,W;DRV,W" that is "DRV", while the first writing item is "QL1".
    return BuildConnectors<WriterKinds>(
        context, description, {printerName, model, device, printerBuffer, nullptr, ql1Buffer, folder}, writerWanted,
        [](SelectorSettingWriter& selector, const std::string& name) { selector.SelectWriter(name); },
        [](const char* function, const char* failure) {
            // Build is static and has no writer to name as the source, hence the null.
            KYVSETTING_LOG(KYVBASE_LOG_ERROR, nullptr, "FactorySettingWriter::%S failed : %S", function, failure);
        });
}

} // namespace KyvSettingInternal
