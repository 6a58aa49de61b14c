"""The software-update, LCD-firmware and laminator-firmware wizards as they ship: build/bin's programs with only
build/bin's files (their settings file pointed at the test's update server), started as a person starts them,
on the virtual printer supervised by the centre service as the run command lays it, read from outside the
program through the accessibility tree.

The web views of the wizards give the accessibility tree no text (their document objects carry neither text nor
a document interface), so what a view shows is read as a person reads text a screen reader cannot reach: its
first paragraph selected with a triple click and taken from the X primary selection; it must be the text of the
page of the current language that the wizard's resources name, which must declare its charset.

Environment: KYV_BIN (build/bin), KYV_EMULATOR_PROFILES (the emulator's profiles), KYV_OUTPUT (screenshots and
the windows' trees; optional).
"""

import os
import re
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kyvrig  # noqa: E402
import wizards_update_support as support  # noqa: E402

BIN = os.environ.get("KYV_BIN", os.path.join(os.path.dirname(__file__), "..", "..", "build", "bin"))
PROFILES = os.environ.get("KYV_EMULATOR_PROFILES", "")
PRINTER_ARG = "prnname=" + kyvrig.PRINTER
CHARSET = re.compile(r'<meta[^>]*charset="?utf-8', re.IGNORECASE)
# The virtual printer's panel and laminators are ready as soon as they have cleared their busy bit: the firmware
# wizards wait the short settling time their setting allows instead of a real device's.
SETTLE = {"FwSettleMs": "500"}

# What the sample resources call the buttons, by language.
BUTTONS = {
    "en": {"next": "Next >", "finish": "Finish", "cancel": "Cancel"},
    "ar": {"next": "التالي >", "finish": "إنهاء", "cancel": "إلغاء"},
    "fr": {"next": "Suivant >", "finish": "Terminer", "cancel": "Annuler"},
}
# The data folder of each wizard's texts and pages.
RESOURCES = {"WizSoftUpdate": "SoftUpdate", "WizFirmware": "Firmware", "WizLamFirmware": "LamFirmware"}


def message(program, language, text_id):
    """The wizard's text of that ID in that language, as its message file of build/bin gives it."""
    path = os.path.join(BIN, RESOURCES[program], "Messages", "Msg_%s.xml" % language)
    return support.translations.read_texts(path)[text_id]


def shown_page(test, wizard, resources, html_id, language, where):
    """The page of html_id that the view shows: it is on screen, and the page it loads declares UTF-8 and is
    written in the language's script."""
    wizard.get("document frame", what="the web view of " + where)
    with open(os.path.join(BIN, resources, "html.xml"), encoding="utf-8") as f:
        names = f.read()
    found = re.search(r'<Data name="%s">\s*<Value>([^<]+)</Value>' % html_id, names)
    test.assertIsNotNone(found, "%s: no page %s" % (where, html_id))
    page = os.path.join(BIN, resources, "html", "Common", language, found.group(1))
    with open(page, "rb") as f:
        source = f.read()
    test.assertRegex(source.decode("utf-8"), CHARSET, "%s: %s declares no charset" % (where, page))
    text = " ".join(re.sub(r"<[^>]+>", " ", source.decode("utf-8")).split())
    english = support.english_messages(BIN, resources)
    support.check_readable(test, [text], language, where + " (page " + found.group(1) + ")", english)
    # What the view shows of it, selected as a person selects it.
    view = wizard.get("document frame", what="the web view of " + where)
    shown = []

    def read():
        shown[:] = [" ".join(support.selected_paragraph(view, language == "ar").split())]
        return shown[0] and shown[0] in text
    try:
        kyvrig.wait_for(read, 20, "the text of the web view on the " + where)
    except AssertionError:
        wizard.keep("unreadable-view")
        raise AssertionError("%s: the view shows %r, not the page's %r" % (where, shown[0], text))
    support.check_readable(test, shown, language, where + " (as shown)", english)


