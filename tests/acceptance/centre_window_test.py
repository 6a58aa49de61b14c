"""The centre window as it ships: build/bin's QuillonUI with only build/bin's files, the centre service installed
and started through the service control, the virtual printer registered with the spooler and supervised, read
from outside the program through the accessibility tree.

Environment: KYV_BIN (the program folder, build/bin), KYV_OUTPUT (where screenshots and, on a failure, the
window's tree and the logs are kept; optional).
"""

import os
import signal
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import centre_window_support as support  # noqa: E402
import kyvrig  # noqa: E402
import session  # noqa: E402

BIN = os.environ.get("KYV_BIN", os.path.join(os.path.dirname(__file__), "..", "..", "build", "bin"))
READY = "The printer is ready."
RIBBON_END = "The ribbon is used up. Fit a new ribbon."
SWITCH_FAILED = "The update check could not be switched: the centre service did not take the command."
JOB = (b"\x1bEcho;job\r<HEADER><DOC Duplex=0><DUVO><BINARY Size=4>card</BINARY></DUVO></DOC><END>"
       b"\x1bEcho;done\r")


def end_application(app):
    """Ends the program behind an accessible application (the window starts its programs detached, so they are
    not children of the test)."""
    pid = app.get_process_id()

    def gone():
        try:
            os.kill(pid, 0)
            return False
        except ProcessLookupError:
            return True
    try:
        os.kill(pid, signal.SIGTERM)
        kyvrig.wait_for(gone, 10, "the end of %s" % app.name)
    except AssertionError:
        os.kill(pid, signal.SIGKILL)
    except ProcessLookupError:
        pass


class CentreWindowFollowsThePrinter(unittest.TestCase):
    """The list follows the printer's state; the Tools menu and the update check reach what they name."""

    @classmethod
    def setUpClass(cls):
        cls.window = support.CentreWindow("follows-the-printer", BIN)

    @classmethod
    def tearDownClass(cls):
        cls.window.close()

    def setUp(self):
        self.w = self.window

    def set_flag(self, name, on):
        self.assertEqual(self.w.machine.emulator_request({"op": "set_flag", "name": name, "on": on}).get("ok"), True)

    def test_a_states_with_their_icons(self):
        w = self.w
        ready = w.wait_status(lambda c: c.name == READY, 60, "the ready state")
        self.assertEqual(ready.description, "ok")
        # The centre runs as a service and lists the printer: the status bar says so.
        self.assertEqual(w.status_bar(), "The centre service is running.")
        # The ribbon's text, cut where the details panel ends, is whole in its tooltip.
        windows = w.wait(lambda tops: tops[0].find_all("label", predicate=lambda n: n.description.startswith(
            "Ribbon installed (")), 60, "the ribbon in the details panel")
        ribbon = windows[0].find("label", predicate=lambda n: n.description.startswith("Ribbon installed ("))
        self.assertTrue(ribbon.name == ribbon.description or ribbon.name.endswith("\u2026"), ribbon.name)
        w.keep("ready")

        states = [("cover_open", "The cover is open. Close the cover."),
                  ("no_ribbon", "No ribbon in the printer. Fit a ribbon."),
                  ("ribbon_ended", RIBBON_END)]
        for flag, text in states:
            with self.subTest(flag):
                self.set_flag(flag, True)
                cell = w.wait_status(lambda c: c.name == text, 60, "the state of " + flag)
                w.keep(flag)
                self.assertEqual(cell.description, "warning")
                self.assertEqual(w.status_bar(), "The centre service is running.")
                self.set_flag(flag, False)
                w.wait_status(lambda c: c.name == READY and c.description == "ok", 60, "ready again after " + flag)

    def test_b_switched_off_is_inactive_without_ribbon_values(self):
        w = self.w
        w.wait_status(lambda c: c.name == READY, 60, "the ready state")
        self.assertEqual(w.machine.emulator_request({"op": "set_power", "on": False}).get("ok"), True)
        try:
            cell = w.wait_status(lambda c: c.name == "The printer is not connected.", 60, "the printer switched off")
            self.assertEqual(cell.description, "offline")
            windows = w.wait(lambda tops: not any(n.showing for n in tops[0].find_all("progress bar")), 20,
                             "the ribbon gauge to go")
            row = [r for r in w.cells(windows) if r[0].name == kyvrig.PRINTER][0]
            self.assertEqual(row[2].name, "")  # no ribbon text for an inactive printer
            w.keep("switched-off")
        finally:
            w.machine.emulator_request({"op": "set_power", "on": True})
        w.wait_status(lambda c: c.name == READY and c.description == "ok", 90, "ready again once switched on")

    def test_c_tools_start_shipped_programs(self):
        w = self.w
        entries = [n.name for n in w.windows()[0].find("menu bar").walk()
                   if n.role == "menu item" and n.name and
                   n.acc.parent is not None and n.acc.parent.parent is not None and
                   n.acc.parent.parent.name == "Tools"]
        self.assertEqual(entries, ["Cleaning", "Advanced cleaning", "Software and firmware update"])
        for entry, program in (("Cleaning", "WizClean"), ("Advanced cleaning", "WizDeepClean")):
            with self.subTest(entry):
                w.menu_item("Tools", entry).press()
                started = support.a11y.application(program, 60)
                try:
                    support.a11y.wait_tree(started, lambda tops: any(t.role in ("frame", "dialog") for t in tops),
                                           60, "the window of " + program)
                    w.keep(program)
                finally:
                    end_application(started)

    def test_d_update_check_reaches_the_centre_and_a_refusal_shows_an_error(self):
        w = self.w
        self.assertIn(w.check_switch(), (None, 0))
        w.choose("Centre", "Service", "Check for updates")
        kyvrig.wait_for(lambda: w.check_switch() == 1, 60, "the centre to switch the update check on")
        w.wait(lambda tops: w.menu_item("Centre", "Service", "Do not check for updates").enabled, 20,
               "the command that switches the check off")
        self.assertEqual(w.status_bar(), "The centre service is running.")

        # The centre's control pipe goes away: the switch is not taken, and the person is told.
        pipe = os.path.join(w.machine.root, "run", "pipe", "ChkSwUpdExtCom")
        self.assertTrue(os.path.exists(pipe), pipe)
        os.remove(pipe)
        w.choose("Centre", "Service", "Do not check for updates")
        tops = w.wait(lambda tops: any(n.name == SWITCH_FAILED for t in tops for n in t.walk()), 60,
                      "the error box of the refused switch")
        w.keep("update-check-refused")
        box = [t for t in tops if any(n.name == SWITCH_FAILED for n in t.walk())][0]
        box.find("push button", "OK").press()
        w.wait(lambda tops: not any(n.name == SWITCH_FAILED for t in tops for n in t.walk()), 20, "the box to close")
        self.assertEqual(w.check_switch(), 1)


