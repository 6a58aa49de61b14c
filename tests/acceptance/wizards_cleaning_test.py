"""The advanced-cleaning and lamination wizards as they ship: build/bin's WizDeepClean and WizLaminator started
with "prnname=" on the virtual printer as the run command lays it, directly and through the centre service, in
English, Arabic and French, read and driven through the accessibility tree.

The web views give the accessibility tree no text: what a view shows is read as a person reads it, selected
with the pointer and taken from the X primary selection; it must be a page of the wizard's language, whole. In
Arabic and French every text read, on the pages and in the message boxes, is judged by its words: no English
word beyond names, codes and numbers, and none of the wizard's English texts behind a prefix.
"""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kyvrig  # noqa: E402
import wizard_support  # noqa: E402
import wizards_update_support as reading  # noqa: E402
from wizard_support import PROFILES, WizardSession  # noqa: E402

ARGS = ["prnname=" + kyvrig.PRINTER]
LAMINATORS = os.path.join(PROFILES, "laminators.json") if PROFILES else None
# The web pages a page of the wizard shows, by the text ID of its title (absent: the page has no web view).
PAGES = {
    "WizDeepClean": {"71": ("doc1.html", "doc16.html"), "72": ("doc2.html",), "73": ("doc3.html",),
                     "74": ("doc4.html",), "75": ("doc5.html",), "76": ("doc15.html",)},
    "WizLaminator": {"71": ("doc1.html", "doc19.html"), "73": ("doc2.html",)},
}


def ready_for_cleaning(session):
    # What the person does before an advanced cleaning: the ribbon is taken out.
    session.machine.emulator_request({"op": "set_flag", "name": "no_ribbon", "on": True})


def english(s):
    """The wizard's English texts (which a translated window must not show)."""
    return reading.english_messages(s.machine.bin, s.settings["HTMLPath"].replace("\\", "/").split("/")[0])


def assert_view_readable(self, s, window, names, where):
    """The web view of the window shows one of those pages (any of the wizard's event pages when names is None)
    of the session's language, whole, and in that language's words."""
    reading.import_a11y()
    html_root = os.path.join(s.machine.bin, s.settings["HTMLPath"].replace("\\", "/"))
    pages = {name: text for name, text in reading.page_texts(os.path.join(html_root, s.language), names).items()
             if names is not None or os.path.basename(name).startswith("event")}
    self.assertTrue(pages, "%s: no page %s in %s" % (where, names, s.language))
    view = s.find([window], "document frame")
    self.assertIsNotNone(view, "%s: no web view" % where)
    shown = [""]
    attempts = [0]

    def read():
        shown[0] = reading.selected_page(view, s.language == "ar", attempts[0])
        attempts[0] += 1
        return shown[0] in pages.values()
    try:
        kyvrig.wait_for(read, 30, "the web view of the %s to show its page" % where, 0.5)
    except AssertionError:
        s.keep("unreadable-view")
        raise AssertionError("%s: the view shows %r, not one of %r" % (where, shown[0], pages))
    reading.check_translated(self, shown, s.language, english(s), where)


def assert_box_readable(self, s, window, where):
    """A message box of the wizard: every text it shows in the session's language."""
    texts = s.all_texts([window])
    self.assertTrue(texts, "%s: nothing to read" % where)
    self.assertEqual([t for t in texts if wizard_support.mojibake(t)], [])
    reading.check_translated(self, texts, s.language, english(s), where)
    if s.find([window], "document frame") is not None:
        assert_view_readable(self, s, window, None, where)
    s.keep(where.replace(" ", "-") + "-" + s.language)


def assert_abort_question(self, s):
    """Abort asks whether to abort, in the wizard's language; No keeps the wizard on its page."""
    title = s.page_title()
    s.press(s.text("3"))
    windows = s.wait(lambda w: s.window_showing(s.text("8"), w), 30, "the question whether to abort")
    assert_box_readable(self, s, s.window_showing(s.text("8"), windows), "abort question")
    s.press(s.text("10"))
    s.wait(lambda w: s.window_showing(s.text("8"), w) is None, 30, "the question to go")
    self.assertEqual(s.page_title(), title)


def assert_readable(self, s):
    """What every page of these wizards must show, whatever its language."""
    texts = s.all_texts()
    self.assertEqual([t for t in texts if "Translation missing" in t], [])
    self.assertEqual([t for t in texts if wizard_support.mojibake(t)], [])
    reading.check_translated(self, texts, s.language, english(s), "page %r" % s.page_title())
    title_id = next((i for i, t in s.texts_by_id.items() if t == s.page_title() and i in PAGES[s.program]), None)
    if title_id is not None:
        assert_view_readable(self, s, s.frame(), PAGES[s.program][title_id], "page %r" % s.page_title())
    steps = s.steps()
    self.assertTrue(steps, "no step list")
    # Started for a named printer: no step names the printer selection that is not shown.
    self.assertNotIn(s.text("70"), [step.split(". ", 1)[1] for step in steps])
    if s.language == "ar":
        self.assertTrue(all(wizard_support.arabic(step) for step in steps), steps)
        self.assertTrue(wizard_support.arabic(s.page_title() or ""), s.page_title())
    else:
        self.assertFalse(any(wizard_support.arabic(text) for text in texts), texts)


