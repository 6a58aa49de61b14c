#pragma once
// A settings sync buffer: one multi-string value of a printer's per-printer data under "DsUser" (a list of
// key/value text pairs: key, 0, value, 0, ..., final 0), read once, changed pair by pair in memory and
// written back whole. Several connectors of one settings handle share a buffer and count their references.
// No locks: a buffer belongs to one settings handle and is used on its thread.
#include "platform/PrinterApi.h"

#include <cstdint>

namespace intersettings {

class IPrinterSettingsSync {
public:
    virtual ~IPrinterSettingsSync() = default;

    // Empties the list (zeroed buffer, used size 1).
    virtual void Clear() = 0;

    // Reads the value valueName under "DsUser" of the open printer. An absent value is an empty list (true).
    // False, and the buffer invalid (used size 0), when the value cannot be read or does not fit the buffer;
    // false with the buffer unchanged for a null printer or value name.
    virtual bool Load(platform::PrinterHandle printer, const char* valueName) = 0;

    // Writes the list as the REG_MULTI_SZ value valueName under "DsUser" of the open printer (replacing a
    // value of another type). False for an invalid buffer, a null printer or value name, or a spooler error.
    virtual bool Save(platform::PrinterHandle printer, const char* valueName) = 0;

    // Replaces the buffer with length bytes, which must already hold a well-formed multi-string. False, and
    // the buffer invalid, when they do not fit (more than the buffer's size less one) or length is 0.
    virtual bool ReadFromBuffer(const uint8_t* bytes, int length) = 0;

    // Copies the used bytes to destination, which has *size bytes (all zeroed first). False with *size 0 when
    // the used bytes do not fit with room to spare; otherwise true and *size the number copied.
    virtual bool WriteToBuffer(uint8_t* destination, int* size) = 0;

    // The value of key (compared byte for byte; values are never taken for keys), pointing into the buffer
    // and valid until the next change; null when the key is absent or null.
    virtual const char* GetValue(const char* key) = 0;

    // Appends the pair. True when it was added; false, and nothing changed, for a null key or value or a pair
    // that does not fit. An invalid buffer takes no pair and answers true: it cannot be saved, so the failure
    // shows where the list is written, and a writer that keeps its own changes stores them on a list it loads
    // afresh.
    virtual bool AddValue(const char* key, const char* value) = 0;

    // Removes the pair of key; true also when the key is absent. False for a null key.
    virtual bool RemoveValue(const char* key) = 0;

    // Replaces the pair of key (the new pair goes to the end of the list) or adds it. False, and the old pair
    // kept where it was, when the new pair does not fit or an argument is null. An invalid buffer changes
    // nothing and answers true, as AddValue.
    virtual bool SetValue(const char* key, const char* value) = 0;

    // Reference count of the connectors that hold the buffer: a holder calls AddRef when it takes the buffer;
    // when it goes it deletes the buffer if GetRefCount is 1 and calls Release otherwise. Release only counts
    // down; it never deletes.
    virtual void AddRef() = 0;
    virtual void Release() = 0;
    virtual int GetRefCount() = 0;
};

} // namespace intersettings
