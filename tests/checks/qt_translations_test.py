#!/usr/bin/python3
"""The update tool's Qt translations are whole: every text of every shipped .ts file has a finished translation,
and none is the English source left as it is, beyond words a language shares with English.

Usage: qt_translations_test.py I18N_DIR
"""
import sys
import xml.etree.ElementTree as ET
from pathlib import Path

# Texts that are their own translation in a language.
SHARED = {
    "es": {"No"},
    "it": {"No"},
    "de": {"Firmware", "Offline"},
    "pt": {"Offline"},
}


def faults_of(path):
    language = path.stem
    faults = []
    for message in ET.parse(path).getroot().iter("message"):
        source = (message.findtext("source") or "").strip()
        translation = message.find("translation")
        text = (translation.text or "").strip() if translation is not None else ""
        if translation is None or translation.get("type") in ("unfinished", "obsolete") or not text:
            faults.append(f"{path.name}: {source!r}: not translated")
        elif text == source and source not in SHARED.get(language, set()) and any(c.isalpha() for c in source):
            faults.append(f"{path.name}: {source!r}: left in English")
    return faults


def main():
    files = sorted(Path(sys.argv[1]).glob("*.ts"))
    faults = [fault for path in files for fault in faults_of(path)]
    for fault in faults:
        print(fault)
    print(f"{len(files)} translation files read, {len(faults)} faults")
    return 1 if faults or not files else 0


if __name__ == "__main__":
    sys.exit(main())
