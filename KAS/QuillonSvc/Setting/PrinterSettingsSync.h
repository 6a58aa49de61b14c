#pragma once
// The service's narrow key/value buffer: the list in an array of fixed size inside the object. No operation
// allocates.
#include "Setting/IPrinterSettingsSync.h"

#include "uisettings/KeyValueListBuffer.h"

#include <cstdint>
#include <memory>

namespace intersettings {
inline namespace service {

class PrinterSettingsSync final : public IPrinterSettingsSync {
public:
    // Capacity in bytes; a list always stays below it.
    static constexpr int kBufferBytes = 16256;
    // The key of the per-printer data the values live under.
    static constexpr const char* kPrinterDataKey = "DsUser";

    // Valid and empty (used size 1).
    PrinterSettingsSync() = default;

    void Clear() override { list_.Clear(); }
    bool Load(platform::PrinterHandle printer, const char* valueName) override;
    bool Save(platform::PrinterHandle printer, const char* valueName) override;
    const char* GetValue(const char* key) override { return list_.GetValue(key); }
    bool AddValue(const char* key, const char* value) override { return list_.AddValue(key, value); }
    bool RemoveValue(const char* key) override { return list_.RemoveValue(key); }
    bool SetValue(const char* key, const char* value) override { return list_.SetValue(key, value); }
    uint32_t LastLoadError() const override { return lastLoadError_; }

    // Bytes in use, final terminator included: 1 for an empty list, 0 for an invalid buffer.
    int GetUsedSize() const { return list_.UsedBytes(); }

private:
    uisettings::KeyValueListBuffer<char, kBufferBytes> list_;
    uint32_t lastLoadError_ = 0;
};

class FactoryPrinterSettingsSync {
public:
    // A new valid, empty buffer; null without memory.
    static std::unique_ptr<IPrinterSettingsSync> Build();
};

} // namespace service
} // namespace intersettings
