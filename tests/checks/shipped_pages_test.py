#!/usr/bin/python3
"""The wizards' web pages as the build ships them carry only what a person is to read: no mark of the folder a
page came from ("[3/en]", "[Common/ar]"), which once served to tell pages apart while they were written.

Usage: shipped_pages_test.py BIN_DIR
"""
import re
import sys
from pathlib import Path

FOLDER_MARK = re.compile(r"\[(?:\d+|Common)/[a-z]{2}\]")


def main():
    bin_dir = Path(sys.argv[1])
    pages = [p for p in bin_dir.rglob("*") if p.suffix.lower() in (".html", ".htm") and p.is_file()]
    faults = []
    for page in pages:
        for mark in sorted(set(FOLDER_MARK.findall(page.read_text(encoding="utf-8", errors="replace")))):
            faults.append(f"{page.relative_to(bin_dir)}: {mark}")
    for fault in faults:
        print(fault)
    print(f"{len(pages)} pages read, {len(faults)} marks found")
    if not pages:
        print("no page found below", bin_dir)
        return 1
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
