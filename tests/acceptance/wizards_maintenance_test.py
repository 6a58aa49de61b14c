"""The maintenance and test wizards as they ship: build/bin's programs with only build/bin's files, started as a
person starts them (with "prnname=" and the printer's name, or without it on the printer-selection page), on
the virtual printer as the run command lays it (supervised by the centre service, through which the wizards then
reach it), read from outside the program through the accessibility tree.
Every run goes to the wizard's last page in English, Arabic and French, and fails on a text that is not in the
wizard's language (an English word, an English text behind a prefix, a folder mark); what the wizard asks of the
printer is read in the virtual printer's journal.

Environment: KYV_BIN (the program folder, build/bin), KYV_EMULATOR_PROFILES (the emulator's profiles folder),
KYV_OUTPUT (where screenshots, the windows' trees and the logs are kept; optional).
"""

import os
import re
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kyvrig  # noqa: E402
import pcsc_support  # noqa: E402
import wizards_maintenance_support as support  # noqa: E402

BIN = os.environ.get("KYV_BIN", os.path.join(os.path.dirname(__file__), "..", "..", "build", "bin"))
PROFILES = os.environ.get("KYV_EMULATOR_PROFILES", "")
PRINTER_ARG = "prnname=" + kyvrig.PRINTER

NEXT = {"en": "Next >", "ar": "التالي >", "fr": "Suivant >"}
FINISH = {"en": "Finish", "ar": "إنهاء", "fr": "Terminer"}
ABORT = {"en": "Abort", "ar": "إلغاء", "fr": "Annuler"}
CLOSE = {"en": "Close", "ar": "إغلاق", "fr": "Fermer"}
CONTINUE = {"en": "Continue", "ar": "متابعة", "fr": "Continuer"}
RETURN = {"en": "Return", "ar": "رجوع", "fr": "Retour"}
YES = {"en": "Yes", "ar": "نعم", "fr": "Oui"}


def set_up(cls, supervised=False, profile=None):
    """The desktop and machine of a test class: the virtual printer, supervised by the centre or not."""
    cls.desktop = kyvrig.Desktop()
    try:
        profile = os.path.join(PROFILES, profile) if (PROFILES and profile) else None
        cls.machine = kyvrig.Machine(BIN, supervised=supervised, profile=profile)
    except BaseException:
        cls.desktop.close()
        raise


def tear_down(cls):
    if support.OUTPUT:
        subprocess.run(["cp", "-r", os.path.join(cls.machine.root, "log"),
                        os.path.join(support.OUTPUT, "wizards", cls.__name__ + "-log")], check=False)
    cls.machine.close()
    cls.desktop.close()


class WizardMachineTestCase(unittest.TestCase):
    """A test class of one wizard: its desktop and machine (the virtual printer, supervised by the centre when
    `supervised`, with the emulator's `profile`), made once for its tests."""

    supervised = True
    profile = None

    @classmethod
    def setUpClass(cls):
        set_up(cls, supervised=cls.supervised, profile=cls.profile)

    @classmethod
    def tearDownClass(cls):
        tear_down(cls)


