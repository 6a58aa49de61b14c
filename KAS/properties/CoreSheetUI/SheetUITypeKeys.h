#pragma once
// The type keys of the sheet widgets, in the order the factory tests them.
namespace sheetui {

inline constexpr const char* kTypeKeys[] = {
    "test",           "int",
    "title01",        "container01",
    "radio01",        "checkbox01",
    "combobox01",     "label01",
    "slider01",       "area01",
    "mag01",          "specialbutton01",
    "cmdprompting01", "fwupdate01",
    "magprompting01", "list01",
    "duvo01",         "spacer01",
    "image01",        "htmllink01",
    "container02",    "supervisedribbon01",
    "printheadrpl01", "standby01",
    "label02",        "standby02",
    "lamination01",   "lamination02",
    "lineedit01",     "devicesettings01",
};

} // namespace sheetui
