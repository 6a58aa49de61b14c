"""One language for the suite: the language a person chooses in the centre window's Language menu is the one a
wizard and the properties dialog opened afterwards from the centre show, French as Arabic (mirrored), and the
menu lists each language under its own name whatever the window's language. build/bin's programs on the
supervised virtual printer, read from outside through the accessibility tree.

Environment: KYV_BIN (the program folder, build/bin), KYV_OUTPUT (screenshots; optional).
"""

import configparser
import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import centre_window_support as support  # noqa: E402
import kyvrig  # noqa: E402
from centre_window_test import end_application  # noqa: E402
from wizard_support import arabic, read_data_file  # noqa: E402

BIN = os.environ.get("KYV_BIN", os.path.join(os.path.dirname(__file__), "..", "..", "build", "bin"))
MENU_ENTRIES = ("menu item", "radio menu item", "check menu item")
OWN_NAMES = ["English", "Fran\u00e7ais", "\u0627\u0644\u0639\u0631\u0628\u064a\u0629"]


def wizard_texts(language):
    """The cleaning wizard's messages in a language."""
    settings = read_data_file(os.path.join(BIN, "wizclean.dat"))
    pattern = settings.get("MessagePath", "").replace("\\", "/")
    return read_data_file(os.path.join(BIN, pattern.replace("%1", language)))


def dialog_texts(language):
    return read_data_file(os.path.join(BIN, "Texts", "Texts_%s.xml" % language))


class SuiteFollowsTheCentresLanguage(unittest.TestCase):
    """French, then Arabic, chosen in the centre window: its menu, the cleaning wizard of its Tools menu and the
    printer's properties dialog, opened from the printer's row."""

    @classmethod
    def setUpClass(cls):
        cls.w = support.CentreWindow("suite-language", BIN)

    @classmethod
    def tearDownClass(cls):
        cls.w.close()

    def stored_language(self):
        path = os.path.join(self.w.machine.root, "home", str(os.getuid()), "Kyvern", "KAS.conf")
        store = configparser.ConfigParser()
        store.read(path, encoding="utf-8")
        return store.get("User", "LanguageID", fallback=None)

    def language_entries(self, texts):
        menu = self.w.menu_item(texts["101"], texts["103"])
        return [n.name for n in menu.walk() if n.role in MENU_ENTRIES and n.acc != menu.acc and n.name]

    def choose_language(self, current, code, own_name):
        """Centre > Language > the language's own name, as a person goes: a click, then the keyboard."""
        before = support.messages(BIN, current)
        entry = lambda n: n.role in MENU_ENTRIES  # noqa: E731
        support.a11y.click(self.w.menu_item(before["101"]))
        focused = self.w.focus.keys("Down", predicate=entry, what="the centre menu")
        for _ in range(6):
            if focused.name == before["103"]:
                break
            focused = self.w.focus.keys("Down", predicate=entry, what=before["103"])
        self.assertEqual(focused.name, before["103"])
        # A submenu opens toward the reading direction: leftward in a right-to-left window.
        focused = self.w.focus.keys("Left" if current == "ar" else "Right", predicate=entry,
                                    what="the language menu")
        for _ in range(6):
            if focused.name == own_name:
                break
            focused = self.w.focus.keys("Down", predicate=entry, what=own_name)
        self.assertEqual(focused.name, own_name)
        support.a11y.keys("Return")
        kyvrig.wait_for(lambda: self.stored_language() == code, 20, "the language %s stored" % code)
        after = support.messages(BIN, code)
        self.w.wait(lambda tops: any(n.role == "menu item" and n.name == after["101"]
                                     for n in tops[0].find("menu bar").walk()), 30, "the menu in " + code)
        return after

    def open_wizard(self, texts, code):
        self.w.menu_item(texts["144"], texts["1010"]).press()  # Tools, Cleaning
        app = support.a11y.application("WizClean", 60)
        wizard = wizard_texts(code)
        windows = support.a11y.wait_tree(
            app, lambda tops: any(n.role == "push button" and n.name == wizard["1"] and n.showing
                                  for t in tops for n in t.walk()), 60, "the cleaning wizard in " + code)
        return app, windows, wizard

    def open_dialog(self, code):
        """The printer's properties, as a double click on its row opens them."""
        row = [r for r in self.w.cells(self.w.windows()) if r[0].name == kyvrig.PRINTER][0]
        x, y, width, height = support.extents(row[0])
        subprocess.run(["xdotool", "mousemove", str(x + width // 2), str(y + height // 2), "click", "--repeat", "2",
                        "--delay", "100", "1"], check=True, timeout=30)
        app = support.a11y.application("DKyvUIP", 60)
        close = dialog_texts(code)["Close"]
        windows = support.a11y.wait_tree(
            app, lambda tops: any(n.role == "push button" and n.name == close and n.showing
                                  for t in tops for n in t.walk()), 90, "the properties dialog in " + code)
        return app, windows

    def test_a_wizard_and_the_dialog_follow_the_centres_choice(self):
        current = "en"
        self.assertEqual(self.language_entries(support.messages(BIN, "en")), OWN_NAMES)
        for code, own_name in (("fr", OWN_NAMES[1]), ("ar", OWN_NAMES[2])):
            with self.subTest(code):
                texts = self.choose_language(current, code, own_name)
                current = code
                # Each language under its own name, also in the language just chosen.
                self.assertEqual(self.language_entries(texts), OWN_NAMES)

                app, windows, wizard = self.open_wizard(texts, code)
                try:
                    self.w.keep("wizard-" + code)
                    shown = [n for t in windows for n in t.walk() if n.role == "push button" and n.showing]
                    names = [n.name for n in shown]
                    self.assertIn(wizard["1"], names)
                    self.assertIn(wizard["3"], names)
                    self.assertEqual(arabic(wizard["1"]), code == "ar")
                    # Next stands before Abort in the reading order: left of it in French, right of it in
                    # Arabic, whose window is mirrored.
                    nxt = [n for n in shown if n.name == wizard["1"]][0]
                    abort = [n for n in shown if n.name == wizard["3"]][0]
                    self.assertEqual(support.extents(nxt)[0] > support.extents(abort)[0], code == "ar")
                finally:
                    end_application(app)

                app, windows = self.open_dialog(code)
                try:
                    self.w.keep("dialog-" + code)
                    dialog = dialog_texts(code)
                    names = [n.name for t in windows for n in t.walk() if n.role == "push button" and n.showing]
                    self.assertIn(dialog["Close"], names)
                    self.assertNotIn(dialog_texts("en")["Close"], names)
                finally:
                    end_application(app)
        # Back to English through the menu, as a person who cannot read Arabic finds it.
        self.choose_language(current, "en", OWN_NAMES[0])


if __name__ == "__main__":
    unittest.main()
