"""Every page of the properties dialog as a person reads it, in English, French and Arabic: build/bin's DKyvUIP with
only build/bin's files, on the virtual printer that the centre service supervises, read from outside the program
through the accessibility tree. No text is cut (a label, check box, radio button or button narrower than its text,
measured in the dialog's font), none is left in English in French or Arabic, every control says what it sets, and
the ribbon page shows the remaining ribbon that the centre publishes.

Environment: KYV_BIN (the program folder, build/bin), KYV_EMULATOR_PROFILES (the emulator's profiles folder),
KYV_OUTPUT (where screenshots, the windows' trees and the logs are kept; optional).
"""

import html
import os
import re
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kyvrig  # noqa: E402
import session  # noqa: E402

from PIL import ImageFont  # noqa: E402  (Debian's python3-pil)

a11y = None  # imported once the desktop's buses are up

WORD = re.compile(r"[A-Za-z][A-Za-z'’-]+")



def font_file():
    """The file of fontconfig's sans-serif, the font Qt draws the dialog in on this desktop."""
    try:
        found = subprocess.run(["fc-match", "-f", "%{file}", "sans-serif"], capture_output=True, text=True,
                               timeout=10).stdout.strip()
    except OSError:
        found = ""
    return found or "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"


# The dialog's font: Qt's default, 9 pt at 96 dpi.
FONT_FILE = font_file()
FONT = ImageFont.truetype(FONT_FILE, 12)
LINE_HEIGHT = 14
# What a control needs beside its text: a check box's or radio button's indicator, a button's frame.
ROOM = {"label": 0, "check box": 16, "radio button": 16, "push button": 4}
ICON_ONLY = 24
# Texts that stay as they are in every language: the printer, its model, serial number, firmware and ports, the
# ribbon's codes and the label the ribbon carries, the software list's lines (a component's name and its
# version, as the information service writes them in every language), units and help targets.
KEPT = re.compile(r"[A-Z][A-Za-z ]* version \d+(\.\d+)*|Virtual Card Printer|Kyvern \w+|K0A1B2C3D4|F\d{4}|R[0-9A-F]{7}|YMCKO colour ribbon|YMCKO?|YMCS"
                  r"|\bKO\b|[A-Z0-9]{2,}\d|\d+(\.\d+)*|°[CF]|help/\S+|https?://\S+|Wi-Fi|DHCP|TCP/IP|USB|PVC|PET")
# The help links' captions, drawn at 8 pt.
LINK_FONT = ImageFont.truetype(FONT_FILE, 10)
LINK_CAPTIONS = ("HelpCaption", "LamHelpCaption", "DA_HelpText")
# Words that French writes as English does.
SAME_IN_FRENCH = {"ok", "port", "zone", "scanner", "cassette", "maintenance", "options", "film", "min", "max",
                  "position", "portrait", "monochrome", "image", "polycarbonate", "type", "code", "version",
                  "service", "mode", "standard", "date", "information", "silver", "format", "kinetic"}


def messages(bin_dir, language):
    path = os.path.join(bin_dir, "Texts", "Texts_%s.xml" % language)
    with open(path, encoding="utf-8") as f:
        return dict((k, html.unescape(v)) for k, v in
                    re.findall(r'<Data name="([^"]+)"><Value>(.*?)</Value></Data>', f.read()))


def cut(node, small_texts=()):
    """Why the control's text does not fit it, or None: wider than the control on one line, or, in a control of
    several lines' height, more lines than it holds when wrapped at its width."""
    name = node.name
    if node.role not in ROOM or not name or "<" in name:  # rich text (links) is drawn in its own fonts
        return None
    font = LINK_FONT if name in small_texts else FONT

    def text_width(text):
        return font.getlength(text)
    x, y, w, h = node.acc.queryComponent().getExtents(0)
    room = w - ROOM[node.role]
    # An icon button or a bare check box shows no text: its name is only what a screen reader says.
    if w <= ICON_ONLY or text_width(name) <= room + 1:
        return None
    if node.role == "label" and h >= 2 * LINE_HEIGHT:
        lines, line = 1, ""
        for word in name.split():
            if text_width(word) > room + 1:
                return "the word %r is wider (%.0f px) than the %s (%d px)" % (word, text_width(word), node.role, room)
            candidate = (line + " " + word).strip()
            if text_width(candidate) > room + 1:
                lines, line = lines + 1, word
            else:
                line = candidate
        if lines * LINE_HEIGHT <= h + 2:
            return None
        return "%d lines of text in a %s %d px high" % (lines, node.role, h)
    return "%.0f px of text in a %s %d px wide" % (text_width(name), node.role, room)


