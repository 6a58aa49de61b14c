#pragma once
// A wide key/value list of a printer's per-printer data under "DsUser": key, NUL, value, NUL, ..., then one
// further NUL, in UTF-16 units, read from one spooler value, edited in memory and written back whole.
// Keys are compared exactly (case-sensitive, unit by unit); only key positions are compared.
// No locks: a buffer belongs to one owner on one thread.
#include "platform/PrinterApi.h"

namespace uisettings {

class IQLUISettingsSync {
public:
    virtual ~IQLUISettingsSync() = default;

    // Empties the list (zeroed buffer, used size 2 bytes).
    virtual void Clear() = 0;

    // Reads the value valueName under "DsUser" of the open printer. False, and the buffer invalid (used size
    // 0), when the value is absent, cannot be read or holds 8192 bytes or more; false with the buffer
    // unchanged for a null printer or value name. A value of 0 bytes is an empty list.
    virtual bool Load(platform::PrinterHandle printer, const char16_t* valueName) = 0;

    // Stores the list as REG_MULTI_SZ under "DsUser" and valueName; the handle needs full access. When that
    // store fails, one empty REG_SZ store and, if it succeeds, one more REG_MULTI_SZ store are tried. False
    // for an invalid buffer, a null argument or a failed store.
    virtual bool Save(platform::PrinterHandle printer, const char16_t* valueName) = 0;

    // The value of key inside the buffer (valid until the next change), or null when absent.
    virtual const char16_t* GetValue(const char16_t* key) = 0;

    // Appends the pair. True when added, and true without adding for an invalid buffer; false, nothing
    // changed, for a null argument or a pair that would bring the list to 8192 bytes or more.
    virtual bool AddValue(const char16_t* key, const char16_t* value) = 0;

    // Removes the pair of key; true when the key is absent. False for a null key.
    virtual bool RemoveValue(const char16_t* key) = 0;

    // Replaces the pair of key by a new pair at the end of the list. False for a null argument, and false
    // with the old pair kept where it was when the new pair does not fit.
    virtual bool SetValue(const char16_t* key, const char16_t* value) = 0;
};

} // namespace uisettings
