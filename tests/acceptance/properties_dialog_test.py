"""The properties dialog as it ships: build/bin's DKyvUIP with only build/bin's files, on the virtual printer as
the run command lays it, read from outside the program through the accessibility tree.

Environment: KYV_BIN (the program folder, build/bin), KYV_EMULATOR_PROFILES (the emulator's profiles folder),
KYV_OUTPUT (where screenshots and, on a failure, the window's tree and the logs are kept; optional).
"""

import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kyvrig  # noqa: E402
import session  # noqa: E402

PROFILES = session.PROFILES
MARKER = ";#FCT#;"

a11y = None  # imported once the desktop's buses are up


class DialogSession(session.ProgramSession):
    """The dialog of the virtual printer, started as a person starts it, on its own desktop and machine root."""

    shown_only = True

    def __init__(self, name, supervised, profile=None, services_file=None):
        super().__init__(name, supervised=supervised, profile=profile)
        global a11y
        a11y = self.a11y
        self.machine.enable_debug_log("KASPGUI")
        args = ["/PRNNAME=" + kyvrig.PRINTER]
        if services_file:
            args.append("/SERVICEFILENAME=" + services_file)
        self.start("DKyvUIP", args, console="dialog-console.log")
        # Shown, and every sheet of the first page loaded: the window names the printer.
        self.wait(lambda w: self.find(w, "dialog", predicate=lambda n: kyvrig.PRINTER in n.name), 60,
                  "the properties dialog")

    # Reading.

    def value_beside(self, caption, windows=None, role="label"):
        """The object that follows the caption (its text with " :") in the same sheet."""
        windows = windows or self.windows()
        for top in windows:
            nodes = list(self.shown(top))
            for i, node in enumerate(nodes):
                if node.role == "label" and node.name == caption + " :":
                    for later in nodes[i + 1:i + 6]:
                        if later.role == role:
                            return later
        return None

    def texts(self):
        return [n.shown_text() for top in self.windows() for n in self.shown(top)] + \
            [n.description for top in self.windows() for n in self.shown(top) if n.description]

    # Acting.

    def open_page(self, name, parent=None):
        if parent is not None and self.find(self.windows(), "table cell", name) is None:
            a11y.click(self.get("table cell", parent))
            a11y.keys("Right")
        a11y.click(self.get("table cell", name, what="the contents entry " + name))
        return self.wait(lambda w: self.find(w, "label", "  " + self.page_titles[name]), 20, "the page " + name)

    page_titles = {"Card": "Card", "Image": "Image and encoding", "Information": "Printer information",
                   "Maintenance": "Maintenance", "Ribbon": "Ribbon", "Energy saving": "Energy saving",
                   "Laminators": "Laminators", "Stand-alone": "Stand-alone laminator", "Card design": "Card design"}

    def choose(self, combo, text):
        """Chooses an entry of a drop-down by the keyboard, as a person does."""
        entries = [n.name for n in combo.children[0].children] if combo.children else []
        if text not in entries:
            raise AssertionError("%r is not among %r" % (text, entries))
        a11y.click(combo)
        time.sleep(0.3)
        a11y.keys("Escape")
        steps = entries.index(text) - entries.index(combo.name) if combo.name in entries else None
        if steps is None:
            a11y.keys("Home")
            steps = entries.index(text)
        a11y.keys(*(["Down"] * steps if steps > 0 else ["Up"] * -steps))


def stored_markers(machine):
    """Stored values of the printer that begin with the request marker."""
    found = []
    for name in ("QLSettings", "UISettings"):
        for line in machine.printer_data(name).splitlines():
            if MARKER in line:
                found.append("%s: %s" % (name, line))
    return found