class Session:
    """A desktop, a machine root with the supervised virtual printer and an update server for one test class."""

    def __init__(self, name, profile=None):
        self.desktop = kyvrig.Desktop()
        try:
            self.machine = kyvrig.Machine(BIN, supervised=True, profile=profile)
        except BaseException:
            self.desktop.close()
            raise
        support.import_a11y()
        self.site = support.Site()
        self.name = name
        # The links the centre holds to the printer once it supervises it.
        self.links_before = {e.get("link") for e in self.machine.journal_entries()}
        self.wizards = []

    def start(self, name, program, settings_file, args, language, settings=None, env=None, user=None):
        support.set_user_settings(self.machine, dict({"LanguageID": language}, **(user or {})))
        wizard = support.Wizard(self.name + "-" + name, program, settings_file, args, self.machine, self.desktop,
                                settings, env)
        self.wizards.append(wizard)
        return wizard

    def end_wizards(self):
        """Ends what a test left running, so that the next start is the only one on the desktop."""
        for wizard in self.wizards:
            wizard.close()

    def close(self):
        for wizard in self.wizards:
            wizard.close()
        self.site.close()
        if support.OUTPUT:
            subprocess.run(["cp", "-r", os.path.join(self.machine.root, "log"),
                            os.path.join(support.OUTPUT, "wizards_update", self.name + "-log")], check=False)
        self.machine.close()
        self.desktop.close()


def readable_window(test, wizard, language, where):
    texts = [t for t in wizard.texts() if not t.startswith("/")]  # the download folder is a path
    support.check_readable(test, texts, language, where, support.english_messages(BIN, RESOURCES[wizard.program]))
    wizard.keep(where.replace(" ", "-"))


def readable_leave_question(test, wizard, language):
    """Cancel asks whether to leave, in the wizard's language; No keeps the wizard on its page."""
    wizard.button(BUTTONS[language]["cancel"]).press()
    wizard.get("push button", message(wizard.program, language, "10"), lambda n: n.enabled, 30,
               "the question whether to leave")
    wizard.get("label", message(wizard.program, language, "8"), what="the question's text")
    readable_window(test, wizard, language, "leave question")
    wizard.button(message(wizard.program, language, "10")).press()
    wizard.wait(lambda w: wizard.find(w, "push button", message(wizard.program, language, "9")) is None, 30,
                "the question to go")


def finish(test, wizard, language):
    """Next on the last page, labelled Finish, ends the wizard with 0."""
    wizard.button(BUTTONS[language]["finish"]).press()
    kyvrig.wait_for(lambda: wizard.process.poll() is not None, 30, "the wizard to end")
    test.assertEqual(wizard.process.returncode, 0)