class WizardSteps:
    """What a person does in a wizard and what every run checks on each of its pages, for one test."""

    def __init__(self, test, pages):
        """pages: the wizard's pages with the printer-selection page."""
        self.test = test
        self.machine = test.machine
        self.desktop = test.desktop
        self.pages = pages
        self.journal_start = 0

    def start(self, program, language, with_printer, log_value=None, env=None, settings=None):
        self.journal_start = len(self.machine.journal_entries())
        wizard = support.Wizard(self.desktop, self.machine, program, [PRINTER_ARG] if with_printer else [],
                                language, label="%s-%s-%s" % (program, language, "prn" if with_printer else "sel"),
                                log_value=log_value, env=env, settings=settings)
        self.test.addCleanup(wizard.close)
        windows = wizard.wait(lambda w: wizard.current_step(w), 60, "the wizard's first page")
        # The step list: every page of the wizard, the printer-selection page only when no printer was given.
        steps = [n.name for n in wizard.main_window(windows).find_all("table cell")]
        self.test.assertEqual(len(steps), self.pages - (1 if with_printer else 0), steps)
        self.test.assertTrue(steps[0].startswith("1. "), steps)
        return wizard

    def flag(self, name, on):
        answer = self.machine.emulator_request({"op": "set_flag", "name": name, "on": on})
        self.test.assertTrue(answer.get("ok"), answer)

    def option(self, name, on, published):
        """An option of the printer fitted or taken out, and the centre's reading of it published (the centre
        reads the printer again when its options change): published is the option's entry in "UIOptionInfo"."""
        self.flag(name, on)

        def taken():
            lines = self.machine.printer_data("UIOptionInfo").split("\n")
            return dict(zip(lines[1::2], lines[2::2])).get(published) == ("1" if on else "0")
        kyvrig.wait_for(taken, 60, "the centre to publish the option " + name)

    # Reading a page.

    def check_page(self, wizard, language, html=True):
        """The current page as a person reads it: translated, in its script, not empty. Returns its texts."""
        windows = wizard.windows()
        texts = wizard.texts(windows)
        wizard.keep(re.sub(r"\W+", "-", wizard.current_step(windows)).strip("-") or "page")
        page = wizard.page_text() if html else ""
        where = "%s, %s page %r" % (wizard.program, language, wizard.current_step(windows))
        everything = texts + ([page] if page else [])
        self.test.assertEqual([t for t in everything if "Translation missing" in t], [], where)
        self.test.assertEqual([t for t in everything if support.MOJIBAKE.search(t)], [], where)
        if html:
            self.test.assertTrue(page.strip(), "%s: the page shows no text" % where)
        self.test.assertEqual(self.untranslated(everything, language), [], "%s: texts not in its language" % where)
        if language == "ar":
            if html:
                self.test.assertRegex(page, support.ARABIC, where)
        else:
            self.test.assertEqual([t for t in everything if support.ARABIC.search(t)], [], where)
        return everything

    @staticmethod
    def untranslated(texts, language):
        """The texts that are not in the language, with what gives them away."""
        return [(t, found) for t in texts for found in [support.untranslated(t, language, BIN)] if found]

    def choose_printer(self, wizard, language):
        """On the printer-selection page: Next off until the virtual printer is chosen in the list."""
        combo = wizard.get("combo box", what="the printer list")
        entries = [n.name for n in combo.children[0].children] if combo.children else []
        self.test.assertIn(kyvrig.PRINTER, entries)
        self.test.assertFalse(wizard.button(NEXT[language]).enabled, "Next lit before a printer is chosen")
        self.check_page(wizard, language, html=False)
        # A click opens the list; a click on the printer's entry, once it is on the screen, chooses it.
        support.a11y.click(combo)
        item = wizard.get("list item", kyvrig.PRINTER, predicate=wizard.on_screen, what="the opened printer list")
        support.a11y.click(item)
        wizard.get("push button", NEXT[language], predicate=lambda n: n.enabled, what="Next after the choice")

    def next(self, wizard, language, timeout=60):
        """Next on the page; waits for the following page and returns its step."""
        step = wizard.current_step()
        wizard.press(NEXT[language])
        windows = wizard.wait(lambda w: wizard.current_step(w) not in ("", step), timeout, "the page after " + step)
        return wizard.current_step(windows)

    def finish(self, wizard, language):
        """Next (or Finish) on the last page ends the program with exit code 0."""
        button = wizard.find(wizard.windows(), "push button",
                             predicate=lambda n: n.enabled and n.name in (NEXT[language], FINISH[language]))
        self.test.assertIsNotNone(button, "no Next on the last page")
        button.press()
        self.test.assertEqual(wizard.ended(), 0)

    def answer(self, wizard, language, button, what, action=None):
        """Reads the message the wizard shows (translated, in its script, not empty), does the action that the
        message asks of the person, and presses the message's button of that text."""
        box = wizard.dialog(button, what=what)
        texts = wizard.texts([box])
        wizard.keep("message")
        message = wizard.page_text(box)
        where = "%s, %s: %s" % (wizard.program, language, what)
        self.test.assertTrue(message.strip(), "%s shows no text" % where)
        for text in texts + [message]:
            self.test.assertNotIn("Translation missing", text, where)
            self.test.assertNotRegex(text, support.MOJIBAKE, where)
        self.test.assertEqual(self.untranslated(texts + [message], language), [], where)
        if action:
            action()
        wizard.find([box], "push button", button).press()
        wizard.wait(lambda w: not [t for t in w if t.showing and wizard.find([t], "push button", button)], 30,
                    "the message to close", ends=True)
        return message

    def after(self, command):
        """The texts of the commands the printer received after the last one of that text."""
        texts = [e.get("text") for e in self.machine.journal_entries()[self.journal_start:]
                 if e.get("kind") == "command"]
        return texts[len(texts) - texts[::-1].index(command):] if command in texts else []

    # The commands of the wizards, among those the centre sends of its own.
    wizard_commands = ("Pfen;1", "Pfex;1", "Rfv", "Scp", "Scp;Adhesive card", "Scp;L", "Scs", "Rrt;type", "Samss;P;h",
                       "Sce", "Clcd;Tcal", "Sis", "Sic", "Sib")

    def sent(self):
        """The wizard commands the printer received since the wizard started."""
        return [e.get("text") for e in self.machine.journal_entries()[self.journal_start:]
                if e.get("kind") == "command" and e.get("text") in self.wizard_commands]


