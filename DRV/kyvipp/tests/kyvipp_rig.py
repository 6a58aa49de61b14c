"""A machine for the printer application's end-to-end tests: a private machine root with a virtual card printer,
its spooler printer of the suite's driver and kyvipp serving it on a free loopback port; and, for the CUPS tests,
a private cupsd (non-root, its own configuration, spool and loopback port). Everything started here is stopped
and the root removed by close(), whatever the test did."""
import json
import os
import pwd
import shutil
import signal
import subprocess
import sys
import tempfile
import time

BIN = os.environ.get("KYV_TEST_BIN_DIR", "")
HERE = os.path.dirname(os.path.abspath(__file__))
PRINTER = "Virtual Card Printer"
RESOURCE = "Virtual_Card_Printer"
DRIVER = "Kyvern Duvo Card Printer"


sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "tests", "support"))
from test_ports import reserve_loopback_ports  # noqa: E402


def wait_until(condition, timeout=30.0, step=0.1):
    """Polls condition until it gives a true value (returned) or the time is up (None)."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() >= deadline:
            return None
        time.sleep(step)


class Machine:
    """supervised: the spooler's printer has its bidirectional support on and the virtual printer is the machine
    root's (kyvprinterctl drives it), for a centre that start_centre() starts."""

    def __init__(self, start_ipp=True, supervised=False):
        self.root = tempfile.mkdtemp(prefix="kyvipp-e2e-")
        self.env = dict(os.environ, KYVERN_ROOT=self.root)
        self.processes = []
        self.cups = None
        self.ipp = None
        self.supervised = supervised
        self.journal = os.path.join(self.root, "journal.jsonl")
        try:
            self.set_up(start_ipp)
        except BaseException:
            self.close()  # a machine that does not start leaves nothing behind
            raise

    def set_up(self, start_ipp):
        ready = os.path.join(self.root, "emulator.ready")
        self.emulator = self.start([os.path.join(BIN, "kyvern-emulator"), "--listen", "127.0.0.1:0", "--ready-file",
                                    ready, "--journal", self.journal] +
                                   (["--machine-control"] if self.supervised else []))
        if not wait_until(lambda: os.path.exists(ready) and os.path.getsize(ready) > 0, 15):
            raise RuntimeError("the virtual printer did not start")
        with open(ready) as f:
            self.printer_address = f.read().strip()
        self.spool("driver", "add", DRIVER, "--manufacturer", "Kyvern", "--filter", os.path.join(BIN, "DriverBench"),
                   "--filter-arg", "-filter", "--replace")
        self.spool("port", "add", "IP_127.0.0.1", "--monitor", "TCPMON.DLL", "--address", self.printer_address)
        self.spool("printer", "add", PRINTER, "--driver", DRIVER, "--port", "IP_127.0.0.1",
                   *(["--bidi"] if self.supervised else []))
        if start_ipp:
            self.start_ipp()

    def start_centre(self):
        """The centre service in its console ("QuillonSvc -csl", which ends at a key press or SIGTERM), polling
        the virtual printer every 200 ms; returns once it has published what it read of the printer."""
        key = "HKLM\\Software\\Kyvern Duvo Printer\\KyvQLS"
        for name, value in (("SRMMTVP", 20), ("SMTVP", 200)):
            self.run([os.path.join(BIN, "kyvreg"), "set", key, name, "dword", str(value)])
        self.centre = self.start([os.path.join(BIN, "QuillonSvc"), "-csl"], stdin=subprocess.PIPE)
        published = lambda: self.run([os.path.join(BIN, "kyvspool"), "data", "get", PRINTER, "DsUser",
                                      "UIRibbonInfo"], check=False)[0] == 0
        if not wait_until(published, 60, 0.2):
            raise RuntimeError("the centre did not take the printer")

    def control(self, *args):
        """kyvprinterctl on the machine's virtual printer (a supervised machine's)."""
        return self.run([os.path.join(BIN, "kyvprinterctl")] + list(args))[1]

    # ---- processes ----

    def start(self, argv, executable=None, **kwargs):
        log = open(os.path.join(self.root, "%s-%d.out" % (os.path.basename(argv[0]), len(self.processes))), "wb")
        process = subprocess.Popen(argv, executable=executable, env=kwargs.pop("env", self.env), stdout=log,
                                   stderr=subprocess.STDOUT, stdin=kwargs.pop("stdin", subprocess.DEVNULL), **kwargs)
        log.close()
        self.processes.append(process)
        return process

    def run(self, argv, check=True, timeout=120, env=None, cwd=None):
        result = subprocess.run(argv, env=env or self.env, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                timeout=timeout)
        output = result.stdout.decode("utf-8", "replace")
        if check and result.returncode != 0:
            raise RuntimeError("%s ended with %d: %s" % (" ".join(argv), result.returncode, output))
        return result.returncode, output

    def spool(self, *args, check=True):
        return self.run([os.path.join(BIN, "kyvspool")] + list(args), check=check)[1]

    def start_ipp(self, *options):
        """kyvipp under a name of this machine's own, so that its command socket (/run/NAME.sock for root)
        does not meet another test's, on a free loopback port. The port is free when chosen, not when kyvipp
        listens: one that another program took meanwhile is chosen again, and the printer is asked for only once
        this kyvipp said it listens there (another test's kyvipp on the port serves a printer of that name too)."""
        for _ in range(5):
            self.ipp_port = reserve_loopback_ports()
            self.ipp_name = "kyvipp-e2e-%d-%d" % (os.getpid(), self.ipp_port)
            argv = [self.ipp_name, "server", "-o", "server-port=%d" % self.ipp_port, "-o", "log-level=debug"]
            for option in options:
                argv += ["-o", option]
            self.ipp = self.start(argv, executable=os.path.join(BIN, "kyvipp"))
            self.uri = "ipp://127.0.0.1:%d/ipp/print/%s" % (self.ipp_port, RESOURCE)
            address = "'127.0.0.1:%d'" % self.ipp_port
            taken = "Unable to create listener socket for " + address
            if not wait_until(lambda: self.ipp.poll() is not None or taken in self.ipp_log() or
                              "Listening for connections on " + address in self.ipp_log(), 30, 0.1):
                raise RuntimeError("kyvipp did not listen on %s: %s" % (address, self.ipp_log()[-2000:]))
            if taken in self.ipp_log():
                self.ipp.wait(15)
                continue
            if self.ipp.poll() is not None:
                break
            if wait_until(lambda: self.ipp.poll() is None and
                          self.ipptool(os.path.join(HERE, "ipp", "printer-ready.test"), check=False)[0] == 0, 30, 0.2):
                return
            break
        raise RuntimeError("kyvipp did not serve %s: %s" % (self.uri, self.ipp_log()[-2000:]))

    def ipp_log(self):
        return self.read_text(os.path.join(self.root, "log", "kyvipp.log"))

    @staticmethod
    def read_text(path):
        if not os.path.exists(path):
            return ""
        with open(path, encoding="utf-8", errors="replace") as f:
            return f.read()

    def ipptool(self, test, *defines, uri=None, check=True, cwd=None, timeout=300, options=("-tv",)):
        argv = ["ipptool"] + list(options)
        for name, value in defines:
            argv += ["-d", "%s=%s" % (name, value)]
        argv += [uri or self.uri, test]
        return self.run(argv, check=check, cwd=cwd, timeout=timeout)

    def close(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.send_signal(signal.SIGTERM)
                try:
                    process.wait(15)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
            if process.stdin is not None:
                process.stdin.close()
        if self.ipp is not None:
            for folder in ("/run", os.environ.get("TMPDIR", "/tmp")):
                path = os.path.join(folder, self.ipp_name + ".sock")
                if os.path.exists(path):
                    os.unlink(path)
        self.stop_detached()
        shutil.rmtree(self.root, ignore_errors=True)

    def processes_of_root(self):
        """Processes of this machine root that the rig did not start itself: the spooler's detached
        deliveries (kyvdeliver) and what the program starts (lpadmin, pdftoppm)."""
        mark = ("KYVERN_ROOT=" + self.root).encode()
        found = []
        for entry in os.listdir("/proc"):
            if not entry.isdigit() or int(entry) == os.getpid():
                continue
            try:
                with open("/proc/%s/environ" % entry, "rb") as f:
                    if mark in f.read().split(b"\0"):
                        found.append(int(entry))
            except OSError:
                continue
        return found

    def stop_detached(self):
        # Left alone they outlive the test and make the removed root again; a delivery ends by itself soon.
        if not wait_until(lambda: not self.processes_of_root(), 15):
            for pid in self.processes_of_root():
                try:
                    os.kill(pid, signal.SIGTERM)
                except OSError:
                    pass
            wait_until(lambda: not self.processes_of_root(), 5)

    # ---- the spooler and the virtual printer ----

    def spooler_jobs(self):
        """(id, state, message) of the printer's spooler jobs."""
        jobs = []
        for line in self.spool("job", "list", PRINTER).splitlines()[1:]:
            fields = line.split("\t")
            jobs.append(fields[0])
        states = []
        for job in jobs:
            show = dict(l.split(": ", 1) for l in self.spool("job", "show", job).splitlines() if ": " in l)
            states.append((int(job), show.get("state"), show.get("message", "")))
        return states

    def printed_streams(self):
        """The complete job streams the virtual printer received, in order."""
        streams = []
        if not os.path.exists(self.journal):
            return streams
        with open(self.journal) as f:
            for line in f:
                try:
                    entry = json.loads(line)
                except ValueError:
                    continue
                if entry.get("kind") == "job" and entry.get("complete"):
                    streams.append(bytes.fromhex(entry["bytes"]))
        return streams

    def decode(self, stream, name):
        """The panels of a job stream decoded by the rendering engine: {"1_color": path, ...}."""
        path = os.path.join(self.root, name + ".prn")
        with open(path, "wb") as f:
            f.write(stream)
        pattern = os.path.join(self.root, name)
        self.run([os.path.join(BIN, "DriverBench"), "-d", "-f", pattern, path])
        panels = {}
        for entry in os.listdir(self.root):
            if entry.startswith(name + "_") and entry.endswith(".bmp"):
                panels[entry[len(name) + 1:-4]] = os.path.join(self.root, entry)
        return panels

    # ---- a private cupsd ----

    def start_cups(self):
        """A cupsd of this machine: its own configuration, spool and port on 127.0.0.1, run as an ordinary
        user (nobody when the test runs as root)."""
        folder = os.path.join(self.root, "cups")
        for sub in ("etc", "spool", "cache", "state", "tmp", "log", "etc/ppd"):
            os.makedirs(os.path.join(folder, sub), exist_ok=True)
        user = pwd.getpwuid(os.getuid()).pw_name if os.getuid() != 0 else "nobody"
        group = subprocess.run(["id", "-gn", user], stdout=subprocess.PIPE).stdout.decode().strip()
        # The port is chosen again when another program took it before cupsd listens (cupsd then goes on
        # without a listener, and lpstat would ask the other program).
        for _ in range(5):
            self.cups_port = reserve_loopback_ports()
            if self.start_cupsd(folder, user, group):
                return
        raise RuntimeError("cupsd did not start: %s" % self.cups_log()[-3000:])

    def start_cupsd(self, folder, user, group):
        with open(os.path.join(folder, "etc", "cupsd.conf"), "w") as f:
            f.write("Listen 127.0.0.1:%d\nLogLevel debug\nWebInterface No\nBrowsing Off\nDefaultAuthType None\n"
                    "MaxJobs 100\nPreserveJobFiles No\n<Location />\n  Order allow,deny\n  Allow 127.0.0.1\n"
                    "</Location>\n<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n"
                    % self.cups_port)
        with open(os.path.join(folder, "etc", "cups-files.conf"), "w") as f:
            f.write("ServerRoot %(f)s/etc\nRequestRoot %(f)s/spool\nCacheDir %(f)s/cache\nStateDir %(f)s/state\n"
                    "TempDir %(f)s/tmp\nServerBin /usr/lib/cups\nDataDir /usr/share/cups\n"
                    "ErrorLog %(f)s/log/error_log\nAccessLog %(f)s/log/access_log\nPageLog %(f)s/log/page_log\n"
                    "User %(u)s\nGroup %(g)s\nSystemGroup %(g)s\nFileDevice No\n" % {"f": folder, "u": user, "g": group})
        argv = ["cupsd", "-f", "-c", folder + "/etc/cupsd.conf", "-s", folder + "/etc/cups-files.conf"]
        if os.getuid() == 0:
            subprocess.run(["chown", "-R", "%s:%s" % (user, group), folder], check=True)
            os.chmod(self.root, 0o755)
            argv = ["setpriv", "--reuid", user, "--regid", group, "--clear-groups"] + argv
        self.cups_folder = folder
        self.cups = self.start(argv, env=dict(self.env, HOME=folder))
        self.cups_server = "127.0.0.1:%d" % self.cups_port
        address = "127.0.0.1:%d" % self.cups_port
        if not wait_until(lambda: self.cups.poll() is not None or "Listening to %s " % address in self.cups_log() or
                          "listen socket for address %s " % address in self.cups_log(), 30, 0.1):
            raise RuntimeError("cupsd did not listen on %s: %s" % (address, self.cups_log()[-3000:]))
        if "listen socket for address %s " % address in self.cups_log():
            self.stop_cupsd()
            return False
        if self.cups.poll() is not None:
            raise RuntimeError("cupsd ended at start: %s" % self.cups_log()[-3000:])
        running = lambda: self.run(["lpstat", "-h", self.cups_server, "-r"], check=False)[1].strip() == \
            "scheduler is running"
        if not wait_until(running, 30, 0.2):
            raise RuntimeError("cupsd did not start: %s" % self.cups_log()[-3000:])
        return True

    def stop_cupsd(self):
        if self.cups.poll() is None:
            self.cups.send_signal(signal.SIGTERM)
            self.cups.wait(15)

    def cups_log(self):
        return self.read_text(os.path.join(self.cups_folder, "log", "error_log"))

    def queue_ppd(self, queue):
        return os.path.join(self.cups_folder, "etc", "ppd", queue + ".ppd")

    def add_driverless_queue(self, queue):
        """A driverless queue to the IPP printer, ready once cupsd has written the PPD it makes of the
        printer's attributes (it does that after lpadmin returns; a job sent before would print without)."""
        self.run(["lpadmin", "-h", self.cups_server, "-p", queue, "-E", "-v", self.uri, "-m", "everywhere"])
        ppd = self.queue_ppd(queue)
        if not wait_until(lambda: os.path.exists(ppd) and os.path.getsize(ppd) > 0, 60, 0.2):
            raise RuntimeError("cupsd made no PPD for %s: %s" % (queue, self.cups_log()[-3000:]))
        return ppd

    def lp(self, queue, path, *options):
        argv = ["lp", "-h", self.cups_server, "-d", queue]
        for option in options:
            argv += ["-o", option]
        output = self.run(argv + [path])[1]
        # "request id is QUEUE-N (1 file(s))"
        return output.split("request id is ", 1)[1].split(" ", 1)[0]

    def cups_job_done(self, request):
        _, output = self.run(["lpstat", "-h", self.cups_server, "-W", "not-completed", "-o"], check=False)
        return request not in output
