"""The device settings of the properties dialog's Maintenance page as they ship: build/bin's DKyvUIP with only
build/bin's files on the virtual printer. Each row ("Magnetic encoder", "Kinetic mode") is read, its box ticked
the other way, written, and read again, through the accessibility tree; the printer's journal shows the commands
and the printer keeps what was written.

Environment: as properties_dialog_test.py (KYV_BIN, KYV_EMULATOR_PROFILES, KYV_OUTPUT).
"""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kyvrig  # noqa: E402
import properties_dialog_test as dialog  # noqa: E402

WAIT = "Please wait..."
NO_ANSWER = "The printer did not answer."
# Row title, read command, write command without its value, value at start, value written.
ROWS = [("Magnetic encoder", "Rrm;s", "Prm;s;", "1", "0"),
        ("Kinetic mode", "Rkine;M", "Pkine;M;", "D", "E")]
CHECKED = {"1": True, "0": False, "E": True, "D": False}


class DeviceSettingsTestCase(unittest.TestCase):
    """Both device-setting rows of the Maintenance page, read, changed, written and read again."""

    supervised = False
    services_file = None

    @classmethod
    def setUpClass(cls):
        cls.session = dialog.DialogSession("device-settings-" + ("supervised" if cls.supervised else "own"),
                                           supervised=cls.supervised, services_file=cls.services_file)
        cls.session.open_page("Maintenance", parent="Information")

    @classmethod
    def tearDownClass(cls):
        cls.session.close()

    def setUp(self):
        self.s = self.session
        self.m = self.session.machine

    # Helpers.

    def row(self, title, windows=None):
        """The row's check box and its Read and Write buttons: the first of each after the row's title."""
        s = self.s
        for top in windows or s.windows():
            nodes = list(s.shown(top))
            for i, node in enumerate(nodes):
                if node.role == "label" and node.name == title:
                    later = nodes[i + 1:i + 12]
                    box = next((n for n in later if n.role == "check box"), None)
                    read = next((n for n in later if n.role == "push button" and n.name == "Read"), None)
                    write = next((n for n in later if n.role == "push button" and n.name == "Write"), None)
                    if box is not None and read is not None and write is not None:
                        return box, read, write
        return None

    def wait_row(self, title, predicate, what):
        """The row once predicate(box, read, write) holds for it."""
        found = []

        def holds(windows):
            found[:] = [self.row(title, windows)]
            return found[0] is not None and predicate(*found[0])
        self.s.wait(holds, 60, what)
        return found[0]

    def press(self, title, which):
        """Presses the row's control through the accessibility tree (which: 0 the box, 1 Read, 2 Write): the rows
        lie below the page's fold, where a pointer would first have to scroll."""
        node = self.row(title)[which]
        node.press("Toggle" if which == 0 else "Press")

    def commands_from(self, start, names):
        return [(e.get("text"), e.get("reply")) for e in self.m.journal_entries()[start:]
                if e.get("kind") == "command" and e.get("text", "").split(";")[0] in names]

    def done_without_warning(self, what):
        s = self.s
        s.wait(lambda w: s.find(w, "label", WAIT) is None, 60, "the wait dialog of %s to go" % what)
        if s.find(s.windows(), "label", NO_ANSWER) is not None:
            s.keep("warning")
            self.fail("%s ended with %r" % (what, NO_ANSWER))

    def read(self, title, command, value):
        start = len(self.m.journal_entries())
        self.wait_row(title, lambda box, read, write: read.enabled, "the Read button of " + title)
        self.press(title, 1)
        kyvrig.wait_for(lambda: self.commands_from(start, [command.split(";")[0]]), 60, "the read " + command)
        self.done_without_warning("the read of " + title)
        self.assertEqual(self.commands_from(start, [command.split(";")[0]]), [(command, value)])
        _, _, write = self.wait_row(title, lambda box, read, write: box.enabled and box.checked == CHECKED[value],
                                      "the box of %s to show %s" % (title, value))
        self.assertFalse(write.enabled, "Write is lit before anything was changed")

    # Each row in turn: read, tick, write, read again.

    def check_row(self, title, read_command, write_command, start_value, new_value):
        self.read(title, read_command, start_value)
        self.press(title, 0)
        self.wait_row(title, lambda box, read, write: box.checked == CHECKED[new_value] and write.enabled,
                                    "the ticked box of %s to light Write" % title)
        start = len(self.m.journal_entries())
        self.press(title, 2)
        name = write_command.split(";")[0]
        kyvrig.wait_for(lambda: self.commands_from(start, [name]), 60, "the write " + write_command)
        self.done_without_warning("the write of " + title)
        self.assertEqual(self.commands_from(start, [name]), [(write_command + new_value, "OK")])
        self.wait_row(title, lambda box, read, write: not write.enabled, "Write of %s to go out" % title)
        # The printer keeps it: the next read shows it.
        self.read(title, read_command, new_value)

    def test_a_magnetic_encoder(self):
        self.check_row(*ROWS[0])

    def test_b_kinetic_mode(self):
        self.check_row(*ROWS[1])
        # For the picture: the page scrolled down to the rows, as a person sees them after the reads.
        s = self.s
        bar = s.find(s.windows(), "scroll bar", predicate=lambda n: n.value is not None)
        if bar is not None:
            bar.set_value(bar.acc.queryValue().maximumValue)
        s.wait(lambda w: s.find(w, "scroll bar", predicate=lambda n: n.value and n.value > 0) is not None, 10,
               "the page scrolled down")
        s.keep("maintenance-device-settings")


class DeviceSettingsOnTheirOwn(DeviceSettingsTestCase):
    """The dialog talking to the printer itself (the shipped services file, no centre service)."""


class DeviceSettingsSupervised(DeviceSettingsTestCase):
    """The dialog of a printer that the centre service supervises (the supervised services file)."""

    supervised = True
    services_file = "DKyvUIPServicesSupervised.xml"


if __name__ == "__main__":
    unittest.main(verbosity=2)
