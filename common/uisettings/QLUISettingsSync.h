#pragma once
// The wide key/value buffer of the printer-data groups: the list in an array of fixed size inside the
// object. No operation allocates.
#include "IQLUISettingsSync.h"
#include "KeyValueListBuffer.h"

#include <cstdint>

namespace uisettings {

class QLUISettingsSync final : public IQLUISettingsSync {
public:
    // Capacity in bytes; a list always stays below it.
    static constexpr int kBufferBytes = 8192;
    // The key of the per-printer data the values live under.
    static constexpr const char16_t* kPrinterDataKey = u"DsUser";

    // Valid and empty (used size 2).
    QLUISettingsSync() = default;

    void Clear() override { list_.Clear(); }
    bool Load(platform::PrinterHandle printer, const char16_t* valueName) override;
    bool Save(platform::PrinterHandle printer, const char16_t* valueName) override;
    const char16_t* GetValue(const char16_t* key) override { return list_.GetValue(key); }
    bool AddValue(const char16_t* key, const char16_t* value) override { return list_.AddValue(key, value); }
    bool RemoveValue(const char16_t* key) override { return list_.RemoveValue(key); }
    bool SetValue(const char16_t* key, const char16_t* value) override { return list_.SetValue(key, value); }

    // Bytes in use, final terminator included: 2 for an empty list, 0 for an invalid buffer.
    int GetUsedSize() const { return list_.UsedBytes(); }
    // The used bytes as they are stored (little-endian UTF-16).
    void CopyUsedBytes(uint8_t* destination) const { list_.CopyUsedBytes(destination); }

private:
    KeyValueListBuffer<char16_t, kBufferBytes> list_;
};

} // namespace uisettings
