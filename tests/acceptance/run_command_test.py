"""The run command as a person meets it: scripts/run on the build as it is, in a machine root of its own, with
the virtual printer and the framework service on free ports. With a display it shows the centre's window (read
through the accessibility tree), runs the centre as an installed service and prints the sample card, whose
panels it leaves decoded under the root; SIGTERM stops all of it. Without a display the services run alone.

Environment: KYV_BIN (the program folder, build/bin), KYV_OUTPUT (where the screenshot, the run's output and, on
a failure, the window's tree and the logs are kept; optional).
"""

import glob
import json
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kyvrig  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
BIN = os.path.abspath(os.environ.get("KYV_BIN", os.path.join(HERE, "..", "..", "build", "bin")))
OUTPUT = os.environ.get("KYV_OUTPUT", "")
RUN = os.path.join(HERE, "..", "..", "scripts", "run")
SAMPLE = os.path.join(BIN, "Samples", "card.bmp")
CENTRE = "QuillonSvc"

a11y = None  # imported once the desktop's buses are up


def read_bmp(path):
    """(width, height, rows top first as bytes of B, G, R) of a 24-bit Windows bitmap."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:2] != b"BM":
        raise AssertionError("%s is not a bitmap" % path)
    offset, = struct.unpack_from("<I", data, 10)
    width, height, _, bits = struct.unpack_from("<iiHH", data, 18)
    if bits != 24:
        raise AssertionError("%s has %d bits per pixel" % (path, bits))
    stride = (width * 3 + 3) & ~3
    rows = [data[offset + y * stride:offset + y * stride + width * 3] for y in range(abs(height))]
    return width, abs(height), rows[::-1] if height > 0 else rows


def inked_share(rows):
    """The share of pixels that are not white (ink on the card)."""
    inked = total = 0
    for row in rows:
        for x in range(0, len(row), 3):
            total += 1
            inked += row[x] < 240 or row[x + 1] < 240 or row[x + 2] < 240
    return inked / total


class RunCommand:
    """scripts/run started as a person starts it, on the build as it is, in a root of its own."""

    def __init__(self, env, seconds=None, root=None):
        self.work = tempfile.mkdtemp(prefix="kyv-run-")
        self.root = root or os.path.join(self.work, "root")
        self.output_path = os.path.join(self.work, "run-output.txt")
        self.env = dict(env, KYVERN_ROOT=self.root, KYV_PRINTER_ADDRESS="127.0.0.1:0",
                        KYV_TARN_PORT=str(kyvrig.reserve_loopback_ports()),
                        KYV_IPP_PORT=str(kyvrig.reserve_loopback_ports()), KYV_RUN_NO_BUILD="1",
                        BUILD_DIR=os.path.dirname(BIN))
        self.env.pop("QT_QPA_PLATFORM", None)
        if seconds is not None:
            self.env["KYV_RUN_SECONDS"] = str(seconds)
        self.output = open(self.output_path, "w")
        self.process = subprocess.Popen(["bash", RUN], env=self.env, stdin=subprocess.DEVNULL, stdout=self.output,
                                        stderr=subprocess.STDOUT, start_new_session=True)

    def text(self):
        with open(self.output_path, errors="replace") as f:
            return f.read()

    def wait_line(self, pattern, timeout):
        """The match of the first line of the output that the pattern finds, waited for."""
        def seen():
            match = re.search(pattern, self.text(), re.M)
            if match is None and self.process.poll() is not None:
                raise AssertionError("the run ended (%s) before %r:\n%s" % (self.process.returncode, pattern,
                                                                            self.text()))
            return match
        return kyvrig.wait_for(seen, timeout, "the run to say %r" % pattern, step=0.2)

    def journal_entries(self):
        """What the virtual printer received, from its journal."""
        entries = []
        with open(os.path.join(self.root, "log", "emulator-journal.jsonl")) as f:
            for line in f:
                try:
                    entries.append(json.loads(line))
                except ValueError:
                    pass  # a line being written
        return entries

    def tool(self, name, *args):
        return subprocess.run([os.path.join(BIN, name), *args], env=self.env, stdin=subprocess.DEVNULL,
                              capture_output=True, text=True, timeout=60)

    def processes(self):
        """The command lines of the processes that run in this run's machine root."""
        mark = ("KYVERN_ROOT=%s\0" % self.root).encode()
        found = []
        for pid in os.listdir("/proc"):
            if not pid.isdigit():
                continue
            try:
                with open("/proc/%s/environ" % pid, "rb") as f:
                    if mark not in b"\0" + f.read():
                        continue
                with open("/proc/%s/cmdline" % pid, "rb") as f:
                    found.append("%s: %s" % (pid, f.read().replace(b"\0", b" ").decode(errors="replace")))
            except OSError:
                pass  # gone meanwhile, or not ours to read
        return found

    def keep(self, name):
        if not OUTPUT:
            return
        folder = os.path.join(OUTPUT, name)
        os.makedirs(folder, exist_ok=True)
        shutil.copy(self.output_path, os.path.join(folder, "run-output.txt"))
        for log in glob.glob(os.path.join(self.root, "log", "*.log")):
            shutil.copy(log, folder)

    def close(self):
        """Ends what is still there: the run (by SIGTERM, as a person's stop), then anything it left."""
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(90)
            except subprocess.TimeoutExpired:
                os.killpg(self.process.pid, signal.SIGKILL)
                self.process.wait()
        self.tool("kyvsc", "stop", CENTRE, "--wait", "30000")
        self.tool("kyvsc", "remove", CENTRE)
        for line in self.processes():
            try:
                os.kill(int(line.split(":")[0]), signal.SIGKILL)
            except OSError:
                pass
        self.output.close()
        shutil.rmtree(self.work, ignore_errors=True)