def run_to_the_end(self, s, titles):
    """Next through the pages of these titles (text IDs), then Finish; the program ends with 0."""
    for i, title in enumerate(titles):
        s.wait_page(s.text(title), 120)
        assert_readable(self, s)
        s.keep("page%d-%s" % (i, s.language))
        s.press(s.text("5") if i == len(titles) - 1 else s.text("1"), 60)
    self.assertEqual(s.wait_exit(60), 0)


class WizDeepCleanDirect(unittest.TestCase):
    """The advanced cleaning in English, the wizard talking to the printer itself."""

    @classmethod
    def setUpClass(cls):
        cls.s = WizardSession("deepclean-direct", "WizDeepClean", ARGS, language="en",
                              before_start=ready_for_cleaning)

    @classmethod
    def tearDownClass(cls):
        cls.s.close()

    def test_a_escape_and_close_while_the_cleaning_runs_keep_the_wizard(self):
        s = self.s
        s.wait_page(s.text("71"))
        assert_readable(self, s)
        s.press(s.text("1"))
        s.wait_page(s.text("72"), 60)
        # The cleaning card's run lasts a while: Escape and the window's close, right after Next and once the
        # wait box is up, neither end the wizard nor leave the run without its window.
        s.machine.emulator_request({"op": "set_delay", "ms": 1500})
        try:
            s.press(s.text("1"))
            s.escape()
            s.close_window()
            windows = s.wait(lambda w: s.window_showing(s.text("20"), w), 30, "the wait box")
            s.escape(s.window_showing(s.text("20"), windows))
            s.close_window()
            windows = s.windows()
            if s.page_title(windows) == s.text("72"):  # the run still goes on: its wait box stays
                self.assertIsNotNone(s.window_showing(s.text("20"), windows), "Escape took the wait box away")
            s.keep("wait-box")
            s.wait_page(s.text("73"), 120)
        finally:
            s.machine.emulator_request({"op": "set_delay", "ms": 0})
        self.assertTrue(s.running(), "the wizard ended while its cleaning ran")
        self.assertEqual(s.machine.commands().count("Scp;T card"), 1)
        run_to_the_end(self, s, ["73", "74", "75", "76"])

    def test_b_a_status_answer_without_its_frame_fails_the_card_check(self):
        s = self.s
        s.start(ARGS)
        for title in ("71", "72"):
            s.wait_page(s.text(title), 120)
            s.press(s.text("1"), 60)
        s.wait_page(s.text("73"), 120)
        # A card stays in the printer and its status comes without the frame that would tell it.
        m = s.machine
        m.emulator_request({"op": "set_flag", "name": "card_inside", "on": True})
        m.emulator_request({"op": "set_frames", "on": False})
        m.emulator_request({"op": "set_bare_status", "on": True})
        try:
            s.press(s.text("1"))
            s.wait(lambda w: s.window_showing(s.text("30"), w), 120, "the card check's error")
            s.keep("no-status-frame")
            self.assertEqual(s.page_title(), s.text("73"), "the check passed without a status")
        finally:
            m.emulator_request({"op": "set_bare_status", "on": False})
            m.emulator_request({"op": "set_frames", "on": True})
        s.press(s.text("31"))
        self.assertNotEqual(s.wait_exit(60), 0)


def run_translated_cleaning(self, s):
    """A translated advanced cleaning to its last page, started with the ribbon still in: the abort question and
    the printer's warning come in the wizard's language; the ribbon taken out, Continue goes on."""
    s.wait_page(s.text("71"), 120)
    assert_readable(self, s)
    assert_abort_question(self, s)
    s.press(s.text("1"))
    windows = s.wait(lambda w: s.window_showing(s.text("32"), w), 60, "the printer's warning")
    assert_box_readable(self, s, s.window_showing(s.text("32"), windows), "ribbon warning")
    ready_for_cleaning(s)
    s.press(s.text("35"))
    run_to_the_end(self, s, ["72", "73", "74", "75", "76"])


def printer_choice_readable(self, s):
    """Started without a printer, the wizard's printer choice reads in its language, its list's note and refresh
    too; Abort and Yes end the wizard."""
    s.start([])
    s.wait_page(s.text("70"), 120)
    texts = s.all_texts()
    for text_id in ("40", "42", "43"):
        self.assertIn(s.text(text_id), texts)
    reading.check_translated(self, texts, s.language, english(s), "printer choice")
    s.keep("printer-choice-" + s.language)
    s.press(s.text("3"))
    s.wait(lambda w: s.window_showing(s.text("8"), w), 30, "the question whether to abort")
    s.press(s.text("9"))
    s.wait_exit(60)


