"""The installed suite's version as a person meets it: build/bin's sample suite installer run on a private machine
root as the update tool runs it (silently), then the centre window's About box and the software-update wizard
read from outside the programs through the accessibility tree. Before the installer runs the About box shows no
version; after it, the box shows the version the installer recorded, and the wizard compares the server's
version with that one.

Environment: KYV_BIN (build/bin), KYV_OUTPUT (screenshots, the windows' trees and the logs; optional).
"""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import centre_window_support  # noqa: E402
import kyvrig  # noqa: E402
import wizards_update_support as support  # noqa: E402

BIN = os.environ.get("KYV_BIN", os.path.join(os.path.dirname(__file__), "..", "..", "build", "bin"))
# The installer's uninstall entry, and the switches the update tool starts it with.
SUITE_KEY = "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Kyvern Ardent Suite_is1"
SILENT = ("/VERYSILENT", "/SUPPRESSMSGBOXES", "/NOCANCEL", "/NORESTART")
# The window's texts: the About box's title and heading, and the line after the version.
ABOUT, HEADING, TAGLINE = "About", "Quillon", "Card printer centre"


def wizard_text(text_id):
    path = os.path.join(BIN, "SoftUpdate", "Messages", "Msg_en.xml")
    return support.translations.read_texts(path)[text_id]


class SuiteVersionAfterTheInstaller(unittest.TestCase):
    """The centre window of the supervised virtual printer and the update wizard against a loopback update
    server, on one desktop and machine root, before and after the shipped installer runs."""

    @classmethod
    def setUpClass(cls):
        cls.window = centre_window_support.CentreWindow("suite-version", BIN)
        cls.machine = cls.window.machine
        cls.a11y = support.import_a11y()
        cls.site = None
        cls.wizards = []
        try:
            cls.site = support.Site()
            # A stand-in for the system's ping, first on the wizard's PATH, that answers at once.
            cls.fake_bin = os.path.join(cls.machine.root, "fake-bin")
            os.makedirs(cls.fake_bin)
            with open(os.path.join(cls.fake_bin, "ping"), "w") as f:
                f.write("#!/bin/sh\nfor last; do :; done\necho \"64 bytes from $last: icmp_seq=1 ttl=64\"\n")
            os.chmod(os.path.join(cls.fake_bin, "ping"), 0o755)
        except BaseException:
            cls.tearDownClass()
            raise

    @classmethod
    def tearDownClass(cls):
        try:
            for wizard in cls.wizards:
                wizard.close()
            if cls.site is not None:
                cls.site.close()
        finally:
            cls.window.close()

    # The centre window's About box.

    def about_version(self, label):
        """What the About box shows between its heading and the line below: the version line, "" when empty."""
        w = self.window
        # "About" is an entry of the menu bar itself: a click opens the box.
        self.a11y.click(w.menu_item(ABOUT))
        found = []

        def box_shown(tops):
            found[:] = [n for top in tops if top.name == ABOUT for n in w.shown(top)
                        if n.role == "label" and n.name.startswith(HEADING)]
            return bool(found)
        tops = w.wait(box_shown, 30, "the About box")
        w.keep(label)
        lines = [line.strip() for line in found[0].name.splitlines()]
        self.assertIn(TAGLINE, lines, found[0].name)
        shown = " ".join(line for line in lines[1:lines.index(TAGLINE)] if line)
        box = [top for top in tops if top.name == ABOUT][0]
        box.find("push button", "OK").press()
        w.wait(lambda tops: not any(top.name == ABOUT for top in tops), 20, "the About box to close")
        return shown

    # The update wizard.

    def start_wizard(self, name, offered):
        """The update wizard of the virtual printer, its server offering the suite in that version."""
        folder = os.path.join(self.machine.root, "downloads-" + name)
        os.makedirs(folder)
        package = b"#!/bin/sh\nexit 0\n"
        firmware = b"target=printer version=F1500\nfirmware image\n"
        base = "/" + name
        self.site.files[base + "/pkg/Setup.sh"] = package
        self.site.files[base + "/fw/F1500.firm"] = firmware
        self.site.files[base + "/KAS/check.xml"] = support.component_list([
            ("1", "KAS", offered, self.site.url + base + "/pkg/Setup.sh", support.sha1(package)),
            ("2", kyvrig.DRIVER, "F1500", self.site.url + base + "/fw/F1500.firm", support.sha1(firmware)),
        ])
        support.set_user_settings(self.machine, {"LanguageID": "en", "DownloadLocation": folder})
        wizard = support.Wizard("suite-version-" + name, "WizSoftUpdate", "wizsoftupdate.dat",
                                ["prnname=" + kyvrig.PRINTER], self.machine, self.window.desktop,
                                {"CheckURL": self.site.url + base + "/KAS"},
                                {"PATH": self.fake_bin + ":" + os.environ.get("PATH", "/usr/bin:/bin")})
        self.wizards.append(wizard)
        wizard.get("label", wizard_text("90"), timeout=60, what="the check page")
        wizard.button("Next >").press()
        return wizard

    def test_the_about_box_and_the_update_wizard_show_the_installed_version(self):
        m = self.machine
        self.assertEqual(self.about_version("about-before"), "", "a version shown before the suite is installed")

        installed = m.tool("Suite", *SILENT, check=False)
        self.assertEqual(installed.returncode, 0, installed.stderr)
        read = m.tool("kyvreg", "get", SUITE_KEY, "DisplayVersion")
        version = read.stdout.split()[-1] if read.stdout.split() else ""
        self.assertRegex(version, r"^\d+(\.\d+){3}$", read.stdout)

        self.assertEqual(self.about_version("about-installed"), version)

        # A newer suite on the server: the suite page says which version is installed.
        wizard = self.start_wizard("newer", "9.9.9.9")
        wizard.get("label", wizard_text("100"), timeout=60, what="the suite page")
        message = wizard.get("label", predicate=lambda n: "9.9.9.9" in n.name, what="the offered suite").name
        wizard.keep("newer-suite")
        self.assertIn(wizard_text("101").replace("%VERSION1%", "9.9.9.9").replace("%VERSION2%", version)
                      .split("\n")[0], message)
        wizard.close()

        # The installed version on the server: the suite is up to date, the wizard goes on to the printer.
        wizard = self.start_wizard("same", version)
        wizard.get("combo box", predicate=lambda n: n.name == wizard_text("113"), timeout=60,
                   what="the printer choice after the suite is found up to date")
        wizard.keep("suite-up-to-date")
        self.assertIsNone(wizard.find(wizard.windows(), "label", wizard_text("100")))
        wizard.close()


if __name__ == "__main__":
    unittest.main(verbosity=2)
