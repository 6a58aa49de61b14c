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


if __name__ == "__main__":
    unittest.main()
