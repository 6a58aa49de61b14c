"""The function buttons of the properties dialog's Maintenance page as they ship: build/bin's DKyvUIP with only
build/bin's files on the virtual printer, each button pressed once through the accessibility tree, and what it
did read from the printer's journal, the files it wrote and the addresses it opened.

The desktop's opener of addresses (xdg-open, found on PATH) is a recorder script of the test: it writes the
address it was given into a file and opens nothing.

Environment: as properties_dialog_test.py (KYV_BIN, KYV_EMULATOR_PROFILES, KYV_OUTPUT).
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kyvrig  # noqa: E402
import properties_dialog_test as dialog  # noqa: E402

FAILED = "The printer did not carry out the operation."
WAIT = "Please wait..."
BUTTONS = ["Open the printer tool", "Print a test page", "Send settings and print a test card", "Printer web page",
           "Load settings...", "Save settings...", "Send settings to the printer", "Reset the printer",
           "Save the printer report..."]
RECORDER = """#!/bin/sh
# Records the address it was asked to open, one a line; opens nothing.
printf '%%s\\n' "$*" >> '%s'
"""


def read(path):
    """The file's text, empty while it is not there."""
    try:
        with open(path, errors="replace") as f:
            return f.read()
    except FileNotFoundError:
        return ""


class FunctionButtonsTestCase(unittest.TestCase):
    """Every function button of the Maintenance page pressed once on the virtual printer."""

    supervised = False
    services_file = None
    # The centre service runs beside a dialog that talks to the printer itself.
    centre = False
    # How late the printer answers the reset (0: at once).
    reset_answer_delay_ms = 0

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="kyv-functions-")
        opener_dir = os.path.join(cls.folder, "opener")
        os.makedirs(opener_dir)
        cls.opened = os.path.join(cls.folder, "opened.txt")
        opener = os.path.join(opener_dir, "xdg-open")
        with open(opener, "w") as f:
            f.write(RECORDER % cls.opened)
        os.chmod(opener, 0o755)
        # The desktop and machine take the environment as it is when they start; the dialog finds the recorder.
        path = os.environ.get("PATH", "")
        os.environ["PATH"] = opener_dir + os.pathsep + path
        try:
            cls.session = dialog.DialogSession("functions-" + cls.__name__, supervised=cls.supervised or cls.centre,
                                               services_file=cls.services_file)
        except BaseException:
            shutil.rmtree(cls.folder, ignore_errors=True)
            raise
        finally:
            os.environ["PATH"] = path
        cls.session.open_page("Maintenance", parent="Information")

    @classmethod
    def tearDownClass(cls):
        try:
            cls.session.close()
        finally:
            shutil.rmtree(cls.folder, ignore_errors=True)

    def setUp(self):
        self.s = self.session
        self.m = self.session.machine

    # Helpers.

    def button(self, text, timeout=20):
        return self.s.get("push button", text, timeout=timeout, what="the button " + text)

    def press(self, text):
        button = self.button(text)
        self.assertTrue(button.enabled, "%s is greyed" % text)
        button.press()

    def journal_from(self, start):
        return self.m.journal_entries()[start:]

    def assert_done_without_warning(self, what):
        """The wait dialog gone, and no warning box of the function (it would come as the function ends)."""
        s = self.s
        s.wait(lambda w: s.find(w, "label", WAIT) is None, 90, "the wait dialog of %s to go" % what)
        deadline = time.monotonic() + 2
        while time.monotonic() < deadline:
            if s.find(s.windows(), "label", FAILED) is not None:
                s.keep("warning")
                self.fail("%s ended with the warning %r" % (what, FAILED))
            time.sleep(0.2)

    def file_from_dialog(self, path):
        """Types the path into the file dialog's name field and takes it, as a person does."""
        s = self.s
        field = s.get("text", predicate=lambda n: n.enabled and n.focused, timeout=30,
                      what="the file dialog's name field")
        field.acc.queryComponent().grabFocus()
        dialog.a11y.keys("ctrl+a")
        subprocess.run(["xdotool", "type", "--delay", "20", path], check=True, timeout=60)
        dialog.a11y.keys("Return")

    # The functions, in an order that keeps the printer for the next (the reset last).

    def test_a_every_function_is_offered(self):
        s = self.s
        # The web page's option check runs when the page is refreshed: the network interface is fitted.
        def all_enabled(windows):
            buttons = [s.find(windows, "push button", text) for text in BUTTONS]
            return all(button is not None and button.enabled for button in buttons)
        s.wait(all_enabled, 30, "every function button enabled")
        s.keep("maintenance")

    def test_b_web_page_opens_the_printers_address(self):
        self.press("Printer web page")
        address = "http://" + self.m.address.split(":")[0]
        kyvrig.wait_for(lambda: read(self.opened).strip(), 60, "the printer's web page to be opened")
        self.assert_done_without_warning("the web page")
        self.assertEqual(read(self.opened).splitlines(), [address])

    def test_c_test_page(self):
        jobs = len(self.m.jobs())
        self.press("Print a test page")
        kyvrig.wait_for(lambda: len(self.m.jobs()) > jobs, 90, "the test page at the printer")
        self.assert_done_without_warning("the test page")
        self.assertEqual(len(self.m.jobs()) - jobs, 1)

    def test_d_settings_and_test_card(self):
        start = len(self.m.journal_entries())
        self.press("Send settings and print a test card")
        test_card = "1b53740d"  # ESC "St" CR, the test card
        kyvrig.wait_for(lambda: [e for e in self.journal_from(start) if e.get("kind") == "job" and
                                 test_card in e.get("bytes", "")], 90, "the test card's job")
        self.assert_done_without_warning("the test card")

    def test_e_settings_to_the_printer(self):
        start = len(self.m.journal_entries())
        self.press("Send settings to the printer")
        # The settings the printer keeps, the magnetic coercivity among them, each taken.
        kyvrig.wait_for(lambda: [e for e in self.journal_from(start) if e.get("kind") == "command" and
                                 e.get("text", "").startswith("Pmcc;")], 60, "the settings at the printer")
        self.assert_done_without_warning("sending the settings")
        sent = [(e.get("text"), e.get("reply")) for e in self.journal_from(start)
                if e.get("kind") == "command" and e.get("text", "").split(";")[0] in ("Pmcc", "Pmsp", "Psps", "Psdt")]
        self.assertEqual([reply for _, reply in sent], ["OK"] * len(sent), sent)

    def test_f_settings_saved_then_loaded(self):
        path = os.path.join(self.m.work, "settings.dat")
        self.press("Save settings...")
        self.file_from_dialog(path)
        kyvrig.wait_for(lambda: os.path.exists(path) and os.path.getsize(path) > 0, 60, "the settings file")
        self.assert_done_without_warning("saving the settings")
        self.press("Load settings...")
        self.file_from_dialog(path)
        self.assert_done_without_warning("loading the settings")
        # The loaded settings are a change of the dialog, which the printer's functions wait for: applied.
        s = self.s
        apply = s.get("push button", "Apply", predicate=lambda n: n.enabled, what="Apply lit by the loaded settings")
        apply.press()
        s.wait(lambda w: not s.find(w, "push button", "Apply").enabled, 60, "Apply to end")

    def test_g_printer_report(self):
        path = os.path.join(self.m.work, "report.txt")
        self.press("Save the printer report...")
        self.file_from_dialog(path)
        kyvrig.wait_for(lambda: "K0A1B2C3D4" in read(path), 90, "the report with the printer's serial number")
        self.assert_done_without_warning("the report")

    def test_h_printer_tool(self):
        # The tool is a program of the folder; it asks nothing of the printer.
        self.press("Open the printer tool")
        self.assert_done_without_warning("the printer tool")

    def test_y_reset_sends_the_printers_reset(self):
        s = self.s
        start = len(self.m.journal_entries())
        if self.reset_answer_delay_ms:
            self.m.emulator_request({"op": "set_delay", "command": "Srs", "ms": self.reset_answer_delay_ms})
        def answered():
            return [e for e in self.journal_from(start) if e.get("kind") == "command" and e.get("text") == "Srs"]
        try:
            self.press("Reset the printer")
            if self.reset_answer_delay_ms:
                # The printer takes its time to answer: meanwhile the wait dialog says so, as for every action
                # that waits on the printer.
                seen = kyvrig.wait_for(lambda: "waiting" if s.find(s.windows(), "label", WAIT) else
                                       ("answered" if answered() else None), 60, "the reset's wait dialog")
                s.keep("reset-waiting")
                self.assertEqual(seen, "waiting", "the printer answered the reset before any wait dialog showed")
            kyvrig.wait_for(answered, 60, "the reset at the printer")
        finally:
            if self.reset_answer_delay_ms:
                self.m.emulator_request({"op": "set_delay", "command": "Srs", "ms": 0})
        resets = [(e.get("text"), e.get("reply")) for e in self.journal_from(start)
                  if e.get("kind") == "command" and e.get("text") in ("Srs", "Rst")]
        self.assertEqual(resets, [("Srs", "OK")])

    # The printer restarts as soon as it has answered the reset, dropping its links: the reset is done all the
    # same (no error management to restore on the dead link, no session left to check).
    def test_z_reset_ends_without_warning(self):
        resets = [e for e in self.m.journal_entries() if e.get("kind") == "command" and e.get("text") == "Srs"]
        self.assertTrue(resets, "no reset at the printer")
        try:
            self.assert_done_without_warning("the reset")
        finally:
            self.s.keep("after-reset")
            for top in self.s.windows():
                if top.role == "alert":
                    top.find("push button", "OK").press()
        if self.supervised or self.centre:
            # Back on, the printer is found again by the centre's supervision.
            after = resets[-1].get("seq", 0)
            kyvrig.wait_for(lambda: [e for e in self.m.journal_entries() if e.get("seq", 0) > after and
                                     e.get("kind") == "status"], 90, "the centre to read the printer after its reset")


class FunctionButtonsOnTheirOwn(FunctionButtonsTestCase):
    """The dialog talking to the printer itself (the shipped services file, no centre service); the printer
    answers its reset 4 s late."""

    reset_answer_delay_ms = 4000


class ResetOnItsOwnBesideTheCentre(FunctionButtonsTestCase):
    """The dialog talking to the printer itself while the centre service reads the printer's state (as the run
    command lays them): the printer answers its reset 3 s late, the centre's reads go on meanwhile. Only the
    reset's steps."""

    centre = True
    reset_answer_delay_ms = 3000
    test_b_web_page_opens_the_printers_address = test_c_test_page = test_d_settings_and_test_card = None
    test_e_settings_to_the_printer = test_f_settings_saved_then_loaded = test_g_printer_report = None
    test_h_printer_tool = None


class FunctionButtonsSupervised(FunctionButtonsTestCase):
    """The dialog of a printer that the centre service supervises (the supervised services file)."""

    supervised = True
    services_file = "DKyvUIPServicesSupervised.xml"


if __name__ == "__main__":
    unittest.main(verbosity=2)