class WizSoftUpdateAcceptance(unittest.TestCase):
    """The update wizard against a loopback update server: the suite and the firmware paths to the last page in
    English, Arabic and French, and Cancel during a download while the connectivity watchdog pings."""

    @classmethod
    def setUpClass(cls):
        cls.session = Session("softupdate")
        cls.machine = cls.session.machine
        cls.site = cls.session.site
        cls.machine.enable_debug_log("KASWIZSOFTUPDATE")
        # A stand-in for the system's ping, first on the wizard's PATH: it answers at once, or, once the test
        # says so, never answers (a network that swallows the pings), as the real one does for up to 30 s a host.
        cls.fake_bin = os.path.join(cls.machine.root, "fake-bin")
        os.makedirs(cls.fake_bin)
        with open(os.path.join(cls.fake_bin, "ping"), "w") as f:
            f.write("#!/bin/sh\nfor last; do :; done\n"
                    "if [ -e %(d)s/silent ]; then echo \"$last\" >> %(d)s/pinged; exec sleep 120; fi\n"
                    "echo \"64 bytes from $last: icmp_seq=1 ttl=64 time=0.1 ms\"\n" % {"d": cls.fake_bin})
        os.chmod(os.path.join(cls.fake_bin, "ping"), 0o755)
        cls.env = {"PATH": cls.fake_bin + ":" + os.environ.get("PATH", "/usr/bin:/bin")}

    def tearDown(self):
        self.session.end_wizards()

    @classmethod
    def tearDownClass(cls):
        cls.session.close()

    def start(self, name, language, suite_version, firmware_version="F1500", stalled=False, settings=None):
        folder = os.path.join(self.machine.root, "downloads-" + name)
        os.makedirs(folder)
        marker = os.path.join(self.machine.root, "installer-ran-" + name)
        package = ("#!/bin/sh\necho started > %s\n" % marker).encode()
        firmware = b"target=printer version=F1500\nfirmware image\n"
        base = "/" + name
        self.site.files[base + "/pkg/Setup.sh"] = package
        self.site.files[base + "/fw/F1500.firm"] = firmware
        if stalled:
            self.site.stalled.add(base + "/pkg/Setup.sh")
        self.site.files[base + "/KAS/check.xml"] = support.component_list([
            ("1", "KAS", suite_version, self.site.url + base + "/pkg/Setup.sh", support.sha1(package)),
            ("2", kyvrig.DRIVER, firmware_version, self.site.url + base + "/fw/F1500.firm", support.sha1(firmware)),
        ])
        wizard = self.session.start(name, "WizSoftUpdate", "wizsoftupdate.dat", [PRINTER_ARG], language,
                                    settings=dict({"CheckURL": self.site.url + base + "/KAS"}, **(settings or {})),
                                    env=self.env,
                                    user={"DownloadLocation": folder})
        return wizard, marker

    def firmware_path(self, language):
        # The installed suite is the one offered: on to the printer's firmware, which the server has newer.
        self.machine.tool("kyvreg", "set", "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
                          "Kyvern Ardent Suite_is1", "DisplayVersion", "sz", "2.1.0.5")
        try:
            w, _ = self.start(language + "-firmware", language, "2.1.0.5")
            labels = BUTTONS[language]

            def text(text_id):
                return message("WizSoftUpdate", language, text_id)
            w.get("label", text("90"))
            readable_window(self, w, language, "check page")
            readable_leave_question(self, w, language)
            w.button(labels["next"]).press()
            printers = w.get("combo box", predicate=lambda n: n.name == text("113"), timeout=60,
                             what="the printer choice")
            readable_window(self, w, language, "printer page")
            self.choose_printer(w, printers, language)
            w.button(labels["next"]).press()
            w.get("label", text("120"), timeout=60)
            message_label = w.get("label", predicate=lambda n: "F1500" in n.name, what="the offered firmware")
            self.assertIn("F1301", message_label.name)
            readable_window(self, w, language, "firmware page")
            w.button(labels["next"]).press()
            w.get("label", text("75"), timeout=60, what="the firmware installation page")
            shown_page(self, w, "SoftUpdate", 9, language, "firmware installation page")
            readable_window(self, w, language, "firmware installation page")
            w.button(labels["next"]).press()
            w.get("label", text("76"), timeout=60, what="the last page")
            shown_page(self, w, "SoftUpdate", 11, language, "last page")
            readable_window(self, w, language, "last page")
            self.assertIn("/%s-firmware/fw/F1500.firm" % language, self.site.requests)
            finish(self, w, language)
        finally:
            self.machine.tool("kyvreg", "delete", "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
                              "Kyvern Ardent Suite_is1", check=False)

    def suite_path(self, language):
        w, marker = self.start(language + "-suite", language, "9.9.9.9")
        labels = BUTTONS[language]

        def text(text_id):
            return message("WizSoftUpdate", language, text_id)
        w.get("label", text("90"))
        readable_window(self, w, language, "check page")
        w.button(labels["next"]).press()
        w.get("label", text("100"), timeout=60)
        readable_window(self, w, language, "suite page")
        readable_leave_question(self, w, language)
        w.button(labels["next"]).press()
        w.get("label", text("72"), timeout=60, what="the installation page")
        shown_page(self, w, "SoftUpdate", 6, language, "installation page")
        readable_window(self, w, language, "installation page")
        w.button(labels["next"]).press()
        w.get("label", text("76"), timeout=60, what="the last page")
        shown_page(self, w, "SoftUpdate", 10, language, "last page")
        readable_window(self, w, language, "last page")
        kyvrig.wait_for(lambda: os.path.exists(marker), 30, "the downloaded installer to run")
        finish(self, w, language)

    def test_a_english_firmware_path_to_the_last_page(self):
        self.firmware_path("en")

    def test_b_arabic_suite_path_to_the_last_page(self):
        self.suite_path("ar")

    def test_d_arabic_firmware_path_to_the_last_page(self):
        self.firmware_path("ar")

    def test_e_french_suite_path_to_the_last_page(self):
        self.suite_path("fr")

    def test_f_french_firmware_path_to_the_last_page(self):
        self.firmware_path("fr")

    def test_c_cancel_during_a_download_answers_at_once(self):
        # The connectivity watchdog tests every 2 s (its setting) instead of every 15 s.
        w, _ = self.start("cancel", "en", "9.9.9.9", stalled=True, settings={"DownloadWatchdogMs": "2000"})
        labels = BUTTONS["en"]
        w.button(labels["next"]).press()
        w.get("label", "A newer suite is available", timeout=60)
        # From now on the pings go unanswered; the package's transfer stalls after its first part.
        open(os.path.join(self.fake_bin, "silent"), "w").close()
        try:
            w.button(labels["next"]).press()
            # The watchdog's first test (2 s into the download) is running when the person cancels.
            kyvrig.wait_for(lambda: os.path.exists(os.path.join(self.fake_bin, "pinged")), 60,
                            "the watchdog to ping")
            cancel = self.wait_box_button(w)
            w.keep("downloading")
            pressed = time.monotonic()
            cancel.press()
            w.get("push button", predicate=lambda n: n.name in ("Continue", "Return"), timeout=60,
                  what="the question to download again")
            answered = time.monotonic() - pressed
            w.keep("download-again")
            print("the wizard answered Cancel after %.2f s" % answered)
            # The fault let the sweep (5 pings of up to 30 s, here 120 s each) hold the answer; a loaded machine
            # takes some seconds to carry the press and read the question through the accessibility tree.
            self.assertLess(answered, 20.0, "Cancel waited for the connectivity test")
            with open(os.path.join(self.fake_bin, "pinged")) as f:
                self.assertEqual(len(f.read().split()), 1, "the sweep went on after Cancel")
            w.get("push button", "Return").press()
            w.get("label", "A newer suite is available", timeout=30, what="the suite page again")
            # The suite page stays behind the question: it is the page again once the question has gone.
            w.wait(lambda windows: w.find(windows, "push button", "Continue") is None, 30, "the question to go")
        finally:
            os.remove(os.path.join(self.fake_bin, "silent"))

    @staticmethod
    def wait_box_button(wizard):
        """The button of the wait box, the window of its own that says "Please wait..."."""
        found = []

        def look(windows):
            found[:] = [b for top in windows if wizard.find([top], "label", "Please wait...")
                        for b in wizard.shown(top) if b.role == "push button" and b.name == "Cancel" and b.enabled]
            return bool(found)
        wizard.wait(look, 30, "the wait box's Cancel")
        return found[0]

    def choose_printer(self, wizard, combo, language="en"):
        support.a11y.click(combo)
        time.sleep(0.3)
        support.a11y.keys("Escape", "Home", "Down", "Return")
        wizard.get("push button", BUTTONS[language]["next"], lambda n: n.enabled, 20, "Next once a printer is chosen")