def check_card(test, run):
    """The run printed the sample card through the spooler and decoded the panels the printer received."""
    job = run.wait_line(r"^Card printed: job (\d+) ", 180).group(1)
    shown = run.tool("kyvspool", "job", "show", job).stdout
    test.assertIn("state: printed\n", shown)
    test.assertIn("document: Sample card\n", shown)
    test.assertIn("pages: 1\n", shown)
    # The printer took the card's whole job stream first, the one the run kept beside the decoded panels (and
    # then, once the run printed the PDF through the printer application, that card).
    run.wait_line(r"^The panels it received, decoded into pictures:", 60)
    jobs = [e for e in run.journal_entries() if e.get("kind") == "job" and e.get("complete")]
    test.assertIn(len(jobs), (1, 2))
    stream = os.path.join(run.root, "cards", "job-%s.prn" % job)
    with open(stream, "rb") as f:
        test.assertEqual(f.read(), bytes.fromhex(jobs[0]["bytes"]))
    panels = {os.path.basename(p) for p in glob.glob(os.path.join(run.root, "cards", "job-%s_*.bmp" % job))}
    test.assertTrue({"job-%s_1_All.bmp" % job, "job-%s_1_color.bmp" % job} <= panels, panels)
    for panel in panels:
        test.assertIn(os.path.join(run.root, "cards", panel), run.text())
    # What the person opens is the sample card as printed: its size, ink where the picture has it.
    width, height, decoded = read_bmp(os.path.join(run.root, "cards", "job-%s_1_All.bmp" % job))
    sample_width, sample_height, sample = read_bmp(SAMPLE)
    test.assertEqual((width, height), (sample_width, sample_height))
    test.assertGreater(inked_share(decoded), 0.3)
    for x, y in ((100, 40), (900, 100), (200, 330), (400, 250), (500, 190), (900, 620)):
        for channel in range(3):
            test.assertLessEqual(abs(decoded[y][3 * x + channel] - sample[y][3 * x + channel]), 8, (x, y))


class RunCommandOnADesktop(unittest.TestCase):
    """With a display: the centre's window lists the printer of the run, beside the centre running as a service."""

    @classmethod
    def setUpClass(cls):
        if OUTPUT:
            shutil.rmtree(os.path.join(OUTPUT, cls.__name__), ignore_errors=True)  # what an earlier run left
        cls.desktop = kyvrig.Desktop()
        global a11y
        import a11y as module
        a11y = module
        try:
            cls.run_command = RunCommand(cls.desktop.env)
        except BaseException:
            cls.desktop.close()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.run_command.close()
        cls.desktop.close()

    def keep(self, label):
        if OUTPUT:
            os.makedirs(os.path.join(OUTPUT, type(self).__name__), exist_ok=True)
            self.desktop.screenshot(os.path.join(OUTPUT, type(self).__name__, label + ".png"))
        self.run_command.keep(type(self).__name__)

    def test_a_window_centre_service_and_card(self):
        run = self.run_command
        try:
            run.wait_line(r"^Centre window QuillonUI open", 240)
            app = a11y.application("QuillonUI", 60)

            def printer_listed(windows):
                return any(n.shown_text() == kyvrig.PRINTER and n.role in ("table cell", "list item", "tree item")
                           for top in windows for n in top.walk())
            windows = a11y.wait_tree(app, printer_listed, 120, "the window to list " + kyvrig.PRINTER)
            texts = [n.shown_text() for top in windows for n in top.walk()]
            self.assertNotIn("The centre service is stopped.", texts)

            # The centre runs as the installed service, from the program folder.
            query = run.tool("kyvsc", "query", CENTRE)
            self.assertEqual(query.returncode, 0, query.stderr)
            self.assertRegex(query.stdout, r"STATE *: *\d+ +RUNNING")
            self.assertIn("PROGRAM            : %s" % os.path.join(BIN, CENTRE), query.stdout)
            pid = int(re.search(r"^PID *: *(\d+)", query.stdout, re.M).group(1))
            os.kill(pid, 0)

            check_card(self, run)
            self.keep("running")
        except BaseException:
            self.keep("failure")
            raise

    def test_b_sigterm_stops_everything(self):
        run = self.run_command
        run.wait_line(r"^Running; Ctrl-C stops everything\.", 240)
        self.assertTrue(run.processes())
        run.process.send_signal(signal.SIGTERM)  # to the script alone, not to its process group
        self.assertEqual(run.process.wait(90), 143)
        kyvrig.wait_for(lambda: not run.processes(), 10, "every process of the run to end")
        query = run.tool("kyvsc", "query", CENTRE)
        self.assertNotEqual(query.returncode, 0)
        self.assertIn("1060", query.stderr)  # no such service
        self.assertIn("Centre service stopped and removed.", run.text())