class ShownTextJudgement(unittest.TestCase):
    """What the runs' check finds in a shown text: the English behind a translation's prefix, an English word left
    in a French or Arabic text, a folder mark; and nothing in a translated text with the names it keeps."""

    CASES = [
        ("ar", "عربي: Next >", ["Next"]),
        ("ar", "الحدث 7: الطابعة غير جاهزة [Common/ar]", ["[Common/ar]"]),
        ("ar", "اختر الطابعة Virtual Card Printer عبر USB أو TCP/IP", []),
        ("fr", "Français : Next >", ["Next"]),
        ("fr", "Événement 7 : retirez le ribbon et fermez le capot.", ["ribbon"]),
        ("fr", "Préparer l'imprimante [3/fr]", ["[3/fr]"]),
        ("fr", "Test de l'encodeur PCSC de Virtual Card Printer : Introduction, Information, Station", []),
        ("fr", "Cet assistant active ou désactive les journaux de débogage de la suite.", []),
        ("en", "Prepare the printer [3/en]", ["[3/en]"]),
        ("en", "Prepare the printer", []),
    ]

    def test_finds_what_is_not_in_the_language(self):
        for language, text, found in self.CASES:
            with self.subTest(language=language, text=text):
                self.assertEqual(support.untranslated(text, language, BIN), found)


class CleaningWizard(WizardMachineTestCase):
    """WizClean: the forced entries, the printer's readiness, the cleaning card of the firmware, the error
    acknowledgement and the counters' refresh through the centre."""

    def setUp(self):
        self.s = WizardSteps(self, 5)

    def run_cleaning(self, language, with_printer):
        self.s.flag("no_ribbon", True)
        self.s.flag("cover_open", False)
        wizard = self.s.start("WizClean", language, with_printer, "KASWIZCLEAN")
        if not with_printer:
            self.s.choose_printer(wizard, language)
            self.s.next(wizard, language)
        self.s.check_page(wizard, language)  # preparation
        self.s.next(wizard, language, 120)
        self.assertEqual(self.s.sent(), ["Pfen;1", "Pfex;1"])
        self.s.check_page(wizard, language)  # cleaning card
        self.s.next(wizard, language, 180)
        self.assertIn("Scp;Adhesive card", self.s.sent())
        # The centre, asked for it, reads the printer's cleaning counters again.
        kyvrig.wait_for(lambda: "Rco;cl" in self.s.after("Scp;Adhesive card"), 60, "the counters read again")
        self.s.check_page(wizard, language)  # information
        self.s.next(wizard, language)
        self.s.check_page(wizard, language)  # end
        self.s.finish(wizard, language)
        return wizard

    def test_a_english_with_the_printer_given(self):
        self.run_cleaning("en", True)
        self.assertEqual(self.s.sent(), ["Pfen;1", "Pfex;1", "Rfv", "Scp;Adhesive card"])

    def test_b_arabic_on_the_printer_selection_page(self):
        self.run_cleaning("ar", False)

    def test_d_french_on_the_printer_selection_page(self):
        self.run_cleaning("fr", False)

    def test_c_an_empty_feeder_is_acknowledged_through_the_centre_and_retried(self):
        language = "ar"
        self.s.flag("no_ribbon", False)
        wizard = self.s.start("WizClean", language, True, "KASWIZCLEAN")
        # The ribbon still in: the person declines the retry and stays on the page, takes it out, presses Next.
        step = wizard.current_step()
        wizard.press(NEXT[language])
        self.s.answer(wizard, language, RETURN[language], "the printer's not-ready warning")
        wizard.get("push button", NEXT[language], predicate=lambda n: n.enabled, what="Next after the warning")
        self.assertEqual(wizard.current_step(), step)
        self.s.flag("no_ribbon", True)
        self.s.next(wizard, language, 120)
        self.assertEqual(self.s.sent(), ["Pfen;1", "Pfex;1"] * 2)
        self.machine.emulator_request({"op": "set_reply", "command": "Scp;Adhesive card", "reply": "FEEDER EMPTY"})
        try:
            step = wizard.current_step()
            wizard.press(NEXT[language])
            # The person puts the cleaning card in and goes on: the printer's error is acknowledged, then the
            # cleaning runs again from the firmware version.
            self.s.answer(wizard, language, CONTINUE[language], "the empty feeder's warning",
                          lambda: self.machine.emulator_request({"op": "clear_reply", "command": "Scp;Adhesive card"}))
            wizard.wait(lambda w: wizard.current_step(w) not in ("", step), 180, "the information page")
        finally:
            self.machine.emulator_request({"op": "clear_reply", "command": "Scp;Adhesive card"})
        self.assertEqual(self.s.sent()[4:], ["Rfv", "Scp;Adhesive card", "Scs", "Rfv", "Scp;Adhesive card"])
        self.s.check_page(wizard, language)
        self.s.next(wizard, language)
        self.s.finish(wizard, language)


