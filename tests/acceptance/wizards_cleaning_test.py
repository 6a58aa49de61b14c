"""The advanced-cleaning and lamination wizards as they ship: build/bin's WizDeepClean and WizLaminator started
with "prnname=" on the virtual printer as the run command lays it, directly and through the centre service, in
English and in Arabic, read and driven through the accessibility tree.
"""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kyvrig  # noqa: E402
import wizard_support  # noqa: E402
from wizard_support import PROFILES, WizardSession  # noqa: E402

ARGS = ["prnname=" + kyvrig.PRINTER]
LAMINATORS = os.path.join(PROFILES, "laminators.json") if PROFILES else None


def ready_for_cleaning(session):
    # What the person does before an advanced cleaning: the ribbon is taken out.
    session.machine.emulator_request({"op": "set_flag", "name": "no_ribbon", "on": True})


def assert_readable(self, s):
    """What every page of these wizards must show, whatever its language."""
    texts = s.all_texts()
    self.assertEqual([t for t in texts if "Translation missing" in t], [])
    self.assertEqual([t for t in texts if wizard_support.mojibake(t)], [])
    steps = s.steps()
    self.assertTrue(steps, "no step list")
    # Started for a named printer: no step names the printer selection that is not shown.
    self.assertNotIn(s.text("70"), [step.split(". ", 1)[1] for step in steps])
    if s.language == "ar":
        self.assertTrue(all(wizard_support.arabic(step) for step in steps), steps)
        self.assertTrue(wizard_support.arabic(s.page_title() or ""), s.page_title())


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


class WizDeepCleanCentreArabic(unittest.TestCase):
    """The advanced cleaning in Arabic, through the centre service that supervises the printer."""

    @classmethod
    def setUpClass(cls):
        cls.s = WizardSession("deepclean-centre-ar", "WizDeepClean", ARGS, supervised=True, language="ar",
                              before_start=ready_for_cleaning)

    @classmethod
    def tearDownClass(cls):
        cls.s.close()

    def test_runs_to_its_last_page(self):
        run_to_the_end(self, self.s, ["71", "72", "73", "74", "75", "76"])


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
        s = self.s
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
            s.keep("refused-lamination")
            s.press(s.text("31"))
            self.assertNotEqual(s.wait_exit(60), 0)
        finally:
            s.machine.emulator_request({"op": "clear_reply", "command": "Se"})
        commands = s.machine.commands()
        last = len(commands) - 1 - commands[::-1].index("Se")
        self.assertEqual(commands[last:last + 2], ["Se", "Scs"])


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


if __name__ == "__main__":
    unittest.main(verbosity=2)
