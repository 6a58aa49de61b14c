/*
 * Reads one printer-data value straight from the spooler at each Get and binds its bytes as Base64
 * text. Refused data, a missing formatter or a printer that will not open answers false and leaves
 * the setting alone; from then on each failure unbinds the setting and answers true, so the caller
 * sees an absent value and not an error.
 */
#include "RegSettingReader.h"

#include "Base64Text.h"
#include "Connector/ScopedPrinter.h"
#include "KyvSettingLog.h"

#include <new>
#include <vector>

namespace KyvSettingInternal {

RegSettingReader::RegSettingReader(std::unique_ptr<IValueFormattor> formattor, const ConnectorDescriptor& descriptor,
                                   bool member, const char16_t* printerName)
    : ConcreteSettingReader("RegSettingReader",
                            ConnectorDescriptor(ConnectorDescriptor::kRegistry, descriptor.GetQualifier()), member),
      formattor_(std::move(formattor)), printerName_(printerName) {}

bool RegSettingReader::Get(std::string key, SettingData* data) {
    Check check = CheckGet(key, data);
    if (check != Check::Proceed) {
        return check == Check::Skip;
    }
    if (formattor_ == nullptr) {
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, this, "RegSettingReader::Get failed : no value formatter (key '%S')",
                       key.c_str());
        return false;
    }
    ScopedPrinter printer;
    if (!printer.Open(printerName_, platform::PRINTER_ACCESS_USE)) {
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, this, "RegSettingReader::Get failed : OpenPrinterW failed");
        return false;
    }
    // Read at each Get, so a changed limit applies from the next request. The buffer is allocated
    // at the full limit up front, not at the value's real size.
    unsigned long size = KyvBase_GetConfigUInt(kMaxBinarySizeKey, kDefaultMaxBinarySize);
    std::vector<uint8_t> buffer;
    try {
        buffer.resize(size);
    } catch (const std::exception&) {
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, this, "RegSettingReader::Get failed : memory allocation failed (size:%lu)",
                       size);
        data->SetBound(false);
        return true;
    }
    // Translated only once the printer is open, so even an unknown key answers false when the
    // printer cannot be opened.
    const std::string name = formattor_->Format(std::string(), &key);
    if (name.empty()) {
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, this, "RegSettingReader::Get failed : key not found");
        data->SetBound(false);
        return true;
    }
    uint32_t type = 0;
    uint32_t needed = 0;
    // The limit is enforced by the buffer size: with the default of 82944, a value of 100000 bytes
    // does not fit and the call fails, with needed giving the required size for the log.
    uint32_t result = platform::GetPrinterDataA(printer.Get(), name.c_str(), &type, buffer.data(),
                                                static_cast<uint32_t>(buffer.size()), &needed);
    if (result != 0) {
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, this,
                       "RegSettingReader::Get failed : GetPrinterDataA failed (ret:%lx, sz:%lu, expected sz:%lu)",
                       static_cast<unsigned long>(result), static_cast<unsigned long>(needed), size);
        data->SetBound(false);
        return true;
    }
    // Reached only after a successful call. Zero means an empty value; the upper check keeps
    // Encode from reading past the buffer.
    if (needed == 0 || needed > buffer.size()) {
        data->SetBound(false);
        return true;
    }
    // Encodes only the bytes received, not the whole buffer: 4 bytes become 8 characters of text.
    data->Bind(Base64Text::Encode(buffer.data(), needed));
    return true;
}

} // namespace KyvSettingInternal