class LaminatorCleaningWizard(WizardMachineTestCase):
    """WizLamClean on a printer with its laminators: the film taken out when the wizard asks, the laminator's
    cleaning card."""

    profile = "laminators.json"

    def setUp(self):
        self.s = WizardSteps(self, 4)

    def run_cleaning(self, language, with_printer):
        wizard = self.s.start("WizLamClean", language, with_printer, "KASWIZLAMCLEAN")
        if not with_printer:
            self.s.choose_printer(wizard, language)
            self.s.next(wizard, language)
        self.s.check_page(wizard, language)  # preparation: laminator and film
        # The film is still in: the wizard asks for it to be taken out, and checks again when the user goes on.
        self.s.flag("no_film", False)
        step = wizard.current_step()
        wizard.press(NEXT[language])
        self.s.answer(wizard, language, CONTINUE[language], "the laminator's warning",
                      lambda: self.s.flag("no_film", True))
        wizard.wait(lambda w: wizard.current_step(w) not in ("", step), 120, "the cleaning page")
        self.s.check_page(wizard, language)  # laminator cleaning card
        self.s.next(wizard, language, 240)
        self.assertEqual(self.s.sent(), ["Scp;L"])
        self.s.check_page(wizard, language)  # end
        self.s.finish(wizard, language)

    def test_a_english_with_the_printer_given(self):
        self.run_cleaning("en", True)

    def test_b_arabic_on_the_printer_selection_page(self):
        self.run_cleaning("ar", False)

    def test_c_french_on_the_printer_selection_page(self):
        self.run_cleaning("fr", False)


class LogWizard(WizardMachineTestCase):
    """WizLogs: the debug-log switches of its list written as the user chose, in the machine's registry."""

    supervised = False

    def setUp(self):
        self.s = WizardSteps(self, 4)  # never with the printer-selection page

    # The switches that the shipped list names, with their levels.
    KEY = "HKLM\\Software\\Kyvern Duvo Printer"
    LEVELS = {"KASWIZCLEAN": 1, "KASWIZLAMCLEAN": 1, "KASWIZLAMINATOR": 1, "KASWIZDEEPCLEAN": 2}

    def switches(self):
        found = {}
        for name in self.LEVELS:
            done = self.machine.tool("kyvreg", "get", self.KEY, name, check=False)
            found[name] = done.stdout.strip() if done.returncode == 0 else None
        return found

    def run_logs(self, language, choice):
        wizard = self.s.start("WizLogs", language, False)
        self.s.check_page(wizard, language)  # introduction
        self.s.next(wizard, language)
        self.s.check_page(wizard, language)  # the debug logs
        self.s.next(wizard, language)
        texts = self.s.check_page(wizard, language, html=False)  # the choice
        radios = [n for top in wizard.windows() for n in wizard.shown(top) if n.role == "radio button"]
        self.assertEqual(len(radios), 2, texts)
        self.assertTrue(radios[0].checked, "the first choice is not the one at start")
        if choice == 0:
            support.a11y.click(radios[1])
            wizard.wait(lambda w: [n for top in w for n in wizard.shown(top) if n.role == "radio button"][1].checked,
                        20, "the second choice")
        self.assertEqual(set(self.switches().values()), {None}, "written before Next on the choice")
        self.s.next(wizard, language)
        self.s.check_page(wizard, language)  # end
        self.s.finish(wizard, language)
        return self.switches()

    def test_a_english_switches_the_logs_on(self):
        found = self.run_logs("en", 1)
        self.assertEqual({k: v and int(v.split()[-1], 0) for k, v in found.items()}, self.LEVELS)

    def test_b_arabic_switches_them_off(self):
        self.machine.tool("kyvreg", "delete", self.KEY, check=False)
        found = self.run_logs("ar", 0)
        self.assertEqual({k: v and int(v.split()[-1], 0) for k, v in found.items()}, dict.fromkeys(self.LEVELS, 0))

    def test_c_french_switches_them_on(self):
        self.machine.tool("kyvreg", "delete", self.KEY, check=False)
        found = self.run_logs("fr", 1)
        self.assertEqual({k: v and int(v.split()[-1], 0) for k, v in found.items()}, self.LEVELS)