class PagesSession(session.ProgramSession):
    """The dialog of the supervised virtual printer in a language, started as a person starts it."""

    shown_only = True

    def __init__(self, language):
        super().__init__("pages-" + language, supervised=True)
        global a11y
        a11y = self.a11y
        self.language = language
        # The user's language, where the dialog reads it at start.
        folder = os.path.join(self.machine.root, "home", str(os.getuid()), "Kyvern")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "KAS.conf"), "w") as f:
            f.write("[User]\nLanguageID=%s\n" % language)
        self.start("DKyvUIP", ["/PRNNAME=" + kyvrig.PRINTER, "/SERVICEFILENAME=DKyvUIPServicesSupervised.xml"],
                   console="dialog-console.log")
        self.wait(lambda w: self.find(w, "dialog", predicate=lambda n: kyvrig.PRINTER in n.name), 60,
                  "the properties dialog")

    def page(self, windows):
        """The objects of the page on display (the dialog's own buttons and selectors left out)."""
        pane = self.find(windows, "layered pane")
        return [n for n in self.shown(pane)] if pane else []

    def page_title(self, windows):
        title = self.find(windows, "label", predicate=lambda n: n.name.startswith("  ") and n.name.strip())
        return title.name.strip() if title else ""

    def settled(self, what):
        """The windows once two readings a second apart show the same texts (a page's first reads done)."""
        last = None
        deadline = time.monotonic() + 60
        while True:
            windows = self.windows()
            now = [(n.role, n.name, n.text, n.value, n.enabled) for top in windows for n in self.shown(top)]
            if now == last:
                return windows
            if time.monotonic() > deadline:
                raise AssertionError("%s never settles" % what)
            last = now
            time.sleep(1)

    def pages(self):
        """Visits every entry of the contents, the folded ones unfolded; yields the page title and its windows."""
        seen = 0
        while True:
            shown = self.windows()
            cells = [n for n in self.shown(shown[0]) if n.role == "table cell"]
            if seen >= len(cells):
                return
            before = self.page_title(shown)
            a11y.click(cells[seen])
            a11y.keys("asterisk")  # unfolds the entry's own pages
            if seen:
                self.wait(lambda w: self.page_title(w) not in ("", before), 30, "the page of " + cells[seen].name)
            windows = self.settled("the page of " + cells[seen].name)
            title = self.page_title(windows)
            self.keep("%02d-%s" % (seen + 1, re.sub(r"\W+", "-", cells[seen].name, flags=re.ASCII).strip("-")
                                   or "page"), windows)
            seen += 1
            yield title, windows