class PropertiesDialogOnItsOwn(unittest.TestCase):
    """The dialog talking to the printer itself (the shipped services file, no centre service)."""

    @classmethod
    def setUpClass(cls):
        cls.session = DialogSession("own", supervised=False)

    @classmethod
    def tearDownClass(cls):
        cls.session.close()

    def setUp(self):
        self.s = self.session

    def test_a_clean_start_is_unchanged_and_usable(self):
        s = self.s
        windows = s.windows()
        self.assertFalse(s.find(windows, "push button", "Apply").enabled, "Apply lit before any change")
        self.assertTrue(s.find(windows, "push button", "OK").enabled)
        selector = s.find(windows, "combo box", kyvrig.PRINTER)
        self.assertIsNotNone(selector)
        self.assertTrue(selector.enabled, "the printer selector is greyed")
        refresh = s.find(windows, "push button", predicate=lambda n: n.description == "Refresh the printer list")
        self.assertTrue(refresh.enabled, "the printer list's refresh is greyed")
        missing = [t for t in s.texts() if "Translation missing" in t]
        self.assertEqual(missing, [])
        # The card page: the ribbons of the model, one side, text in black on the front.
        ribbon = s.value_beside("Ribbon", windows, "combo box")
        self.assertEqual(ribbon.name, "Colour ribbon YMCKO")
        self.assertTrue(ribbon.enabled)
        self.assertEqual(len(ribbon.children[0].children), 6)
        sides = s.value_beside("Print on", windows, "combo box")
        self.assertEqual((sides.name, sides.enabled), ("One side", True))
        black = s.value_beside("Black panel", windows, "combo box")
        self.assertEqual((black.name, black.enabled), ("Text in black", True))
        self.assertEqual([n.name for n in black.children[0].children],
                         ["No black panel", "All black points", "Text in black"])
        s.keep("card")

    def test_b_information_after_its_refresh(self):
        s = self.s
        s.open_page("Information")
        refresh = s.get("push button", predicate=lambda n: n.description == "Read the information again")
        self.assertTrue(refresh.enabled, "the information page's refresh is greyed")
        refresh.press()
        s.wait(lambda w: (s.value_beside("Model", w) or refresh).name == "Kyvern Oravin", 60,
               "the printer's model on the information page")
        windows = s.windows()
        self.assertEqual(s.value_beside("Serial number", windows).name, "K0A1B2C3D4")
        self.assertEqual(s.value_beside("Firmware", windows, "text").text, "F1301")
        self.assertEqual(s.value_beside("Ribbon", windows).name, "Colour ribbon YMCKO")
        self.assertEqual(s.value_beside("Magnetic encoder", windows).name, "Installed")
        self.assertEqual(s.value_beside("Flip-over module", windows).name, "Installed")
        software = s.value_beside("Software", windows, "list")
        self.assertIn("User Interface version 1.0.0.0", [n.name for n in software.children])
        s.keep("information")

    def test_c_both_sides_make_the_back_apply_and_apply_stores_no_request(self):
        s = self.s
        s.open_page("Card")
        panels = s.value_beside("Panels by side", role="combo box")
        self.assertFalse(panels.enabled)
        s.choose(s.value_beside("Print on", role="combo box"), "Both sides")
        s.wait(lambda w: s.value_beside("Panels by side", w, "combo box").enabled, 20, "the panels by side")
        windows = s.windows()
        panels = s.value_beside("Panels by side", windows, "combo box")
        self.assertGreaterEqual(len(panels.children[0].children), 3)
        self.assertTrue(s.find(windows, "check box", "Rotate the back by 180°").enabled)
        apply = s.find(windows, "push button", "Apply")
        self.assertTrue(apply.enabled, "a change does not light Apply")
        apply.press()
        s.wait(lambda w: not s.find(w, "push button", "Apply").enabled, 60, "Apply to end")
        kyvrig.wait_for(lambda: s.machine.printer_data("QLSettings"), 20, "the stored settings")
        self.assertEqual(stored_markers(s.machine), [])
        s.keep("card-both-sides")

    def test_d_energy_saving_shows_the_printers_delays(self):
        s = self.s
        s.open_page("Energy saving", parent="Information")
        # The printer goes into standby after 300 s and to sleep after 900 s (read when the page is first shown).
        spins = s.wait(lambda w: [n.text for top in w for n in s.shown(top) if n.role == "spin button"] ==
                       ["5", "15"], 30, "the standby and sleep delays")
        spins = [n for top in spins for n in s.shown(top) if n.role == "spin button"]
        self.assertEqual([n.text for n in spins], ["5", "15"])
        windows = s.windows()
        self.assertFalse(s.find(windows, "check box", "No energy saving").checked)
        self.assertTrue(s.find(windows, "check box", "Standby").checked)
        s.keep("energy-saving")

    def test_e_one_printer_action_per_click(self):
        s = self.s
        s.open_page("Maintenance", parent="Information")
        button = s.get("push button", "Print a test page")
        self.assertTrue(button.enabled)
        jobs_before = len(s.machine.jobs())
        a11y.click(button)
        kyvrig.wait_for(lambda: len(s.machine.jobs()) > jobs_before, 90, "the test page at the printer")
        kyvrig.wait_for(lambda: "printing" not in s.machine.tool("kyvspool", "job", "list", kyvrig.PRINTER).stdout,
                        90, "the spooler to be idle")
        self.assertEqual(len(s.machine.jobs()) - jobs_before, 1, "one click gave more than one test page")
        # A command the printer answers slowly (its reply alone waits), sent with Return from its field: the keys
        # given while it runs start nothing more.
        field = s.value_beside("Command", role="text")
        field.acc.queryComponent().grabFocus()
        field.acc.queryEditableText().setTextContents("Rfv")
        sent_before = s.machine.commands().count("Rfv")
        s.machine.emulator_request({"op": "set_delay", "command": "Rfv", "ms": 1500})
        try:
            a11y.keys("Return")
            time.sleep(0.5)
            a11y.keys("Return", "Return")
            s.wait(lambda w: (s.value_beside("Reply", w, "text") or field).text == "F1301", 60, "the printer's reply")
        finally:
            s.machine.emulator_request({"op": "set_delay", "command": "Rfv", "ms": 0})
        time.sleep(3)
        self.assertEqual(s.machine.commands().count("Rfv") - sent_before, 1, "the command went more than once")
        s.keep("maintenance")


