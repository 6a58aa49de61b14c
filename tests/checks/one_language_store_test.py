#!/usr/bin/python3
"""Every window program of the suite keeps the user's language in one place: the shipped settings files of the
centre window, the properties dialog and the wizards name the same organisation ("AppRegPath"), under which the
per-user settings of application "KAS" hold "LanguageID". A program of another organisation would not follow the
language the user chose in the centre window.

Usage: one_language_store_test.py BIN_DIR
"""
import sys
import xml.etree.ElementTree as ET
from pathlib import Path

# The settings files of the programs that show the user's language (the centre service's is a registry path).
PROGRAMS = ["QuillonUI.dat", "DKyvUIP.dat", "wiz*.dat"]
ORGANISATION = "Kyvern"


def app_reg_path(path):
    for data in ET.parse(path).getroot().iter("Data"):
        if data.get("name") == "AppRegPath":
            return (data.findtext("Value") or "").strip()
    return None


def main():
    folder = Path(sys.argv[1])
    files = sorted({f for pattern in PROGRAMS for f in folder.glob(pattern)})
    faults = ["%s: AppRegPath %r, not %r" % (f.name, app_reg_path(f), ORGANISATION)
              for f in files if app_reg_path(f) != ORGANISATION]
    for fault in faults:
        print(fault)
    print("%d settings files read, %d faults" % (len(files), len(faults)))
    names = {f.name for f in files}
    missing = [n for n in ("QuillonUI.dat", "DKyvUIP.dat") if n not in names]
    if missing:
        print("missing: " + ", ".join(missing))
    return 1 if faults or missing else 0


if __name__ == "__main__":
    sys.exit(main())
