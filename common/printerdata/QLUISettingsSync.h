#pragma once
// The wide key/value buffer of the printer-data groups: the list in an array of fixed size inside the
// object. No operation allocates.
#include "IQLUISettingsSync.h"

#include <cstdint>

namespace uisettings {

class QLUISettingsSync final : public IQLUISettingsSync {
public:
    // Capacity in bytes; a list always stays below it.
    static constexpr int kBufferBytes = 8192;
    // The key of the per-printer data the values live under.
    static constexpr const char16_t* kPrinterDataKey = u"DsUser";

    // Valid and empty (used size 2).
    QLUISettingsSync();

    void Clear() override;
    bool Load(platform::PrinterHandle printer, const char16_t* valueName) override;
    bool Save(platform::PrinterHandle printer, const char16_t* valueName) override;
    const char16_t* GetValue(const char16_t* key) override;
    bool AddValue(const char16_t* key, const char16_t* value) override;
    bool RemoveValue(const char16_t* key) override;
    bool SetValue(const char16_t* key, const char16_t* value) override;

    // Bytes in use, final terminator included: 2 for an empty list, 0 for an invalid buffer.
    int GetUsedSize() const { return usedBytes_; }
    // The used bytes as they are stored (little-endian UTF-16).
    void CopyUsedBytes(uint8_t* destination) const;

private:
    static constexpr int kUnits = kBufferBytes / 2;

    // Unit offset of key's text, or -1.
    int FindKey(const char16_t* key) const;
    // Units of the text at unit offset, bounded by the used size.
    int TextUnits(int offset) const;
    // Makes a loaded list end in a complete pair and the final terminator (drops a truncated tail).
    void NormaliseLoaded();

    char16_t units_[kUnits];
    int usedBytes_ = 2;
};

} // namespace uisettings
