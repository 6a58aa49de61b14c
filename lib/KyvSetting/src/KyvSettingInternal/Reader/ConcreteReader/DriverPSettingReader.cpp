/*
 * Chooses between two settings buffers by a registry flag looked up for the model. Pull fills the
 * chosen buffer, from printer data through the base class or from the DEVMODE through
 * LoadFromDevmode, and Get looks the key up in the buffer the flag selects at that moment. Pull
 * therefore has to come before Get for the buffer to hold the source's current list, and again
 * after the switch changes. Both buffers must be present whatever the flag says.
 */
#include "DriverPSettingReader.h"

#include "Connector/ConnectorConstants.h"
#include "Connector/DevmodeRecord.h"
#include "Connector/DriverRegistryFlag.h"
#include "Connector/PrivateSettingsBlock.h"
#include "Connector/ScopedPrinter.h"
#include "KyvSettingLog.h"

namespace KyvSettingInternal {

DriverPSettingReader::DriverPSettingReader(bool member, const char16_t* printerName,
                                           intersettings::IPrinterSettingsSync* driverBuffer,
                                           intersettings::IPrinterSettingsSync* documentBuffer,
                                           const char16_t* modelName, std::unique_ptr<IValueFormattor> formattor)
    : BufferSettingReader("DriverPSettingReader", ConnectorDescriptor(ConnectorDescriptor::kDriverDocument, ""), member,
                          printerName, std::move(formattor), driverBuffer, kDriverSettingsValue),
      documentBuffer_(documentBuffer), modelName_(modelName) {
    // A constructor has no result to answer with, so a null buffer is only logged here; Get and
    // Pull test for it again and answer false.
    if (driverBuffer == nullptr) {
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, this,
                       "DriverSettingReader::DriverPSettingReader error : null IPrinterSettingsSync");
    }
    if (documentBuffer == nullptr) {
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, this,
                       "DriverSettingReader::DriverPSettingReader error : null IPrinterDocSettingsSync");
    }
}

bool DriverPSettingReader::Get(std::string key, SettingData* data) {
    Check check = CheckGet(key, data);
    if (check != Check::Proceed) {
        return check == Check::Skip;
    }
    if (Buffer() == nullptr) {
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, this, "DriverPSettingReader::Get error : null IPrinterSettingsSync");
        return false;
    }
    // Tested before the flag is read, so a missing document buffer fails the request even for a
    // model whose switch is off.
    if (documentBuffer_.Get() == nullptr) {
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, this, "DriverPSettingReader::Get error : null IPrinterDocSettingsSync");
        return false;
    }
    // Uses the same flag as Pull, so the two agree on the buffer as long as the switch keeps its
    // state between them.
    return GetFrom(DriverRegistryFlag::Read(modelName_) ? documentBuffer_.Get() : Buffer(), key, data);
}

bool DriverPSettingReader::Pull(SettingData* data) {
    if (!Carries(data)) {
        return true;
    }
    if (Buffer() == nullptr) {
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, this, "DriverPSettingReader::Pull error : null IPrinterSettingsSync");
        return false;
    }
    if (documentBuffer_.Get() == nullptr) {
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, this, "DriverPSettingReader::Pull error : null IPrinterDocSettingsSync");
        return false;
    }
    if (!DriverRegistryFlag::Read(modelName_)) {
        // In these log formats %S takes narrow text, such as ClassName(), and %s takes char16_t
        // text, such as modelName_; swapping them would misread the argument.
        KYVSETTING_LOG(KYVBASE_LOG_INFO, this, "DriverPSettingReader::Pull : Document settings disabled for model %s",
                       modelName_);
        return LoadFromPrinterData(Buffer());
    }
    KYVSETTING_LOG(KYVBASE_LOG_INFO, this, "DriverPSettingReader::Pull : Document settings enabled for model %s",
                   modelName_);
    return LoadFromDevmode();
}

// Pull's path for a model with the switch on. Failures before ReadFromBuffer return without
// touching the document buffer, so it keeps what it held.
bool DriverPSettingReader::LoadFromDevmode() {
    ScopedPrinter printer;
    if (!printer.Open(PrinterName(), platform::PRINTER_ACCESS_USE)) {
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, this, "DriverPSettingReader::Pull failed : OpenPrinterW failed");
        return false;
    }
    DevmodeRecord record;
    if (!record.Obtain(printer.Get(), PrinterName(), 9, ClassName(), "Pull", DevmodeRecord::Texts::Writer, this)) {
        return false;
    }
    // block is located inside this DEVMODE, so record must stay alive until the content has been
    // read.
    platform::DEVMODEW* devMode = record.GetDevMode();
    PrivateSettingsBlock block;
    if (!block.LocateInDevmode(devMode, "DriverPSettingReader::Pull", this)) {
        return false;
    }
    intersettings::IPrinterSettingsSync* document = documentBuffer_.Get();
    // Zero has to be handled before the end check below: length is unsigned, so length - 1 would
    // wrap to 4294967295 as an index. For a length of 5, the byte at index 4 must be 0.
    uint32_t length = block.RecordedLength();
    // A block the driver has not filled yet holds no settings: an empty list.
    if (length == 0) {
        // Drops what an earlier Pull loaded, so that Get does not go on answering with old values.
        document->Clear();
        return true;
    }
    // The content must be a whole list: its last byte ends it.
    if (block.Content()[length - 1] != 0 || !document->ReadFromBuffer(block.Content(), static_cast<int>(length))) {
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, this, "DriverPSettingReader::Pull failed : readFromBuffer failed");
        return false;
    }
    return true;
}

} // namespace KyvSettingInternal