class PagesTestCase(unittest.TestCase):
    """Every page of the dialog in one language."""

    language = "en"

    @classmethod
    def setUpClass(cls):
        cls.s = PagesSession(cls.language)
        cls.english = messages(cls.s.machine.bin, "en")
        cls.translated = messages(cls.s.machine.bin, cls.language)
        cls.small_texts = {cls.translated.get(i) for i in LINK_CAPTIONS}
        # The words of the texts that are translated (differ from their English text) are the language's words.
        cls.own_words = {w.lower() for key, value in cls.translated.items() if value != cls.english.get(key)
                         for w in WORD.findall(value)}

    @classmethod
    def tearDownClass(cls):
        cls.s.close()

    def english_left(self, text):
        """The English words of a text shown in French or Arabic (beyond names, codes and numbers): in Arabic every
        Latin word; in French a word of the English texts that no translated French text uses."""
        words = WORD.findall(KEPT.sub(" ", text))
        if self.language == "ar":
            return [w for w in words if len(w) >= 3]
        english = {w.lower() for value in self.english.values() for w in WORD.findall(value)}
        return [w for w in words if w.lower() in english and w.lower() not in self.own_words | SAME_IN_FRENCH]

    def left_in_english(self, text):
        """True for a text that is an English one (in French, unless all its words are also French words), or
        that carries English words."""
        whole = text.strip(" :.")
        if whole in self.english_values and (self.language == "ar" or
                                             any(w.lower() not in SAME_IN_FRENCH for w in WORD.findall(whole))):
            return True
        return bool(self.english_left(text))

    def test_every_page_reads_whole_and_in_its_language(self):
        s = self.s
        visited, problems = [], []
        self.english_values = {v for v in self.english.values() if KEPT.sub("", v).strip(" :.-")}
        for title, windows in s.pages():
            visited.append(title)
            for top in windows:
                for node in s.shown(top):
                    why = cut(node, self.small_texts)
                    if why:
                        problems.append("%s: %s %r is cut: %s" % (title, node.role, node.name, why))
                    if self.language == "en":
                        continue
                    for text in {node.name, node.text or "", node.description}:
                        if "Translation missing" in text:
                            problems.append("%s: %s without translation" % (title, node.role))
                        elif self.left_in_english(text):
                            problems.append("%s: %s %r is in English" % (title, node.role, text))
            if title == self.translated["PageCard"]:
                # One side printed: the duplex drop-down has nothing to offer and says why.
                empty = {n.description for n in s.page(windows) if n.role == "combo box" and not n.name}
                self.assertEqual(empty, {self.translated["CardDuplexWhy"]})
                self.assertIsNotNone(s.find(windows, "label", self.translated["CardDuplexWhy"]))
                # The ribbon read by the printer: its drop-down shows that ribbon, as the Information and Ribbon
                # pages name it, greyed, and says why it cannot be chosen.
                ribbon = [n for n in s.page(windows)
                          if n.role == "combo box" and n.description == self.translated["CardRibbonWhy"]]
                self.assertEqual([(n.name, n.enabled) for n in ribbon], [(self.translated["IDS_RIBBON_YMCKO"], False)])
                self.assertIsNotNone(s.find(windows, "label", self.translated["CardRibbonWhy"]))
            if title == self.translated["PageStandby"]:
                # Each setting once: one standby switch, one standby delay beside the sleep mode's.
                switches = [n for n in s.page(windows) if n.role == "check box"]
                self.assertEqual([n.name for n in switches].count(self.translated["SbStandbyOn"]), 1)
                self.assertEqual(len([n for n in s.page(windows) if n.role == "spin button"]), 2)
            # What a person presses says what it does, also when it shows an icon alone: the page's controls and
            # the dialog's own (its printer list's refresh, its language button).
            unnamed = [n.description or n.role for top in windows for n in s.shown(top)
                       if n.role in ("push button", "progress bar") and not n.name.strip()]
            if unnamed:
                problems.append("%s: without a name: %s" % (title, unnamed))
        self.assertEqual(len(visited), 9, visited)
        self.assertEqual(len(set(visited)), 9, "a page was not shown: %r" % visited)
        self.assertEqual(problems, [], "\n".join(problems))

    def test_z_ribbon_page_shows_the_remaining_ribbon_the_centre_publishes(self):
        s = self.s
        # The virtual printer's ribbon is 87 % full; the centre publishes that with the ribbon's data.
        published = s.machine.printer_data("UIRibbonInfo").split("\n")
        self.assertIn("87", published)
        for title, windows in s.pages():
            bars = [n for top in windows for n in s.shown(top) if n.role == "progress bar"]
            if bars:
                break
        else:
            self.fail("no page shows the remaining ribbon")
        self.assertEqual([b.value for b in bars], [87.0], published)
        self.assertEqual(bars[0].name, self.translated["RibRemaining"])
        caption = s.find(windows, "label", self.translated["RibRemaining"] + " :")
        self.assertIsNotNone(caption, "the remaining ribbon without its caption")


class PropertiesPagesEnglish(PagesTestCase):
    language = "en"


class PropertiesPagesFrench(PagesTestCase):
    language = "fr"


class PropertiesPagesArabic(PagesTestCase):
    language = "ar"


if __name__ == "__main__":
    unittest.main(verbosity=2)
