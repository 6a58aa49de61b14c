#pragma once
// The service's narrow key/value buffer: the list in an array of fixed size inside the object. No operation
// allocates.
#include "Setting/IPrinterSettingsSync.h"

#include <cstdint>

namespace intersettings {
inline namespace service {

class PrinterSettingsSync final : public IPrinterSettingsSync {
public:
    // Capacity in bytes; a list always stays below it.
    static constexpr int kBufferBytes = 16256;
    // The key of the per-printer data the values live under.
    static constexpr const char* kPrinterDataKey = "DsUser";

    // Valid and empty (used size 1).
    PrinterSettingsSync();

    void Clear() override;
    bool Load(platform::PrinterHandle printer, const char* valueName) override;
    bool Save(platform::PrinterHandle printer, const char* valueName) override;
    const char* GetValue(const char* key) override;
    bool AddValue(const char* key, const char* value) override;
    bool RemoveValue(const char* key) override;
    bool SetValue(const char* key, const char* value) override;
    uint32_t LastLoadError() const override { return lastLoadError_; }

    // Bytes in use, final terminator included: 1 for an empty list, 0 for an invalid buffer.
    int GetUsedSize() const { return usedBytes_; }

private:
    // Byte offset of key's text, or -1.
    int FindKey(const char* key) const;
    // Bytes of the text at offset, bounded by the used size.
    int TextBytes(int offset) const;
    // Makes a loaded list end in a complete pair and the final terminator (drops a truncated tail).
    void NormaliseLoaded();

    char bytes_[kBufferBytes];
    int usedBytes_ = 1;
    uint32_t lastLoadError_ = 0;
};

class FactoryPrinterSettingsSync {
public:
    // A new valid, empty buffer; the caller deletes it.
    static IPrinterSettingsSync* Build();
};

} // namespace service
} // namespace intersettings