class LcdCalibrationWizard(WizardMachineTestCase):
    """WizLcdCalib on a printer with its LCD panel."""

    def setUp(self):
        self.s = WizardSteps(self, 3)

    def run_calibration(self, language, with_printer):
        self.s.flag("lcd", True)
        wizard = self.s.start("WizLcdCalib", language, with_printer, "KASWIZLCDCALIB")
        if not with_printer:
            self.s.choose_printer(wizard, language)
            self.s.next(wizard, language)
        self.s.check_page(wizard, language)  # the check and the calibration command
        self.s.next(wizard, language, 120)
        self.assertEqual(self.s.sent(), ["Clcd;Tcal"])
        self.s.check_page(wizard, language)  # what to touch on the panel
        self.s.finish(wizard, language)

    def test_a_english_with_the_printer_given(self):
        self.run_calibration("en", True)

    def test_b_arabic_on_the_printer_selection_page(self):
        self.run_calibration("ar", False)

    def test_d_french_on_the_printer_selection_page(self):
        self.run_calibration("fr", False)

    def test_c_a_printer_without_its_panel_gets_no_command(self):
        language = "ar"
        self.s.flag("lcd", False)
        wizard = self.s.start("WizLcdCalib", language, True, "KASWIZLCDCALIB")
        wizard.press(NEXT[language])
        self.s.answer(wizard, language, CLOSE[language], "the missing panel's message")
        wizard.ended()
        self.assertEqual(self.s.sent(), [])


class FlipOverWizard(WizardMachineTestCase):
    """WizFlipper: the module not yet reported, the cover opened and the ribbon out, then the module reported."""

    def setUp(self):
        self.s = WizardSteps(self, 7)

    def run_activation(self, language, with_printer):
        self.s.option("flip", False, "UIOptionInfo4")
        self.s.flag("cover_open", False)
        self.s.flag("no_ribbon", False)
        # The virtual printer's module is there once reported: the wizard gives it the short settling time its
        # setting allows.
        wizard = self.s.start("WizFlipper", language, with_printer, "KASWIZFLIPPER",
                              settings=("wizflipper.dat", {"FlipSettleMs": "500"}))
        if not with_printer:
            self.s.choose_printer(wizard, language)
            self.s.next(wizard, language)
        self.s.check_page(wizard, language)  # the module is not active yet
        self.s.next(wizard, language, 120)
        self.s.check_page(wizard, language)  # open the cover, take the ribbon out
        if language == "en":
            # Next before doing it: the wizard asks again, and checks again when the person goes on.
            step = wizard.current_step()
            wizard.press(NEXT[language])
            self.s.answer(wizard, language, CONTINUE[language], "the closed cover's warning",
                          lambda: (self.s.flag("cover_open", True), self.s.flag("no_ribbon", True)))
            wizard.wait(lambda w: wizard.current_step(w) not in ("", step), 120, "the activation page")
        else:
            self.s.flag("cover_open", True)
            self.s.flag("no_ribbon", True)
            self.s.next(wizard, language, 120)
        self.assertEqual(self.s.sent(), ["Rrt;type"])
        self.s.check_page(wizard, language)  # the module fitted: the printer reports it
        self.s.flag("flip", True)
        self.s.next(wizard, language, 120)
        for _ in range(2):  # information pages
            self.s.check_page(wizard, language)
            self.s.next(wizard, language)
        self.s.check_page(wizard, language)  # end
        self.s.finish(wizard, language)

    def test_a_english_with_the_printer_given(self):
        self.run_activation("en", True)

    def test_b_arabic_on_the_printer_selection_page(self):
        self.run_activation("ar", False)

    def test_c_french_on_the_printer_selection_page(self):
        self.run_activation("fr", False)


