#pragma once
// A narrow key/value list of a printer's per-printer data under "DsUser" (the driver settings "QLSettings" and
// the per-ribbon copies of ribbon-dependent settings): key, 0, value, 0, ..., then one further 0, read from one
// spooler value, edited in memory and written back whole. Keys are compared byte for byte; only key positions
// are compared. The service's own buffer: it is never handed to the settings library, which has its own.
// No locks: a buffer belongs to one owner on one thread.
#include "platform/PrinterApi.h"

namespace intersettings {
// The service's build has names of its own at link level, apart from the settings library's buffer.
inline namespace service {

class IPrinterSettingsSync {
public:
    virtual ~IPrinterSettingsSync() = default;

    // Empties the list (zeroed buffer, used size 1).
    virtual void Clear() = 0;

    // Reads the value valueName under "DsUser" of the open printer. False, and the buffer invalid (used size
    // 0), when the value is absent, cannot be read or holds 16256 bytes or more (LastLoadError tells which);
    // false with the buffer unchanged for a null printer or value name. A value of 0 bytes is an empty list.
    virtual bool Load(platform::PrinterHandle printer, const char* valueName) = 0;

    // Stores the list as REG_MULTI_SZ under "DsUser" and valueName; the handle needs full access. When that
    // store fails, one empty REG_SZ store and, if it succeeds, one more REG_MULTI_SZ store are tried. False
    // for an invalid buffer, a null argument or a failed store.
    virtual bool Save(platform::PrinterHandle printer, const char* valueName) = 0;

    // The value of key inside the buffer (valid until the next change), or null when absent.
    virtual const char* GetValue(const char* key) = 0;

    // Appends the pair. True when added, and true without adding for an invalid buffer; false, nothing
    // changed, for a null argument or a pair that would bring the list to 16256 bytes or more.
    virtual bool AddValue(const char* key, const char* value) = 0;

    // Removes the pair of key; true when the key is absent. False for a null key.
    virtual bool RemoveValue(const char* key) = 0;

    // Replaces the pair of key by a new pair at the end of the list. False for a null argument, and false
    // with the old pair kept where it was when the new pair does not fit.
    virtual bool SetValue(const char* key, const char* value) = 0;

    // The spooler's error of the last Load (0 after a successful one; 2 when the value was absent).
    virtual uint32_t LastLoadError() const = 0;
};

} // namespace service
} // namespace intersettings
