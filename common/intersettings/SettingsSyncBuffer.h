#pragma once
// The buffer behind both kinds of settings sync: the multi-string in an array of fixed size inside the
// object. No operation allocates.
#include "intersettings/IPrinterSettingsSync.h"

namespace intersettings {

class SettingsSyncBuffer : public IPrinterSettingsSync {
public:
    // Bytes of the buffer, final zero included. A list fills at most kBufferSize - 1 of them.
    static constexpr int kBufferSize = 16256;

    // The key of the per-printer data the values live under.
    static constexpr const char* kPrinterDataKey = "DsUser";

    void Clear() override;
    bool Load(platform::PrinterHandle printer, const char* valueName) override;
    bool Save(platform::PrinterHandle printer, const char* valueName) override;
    bool ReadFromBuffer(const uint8_t* bytes, int length) override;
    bool WriteToBuffer(uint8_t* destination, int* size) override;
    const char* GetValue(const char* key) override;
    bool AddValue(const char* key, const char* value) override;
    bool RemoveValue(const char* key) override;
    bool SetValue(const char* key, const char* value) override;
    void AddRef() override { ++refCount_; }
    void Release() override { --refCount_; }
    int GetRefCount() override { return refCount_; }

    // Bytes in use, final zero included: 1 for an empty list, 0 for an invalid buffer.
    int GetUsedSize() const { return usedSize_; }

protected:
    SettingsSyncBuffer();

private:
    // Offset of key's text in the buffer, or -1. Only key positions are compared.
    int FindKey(const char* key) const;
    // Length of the text at offset, bounded by the used size (the buffer always ends in zeros).
    int TextLength(int offset) const;

    int refCount_ = 0;
    uint8_t buffer_[kBufferSize];
    int usedSize_ = 1;
};

} // namespace intersettings
