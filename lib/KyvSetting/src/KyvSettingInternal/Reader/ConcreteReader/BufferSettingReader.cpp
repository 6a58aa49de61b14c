/*
 * Serves settings from a list held in a shared buffer: Pull fills the buffer from the printer's
 * data and Get only looks into it, so Get sees what was last loaded or changed there. GetFrom and
 * LoadFromPrinterData do the actual work on a buffer passed as an argument, which lets derived
 * readers use them with a different one.
 */
#include "BufferSettingReader.h"

#include "Connector/ScopedPrinter.h"
#include "KyvSettingLog.h"

namespace KyvSettingInternal {

// printerName is kept as a bare pointer, so its text must outlive the reader. The buffer's
// reference is taken by the SharedSyncBuffer member.
BufferSettingReader::BufferSettingReader(const char* className, ConnectorDescriptor descriptor, bool member,
                                         const char16_t* printerName, std::unique_ptr<IValueFormattor> formattor,
                                         intersettings::IPrinterSettingsSync* buffer, std::string valueName)
    : ConcreteSettingReader(className, std::move(descriptor), member), printerName_(printerName),
      formattor_(std::move(formattor)), buffer_(buffer), valueName_(std::move(valueName)) {}

bool BufferSettingReader::Get(std::string key, SettingData* data) {
    Check check = CheckGet(key, data);
    // Skip ends the call as a success without touching the buffer; any other result but Proceed is
    // a failure.
    if (check != Check::Proceed) {
        return check == Check::Skip;
    }
    if (buffer_.Get() == nullptr) {
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, this, "%S::Get error : null IPrinterSettingsSync", ClassName());
        return false;
    }
    return GetFrom(buffer_.Get(), key, data);
}

bool BufferSettingReader::GetFrom(intersettings::IPrinterSettingsSync* buffer, const std::string& key,
                                  SettingData* data) {
    if (formattor_ == nullptr) {
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, this, "%S::Get failed : no value formatter (key '%S')", ClassName(),
                       key.c_str());
        return false;
    }
    // The formatter is used in two roles: here it turns the setting's key into the key used in the
    // list, and below it turns the text found there into the value to bind.
    const std::string translated = formattor_->Format(std::string(), &key);
    const char* found = buffer->GetValue(translated.c_str());
    // A missing key is not an error: the setting goes back to its default and the caller gets
    // true.
    if (found == nullptr) {
        KYVSETTING_LOG(KYVBASE_LOG_INFO, this, "%S::Get - key '%S' not found (return default state)", ClassName(),
                       translated.c_str());
        data->ResetToDefault();
        return true;
    }
    // The formatter takes a std::string pointer, so the found text is copied into one first.
    const std::string text(found);
    data->Bind(formattor_->Format(std::string(), &text));
    return true;
}

bool BufferSettingReader::Pull(SettingData* data) {
    // Data that this reader does not carry counts as success, and the printer is not opened for
    // it.
    if (!Carries(data)) {
        return true;
    }
    if (buffer_.Get() == nullptr) {
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, this, "%S::Pull error : null IPrinterSettingsSync", ClassName());
        return false;
    }
    return LoadFromPrinterData(buffer_.Get());
}

bool BufferSettingReader::LoadFromPrinterData(intersettings::IPrinterSettingsSync* buffer) {
    // The handle is closed on every return path by this object's destructor, after Load has
    // finished with it.
    ScopedPrinter printer;
    if (!printer.Open(printerName_, platform::PRINTER_ACCESS_USE)) {
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, this, "%S::Pull failed : OpenPrinterW failed", ClassName());
        return false;
    }
    if (!buffer->Load(printer.Get(), valueName_.c_str())) {
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, this, "%S::Pull failed : unable to access to registry", ClassName());
        return false;
    }
    return true;
}

} // namespace KyvSettingInternal
