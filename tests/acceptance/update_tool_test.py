"""The update tool as it ships: build/bin's UpdateStation with only build/bin's files (its sample firmware images
and suite installer), on the virtual printer registered as the run command registers it, read from outside the
program through the accessibility tree.

Environment: KYV_BIN (the program folder, build/bin), KYV_OUTPUT (screenshots, the windows' trees and the logs;
optional).
"""

import os
import shutil
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kyvrig  # noqa: E402
import session  # noqa: E402
import update_tool_support as support  # noqa: E402

BIN = os.environ.get("KYV_BIN", os.path.join(os.path.dirname(__file__), "..", "..", "build", "bin"))
TITLE = "Kyvern Update tool"
OFFLINE = "Offline Card Printer"

a11y = None  # imported once the desktop's buses are up


class ToolSession(session.ProgramSession):
    """The tool started as a person starts it, on its own desktop and machine root, with a second queue whose
    printer is switched off."""

    def __init__(self, name, program_dir=None):
        super().__init__(name, output_folder="update-" + name)
        global a11y
        a11y = self.a11y
        m = self.machine
        m.tool("kyvspool", "driver", "add", "Kyvern Oravin", "--manufacturer", "Kyvern", "--replace")
        m.tool("kyvspool", "port", "add", "IP_OFF", "--monitor", "TCPMON.DLL", "--address", "127.0.0.1:1",
               "--replace")
        m.tool("kyvspool", "printer", "add", OFFLINE, "--driver", "Kyvern Oravin", "--port", "IP_OFF")
        self.start("UpdateStation", env={"KYVERN_PROGRAM_DIR": program_dir} if program_dir else None,
                   console="tool-console.log")

    def button(self, text, timeout=30):
        found = []

        def look(windows):
            found[:] = [n for top in windows for n in top.find_all("push button", text) if n.showing]
            return bool(found)
        self.wait(look, timeout, "the button " + text)
        return found[0]

    def texts(self):
        return [n.shown_text() for top in self.windows() for n in top.walk() if n.showing]

    def states(self):
        return support.printer_states(self.windows())

    def start_update_page(self):
        self.button("Next").press()
        self.wait(lambda w: kyvrig.PRINTER in support.printer_states(w), 60, "the printer's row")

    def tool_log(self):
        try:
            with open(os.path.join(self.machine.root, "log", "KyvernUpdateStation.log"), errors="replace") as f:
                return f.read()
        except FileNotFoundError:
            return ""


class UpdateToolUpdatesTheVirtualPrinter(unittest.TestCase):
    """An outdated virtual printer (firmware and LCD panel) updated with the shipped samples, the offline printer
    beside it, then the shipped suite installer."""

    @classmethod
    def setUpClass(cls):
        cls.s = ToolSession("updates")

    @classmethod
    def tearDownClass(cls):
        cls.s.close()

    def test_the_printer_is_updated_with_the_shipped_samples(self):
        s = self.s
        m = s.machine
        # Outdated: the emulator's own firmware (F1301) and its LCD panel's (1950) are older than the targets.
        m.emulator_request({"op": "set_flag", "name": "lcd", "on": True})
        self.assertIn("Make sure that the printer is switched on before starting this wizard.", s.texts())
        s.start_update_page()
        s.keep("checking")
        windows = s.wait(lambda w: support.printer_states(w).get(OFFLINE) == "Offline", 60, "the offline state")
        self.assertIn(OFFLINE, [n.name for top in windows for n in top.find_all("label", OFFLINE)])
        s.wait(lambda w: support.printer_states(w).get(kyvrig.PRINTER) in ("Updating", "Up to date"), 60,
               "the update to start")
        self.assertIn('"%s" Update available' % kyvrig.PRINTER, s.tool_log())
        s.keep("updating")
        s.wait(lambda w: support.printer_states(w).get(kyvrig.PRINTER) in ("Up to date", "Update failed"), 150,
               "the update to end")
        states = s.states()
        s.keep("updated")
        self.assertEqual(states.get(kyvrig.PRINTER), "Up to date", s.tool_log())
        self.assertEqual(states.get(OFFLINE), "Offline")
        state = m.emulator_request({"op": "state"})
        self.assertEqual(state.get("firmware_downloads"), 2, state)
        log = s.tool_log()
        self.assertIn('"%s" => LCD updated' % kyvrig.PRINTER, log)
        self.assertIn('"%s" => Firmware updated' % kyvrig.PRINTER, log)
        self.assertIn('"%s" Offline' % OFFLINE, log)
        # The suite is not installed: the shipped installer runs and completes.
        next_button = s.button("Next")
        self.assertTrue(next_button.enabled)
        next_button.press()
        s.wait(lambda w: any("Completing the Kyvern Setup Wizard" == n.shown_text() for top in w
                             for n in top.walk()), 60, "the installer to complete")
        # The last page says what the tool did, and closes.
        texts = s.texts()
        self.assertIn("Firmware updated on: %s" % kyvrig.PRINTER, " ".join(texts), texts)
        self.assertIn("The Kyvern software suite was installed.", " ".join(texts), texts)
        s.keep("installed")
        version = m.tool("kyvreg", "get", "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
                         "Kyvern Ardent Suite_is1", "DisplayVersion", check=False)
        self.assertIn("6.36.0.1678", version.stdout, version.stderr)
        self.assertIn("Install status 0", s.tool_log())
        s.button("Close").press()
        self.assertEqual(s.process.wait(timeout=30), 0)


