#!/usr/bin/python3
"""The shipped translations read as translations, judged by their words: every text of an English file is in each
translated file beside it, none is left as the English text or as the English text behind a prefix, an Arabic
text carries no English word beyond names, codes and numbers, and a French text keeps no word of its English one
but those the two languages share. It reads the centre window's texts, the wizards' messages and the wizards' web
pages as the build lays them into the program folder.

Usage: translations_test.py BIN_DIR
"""
import html
import re
import sys
import xml.etree.ElementTree as ET
from pathlib import Path

# Names that stay as they are in every language: the product's name and the suite's web addresses.
NAMES = ("Quillon", "https://www.kyvern.example", "www.kyvern.example")
# Words a language shares with English: the same text is the translation.
SHARED_WORDS = {
    "fr": {"OK", "Centre", "Service", "Type", "Mono", "Std", "Information", "Introduction", "Activation", "Station",
           "Test"},
    "ar": set(),
}
# Words that are French as much as English: a French text may keep them from its English source, no other word.
FRENCH_TOO = {"centre", "service", "type", "mono", "std", "information", "introduction", "activation", "station",
              "test", "mode", "module", "contact", "port", "suite", "options", "film", "scanner", "page", "lamination",
              "installation", "version", "option", "internet"}

# English words that no French text uses: a French text that carries one was left (partly) in English.
ENGLISH_NOT_FRENCH = set("""
    about abort again already and answer available back been browse cancel cannot card cards check choose chosen
    clean cleaned cleaning could cover damaged details does download downloaded end ended error event failed
    feeder finish firmware folder for from has have help here how installed into is it its laminate laminated
    laminating laminator list loaded many more new next no not of only out please press previous printer printers
    put read reached really refresh return ribbon select stay still supported take the then this to try update
    updates used wait want warning was when while wizard with yes you your
""".split())
# The wizards that ship each translation, by the folder of their data (a translation must be there, whole).
TRANSLATED_WIZARDS = {
    folder: ("ar", "fr")
    for folder in ("Clean", "DeepClean", "Firmware", "Flipper", "LamClean", "LamFirmware", "Laminator", "LcdCalib",
                   "Logs", "Magnetic", "SmartDuvoTest", "SoftUpdate")
}

LATIN_WORD = re.compile(r"[A-Za-z]{2,}")
ARABIC_LETTER = re.compile(r"[\u0600-\u06FF]")
# What a text may carry in any script: placeholders (%VERSION1%), addresses, file endings (.lcdfirm), codes
# written in capitals (USB, TCP/IP, LCD, YMCKO).
NOT_WORDS = re.compile(r"%[A-Z0-9_]+%|[a-z]+://\S+|\.[a-z]{2,8}\b|\b[A-Z][A-Z0-9/]+\b")


def english_words(text):
    rest = text
    for name in NAMES:
        rest = rest.replace(name, " ")
    return LATIN_WORD.findall(NOT_WORDS.sub(" ", rest))


def read_texts(path):
    return {data.get("name"): (data.findtext("Value") or "").strip() for data in ET.parse(path).getroot().iter("Data")}


def page_text(path):
    text = path.read_text(encoding="utf-8", errors="replace")
    text = re.sub(r"<(script|style|title)\b.*?</\1>", " ", text, flags=re.S | re.I)
    return " ".join(html.unescape(re.sub(r"<[^>]+>", " ", text)).split())


def text_faults(source, text, language):
    """What is wrong with one translated text of an English one."""
    if not english_words(source):
        return None  # a name, a code, an address or a number: nothing to translate
    if text == source:
        return None if source in SHARED_WORDS[language] else "left in English"
    if re.search(r"(?<![A-Za-z])" + re.escape(source) + r"(?![A-Za-z])", text):
        return "the English text behind a prefix"
    if language == "fr":
        kept = {w.lower() for w in english_words(source)} & {w.lower() for w in english_words(text)} - FRENCH_TOO
        if kept:
            return "English words in the French text: " + " ".join(sorted(kept))
    if language == "ar":
        if english_words(text):
            return "English words in the Arabic text: " + " ".join(english_words(text))
        if not ARABIC_LETTER.search(text):
            return "no Arabic letter"
    if language == "fr" and untranslated_words(text, language):
        return "English words in the French text: " + " ".join(untranslated_words(text, language))
    return None


def untranslated_words(text, language):
    """The English words of a text in that language, beyond names, codes and numbers."""
    if language != "fr":
        return english_words(text)
    rest = text
    for name in NAMES:
        rest = rest.replace(name, " ")
    return [w for w in re.findall(r"[^\W\d_]+", NOT_WORDS.sub(" ", rest)) if w.lower() in ENGLISH_NOT_FRENCH]


def text_sets(bin_dir):
    """(English file, translated file, language) of every file of texts below the program folder."""
    sets = []
    for english in sorted(bin_dir.rglob("*_en.xml")):
        if english.name.startswith(("QluiMes_", "Msg_")):
            for language in SHARED_WORDS:
                translated = english.with_name(english.name.replace("_en.xml", f"_{language}.xml"))
                if translated.exists():
                    sets.append((english, translated, language))
    return sets


def page_sets(bin_dir):
    """(English page, translated page, language) of every wizard page with a translation."""
    sets = []
    for english in sorted(bin_dir.rglob("html/*/en/*.htm*")):
        for language in SHARED_WORDS:
            translated = english.parent.parent / language / english.name
            if translated.exists():
                sets.append((english, translated, language))
    return sets


def missing_translations(bin_dir):
    """The messages and pages a wizard of TRANSLATED_WIZARDS ships in English and not in a language it ships."""
    missing = []
    for folder, languages in TRANSLATED_WIZARDS.items():
        for language in languages:
            messages = bin_dir / folder / "Messages" / f"Msg_{language}.xml"
            if not messages.exists():
                missing.append(f"{messages.relative_to(bin_dir)}: missing")
            for english in sorted((bin_dir / folder / "html").glob("*/en/*.htm*")):
                translated = english.parent.parent / language / english.name
                if not translated.exists():
                    missing.append(f"{translated.relative_to(bin_dir)}: missing")
    return missing


def main():
    bin_dir = Path(sys.argv[1])
    faults = missing_translations(bin_dir)
    text_files = text_sets(bin_dir)
    for english_file, translated_file, language in text_files:
        english = read_texts(english_file)
        translated = read_texts(translated_file)
        where = translated_file.relative_to(bin_dir)
        for key in sorted(set(english) - set(translated)):
            faults.append(f"{where}: {key}: missing")
        for key, source in english.items():
            fault = text_faults(source, translated.get(key, source), language) if key in translated else None
            if fault:
                faults.append(f"{where}: {key}: {fault}: {translated[key]!r}")
    pages = page_sets(bin_dir)
    for english_page, translated_page, language in pages:
        fault = text_faults(page_text(english_page), page_text(translated_page), language)
        if fault:
            faults.append(f"{translated_page.relative_to(bin_dir)}: {fault}")
    for fault in faults:
        print(fault)
    print(f"{len(text_files)} files of texts and {len(pages)} pages read, {len(faults)} faults")
    if not text_files or not pages:
        print("no translation found below", bin_dir)
        return 1
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
