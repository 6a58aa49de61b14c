"""The suite as it ships, for acceptance tests that read windows from outside the program.

A `Machine` is a private machine root with the virtual printer registered with the spooler as the run command
registers it (optionally supervised by the centre service); a `Desktop` is an X server with a D-Bus session and
the accessibility bus, on which a program's widgets are read through AT-SPI. Everything started here is stopped
and removed by `close()` (both are context managers), and ends with the thread that started it when the test
ends otherwise (killed part way; the test reaper that CTest runs every test under ends the rest).
"""

import ctypes
import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from test_ports import reserve_loopback_ports  # noqa: E402,F401  (the acceptance tests' servers' ports)

PRINTER = "Virtual Card Printer"


def _stop_on_term(signum, frame):
    # A test runner that ends the test with SIGTERM still gets every child process stopped and the root removed.
    raise SystemExit(128 + signum)


signal.signal(signal.SIGTERM, _stop_on_term)
DRIVER = "Kyvern Duvo Card Printer"
CENTRE = "QuillonSvc"  # the service name of the centre's settings file ("SvcName")
CENTRE_KEY = "HKLM\\Software\\Kyvern Duvo Printer\\KyvQLS"  # where the centre reads its tuning at start
# The virtual printer answers at once: the centre spaces its status readings by 20 ms instead of 100 ms (every
# command it sends waits for a reading) and polls the printer's state every 200 ms instead of 500 ms.
CENTRE_TUNING = {"SRMMTVP": 20, "SMTVP": 200}


# With KYV_TRACE set, every wait says on the error output how long it took (finding the slow steps of a run).
TRACE = bool(os.environ.get("KYV_TRACE"))


def trace(started, what):
    if TRACE:
        print("%.3f waited %.2f s for %s" % (time.monotonic(), time.monotonic() - started, what), file=sys.stderr,
              flush=True)


def wait_for(predicate, timeout, what, step=0.05):
    """Polls predicate until it gives a true value, which is returned; raises AssertionError after timeout s."""
    started = time.monotonic()
    deadline = started + timeout
    while True:
        value = predicate()
        if value:
            trace(started, what)
            return value
        if time.monotonic() > deadline:
            raise AssertionError("timed out after %.0f s waiting for %s" % (timeout, what))
        time.sleep(step)


_libc = ctypes.CDLL(None, use_errno=True)
_PR_SET_PDEATHSIG = 1


def die_with_parent():
    """A preexec_fn for subprocess.Popen: the child gets SIGTERM when the thread that started it ends, so that a
    test killed part way leaves no X server, bus, printer or program of its own running."""
    parent = os.getpid()

    def arrange():
        _libc.prctl(_PR_SET_PDEATHSIG, int(signal.SIGTERM))
        if os.getppid() != parent:  # the parent ended before the signal was asked for
            os._exit(127)
    return arrange