class CentreWindowPrinterEvent(unittest.TestCase):
    """A ribbon end in a job: the printer's event submenu and its Retry button, which reaches the centre."""

    @classmethod
    def setUpClass(cls):
        cls.window = support.CentreWindow("printer-event", BIN)

    @classmethod
    def tearDownClass(cls):
        cls.window.close()

    @staticmethod
    def job_state(w):
        """The state of the one job of the printer ("spooling", "printing", "printed", ...)."""
        lines = w.machine.tool("kyvspool", "job", "list", kyvrig.PRINTER).stdout.strip().splitlines()[1:]
        return lines[0].split("\t")[2] if lines else ""

    def test_ribbon_end_in_a_job(self):
        w = self.window
        w.wait_status(lambda c: c.name == READY, 60, "the ready state")
        w.machine.emulator_request({"op": "set_flag", "name": "ribbon_ended_error", "on": True})
        job = os.path.join(w.machine.work, "card.prn")
        with open(job, "wb") as f:
            f.write(JOB)
        w.machine.tool("kyvspool", "job", "submit", kyvrig.PRINTER, job)
        # The state comes first, the pending event with its mark on the icon right after.
        w.wait_status(lambda c: c.name == RIBBON_END and c.description == "error (event)", 60, "the ribbon end")
        w.keep("ribbon-end")

        # The context menu: properties, supervision off, and the event's submenu titled with its text.
        first = w.open_context_menu()
        menu = support.FocusWatch.menu_of(first)
        names = [(n.role, n.name) for n in menu.children]
        self.assertEqual(names, [("menu item", "Properties"), ("separator", ""),
                                 ("menu item", "Stop supervising this printer"), ("separator", ""),
                                 ("menu item", RIBBON_END)])
        # Into the submenu: its explanation first, then the three button pictures (Close, Retry, Cancel).
        w.focus.keys("Down", "Down", predicate=lambda n: n.name == RIBBON_END, what="the event's entry")
        explanation = w.focus.keys("Right", what="the event submenu")
        self.assertEqual(explanation.name, "Fit a new ribbon and close the cover, then choose Retry to print the "
                                           "card again. Cancel deletes the job.")
        submenu = support.FocusWatch.menu_of(explanation)
        # The buttons are pictures; a screen reader reads their names.
        self.assertEqual([(n.role, n.name.strip()) for n in submenu.children][1:],
                         [("separator", ""), ("menu item", "Close"), ("menu item", "Retry"), ("menu item", "Cancel")])
        w.keep("event-submenu")

        # The ribbon is replaced; Retry starts its entry, the button watcher, and the centre takes the answer:
        # the job is printed.
        w.machine.emulator_request({"op": "set_flag", "name": "ribbon_ended_error", "on": False})
        w.focus.keys("Down", predicate=lambda n: n.name.strip() == "Close", what="the Close button")
        w.focus.keys("Down", predicate=lambda n: n.name.strip() == "Retry", what="the Retry button")
        support.a11y.keys("Return")
        kyvrig.wait_for(lambda: self.job_state(w) == "printed", 90, "the job to be printed after Retry")
        w.wait_status(lambda c: c.name == READY, 60, "the ready state after the job")