class WizDeepCleanCentreArabic(unittest.TestCase):
    """The advanced cleaning in Arabic, through the centre service that supervises the printer."""

    @classmethod
    def setUpClass(cls):
        cls.s = WizardSession("deepclean-centre-ar", "WizDeepClean", ARGS, supervised=True, language="ar")

    @classmethod
    def tearDownClass(cls):
        cls.s.close()

    def test_a_runs_to_its_last_page(self):
        run_translated_cleaning(self, self.s)

    def test_b_the_printer_choice_reads_in_its_language(self):
        printer_choice_readable(self, self.s)


class WizDeepCleanFrench(unittest.TestCase):
    """The advanced cleaning in French, the wizard talking to the printer itself."""

    @classmethod
    def setUpClass(cls):
        cls.s = WizardSession("deepclean-fr", "WizDeepClean", ARGS, language="fr")

    @classmethod
    def tearDownClass(cls):
        cls.s.close()

    def test_a_runs_to_its_last_page(self):
        run_translated_cleaning(self, self.s)

    def test_b_the_printer_choice_reads_in_its_language(self):
        printer_choice_readable(self, self.s)


def refused_lamination(self, s):
    """The printer refuses the lamination: the wizard shows its error, Close ends it with a failure, and the
    printer's lamination is stopped after the refusal."""
    s.start(ARGS)
    s.wait_page(s.text("71"))
    s.press(s.text("1"))
    s.wait_page(s.text("72"), 60)
    s.machine.emulator_request({"op": "set_reply", "command": "Se", "reply": "ERROR CDE"})
    try:
        s.press(s.text("1"))
        s.wait(lambda w: s.find(w, "push button", s.text("31")) is not None, 120, "the lamination's error")
        windows = s.windows()
        self.assertIn(s.text("30"), s.all_texts(windows))
        self.assertTrue(s.running(), "the wizard went while its error was shown")
        box = s.window_showing(s.text("30"), windows)
        self.assertIsNotNone(box, "no error box")
        assert_box_readable(self, s, box, "refused lamination")
        s.press(s.text("31"))
        self.assertNotEqual(s.wait_exit(60), 0)
    finally:
        s.machine.emulator_request({"op": "clear_reply", "command": "Se"})
    commands = s.machine.commands()
    last = len(commands) - 1 - commands[::-1].index("Se")
    self.assertEqual(commands[last:last + 2], ["Se", "Scs"])


class WizLaminatorDirect(unittest.TestCase):
    """The lamination in English on a printer with its laminators, the wizard talking to the printer itself."""

    @classmethod
    def setUpClass(cls):
        cls.s = WizardSession("laminator-direct", "WizLaminator", ARGS, profile=LAMINATORS, language="en")

    @classmethod
    def tearDownClass(cls):
        cls.s.close()

    def test_a_runs_to_its_last_page(self):
        run_to_the_end(self, self.s, ["71", "72", "73"])
        self.assertEqual(self.s.machine.commands().count("Se"), 1)

    def test_b_a_refused_lamination_shows_its_error_and_fails(self):
        refused_lamination(self, self.s)


class WizLaminatorCentreArabic(unittest.TestCase):
    """The lamination in Arabic, through the centre service that supervises the printer."""

    @classmethod
    def setUpClass(cls):
        cls.s = WizardSession("laminator-centre-ar", "WizLaminator", ARGS, supervised=True, profile=LAMINATORS,
                              language="ar")

    @classmethod
    def tearDownClass(cls):
        cls.s.close()

    def test_runs_to_its_last_page_and_holds_escape_while_it_laminates(self):
        s = self.s
        s.wait_page(s.text("71"))
        assert_readable(self, s)
        s.press(s.text("1"))
        s.wait_page(s.text("72"), 60)
        # A lamination that lasts: Escape and the window's close while it runs leave the wizard at its work.
        s.machine.emulator_request({"op": "set_lamination", "ms": 8000})
        try:
            s.press(s.text("1"))
            s.wait(lambda w: s.window_showing(s.text("20"), w), 60, "the lamination's wait box")
            s.escape()
            s.close_window()
            s.keep("lamination-running")
            s.wait_page(s.text("73"), 120)
        finally:
            s.machine.emulator_request({"op": "set_lamination", "ms": 100})
        self.assertTrue(s.running(), "the wizard ended while it laminated")
        run_to_the_end(self, s, ["73"])


class WizLaminatorFrench(unittest.TestCase):
    """The lamination in French on a printer with its laminators, the wizard talking to the printer itself: to
    its last page, then a refused lamination's error."""

    @classmethod
    def setUpClass(cls):
        cls.s = WizardSession("laminator-fr", "WizLaminator", ARGS, profile=LAMINATORS, language="fr")

    @classmethod
    def tearDownClass(cls):
        cls.s.close()

    def test_a_runs_to_its_last_page(self):
        s = self.s
        s.wait_page(s.text("71"))
        assert_abort_question(self, s)
        run_to_the_end(self, s, ["71", "72", "73"])
        self.assertEqual(s.machine.commands().count("Se"), 1)

    def test_b_a_refused_lamination_shows_its_error_and_fails(self):
        refused_lamination(self, self.s)

    def test_c_the_printer_choice_reads_in_french(self):
        printer_choice_readable(self, self.s)


if __name__ == "__main__":
    unittest.main(verbosity=2)
