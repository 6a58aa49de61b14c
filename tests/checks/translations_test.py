#!/usr/bin/python3
"""The shipped translations read as translations: every text of the English file is in each translated file,
none is left as the English text (or the English text behind a prefix), and an Arabic text carries no English
word. A text that stands the same in a language (a name, a code, a number, a word the language shares with
English) is named below with its reason.

Usage: translations_test.py BIN_DIR
"""
import re
import sys
import xml.etree.ElementTree as ET
from pathlib import Path

# Names and codes that stay as they are in every language: the product's name, its web addresses, ribbon codes.
NAMES = {"Quillon", "www.kyvern.example", "https://www.kyvern.example", "K", "KO", "SILVER", "STD", "YMCKO", "YMCS"}

# The sets of texts: (English file, {language: (translated file, texts that stand the same, and why)}).
SETS = [
    ("Ressource/QuillonUI/Lang/QluiMes_en.xml", {
        # French shares these words with English.
        "fr": ("Ressource/QuillonUI/Lang/QluiMes_fr.xml", {"OK", "Centre", "Service", "Type", "Mono", "Std"}),
        "ar": ("Ressource/QuillonUI/Lang/QluiMes_ar.xml", set()),
    }),
]

LATIN_WORD = re.compile(r"[A-Za-z]{2,}")
ARABIC_LETTER = re.compile(r"[\u0600-\u06FF]")


def read_texts(path):
    return {data.get("name"): (data.findtext("Value") or "").strip() for data in ET.parse(path).getroot().iter("Data")}


def is_name(text):
    """A text made only of names, codes, numbers and punctuation."""
    rest = text
    for name in sorted(NAMES, key=len, reverse=True):
        rest = rest.replace(name, " ")
    return LATIN_WORD.search(rest) is None


def faults(english, translated, language, same):
    found = []
    for key in sorted(set(english) - set(translated)):
        found.append(f"{key}: missing")
    for key, source in english.items():
        text = translated.get(key)
        if text is None or not LATIN_WORD.search(source) or is_name(source):
            continue
        if text == source and source not in same:
            found.append(f"{key}: left in English: {text!r}")
        elif text != source and re.search(r"(?<![A-Za-z])" + re.escape(source) + r"(?![A-Za-z])", text):
            found.append(f"{key}: the English text behind a prefix: {text!r}")
        elif language == "ar":
            rest = text
            for name in NAMES:
                rest = rest.replace(name, " ")
            if LATIN_WORD.search(rest):
                found.append(f"{key}: an English word in the Arabic text: {text!r}")
            elif not ARABIC_LETTER.search(text):
                found.append(f"{key}: no Arabic letter: {text!r}")
    return found


def main():
    bin_dir = Path(sys.argv[1])
    failed = 0
    for english_file, languages in SETS:
        english = read_texts(bin_dir / english_file)
        for language, (translated_file, same) in languages.items():
            found = faults(english, read_texts(bin_dir / translated_file), language, same)
            for fault in found:
                print(f"{translated_file}: {fault}")
            failed += bool(found)
    print(f"{failed} translated files with faults")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