COVER_OPEN = "The cover is open. Close the cover."
START_FAILED = "The centre service could not be started."


class CentreWindowRibbon(unittest.TestCase):
    """The ribbon as the window shows it: its remaining part still shown after a printed card, and the ribbon
    column and details following the printer when the ribbon is taken out and fitted again."""

    INSTALLED = "Ribbon installed (R5F008E1)"

    @classmethod
    def setUpClass(cls):
        cls.window = support.CentreWindow("ribbon", BIN)

    @classmethod
    def tearDownClass(cls):
        cls.window.close()

    def row(self, windows):
        return [r for r in self.window.cells(windows) if r[0].name == kyvrig.PRINTER][0]

    @staticmethod
    def gauge(windows):
        """The remaining ribbon the details panel shows (None without its gauge)."""
        bars = [n for n in windows[0].find_all("progress bar") if n.showing]
        return bars[0].value if bars else None

    @classmethod
    def details_say_installed(cls, windows):
        return bool(windows[0].find_all("label", predicate=lambda n: n.showing and (
            n.name.startswith(cls.INSTALLED) or n.description.startswith(cls.INSTALLED))))

    def ribbon(self, on):
        """What "kyvprinterctl ribbon out|in" sets on the printer (the tool reaches the printer of a run's machine
        root; this one has its own control socket): out is told by the status alone, a ribbon fitted is a fresh one
        and a ribbon change until the centre acknowledges it ("Prca;0")."""
        flags = {"no_ribbon": False, "ribbon_changed": True, "ribbon_ended": False, "ribbon_ended_error": False,
                 "ribbon_low": False, "ribbon_error": False, "bad_ribbon": False, "unknown_ribbon": False} \
            if on else {"no_ribbon": True}
        self.assertEqual(self.window.machine.emulator_request({"op": "set_flags", "flags": flags}).get("ok"), True)

    @staticmethod
    def details_say(windows, text):
        return bool(windows[0].find_all("label", predicate=lambda n: n.showing and (
            n.name == text or n.description == text)))

    def test_a_remaining_ribbon_stays_after_a_printed_card(self):
        w = self.window
        w.wait_status(lambda c: c.name == READY, 60, "the ready state")
        w.wait(lambda windows: self.gauge(windows) == 87.0, 60, "the remaining ribbon's gauge")
        picture = os.path.join(BIN, "Samples", "card.bmp")
        w.machine.tool("kyvspool", "job", "submit", kyvrig.PRINTER, "--page", picture, "--document", "Sample card",
                       "--wait", "120000")
        kyvrig.wait_for(lambda: CentreWindowPrinterEvent.job_state(w) == "printed", 120, "the card printed")
        # The centre reads the printer after the card, and the window reads again what the centre published.
        journal = w.machine.journal_entries()
        seq = journal[-1].get("seq", 0) if journal else 0
        kyvrig.wait_for(lambda: len([e for e in w.machine.journal_entries() if e.get("seq", 0) > seq and
                                     e.get("kind") == "status"]) >= 3, 60, "the centre to poll the printer after the card")
        windows = w.wait(lambda windows: self.row(windows)[2].name == self.INSTALLED, 30, "the list after the card")
        w.keep("after-a-card")
        self.assertEqual(self.gauge(w.windows()), 87.0, "the remaining ribbon went with the card")

    def test_b_ribbon_out_and_in_follow_the_printer(self):
        w = self.window
        w.wait_status(lambda c: c.name == READY, 60, "the ready state")
        w.wait(lambda windows: self.row(windows)[2].name == self.INSTALLED and self.details_say_installed(windows),
               60, "the ribbon in the list and the details")
        journal = w.machine.journal_entries()
        seq = journal[-1].get("seq", 0) if journal else 0
        self.ribbon(False)
        try:
            w.wait_status(lambda c: c.name == "No ribbon in the printer. Fit a ribbon.", 60, "no ribbon")
            # No ribbon information: the column and the details' ribbon row say "Unknown", the gauge goes.
            windows = w.wait(lambda windows: self.row(windows)[2].name == "Unknown" and
                             not self.details_say_installed(windows) and self.gauge(windows) is None, 60,
                             "the ribbon column and details to say the ribbon is out")
            self.assertTrue(self.details_say(windows, "Unknown"))
            w.keep("ribbon-out")
            # Told by the status alone: the printer was not asked of the ribbon that is not there.
            asked = [e.get("text") for e in w.machine.journal_entries()
                     if e.get("seq", 0) > seq and e.get("kind") == "command" and e.get("text", "").startswith("Rrt")]
            self.assertEqual(asked, [])
        finally:
            self.ribbon(True)
        w.wait_status(lambda c: c.name == READY, 60, "ready again with a ribbon")
        w.wait(lambda windows: self.row(windows)[2].name == self.INSTALLED and self.details_say_installed(windows)
               and self.gauge(windows) == 87.0, 60, "the ribbon column and details to show the ribbon again")
        w.keep("ribbon-in")