class RunCommandTwiceOnOneRoot(unittest.TestCase):
    """A second run on the root of a running one says so and how to run beside it, and ends before it has touched
    anything of the first: the first run's printer journal keeps every byte, its printer and centre run on. Once
    the first run has ended, the root takes the next run."""

    def test_second_run_leaves_the_first_alone(self):
        env = dict(os.environ)
        for name in ("DISPLAY", "WAYLAND_DISPLAY"):
            env.pop(name, None)
        shared = tempfile.mkdtemp(prefix="kyv-run-root-")
        try:
            first = RunCommand(env, root=shared)
            try:
                first.wait_line(r"^Running; Ctrl-C stops everything\.", 240)
                journal = os.path.join(shared, "log", "emulator-journal.jsonl")
                with open(journal, "rb") as f:
                    before = f.read()
                self.assertIn(b'"kind":"job"', before)  # the sample card is in it
                centre = first.tool("kyvsc", "query", CENTRE).stdout
                second = subprocess.run(["bash", RUN], env=dict(first.env, KYV_TARN_PORT=str(kyvrig.reserve_loopback_ports())),
                                        stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=120)
                # The printer goes on journaling the centre's status reads: what was there is kept, byte for byte.
                with open(journal, "rb") as f:
                    after = f.read()
                self.assertGreaterEqual(len(after), len(before), second.stdout + second.stderr)
                self.assertEqual(after[:len(before)], before)
                self.assertEqual(second.returncode, 75, second.stdout + second.stderr)
                self.assertIn("Another run is running on the machine root %s (pid %d); this run touched nothing of "
                              "it." % (shared, first.process.pid), second.stderr)
                self.assertIn("KYVERN_ROOT=/tmp/kyvern-second KYV_PRINTER_ADDRESS=127.0.0.1:0 KYV_TARN_PORT=9001 bash "
                              "scripts/run", second.stderr)
                self.assertNotIn("Virtual printer listening", second.stdout)
                self.assertIsNone(first.process.poll())
                status = first.tool("kyvprinterctl", "status")
                self.assertEqual(status.returncode, 0, status.stderr)
                self.assertEqual(first.tool("kyvsc", "query", CENTRE).stdout, centre)
            except BaseException:
                first.keep(type(self).__name__)
                raise
            finally:
                first.close()
            again = RunCommand(env, seconds=0, root=shared)
            try:
                self.assertEqual(again.process.wait(240), 0, again.text())
                self.assertIn("Card printed: job ", again.text())
            finally:
                again.close()
        finally:
            shutil.rmtree(shared, ignore_errors=True)


class RunCommandWithoutADisplay(unittest.TestCase):
    """Without a display: the services and the printed card, no window, and the run ends by itself."""

    def test_services_only(self):
        env = dict(os.environ)
        for name in ("DISPLAY", "WAYLAND_DISPLAY"):
            env.pop(name, None)
        run = RunCommand(env, seconds=1)
        try:
            self.assertEqual(run.process.wait(240), 0, run.text())
            text = run.text()
            self.assertRegex(text, r"Centre service running as the service QuillonSvc \(pid \d+\)")
            self.assertIn("Framework service answered: ", text)
            self.assertNotIn("Centre window", text)
            check_card(self, run)
            # The sample card as a PDF, printed over IPP through the printer application, reached the printer.
            self.assertRegex(text, r"PDF printed through the printer application: IPP job \d+ ")
            self.assertEqual(len([e for e in run.journal_entries() if e.get("kind") == "job" and e.get("complete")]),
                             2)
            self.assertEqual(run.processes(), [])
            self.assertNotEqual(run.tool("kyvsc", "query", CENTRE).returncode, 0)
        except BaseException:
            run.keep(type(self).__name__)
            raise
        finally:
            run.close()


if __name__ == "__main__":
    unittest.main()