def through_centre(test, session):
    """The printer took the file through the centre: the wizard never claimed the printer itself ("Pem", what a
    direct link sends first), the centre's links only opened their sessions."""
    entries = session.machine.journal_entries()
    blocks = [e for e in entries if e.get("text", "").startswith("Df;") and e.get("reply") == "OK"]
    test.assertTrue(blocks, "the printer took no firmware")
    own = [(e.get("link"), e.get("text")) for e in entries if e.get("link") not in session.links_before and
           e.get("kind") == "command" and e.get("text", "").split(";")[0] == "Pem"]
    test.assertEqual(own, [], "the wizard opened the printer beside the centre")


def file_from_dialog(w, path, browse_button):
    """Picks the file in the wizard's file dialog, as a person types its path into the dialog's name field."""
    w.get("push button", browse_button).press()
    field = w.get("text", predicate=lambda n: n.enabled, timeout=30, what="the file dialog's name field")
    field.acc.queryComponent().grabFocus()
    time.sleep(0.3)
    support.a11y.keys("ctrl+a")
    subprocess.run(["xdotool", "type", "--delay", "20", path], check=True, timeout=60)
    support.a11y.keys("Return")


class WizFirmwareAcceptance(unittest.TestCase):
    """The LCD firmware wizard on a printer with the panel, to its last page in English, Arabic and French."""

    @classmethod
    def setUpClass(cls):
        cls.session = Session("firmware")
        cls.machine = cls.session.machine
        cls.machine.emulator_request({"op": "set_flag", "name": "lcd", "on": True})

    def tearDown(self):
        self.session.end_wizards()

    @classmethod
    def tearDownClass(cls):
        cls.session.close()

    def run_to_the_end(self, language, texts):
        path = os.path.join(self.machine.root, "panel-%s.lcdfirm" % language)
        with open(path, "wb") as f:
            f.write(b"target=lcd version=L0200\npanel image\n")
        labels = BUTTONS[language]
        w = self.session.start(language, "WizFirmware", "wizfirmware.dat", [PRINTER_ARG], language, settings=SETTLE)
        w.button(labels["next"])
        shown_page(self, w, "Firmware", 1, language, "printer check page")
        readable_window(self, w, language, "printer check page")
        readable_leave_question(self, w, language)
        w.button(labels["next"]).press()
        choice = w.get("combo box", timeout=60, what="the choice of the update")
        readable_window(self, w, language, "choice page")
        support.a11y.click(choice)
        time.sleep(0.3)
        support.a11y.keys("Escape", "Home", "Down", "Return")
        w.button(labels["next"], 20).press()
        file_from_dialog(w, path, texts["browse"])
        w.get("text", predicate=lambda n: n.text == path, timeout=30, what="the chosen file")
        readable_window(self, w, language, "file page")
        w.button(labels["next"]).press()
        # The file goes out in one block; the wizard waits for the panel to settle before its last page.
        w.get("push button", labels["finish"], timeout=120, what="the last page")
        shown_page(self, w, "Firmware", 2, language, "last page")
        readable_window(self, w, language, "last page")
        through_centre(self, self.session)
        finish(self, w, language)

    def test_a_english(self):
        self.run_to_the_end("en", {"browse": "Browse..."})

    def test_b_arabic(self):
        self.run_to_the_end("ar", {"browse": "استعراض..."})

    def test_c_french(self):
        self.run_to_the_end("fr", {"browse": "Parcourir..."})


