"""The properties dialog's printer actions as a person and a screen reader press them: one action per press, however
it comes, while an action runs. build/bin's DKyvUIP with only build/bin's files, on the virtual printer as the run
command lays it, read and pressed from outside the program through the accessibility tree.

Environment: as properties_dialog_test.py.
"""

import os
import sqlite3
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kyvrig  # noqa: E402
from properties_dialog_test import DialogSession  # noqa: E402


class MachineDbHold:
    """Holds the machine database's write lock, as a busy spooler does: a job being spooled waits for it (the
    platform's busy wait is far longer than the hold), everything that only reads goes on."""

    def __init__(self, machine):
        self.db = sqlite3.connect(os.path.join(machine.root, "machine.db"), timeout=30, isolation_level=None)
        self.db.execute("BEGIN IMMEDIATE")

    def release(self):
        if self.db is not None:
            self.db.execute("ROLLBACK")
            self.db.close()
            self.db = None


def spooled_jobs(machine):
    """The states of the printer's jobs in the spooler, in order."""
    rows = machine.tool("kyvspool", "job", "list", kyvrig.PRINTER).stdout.strip().splitlines()[1:]
    return [row.split("\t")[2] for row in rows if row.count("\t") >= 2]


class PropertiesDialogActions(unittest.TestCase):
    """The dialog talking to the printer itself (the shipped services file, no centre service)."""

    @classmethod
    def setUpClass(cls):
        cls.session = DialogSession("actions", supervised=False)

    @classmethod
    def tearDownClass(cls):
        cls.session.close()

    def test_a_press_and_quick_clicks_during_a_running_test_page_give_one_job(self):
        s = self.session
        a11y = s.a11y
        s.open_page("Maintenance", parent="Information")
        button = s.get("push button", "Print a test page", predicate=lambda n: n.enabled)
        jobs_before = len(s.machine.jobs())
        spooled_before = len(spooled_jobs(s.machine))
        x, y, w, h = button.acc.queryComponent().getExtents(a11y.pyatspi.DESKTOP_COORDS)
        main_title = kyvrig.PRINTER + " - Printer properties"

        def waiting(windows):
            """The wait dialog is on the screen: a window of the dialog's other than its main one."""
            return any(top.showing and top.name.startswith(kyvrig.PRINTER + " - ") and top.name != main_title
                       for top in windows)
        hold = MachineDbHold(s.machine)
        try:
            # Four quick clicks: the first starts the test page, whose job then waits to be spooled; the three
            # others come before the wait dialog shows.
            subprocess.run(["xdotool", "mousemove", str(x + w // 2), str(y + h // 2), "sleep", "0.05",
                            "click", "--repeat", "4", "--delay", "60", "1"], check=True, timeout=10)
            s.wait(lambda windows: waiting(windows), 30, "the test page's wait dialog")
            s.keep("test-page-running")
            # A screen reader's press meanwhile: its click comes from the button itself, past the wait dialog.
            s.find(s.windows(), "push button", "Print a test page").press()
            s.find(s.windows(), "push button", "Print a test page").press()
        finally:
            hold.release()
        # Every test page the dialog sent is in the spooler once its wait dialog has gone.
        s.wait(lambda windows: not waiting(windows), 60, "the wait dialog to go")
        def delivered():
            states = spooled_jobs(s.machine)
            return states[spooled_before:] if all(state in ("printed", "error") for state in states) else None
        states = kyvrig.wait_for(delivered, 90, "the spooler to deliver the test pages")
        self.assertEqual(states, ["printed"], "one test page asked for, others spooled")
        kyvrig.wait_for(lambda: len(s.machine.jobs()) > jobs_before, 90, "the test page at the printer")
        self.assertEqual(len(s.machine.jobs()) - jobs_before, 1, "one test page asked for, more printed")
        # The button works again afterwards: one press, one more job.
        s.find(s.windows(), "push button", "Print a test page").press()
        kyvrig.wait_for(lambda: len(s.machine.jobs()) > jobs_before + 1, 90, "the second test page")
        s.keep("maintenance")


if __name__ == "__main__":
    unittest.main(verbosity=2)
