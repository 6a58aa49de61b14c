/*
 * Writes one setting straight through to the printer's DEVMODE, with no buffer in between, which
 * leaves Push nothing to do. Each Set opens the printer, obtains the record of the configured
 * level, changes it in memory, has it merged through DocumentProperties and hands it to
 * SetPrinter. Level and access come from the constructor, so the per-user and the global variant
 * share this path.
 */
#include "DevmodeSettingWriter.h"

#include "Connector/DevmodeChangeBroadcast.h"
#include "Connector/DevmodeFields.h"
#include "Connector/DevmodeRecord.h"
#include "Connector/ScopedPrinter.h"
#include "KyvSettingLog.h"

namespace KyvSettingInternal {

// Level 9 holds the per-user defaults, so read access to the printer is enough.
DevmodeSettingWriter::DevmodeSettingWriter(bool member, const char16_t* printerName)
    : DevmodeSettingWriter("DevmodeSettingWriter", ConnectorDescriptor::kDevmode, 9, platform::PRINTER_READ, member,
                           printerName) {}

DevmodeSettingWriter::DevmodeSettingWriter(const char* className, int kind, uint32_t level, uint32_t access,
                                           bool member, const char16_t* printerName)
    : ConcreteSettingWriter(className, ConnectorDescriptor(kind, ""), member), printerName_(printerName), level_(level),
      access_(access) {}

bool DevmodeSettingWriter::Set(std::string key, SettingData* data) {
    Check check = CheckSet(key, data);
    if (check != Check::Proceed) {
        return check == Check::Skip;
    }
    if (!data->IsBound()) {
        return true;
    }
    // This check only logs; the key still goes on to DevmodeFields::Write, whose result decides.
    if (!DevmodeFields::IsKnownKey(key)) {
        KYVSETTING_LOG(KYVBASE_LOG_DEBUG, this, "%S::Set : %S invalid", ClassName(), key.c_str());
    }
    ScopedPrinter printer;
    if (!printer.Open(printerName_, access_)) {
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, this, "%S::Set failed : OpenPrinterW failed", ClassName());
        return false;
    }
    DevmodeRecord record;
    if (!record.Obtain(printer.Get(), printerName_, level_, ClassName(), "Set", DevmodeRecord::Texts::Writer, this)) {
        return false;
    }
    // Changes just the record in memory, so a return here or after the merge leaves the printer's
    // DEVMODE as it was.
    if (!DevmodeFields::Write(key, data->GetValue(), record.GetDevMode())) {
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, this, "%S::Set failed : Invalid value", ClassName());
        return false;
    }
    if (!record.MergeThroughDocumentProperties(printer.Get(), printerName_)) {
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, this, "%S::Set failed : DocumentProperties failed", ClassName());
        return false;
    }
    if (!platform::SetPrinterW(printer.Get(), level_, record.GetRecord(), 0)) {
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, this, "%S::Set failed : SetPrinter failed", ClassName());
        return false;
    }
    // Sent only after SetPrinter succeeded, so that nobody is told of a change that was not
    // stored.
    DevmodeChangeBroadcast::Send(printerName_);
    return true;
}

} // namespace KyvSettingInternal