class MagneticWizard(WizardMachineTestCase):
    """WizMagnetic: five information pages, the encoder's test sequence, the closing page."""

    def setUp(self):
        self.s = WizardSteps(self, 7)

    def run_test(self, language, with_printer):
        wizard = self.s.start("WizMagnetic", language, with_printer, "KASWIZMAGNETIC")
        if not with_printer:
            self.s.choose_printer(wizard, language)
            self.s.next(wizard, language)
        for _ in range(4):
            self.s.check_page(wizard, language)
            self.s.next(wizard, language)
        self.assertEqual(self.s.sent(), [])
        self.s.check_page(wizard, language)  # the test
        self.s.next(wizard, language, 120)
        self.assertEqual(self.s.sent(), ["Samss;P;h"])
        self.s.check_page(wizard, language)  # end
        self.s.finish(wizard, language)

    def test_a_english_with_the_printer_given(self):
        self.run_test("en", True)

    def test_b_arabic_on_the_printer_selection_page(self):
        self.run_test("ar", False)

    def test_d_french_on_the_printer_selection_page(self):
        self.run_test("fr", False)

    def test_c_a_failed_test_ejects_the_card_and_ends_with_its_message(self):
        language = "en"
        wizard = self.s.start("WizMagnetic", language, True, "KASWIZMAGNETIC")
        for _ in range(4):
            self.s.next(wizard, language)
        self.machine.emulator_request({"op": "set_reply", "command": "Samss;P;h", "reply": "ERROR CDE"})
        try:
            wizard.press(NEXT[language])
            box = wizard.dialog(CLOSE[language], what="the failed test's message")
            # This message offers its help page.
            self.assertIsNotNone(wizard.find([box], "push button", "Help"), "the message has no Help")
            self.s.answer(wizard, language, CLOSE[language], "the failed test's message")
        finally:
            self.machine.emulator_request({"op": "clear_reply", "command": "Samss;P;h"})
        self.assertEqual(self.s.sent(), ["Samss;P;h", "Sce"])
        wizard.ended()


