/*
 * Answers one setting per request by fetching the DEVMODE record afresh and picking the key's
 * value out of it. Nothing is kept between calls; the level and descriptor kind given to the
 * protected constructor are all that sets one variant apart from another.
 */
#include "DevmodeSettingReader.h"

#include "Connector/DevmodeFields.h"
#include "Connector/DevmodeRecord.h"
#include "Connector/ScopedPrinter.h"
#include "KyvSettingLog.h"

namespace KyvSettingInternal {

DevmodeSettingReader::DevmodeSettingReader(bool member, const char16_t* printerName)
    : DevmodeSettingReader("DevmodeSettingReader", ConnectorDescriptor::kDevmode, 9, member, printerName) {}

DevmodeSettingReader::DevmodeSettingReader(const char* className, int kind, uint32_t level, bool member,
                                           const char16_t* printerName)
    : ConcreteSettingReader(className, ConnectorDescriptor(kind, ""), member), printerName_(printerName),
      level_(level) {}

bool DevmodeSettingReader::Get(std::string key, SettingData* data) {
    Check check = CheckGet(key, data);
    // Skip answers true with data untouched, so a setting of another connector does not count as a
    // failure.
    if (check != Check::Proceed) {
        return check == Check::Skip;
    }
    if (!DevmodeFields::IsKnownKey(key)) {
        return false;
    }
    ScopedPrinter printer;
    if (!printer.Open(printerName_, platform::PRINTER_ACCESS_USE)) {
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, this, "%S::Get failed : OpenPrinterW failed", ClassName());
        return false;
    }
    // Declared after printer and therefore destroyed before it.
    DevmodeRecord record;
    if (!record.Obtain(printer.Get(), printerName_, level_, ClassName(), "Get", DevmodeRecord::Texts::Reader, this)) {
        return false;
    }
    std::string value;
    if (!DevmodeFields::Read(key, *record.GetDevMode(), &value)) {
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, this, "%S::Get failed : Invalid value", ClassName());
        return false;
    }
    // The only change made to data: each earlier return leaves the setting as it was.
    data->Bind(value);
    return true;
}

} // namespace KyvSettingInternal