class Processes:
    """Child processes started in their own process groups, ended in reverse order (and with the thread that
    started them)."""

    def __init__(self):
        self._children = []

    def start(self, args, **kwargs):
        kwargs.setdefault("stdin", subprocess.DEVNULL)
        child = subprocess.Popen(args, start_new_session=True, preexec_fn=die_with_parent(), **kwargs)
        self._children.append(child)
        return child

    def stop(self, child, grace=10.0):
        if child.poll() is None:
            try:
                os.killpg(child.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            try:
                child.wait(grace)
            except subprocess.TimeoutExpired:
                os.killpg(child.pid, signal.SIGKILL)
                child.wait()
        if child in self._children:
            self._children.remove(child)

    def close(self):
        for child in reversed(list(self._children)):
            self.stop(child)


class Machine:
    """A private machine root with the virtual printer on a free loopback port, registered with the spooler."""

    def __init__(self, bin_dir, supervised=False, profile=None):
        self.bin = os.path.abspath(bin_dir)
        self.root = tempfile.mkdtemp(prefix="kyv-acceptance-")
        self.work = os.path.join(self.root, "work")
        os.makedirs(os.path.join(self.root, "log"))
        os.makedirs(self.work)
        self.env = dict(os.environ, KYVERN_ROOT=self.root)
        self.env.pop("QT_QPA_PLATFORM", None)
        self.processes = Processes()
        self.journal = os.path.join(self.root, "log", "emulator-journal.jsonl")
        self.control = os.path.join(self.work, "emulator.sock")
        self.centre = None
        try:
            self._start_printer(profile)
            self._register_printer(supervised)
            if supervised:
                self.start_centre()
        except BaseException:
            self.close()
            raise

    def tool(self, name, *args, check=True):
        return subprocess.run([os.path.join(self.bin, name), *args], env=self.env, check=check,
                              stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=60)

    def _start_printer(self, profile):
        ready = os.path.join(self.work, "emulator.ready")
        args = [os.path.join(self.bin, "kyvern-emulator"), "--listen", "127.0.0.1:0", "--control", self.control,
                "--ready-file", ready, "--journal", self.journal]
        if profile:
            args += ["--profile", profile]
        self.emulator = self.processes.start(args, env=self.env, stdout=subprocess.DEVNULL)
        wait_for(lambda: os.path.exists(ready) and os.path.getsize(ready) > 0, 10, "the virtual printer")
        with open(ready) as f:
            self.address = f.read().strip()

    def _register_printer(self, supervised):
        port = "IP_" + self.address.split(":")[0]
        self.tool("kyvspool", "driver", "add", DRIVER, "--manufacturer", "Kyvern", "--filter",
                  os.path.join(self.bin, "DriverBench"), "--filter-arg", "-filter", "--replace")
        self.tool("kyvspool", "port", "add", port, "--monitor", "TCPMON.DLL", "--address", self.address, "--replace")
        self.tool("kyvspool", "printer", "add", PRINTER, "--driver", DRIVER, "--port", port,
                  *(["--bidi"] if supervised else []))

    def start_centre(self):
        """Installs the centre in the machine root as the service it is and starts it through the service control;
        returns once it has published the printer's data groups."""
        for name, value in CENTRE_TUNING.items():
            self.tool("kyvreg", "set", CENTRE_KEY, name, "dword", str(value))
        self.tool("kyvsc", "install", CENTRE, os.path.join(self.bin, "QuillonSvc"), "--display", "Quillon centre",
                  "--start", "demand")
        self.centre = CENTRE
        self.tool("kyvsc", "start", CENTRE)
        # The centre has taken the printer once it has published what it read of it.
        for group in ("UIPrinterInfo", "UIRibbonInfo", "UIOptionInfo", "UICleaningInfo", "UISettings"):
            wait_for(lambda: self.printer_data(group), 60, "the centre service to publish " + group)

    def stop_centre(self):
        """Stops the centre service (waiting until it has stopped) and removes it."""
        if self.centre is None:
            return
        pid = self._centre_pid()
        # A service still starting takes no control yet (1061): asked again until it does.
        deadline = time.monotonic() + 60
        while True:
            done = self.tool("kyvsc", "stop", self.centre, "--wait", "30000", check=False)
            if done.returncode == 0 or "error 1061" not in done.stderr or time.monotonic() > deadline:
                break
            time.sleep(0.2)
        if pid and self._centre_pid() == pid:
            # A centre that did not stop in time is ended, so that nothing outlives the machine root.
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        self.tool("kyvsc", "remove", self.centre, check=False)
        self.centre = None

    def _centre_pid(self):
        done = self.tool("kyvsc", "query", self.centre, check=False)
        for line in done.stdout.splitlines():
            if line.startswith("PID") and "STOPPED" not in done.stdout:
                value = line.split(":", 1)[1].strip()
                return int(value) if value.isdigit() and value != "0" else 0
        return 0

    def enable_debug_log(self, value_name):
        """Switches on a program's debug log (lines go to the machine root's log/debug.log)."""
        self.tool("kyvreg", "set", "HKLM\\Software\\Kyvern Duvo Printer", value_name, "dword", "1")

    def debug_log(self):
        try:
            with open(os.path.join(self.root, "log", "debug.log"), errors="replace") as f:
                return f.read()
        except FileNotFoundError:
            return ""

    def printer_data(self, name, key="DsUser"):
        done = self.tool("kyvspool", "data", "get", PRINTER, key, name, check=False)
        return done.stdout if done.returncode == 0 else ""

    # The printer's side.

    def emulator_request(self, request):
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
            s.settimeout(10)
            s.connect(self.control)
            s.sendall((json.dumps(request) + "\n").encode())
            answer = b""
            while not answer.endswith(b"\n"):
                chunk = s.recv(65536)
                if not chunk:
                    break
                answer += chunk
        return json.loads(answer.decode())

    def journal_entries(self):
        entries = []
        try:
            with open(self.journal) as f:
                for line in f:
                    line = line.strip()
                    if line:
                        try:
                            entries.append(json.loads(line))
                        except ValueError:
                            pass  # a line being written
        except FileNotFoundError:
            pass
        return entries

    def commands(self):
        """The texts of the commands the printer received, in order."""
        return [e.get("text", "") for e in self.journal_entries() if e.get("kind") == "command"]

    def jobs(self):
        return [e for e in self.journal_entries() if e.get("kind") == "job"]

    def close(self):
        try:
            self.stop_centre()
            self._drop_jobs()
        finally:
            self.processes.close()
            shutil.rmtree(self.root, ignore_errors=True)

    def _drop_jobs(self):
        """Deletes the jobs still queued, so that no delivery of the spooler outlives the machine root."""
        def queued():
            done = self.tool("kyvspool", "job", "list", PRINTER, check=False)
            lines = done.stdout.strip().splitlines()[1:] if done.returncode == 0 else []
            return [line.split("\t") for line in lines if line.count("\t") >= 2 and
                    line.split("\t")[2] not in ("printed", "error")]
        for job in queued():
            self.tool("kyvspool", "job", "delete", job[0], check=False)
        try:
            wait_for(lambda: not queued(), 15, "the printer's jobs to go")
        except AssertionError:
            pass

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


class Desktop:
    """An X server with a D-Bus session and the accessibility bus, published as Qt's AT-SPI bridge needs it."""

    # The accessibility library binds to the buses of the first desktop of the process, for good.
    _started = False

    def __init__(self, size="1280x1024x24"):
        if Desktop._started:
            raise RuntimeError("one desktop per process: run each test class in a process of its own")
        Desktop._started = True
        self.processes = Processes()
        try:
            self._start_x(size)
            self._start_buses()
        except BaseException:
            self.close()
            raise

    def _start_x(self, size):
        read_end, write_end = os.pipe()
        # -noreset: the root window's accessibility property stays when its last client leaves.
        self.x = self.processes.start(["Xvfb", "-displayfd", str(write_end), "-screen", "0", size, "-noreset",
                                       "-nolisten", "tcp"], pass_fds=(write_end,), stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        with os.fdopen(read_end, "rb") as f:
            while not number.endswith(b"\n"):
                chunk = f.read(1)
                if not chunk:
                    raise AssertionError("Xvfb did not start")
                number += chunk
        self.display = ":" + number.decode().strip()

    def _start_buses(self):
        self.env = dict(os.environ, DISPLAY=self.display, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", NO_AT_BRIDGE="0")
        self.env.pop("QT_QPA_PLATFORM", None)
        session = self.processes.start(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                                       stdout=subprocess.PIPE, env=self.env)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = session.stdout.readline().decode().strip()
        self.processes.start(["/usr/libexec/at-spi-bus-launcher"], env=self.env, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
        address = wait_for(self._accessibility_address, 10, "the accessibility bus")
        # Qt's bridge reads the bus from the root window before it would ask the session bus.
        subprocess.run(["xprop", "-root", "-f", "AT_SPI_BUS", "8s", "-set", "AT_SPI_BUS", address], env=self.env,
                       check=True, timeout=10)
        for key in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS"):
            os.environ[key] = self.env[key]
        os.environ["AT_SPI_BUS_ADDRESS"] = address
        self.env["AT_SPI_BUS_ADDRESS"] = address

    def _accessibility_address(self):
        done = subprocess.run(["dbus-send", "--session", "--print-reply=literal", "--dest=org.a11y.Bus",
                               "/org/a11y/bus", "org.a11y.Bus.GetAddress"], env=self.env, capture_output=True,
                              text=True, timeout=10)
        return done.stdout.strip() if done.returncode == 0 else ""

    def screenshot(self, path):
        subprocess.run(["import", "-display", self.display, "-window", "root", path], env=self.env, timeout=30,
                       check=False, capture_output=True)

    def close(self):
        self.processes.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
