#pragma once
// The ribbon list of a printer's driver: every ribbon the printer may hold, found by its identifier and by
// its driver ribbon code. Loaded once by Initialize; the lookups may then be called from several threads.
#include "IRibbonItemManager.h"

class IRibbonItemListManager {
public:
    // Deletes every ribbon (and with it its presets).
    virtual ~IRibbonItemListManager() = default;

    // Loads the file the first time it succeeds: true when the list is loaded (now or before, also when it is
    // empty), false when the file is missing or unreadable, does not parse, has no "RibbonItemList" under its
    // root, or any entry is invalid; the list then stays empty and the next call reads the file again.
    // Not to be called while another thread uses the list.
    virtual bool Initialize() = 0;

    // The ribbon with that identifier (owned by the list), or null.
    virtual IRibbonItemManager* GetRibbonItem(int ribbonID) const = 0;

    // The identifier of the ribbon whose driver code equals code byte for byte (case-sensitive); when several
    // ribbons carry the code, the first of them in the file; 0 when none does or code is null.
    virtual int GetRibbonIDByGpdCode(const char* code) const = 0;

    // The number of ribbons.
    virtual int GetRibbonItemCount() const = 0;
};