class CentreWindowFirstOpeningTestCase(unittest.TestCase):
    """At its first opening, in its language, the window shows its four columns and the printer's details whole;
    its state texts are the language's own. A base: each language is a class of its own."""

    language = None

    @classmethod
    def setUpClass(cls):
        if cls.language is None:
            raise unittest.SkipTest("the base of the classes of each language")
        cls.window = support.CentreWindowIn("first-opening-" + cls.language, BIN, cls.language)
        cls.texts = support.messages(BIN, cls.language)
        cls.english = support.messages(BIN, "en")

    @classmethod
    def tearDownClass(cls):
        cls.window.close()

    def text(self, english):
        """The language's text of an English text of the window."""
        ids = [i for i, value in self.english.items() if value == english]
        self.assertTrue(ids, english)
        return self.texts[ids[0]]

    def assert_whole(self, label):
        """Every label, header and cell whole, read from the screen (a screenshot measured against the texts)."""
        w = self.window
        cut = []

        def whole(tops):
            cut[:] = support.cut_texts(w, tops[0])
            return not cut
        try:
            w.wait(whole, 30, "every text of the window whole")
        except AssertionError:
            self.fail("cut in %s:\n%s" % (label, "\n".join(cut)))
        w.keep(label)

    def assert_translated(self, top):
        """No text shown in English where the language has a text of its own."""
        if self.language == "en":
            return
        english = {}
        for i, value in self.english.items():
            english.setdefault(value, []).append(i)
        left = [n.name for n in session.ProgramSession.shown(top) if n.name in english and
                all(self.texts.get(i) != n.name for i in english[n.name])]
        self.assertEqual(left, [], "left in English")

    def translations(self, english):
        """The language's texts of every ID whose English text this is."""
        return {self.texts[i] for i, value in self.english.items() if value == english}

    def test_a_columns_and_details_whole_with_the_states_translated(self):
        w = self.window
        ready = self.text(READY)
        w.wait_status(lambda c: c.name == ready, 60, "the ready state")
        # The details panel shows the ribbon gauge once the centre has published the remaining ribbon.
        tops = w.wait(lambda tops: any(n.showing for n in tops[0].find_all("progress bar")), 60, "the ribbon gauge")
        self.assertEqual([n.name for n in tops[0].find_all("table column header")],
                         [self.texts[i] for i in ("121", "122", "123", "124")])
        self.assert_whole("ready")
        self.assert_translated(w.windows()[0])
        self.assertEqual(w.status_bar(), self.text("The centre service is running."))

        # A longer state text: the column widens with it.
        self.assertEqual(w.machine.emulator_request({"op": "set_flag", "name": "cover_open", "on": True}).get("ok"),
                         True)
        try:
            cover = self.text(COVER_OPEN)
            cell = w.wait_status(lambda c: c.name == cover, 60, "the cover open")
            self.assertEqual(cell.description, "warning")
            self.assert_whole("cover-open")
            self.assert_translated(w.windows()[0])
        finally:
            w.machine.emulator_request({"op": "set_flag", "name": "cover_open", "on": False})
        w.wait_status(lambda c: c.name == ready, 60, "ready again")

    def test_b_event_texts_translated(self):
        """A ribbon end in a job: the state, the event's entry, its explanation and its buttons in the language."""
        w = self.window
        w.wait_status(lambda c: c.name == self.text(READY), 60, "the ready state")
        w.machine.emulator_request({"op": "set_flag", "name": "ribbon_ended_error", "on": True})
        job = os.path.join(w.machine.work, "card.prn")
        with open(job, "wb") as f:
            f.write(JOB)
        w.machine.tool("kyvspool", "job", "submit", kyvrig.PRINTER, job)
        ended = self.text(RIBBON_END)
        w.wait_status(lambda c: c.name == ended and c.description == "error (event)", 60, "the ribbon end")
        self.assert_whole("ribbon-end")
        first = w.open_context_menu()
        menu = support.FocusWatch.menu_of(first)
        self.assertEqual([n.name for n in menu.children if n.role == "menu item"],
                         [self.text("Properties"), self.text("Stop supervising this printer"), ended])
        # Into the event's submenu (it opens towards the reading direction's end).
        w.focus.keys("Down", "Down", predicate=lambda n: n.name == ended, what="the event's entry")
        explanation = w.focus.keys("Left" if self.language == "ar" else "Right", what="the event submenu")
        self.assertEqual(explanation.name, self.text("Fit a new ribbon and close the cover, then choose Retry to "
                                                     "print the card again. Cancel deletes the job."))
        buttons = [n.name.strip() for n in support.FocusWatch.menu_of(explanation).children
                   if n.role == "menu item"][1:]
        self.assertEqual(len(buttons), 3, buttons)
        for button, english in zip(buttons, ("Close", "Retry", "Cancel")):
            self.assertIn(button, self.translations(english))
        w.keep("event-submenu")
        support.a11y.keys("Escape", "Escape")


