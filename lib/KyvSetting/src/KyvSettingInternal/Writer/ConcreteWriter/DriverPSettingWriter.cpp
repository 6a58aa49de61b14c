/*
 * Stores the driver settings in one of two places, chosen at each Push by a registry flag of the
 * model. With the flag off, the inherited read-modify-write of the printer data runs; with it on,
 * StoreInDevmode does the same work on the private settings block inside the user's DEVMODE. Set
 * is inherited, so both paths start from the same pending changes, and both apply them with
 * MergeInto.
 */
#include "DriverPSettingWriter.h"

#include "Connector/ConnectorConstants.h"
#include "Connector/DevmodeChangeBroadcast.h"
#include "Connector/DevmodeRecord.h"
#include "Connector/DriverRegistryFlag.h"
#include "Connector/PrivateSettingsBlock.h"
#include "Connector/ScopedPrinter.h"
#include "KyvSettingLog.h"
#include "intersettings/PrinterSettingsSync.h"

#include <new>

namespace KyvSettingInternal {

// The final 0 given to the base class switches off its stored-size limit for this writer.
DriverPSettingWriter::DriverPSettingWriter(bool member, const char16_t* printerName,
                                           intersettings::IPrinterSettingsSync* buffer, const char16_t* modelName,
                                           std::unique_ptr<IValueFormattor> formattor)
    : BufferSettingWriter("DriverPSettingWriter", ConnectorDescriptor(ConnectorDescriptor::kDriverDocument, ""), member,
                          printerName, std::move(formattor), buffer, kDriverSettingsValue, 0),
      modelName_(modelName) {
    // A constructor has no result to report with, so it only logs; Set and Push test the buffer
    // again and answer false when there is none.
    if (buffer == nullptr) {
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, this,
                       "DriverPSettingWriter::DriverSettingWriter error : null IPrinterSettingsSync");
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, this,
                       "DriverPSettingWriter::DriverSettingWriter error : null IPrinterDocSettingsSync");
    }
}

bool DriverPSettingWriter::Push(SettingData* data) {
    if (!Carries(data)) {
        return true;
    }
    if (Buffer() == nullptr) {
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, this, "DriverPSettingWriter::Push error : null IPrinterSettingsSync");
        return false;
    }
    // Read anew at each push, so a changed flag takes effect without a new writer.
    if (!DriverRegistryFlag::Read(modelName_)) {
        KYVSETTING_LOG(KYVBASE_LOG_INFO, this, "DriverPSettingWriter::Push : Document settings disabled for model %s",
                       modelName_);
        return StoreInPrinterData("Push");
    }
    KYVSETTING_LOG(KYVBASE_LOG_INFO, this, "DriverPSettingWriter::Push : Document settings enabled for model %s",
                   modelName_);
    return StoreInDevmode();
}

// Edits the block in place within the obtained record, and the printer sees nothing until
// SetPrinterW. Each failure before that leaves both the stored DEVMODE and the pending changes as
// they were.
bool DriverPSettingWriter::StoreInDevmode() {
    ScopedPrinter printer;
    if (!printer.Open(PrinterName(), platform::PRINTER_READ)) {
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, this, "DriverPSettingWriter::Push failed : OpenPrinterW failed");
        return false;
    }
    DevmodeRecord record;
    if (!record.Obtain(printer.Get(), PrinterName(), 9, ClassName(), "Push", DevmodeRecord::Texts::Writer, this)) {
        return false;
    }
    platform::DEVMODEW* devMode = record.GetDevMode();
    PrivateSettingsBlock block;
    if (!block.LocateInDevmode(devMode, "DriverPSettingWriter::Push", this)) {
        return false;
    }

    // The settings the DEVMODE holds now, changed by this writer's changes only.
    std::unique_ptr<intersettings::PrinterSettingsSync> stored(new (std::nothrow) intersettings::PrinterSettingsSync);
    if (stored == nullptr) {
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, this, "DriverPSettingWriter::Push failed : memory allocation failed");
        return false;
    }
    uint32_t length = block.RecordedLength();
    // The last recorded byte must be zero before the content is parsed as text: for a length of 6
    // that is Content()[5]. A length of 0 means nothing is stored yet; the parse is skipped and
    // the merge starts from a new list.
    if (length > 0 &&
        (block.Content()[length - 1] != 0 || !stored->ReadFromBuffer(block.Content(), static_cast<int>(length)))) {
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, this,
                       "DriverPSettingWriter::Push failed : stored settings cannot be read - nothing written");
        return false;
    }
    if (!MergeInto(*stored, "Push")) {
        return false;
    }
    // Goes in as the room of the block and comes back as the length written, which is then
    // recorded so that the next push reads just that much.
    int size = static_cast<int>(block.Capacity());
    if (!stored->WriteToBuffer(block.MutableContent(), &size)) {
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, this, "DriverPSettingWriter::Push failed : WriteToBuffer failed");
        return false;
    }
    block.SetRecordedLength(static_cast<uint32_t>(size));
    // Comes after the block and its length are both updated, so that the driver merges the
    // finished settings and SetPrinterW stores the merged result.
    if (!record.MergeThroughDocumentProperties(printer.Get(), PrinterName())) {
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, this, "DriverPSettingWriter::Push failed : DocumentProperties failed");
        return false;
    }
    if (!platform::SetPrinterW(printer.Get(), 9, record.GetRecord(), 0)) {
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, this, "DriverPSettingWriter::Push failed : SetPrinter failed");
        return false;
    }
    DevmodeChangeBroadcast::Send(PrinterName());
    // Only now are the changes stored; clearing them before SetPrinterW succeeded would leave a
    // later push with nothing to repeat.
    Pending().Clear();
    return true;
}

} // namespace KyvSettingInternal
