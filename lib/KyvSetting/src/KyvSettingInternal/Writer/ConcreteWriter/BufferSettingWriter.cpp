/*
 * Keeps two records of each change: the handle's shared buffer, which Set updates at once, and
 * this writer's own pending list, which Push replays onto the stored list. Set translates key and
 * value through the formatter before touching either. Push runs StoreInPrinterData, which loads
 * the stored value, lets MergeInto apply the pending changes and check the size, and saves.
 * MergeInto takes any list, so a derived writer can use it with another store.
 */
#include "BufferSettingWriter.h"

#include "Connector/ScopedPrinter.h"
#include "Connector/StoredListSize.h"
#include "KyvSettingLog.h"
#include "intersettings/PrinterSettingsSync.h"

#include <new>
#include <vector>

namespace KyvSettingInternal {

BufferSettingWriter::BufferSettingWriter(const char* className, ConnectorDescriptor descriptor, bool member,
                                         const char16_t* printerName, std::unique_ptr<IValueFormattor> formattor,
                                         intersettings::IPrinterSettingsSync* buffer, std::string valueName,
                                         unsigned long storedLimit)
    : ConcreteSettingWriter(className, std::move(descriptor), member), printerName_(printerName),
      formattor_(std::move(formattor)), buffer_(buffer), valueName_(std::move(valueName)), storedLimit_(storedLimit) {}

bool BufferSettingWriter::Set(std::string key, SettingData* data) {
    Check check = CheckSet(key, data);
    if (check != Check::Proceed) {
        // Skip answers true and Refuse answers false, so a setting meant for another source is no
        // error.
        return check == Check::Skip;
    }
    intersettings::IPrinterSettingsSync* buffer = buffer_.Get();
    if (buffer == nullptr) {
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, this, "%S::Set error : null IPrinterSettingsSync", ClassName());
        return false;
    }
    if (formattor_ == nullptr) {
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, this, "%S::Set failed : no value formatter (key '%S')", ClassName(),
                       key.c_str());
        return false;
    }
    // The key goes in as the value, with an empty key beside it: a ValueFormattor then applies
    // only its first map and no format. The value below is formatted under the untranslated key,
    // since that is what the format map is searched by.
    const std::string translated = formattor_->Format(std::string(), &key);
    if (data->IsBound()) {
        std::string text = formattor_->Format(key, &data->GetValue());
        if (text.empty()) {
            text = " ";
        }
        if (!buffer->SetValue(translated.c_str(), text.c_str())) {
            KYVSETTING_LOG(KYVBASE_LOG_ERROR, this, "%S::Set error - Update('%S', '%S') failed", ClassName(),
                           translated.c_str(), text.c_str());
            return false;
        }
        // Recorded only once the shared buffer has taken the pair, so a change it refused is not
        // replayed by Push.
        pending_.Set(translated, text);
        return true;
    }
    if (!buffer->RemoveValue(translated.c_str())) {
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, this, "%S::Set error - Update('%S' unbound) failed", ClassName(),
                       translated.c_str());
        return false;
    }
    // The pending list uses the translated key, as for bound values, so that a removal and an
    // earlier change of the same setting meet under one name.
    pending_.Remove(translated);
    return true;
}

bool BufferSettingWriter::Push(SettingData* data) {
    if (!Carries(data)) {
        return true;
    }
    if (buffer_.Get() == nullptr) {
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, this, "%S::Push error : null IPrinterSettingsSync", ClassName());
        return false;
    }
    return StoreInPrinterData("Push");
}

// Works on the caller's copy of the stored list. A false result must keep the caller from storing
// that copy, because changes may already have been applied to it.
bool BufferSettingWriter::MergeInto(intersettings::SettingsSyncBuffer& list, const char* method) {
    std::string key;
    std::string value;
    if (!pending_.ApplyTo(list, &key, &value)) {
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, this, "%S::%S failed : Update('%S', '%S') does not fit - nothing written",
                       ClassName(), method, key.c_str(), value.c_str());
        return false;
    }
    // A limit of 0 turns this check off. Otherwise the merged list is written to a scratch buffer
    // merely to measure its stored size.
    if (storedLimit_ != 0) {
        std::vector<uint8_t> bytes(intersettings::SettingsSyncBuffer::kBufferSize);
        int size = static_cast<int>(bytes.size());
        list.WriteToBuffer(bytes.data(), &size);
        unsigned long stored = static_cast<unsigned long>(StoredListSize::Utf16Bytes(bytes.data(), size));
        // Reaching the limit is already too much: with a limit of 1000, a list of 999 bytes passes
        // and one of 1000 is refused.
        if (stored >= storedLimit_) {
            KYVSETTING_LOG(KYVBASE_LOG_ERROR, this,
                           "%S::%S failed : '%S' would be stored in %lu bytes (%lu or more cannot be read back) - "
                           "nothing written",
                           ClassName(), method, valueName_.c_str(), stored, storedLimit_);
            return false;
        }
    }
    return true;
}

// The order is open, load, merge, save, clear. Each failure returns before the pending changes are
// cleared, so a later push can try them again. The method name serves only the log lines.
bool BufferSettingWriter::StoreInPrinterData(const char* method) {
    ScopedPrinter printer;
    if (!printer.Open(printerName_, platform::PRINTER_ALL_ACCESS)) {
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, this, "%S::%S failed : OpenPrinterW failed", ClassName(), method);
        return false;
    }
    std::unique_ptr<intersettings::PrinterSettingsSync> stored(new (std::nothrow) intersettings::PrinterSettingsSync);
    if (stored == nullptr) {
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, this, "%S::%S failed : memory allocation failed", ClassName(), method);
        return false;
    }
    // Only this writer's keys change: the list is taken as it is stored now. One that exists but cannot be
    // read is left alone rather than replaced by this writer's keys alone.
    if (!stored->Load(printer.Get(), valueName_.c_str())) {
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, this, "%S::%S failed : stored value '%S' cannot be read - nothing written",
                       ClassName(), method, valueName_.c_str());
        return false;
    }
    if (!MergeInto(*stored, method)) {
        return false;
    }
    if (!stored->Save(printer.Get(), valueName_.c_str())) {
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, this, "%S::%S failed : unable to access to registry", ClassName(), method);
        return false;
    }
    // Must follow the successful Save: clearing sooner would lose the changes if saving failed.
    pending_.Clear();
    return true;
}

} // namespace KyvSettingInternal