class UpdateToolClosingAndFailures(unittest.TestCase):
    """A printer that comes back from its download with another serial number, closed while the tool waits for
    its own; an installer that cannot start. The tool runs from a copy of build/bin's files whose installer
    cannot be run."""

    @classmethod
    def setUpClass(cls):
        cls.folder = os.path.join(os.environ.get("TMPDIR", "/tmp"), "kyv-update-tool-%d" % os.getpid())
        os.makedirs(cls.folder, exist_ok=True)
        for name in ("Printer.firm", "LCD.lcdfirm", "Suite"):
            shutil.copy(os.path.join(BIN, name), cls.folder)
        os.chmod(os.path.join(cls.folder, "Suite"), 0o644)  # an installer that cannot be run
        cls.s = ToolSession("closing", program_dir=cls.folder)

    @classmethod
    def tearDownClass(cls):
        cls.s.close()
        shutil.rmtree(cls.folder, ignore_errors=True)

    def test_an_installer_that_cannot_start_then_closing_during_a_download(self):
        s = self.s
        m = s.machine
        # The download is held byte by byte until the printer answers with another serial number: the tool then
        # waits (up to 240 s) for the one it read before the download.
        m.emulator_request({"op": "set_download_pace", "byte_ms": 1000})
        s.start_update_page()
        s.wait(lambda w: support.printer_states(w).get(OFFLINE) == "Offline", 60, "the offline state")
        s.wait(lambda w: m.emulator_request({"op": "state"}).get("paced_bytes", 0) > 0, 60, "the download")
        m.emulator_request({"op": "set_reply", "command": "Rsn", "reply": "OTHER0001"})
        m.emulator_request({"op": "set_download_pace", "byte_ms": 0})
        s.wait(lambda w: 'serialNumber "OTHER0001" r =' in s.tool_log(), 60, "the wait")
        self.assertEqual(support.printer_states(s.windows()).get(kyvrig.PRINTER), "Updating")
        s.keep("waiting")
        # The installer is reached through the window's way forward, which opens once every printer is done:
        # here it stays closed, so the failure is checked on a second start below, without printers to wait for.
        a11y.close_window(s.desktop.display, title=TITLE)
        started = time.monotonic()
        s.process.wait(20)
        self.assertLess(time.monotonic() - started, 10)
        self.assertIn("Closed while printer tasks run: they are abandoned", s.tool_log())

        m.tool("kyvspool", "printer", "remove", kyvrig.PRINTER)
        m.tool("kyvspool", "printer", "remove", OFFLINE)
        env = dict(m.env, **s.desktop.env, KYVERN_PROGRAM_DIR=self.folder)
        s.process = m.processes.start([os.path.join(m.bin, "UpdateStation")], env=env, cwd=m.work,
                                      stdout=s.console, stderr=subprocess.STDOUT)
        s.app = a11y.application("UpdateStation", 60)
        first_next = s.button("Next")
        first_next.press()
        # The first page's button stays in the tree: the way forward is the next page's, once it shows.
        s.wait(lambda w: not any(n.showing and n.name == "Make sure that the printer is switched on before "
                                 "starting this wizard." for top in w for n in top.walk()), 30, "the second page")
        s.wait(lambda w: [n for top in w for n in top.find_all("push button", "Next") if n.showing and n.enabled],
               30, "the way forward")
        s.button("Next").press()
        s.wait(lambda w: any(n.shown_text() == "The installer could not be started." for top in w
                             for n in top.walk() if n.showing), 30, "the installer's error")
        s.keep("installer-error")
        log = s.tool_log()
        self.assertIn("Install setup could not be started:", log)
        self.assertIn("Cannot start", log)


class UpdateToolClosedDuringADownload(unittest.TestCase):
    """The window closed while the printer takes its firmware image byte by byte: it stays, says why, and closes
    once the printer has the whole image."""

    @classmethod
    def setUpClass(cls):
        cls.s = ToolSession("closed-during-download")

    @classmethod
    def tearDownClass(cls):
        cls.s.close()

    def test_the_window_stays_until_the_image_is_sent(self):
        s = self.s
        m = s.machine
        # A byte a second: the image (106 bytes) would take almost two minutes; it is let through once the
        # window has been seen staying.
        m.emulator_request({"op": "set_download_pace", "byte_ms": 1000})
        s.start_update_page()
        s.wait(lambda w: m.emulator_request({"op": "state"}).get("paced_bytes", 0) > 0, 90, "the download")
        a11y.close_window(s.desktop.display, title=TITLE)
        s.wait(lambda w: support.DOWNLOAD_HOLDS_THE_WINDOW in [n.shown_text() for top in w for n in top.walk()
                                                               if n.showing], 30, "why the window stays")
        s.keep("staying")
        self.assertTrue(s.running())
        self.assertEqual(support.downloads(m), [])  # the printer is still taking the image
        self.assertIn("Close asked during a firmware download: the window closes once it has ended", s.tool_log())

        m.emulator_request({"op": "set_download_pace", "byte_ms": 0})
        s.process.wait(120)
        with open(os.path.join(BIN, "Printer.firm"), "rb") as f:
            image = f.read()
        taken = support.downloads(m)
        self.assertEqual(len(taken), 1, taken)
        self.assertTrue(taken[0]["complete"], taken[0])
        self.assertEqual(taken[0]["data_length"], len(image))
        self.assertIn(image.hex(), taken[0]["bytes"].lower())
        self.assertEqual(taken[0]["reply"], "OK")
        self.assertEqual(m.emulator_request({"op": "state"}).get("firmware_downloads"), 1)


if __name__ == "__main__":
    unittest.main()