class WizLamFirmwareAcceptance(unittest.TestCase):
    """The laminator firmware wizard on a printer with laminators, the file given on its command line, to its
    last page in English, Arabic and French."""

    @classmethod
    def setUpClass(cls):
        profile = os.path.join(PROFILES, "laminators.json") if PROFILES else None
        cls.session = Session("lamfirmware", profile=profile)
        cls.machine = cls.session.machine

    def tearDown(self):
        self.session.end_wizards()

    @classmethod
    def tearDownClass(cls):
        cls.session.close()

    def run_to_the_end(self, language):
        path = os.path.join(self.machine.root, "laminator-%s.lamfirm" % language)
        with open(path, "wb") as f:
            f.write(b"target=laminator version=LF0300\nlaminator image\n")
        labels = BUTTONS[language]
        w = self.session.start(language, "WizLamFirmware", "wizlamfirmware.dat", [PRINTER_ARG, "fwfile=" + path],
                               language, settings=SETTLE)
        w.button(labels["next"])
        shown_page(self, w, "LamFirmware", 1, language, "printer check page")
        readable_window(self, w, language, "printer check page")
        readable_leave_question(self, w, language)
        w.button(labels["next"]).press()
        w.get("text", predicate=lambda n: n.text == path, timeout=60, what="the file given at start")
        readable_window(self, w, language, "file page")
        w.button(labels["next"]).press()
        w.get("push button", labels["finish"], timeout=150, what="the last page")
        shown_page(self, w, "LamFirmware", 2, language, "last page")
        readable_window(self, w, language, "last page")
        through_centre(self, self.session)
        finish(self, w, language)

    def test_a_english(self):
        self.run_to_the_end("en")

    def test_b_arabic(self):
        self.run_to_the_end("ar")

    def test_c_french(self):
        self.run_to_the_end("fr")


if __name__ == "__main__":
    unittest.main(verbosity=2)