class CentreWindowFirstOpeningEnglish(CentreWindowFirstOpeningTestCase):
    language = "en"


class CentreWindowFirstOpeningFrench(CentreWindowFirstOpeningTestCase):
    language = "fr"


class CentreWindowFirstOpeningArabic(CentreWindowFirstOpeningTestCase):
    language = "ar"


class CentreWindowConsoleCentre(unittest.TestCase):
    """A centre run in its console is no service: the window says the service is stopped and offers no service
    command; once a service is installed that does not start, its start is offered and its failure said."""

    @classmethod
    def setUpClass(cls):
        cls.window = support.ConsoleCentreWindow("console-centre", BIN)

    @classmethod
    def tearDownClass(cls):
        cls.window.close()

    def service_commands(self):
        """Which service commands the menu offers (the tree keeps the closed menu's entries; one the window
        does not offer reads as hidden and disabled)."""
        return {name: self.window.menu_item("Centre", "Service", name).enabled
                for name in ("Start the centre service", "Stop the centre service")}

    def test_no_service_command_then_a_failed_start_shows_its_error(self):
        w = self.window
        w.wait_status(lambda c: c.name == READY, 60, "the ready state")
        self.assertEqual(w.status_bar(), "The centre service is stopped.")
        self.assertEqual(self.service_commands(), {"Start the centre service": False,
                                                   "Stop the centre service": False})
        w.keep("console-centre")

        # A service of the centre's name whose program ends at once: installed, not running, its start offered;
        # the start fails and the person is told.
        w.machine.tool("kyvsc", "install", kyvrig.CENTRE, "/bin/false", "--start", "demand")
        try:
            w.wait(lambda tops: self.service_commands()["Start the centre service"], 20, "the start to be offered")
            self.assertFalse(self.service_commands()["Stop the centre service"])
            w.choose("Centre", "Service", "Start the centre service")
            tops = w.wait(lambda tops: any(n.name == START_FAILED for t in tops for n in t.walk()), 90,
                          "the error box of the failed start")
            w.keep("start-failed")
            box = [t for t in tops if any(n.name == START_FAILED for n in t.walk())][0]
            box.find("push button", "OK").press()
            w.wait(lambda tops: not any(n.name == START_FAILED for t in tops for n in t.walk()), 20,
                   "the box to close")
            self.assertEqual(w.status_bar(), "The centre service is stopped.")
        finally:
            w.machine.tool("kyvsc", "remove", kyvrig.CENTRE, check=False)


if __name__ == "__main__":
    unittest.main()
