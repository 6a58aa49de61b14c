/*
 * Stores one decoded binary setting in the printer data as soon as it is set. Set checks the
 * setting, opens the printer, decodes the value, translates the key to a value name and writes; a
 * failure at any step returns before the write, so the stored value is then untouched.
 */
#include "RegSettingWriter.h"

#include "Base64Text.h"
#include "Connector/ScopedPrinter.h"
#include "KyvSettingLog.h"

namespace KyvSettingInternal {

RegSettingWriter::RegSettingWriter(std::unique_ptr<IValueFormattor> formattor, const ConnectorDescriptor& descriptor,
                                   bool member, const char16_t* printerName)
    : ConcreteSettingWriter("RegSettingWriter",
                            ConnectorDescriptor(ConnectorDescriptor::kRegistry, descriptor.GetQualifier()), member),
      formattor_(std::move(formattor)), printerName_(printerName) {}

bool RegSettingWriter::Set(std::string key, SettingData* data) {
    Check check = CheckSet(key, data);
    if (check != Check::Proceed) {
        return check == Check::Skip;
    }
    ScopedPrinter printer;
    if (!printer.Open(printerName_, platform::PRINTER_ALL_ACCESS)) {
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, this, "RegSettingWriter::Set failed : OpenPrinterW failed");
        return false;
    }
    // Stays empty for an unbound setting, which then overwrites the stored value with zero bytes
    // and does not delete it.
    std::string bytes;
    if (data->IsBound()) {
        bytes = Base64Text::Decode(data->GetValue());
        // A mismatch is only logged and the write goes on. The expected 82944 bytes correspond to
        // 110592 Base64 characters (82944 / 3 * 4).
        if (bytes.size() != kExpectedSize) {
            KYVSETTING_LOG(KYVBASE_LOG_DEBUG, this, "RegSettingWriter::Set - data size is %lu (should be %lu for bmp)",
                           static_cast<unsigned long>(bytes.size()), kExpectedSize);
        }
    }
    if (formattor_ == nullptr) {
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, this, "RegSettingWriter::Set failed : no value formatter (key '%S')",
                       key.c_str());
        return false;
    }
    // The setting key goes in as the value to format, with an empty key beside it, because here
    // the name needs translating and not the data.
    const std::string name = formattor_->Format(std::string(), &key);
    if (name.empty()) {
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, this, "RegSettingWriter::Set failed : key not found");
        return false;
    }
    // The call returns a Win32 error code, so 0 is success and the code is logged directly.
    uint32_t result =
        platform::SetPrinterDataA(printer.Get(), name.c_str(), platform::REG_BINARY,
                                  reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size()));
    if (result != 0) {
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, this, "RegSettingWriter::Set failed : SetPrinterDataA failed (ret:%lx)",
                       static_cast<unsigned long>(result));
        return false;
    }
    return true;
}

} // namespace KyvSettingInternal