class PropertiesDialogSupervised(unittest.TestCase):
    """The dialog of a printer that the centre service supervises, opened with the supervised services file, on
    a printer with two laminators."""

    @classmethod
    def setUpClass(cls):
        profile = os.path.join(PROFILES, "laminators.json") if PROFILES else None
        cls.session = DialogSession("supervised", supervised=True, profile=profile,
                                    services_file="DKyvUIPServicesSupervised.xml")
        cls.links_before = {e.get("link") for e in cls.session.machine.journal_entries()}

    @classmethod
    def tearDownClass(cls):
        cls.session.close()

    def setUp(self):
        self.s = self.session

    def test_a_information_at_start(self):
        s = self.s
        self.assertFalse(s.find(s.windows(), "push button", "Apply").enabled)
        s.open_page("Information")
        s.wait(lambda w: (s.value_beside("Model", w) or w[0]).name == "Kyvern Oravin", 30, "the model")
        windows = s.windows()
        self.assertEqual(s.value_beside("Serial number", windows).name, "K0A1B2C3D4")
        self.assertEqual(s.value_beside("Firmware", windows, "text").text, "F1301")
        self.assertEqual(s.value_beside("Laminator 1", windows).name, "Installed")
        self.assertEqual(s.value_beside("Laminator 2", windows).name, "Installed")
        software = [n.name for n in s.value_beside("Software", windows, "list").children]
        self.assertIn("Quillon Service version 1.0.0.0", software)
        s.keep("information")

    def test_b_ribbon(self):
        s = self.s
        s.open_page("Ribbon", parent="Information")
        s.wait(lambda w: (s.value_beside("Ribbon", w) or w[0]).name.endswith("(R5F008E1)"), 30, "the ribbon")
        windows = s.windows()
        self.assertEqual(s.value_beside("Range", windows).name, "Colour")
        self.assertEqual(s.value_beside("Label", windows).name, "YMCKO colour ribbon")
        self.assertEqual(s.value_beside("Ribbon type", windows).name, "Colour ribbon YMCKO")
        self.assertEqual(s.value_beside("Remaining", windows, "progress bar").value, 87)
        refresh = s.find(windows, "push button", predicate=lambda n: n.description == "Read the ribbon again")
        refresh.press()
        time.sleep(2)
        self.assertIsNone(s.find(s.windows(), "label", "The ribbon could not be read."))
        s.keep("ribbon")
        # With the automatic ribbon mode the refresh stores the mode again: a change the user applies.
        apply = s.find(s.windows(), "push button", "Apply")
        if apply.enabled:
            apply.press()
            s.wait(lambda w: not s.find(w, "push button", "Apply").enabled, 60, "Apply to end")
        self.assertEqual(stored_markers(s.machine), [])

    def test_c_energy_saving(self):
        s = self.s
        s.open_page("Energy saving", parent="Information")
        spins = s.wait(lambda w: [n.text for top in w for n in s.shown(top) if n.role == "spin button"] ==
                       ["5", "15"], 30, "the standby delays")
        spins = [n for top in spins for n in s.shown(top) if n.role == "spin button"]
        self.assertEqual([n.text for n in spins], ["5", "15"])
        s.get("push button", "Read", predicate=lambda n: n.enabled, what="the standby editor's Read")

    def test_d_laminator_editor_writes_back_what_it_read(self):
        s = self.s
        s.open_page("Laminators")
        # The two-digit fields show the coefficients laminator 1 holds, read when the page is first shown.
        coefficients = ("12", "15", "11", "14", "13")

        def read():
            windows = s.windows()
            fields = [n.text for top in windows for n in s.shown(top) if n.role == "text" and n.text]
            position = s.value_beside("Position", windows, "slider")
            if all(v in fields for v in coefficients) and position is not None and position.enabled:
                return windows, fields, position
            return None
        windows, fields, position = kyvrig.wait_for(read, 60, "the laminator's coefficients")
        s.keep("laminators")
        for value in coefficients:
            self.assertIn(value, fields)
        # The position one step up and back: Apply writes exactly what was read, and the laminator takes it.
        self.assertTrue(position.enabled)
        self.assertEqual(position.value, 13)
        position.acc.queryComponent().grabFocus()
        a11y.keys("Up", "Down")
        apply = s.get("push button", "Apply", predicate=lambda n: n.enabled, what="the laminator editor's Apply")
        journal = len(s.machine.journal_entries())
        apply.press()
        kyvrig.wait_for(lambda: any(e.get("text", "").endswith("Pepss;slp;13")
                                    for e in s.machine.journal_entries()[journal:]), 60, "the laminator's writes")
        writes = [(e.get("text", "")[len("Clamt;1;5000;"):], e.get("reply"))
                  for e in s.machine.journal_entries()[journal:]
                  if e.get("kind") == "command" and e.get("text", "").startswith("Clamt;1;5000;P")]
        self.assertEqual(writes, [("Pslam;R;1", "OK"), ("Palt;D", "OK"), ("Pepss;ss1;12", "OK"),
                                  ("Pepss;st1;15", "OK"), ("Pepss;ss2;11", "OK"), ("Pepss;st2;14", "OK"),
                                  ("Pepss;slp;13", "OK")])

    def test_e_no_direct_session_beside_the_centre(self):
        s = self.s
        # Every request of the dialog went through the centre's broker: no new link of the printer took a
        # session, claimed the printer or read its error management.
        new = [e for e in s.machine.journal_entries() if e.get("link") not in self.links_before and
               e.get("kind") == "command" and e.get("text", "").split(";")[0] in ("Rem", "Pem")]
        self.assertEqual([(e.get("link"), e.get("text")) for e in new], [])
        self.assertEqual(stored_markers(s.machine), [])


if __name__ == "__main__":
    unittest.main(verbosity=2)