class SmartCardWizard(unittest.TestCase):
    """WizSmartDuvoTest. Without a reader the list holds only its placeholder and Next stays off; the user
    aborts. With the virtual readers (a PC/SC stack of the test's own, the printer's stations putting its cards
    into them) a test runs to its results and the printer moves the card in and out."""

    @classmethod
    def setUpClass(cls):
        cls.no_stack = pcsc_support.skip_reason(BIN)
        cls.pcsc = None if cls.no_stack else pcsc_support.PcscStack(BIN)
        cls.desktop = kyvrig.Desktop()
        try:
            cls.machine = pcsc_support.CardMachine(BIN, cls.pcsc.card_stations() if cls.pcsc else [],
                                                   supervised=True)
        except BaseException:
            cls.desktop.close()
            if cls.pcsc:
                cls.pcsc.close()
            raise

    @classmethod
    def tearDownClass(cls):
        try:
            tear_down(cls)
        finally:
            if cls.pcsc:
                cls.pcsc.close()

    def setUp(self):
        self.s = WizardSteps(self, 7)

    def run_without_reader(self, language, with_printer):
        wizard = self.s.start("WizSmartDuvoTest", language, with_printer, "KASWIZSMARTCARDTEST")
        if not with_printer:
            self.s.choose_printer(wizard, language)
            self.s.next(wizard, language)
        self.s.check_page(wizard, language)  # introduction
        self.s.next(wizard, language, 120)
        self.s.check_page(wizard, language, html=False)  # reader
        combo = wizard.get("combo box", what="the reader list")
        self.assertEqual(len(combo.children[0].children) if combo.children else 1, 1)
        self.assertFalse(wizard.button(NEXT[language]).enabled, "Next lit without a reader")
        wizard.press(ABORT[language])
        box = wizard.dialog(YES[language], what="the abort question")
        self.assertNotIn("Translation missing", " ".join(wizard.texts([box])))
        self.assertEqual(self.s.untranslated(wizard.texts([box]), language), [])
        if language == "ar":
            self.assertRegex(" ".join(wizard.texts([box])), support.ARABIC)
        wizard.keep("abort")
        wizard.find([box], "push button", YES[language]).press()
        self.assertEqual(wizard.ended(), 0)

    def choose_reader(self, wizard, language, reader):
        """On the reader page: both virtual readers listed after the placeholder, Next off until one is chosen."""
        combo = wizard.get("combo box", what="the reader list")
        entries = kyvrig.wait_for(lambda: [n.name for n in combo.children[0].children] if combo.children else [],
                                  30, "the reader list's entries")
        self.assertEqual(entries[1:], list(pcsc_support.READERS))
        self.assertFalse(wizard.button(NEXT[language]).enabled, "Next lit before a reader is chosen")
        support.a11y.click(combo)
        item = wizard.get("list item", reader, predicate=wizard.on_screen, what="the opened reader list")
        support.a11y.click(item)
        wizard.get("push button", NEXT[language], predicate=lambda n: n.enabled, what="Next after the choice")

    def choose_option(self, wizard, index):
        """Chooses the radio button of that index on the page (the first is chosen at start)."""
        def radios(windows):
            return [n for top in windows for n in wizard.shown(top) if n.role == "radio button"]
        self.assertTrue(radios(wizard.windows())[0].checked, "the first choice is not the one at start")
        if index:
            support.a11y.click(radios(wizard.windows())[index])
            wizard.wait(lambda w: radios(w)[index].checked, 20, "choice %d" % index)

    def run_with_readers(self, language, with_printer, reader, station):
        """One card in the station of that index, read in the reader of that name, to the results and the end."""
        if self.no_stack:
            self.skipTest(self.no_stack)
        self.s.flag("card_inside", True)  # a card waits in the printer
        self.assertTrue(self.machine.emulator_request({"op": "set_cards", "cards": [True]}).get("ok"))
        wizard = self.s.start("WizSmartDuvoTest", language, with_printer, "KASWIZSMARTCARDTEST", env=self.pcsc.env)
        if not with_printer:
            self.s.choose_printer(wizard, language)
            self.s.next(wizard, language)
        self.s.check_page(wizard, language)  # introduction
        self.s.next(wizard, language, 120)
        self.s.check_page(wizard, language, html=False)  # reader
        self.choose_reader(wizard, language, reader)
        self.s.next(wizard, language)
        self.s.check_page(wizard, language, html=False)  # station
        self.choose_option(wizard, station)
        self.s.next(wizard, language)
        self.s.check_page(wizard, language, html=False)  # how many cards: one, the first choice
        self.choose_option(wizard, 0)
        self.s.next(wizard, language, 180)
        self.s.check_page(wizard, language, html=False)  # results
        fields = [n.text for top in wizard.windows() for n in wizard.shown(top) if n.role == "text"]
        self.assertEqual(fields, ["1", "0"], "passed and failed cards")
        # The printer moved the card into the station and the PC/SC service took it from there.
        moves = [e for e in self.machine.journal_entries()[self.s.journal_start:]
                 if e.get("kind") == "command" and e.get("text") in ("Sis", "Sic")]
        self.assertEqual([(e.get("text"), e.get("note")) for e in moves],
                         [("Sis" if station == 0 else "Sic", "card taken by the reader")])
        self.assertIn(self.s.sent()[-1], ("Sce", "Se"), "the card not taken out")
        self.s.next(wizard, language)
        self.s.check_page(wizard, language)  # end
        self.s.finish(wizard, language)

    def test_a_english_with_the_printer_given(self):
        self.run_without_reader("en", True)

    def test_b_arabic_on_the_printer_selection_page(self):
        self.run_without_reader("ar", False)

    def test_c_english_on_the_printer_selection_page_one_card_in_the_first_station(self):
        self.run_with_readers("en", False, pcsc_support.READERS[0], 0)

    def test_d_arabic_with_the_printer_given_one_card_in_the_second_station(self):
        self.run_with_readers("ar", True, pcsc_support.READERS[1], 1)

    def test_e_french_on_the_printer_selection_page_without_reader(self):
        self.run_without_reader("fr", False)

    def test_f_french_with_the_printer_given_one_card_in_the_first_station(self):
        self.run_with_readers("fr", True, pcsc_support.READERS[0], 0)


if __name__ == "__main__":
    unittest.main(verbosity=2)
