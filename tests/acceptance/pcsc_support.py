"""A PC/SC stack of its own for an acceptance test, and a machine whose virtual printer puts its cards into it.

`PcscStack` is pcscd in the foreground with a reader.conf.d of its own: one vpcd entry on a free port P gives
the readers "Virtual PCD 00 00" (cards come in on P) and "Virtual PCD 00 01" (P + 1). The daemon runs in a
private mount namespace with /run/pcscd bound to the stack's folder, so its socket is the test's own (`env`
names it for the programs that are to use it), and with the loopback shim of the smart-card wizard's tests
preloaded, so that vpcd listens on 127.0.0.1 only. It needs root and the pcscd and vsmartcard-vpcd packages:
`skip_reason()` says what is missing.
"""

import os
import shutil
import signal
import subprocess
import tempfile

import kyvrig

DAEMON = "/usr/sbin/pcscd"
DRIVER = "/usr/lib/pcsc/drivers/serial/libifdvpcd.so"
READERS = ("Virtual PCD 00 00", "Virtual PCD 00 01")


def loopback_shim(bin_dir):
    """The shim beside the build's program folder (it ships with nothing, so it is not in bin/)."""
    return os.path.abspath(os.path.join(bin_dir, "..", "test-support", "kyvpcscloopback.so"))


def skip_reason(bin_dir):
    """Why the stack cannot run here; empty when it can."""
    if os.geteuid() != 0:
        return "pcscd needs root for its private mount namespace"
    if not os.access(DAEMON, os.X_OK):
        return "pcscd is not installed (package pcscd)"
    if not os.access(DRIVER, os.R_OK):
        return "the vpcd driver is not installed (package vsmartcard-vpcd)"
    if not os.access(loopback_shim(bin_dir), os.R_OK):
        return "the loopback shim %s is not built" % loopback_shim(bin_dir)
    return ""


class PcscStack:
    def __init__(self, bin_dir):
        self.folder = tempfile.mkdtemp(prefix="kyv-pcsc-")
        self.socket = os.path.join(self.folder, "run", "pcscd.comm")
        self.env = {"PCSCLITE_CSOCK_NAME": self.socket}
        self.port = 0
        self.daemon = None
        self._log = None
        try:
            os.makedirs(os.path.join(self.folder, "run"))
            os.makedirs(os.path.join(self.folder, "conf"))
            self.port = kyvrig.reserve_loopback_ports(2)  # vpcd's two slots, P and P + 1
            with open(os.path.join(self.folder, "conf", "vpcd"), "w") as f:
                f.write('FRIENDLYNAME "Virtual PCD"\nDEVICENAME   /dev/null:0x%x\nLIBPATH      %s\nCHANNELID    0x%x\n'
                        % (self.port, DRIVER, self.port))
            script = "mkdir -p /run/pcscd && mount --bind '%s/run' /run/pcscd && exec %s -f -c '%s/conf'" % (
                self.folder, DAEMON, self.folder)
            env = dict(os.environ, LD_PRELOAD=loopback_shim(bin_dir))
            self._log = open(os.path.join(self.folder, "pcscd.log"), "w")
            self.daemon = subprocess.Popen(["unshare", "-m", "--propagation", "private", "/bin/sh", "-c", script],
                                           env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                           stderr=self._log,
                                           start_new_session=True, preexec_fn=kyvrig.die_with_parent())
            kyvrig.wait_for(lambda: os.path.exists(self.socket) or self.daemon.poll() is not None, 30, "pcscd")
            if self.daemon.poll() is not None:
                raise AssertionError("pcscd ended at its start: " + self.log())
        except BaseException:
            self.close()
            raise

    def card_stations(self):
        """The emulator's arguments that put the cards of its stations 0 and 1 into the two readers."""
        return ["--card-station", "0=127.0.0.1:%d" % self.port, "--card-station", "1=127.0.0.1:%d" % (self.port + 1)]

    def log(self):
        try:
            with open(os.path.join(self.folder, "pcscd.log"), errors="replace") as f:
                return f.read()
        except FileNotFoundError:
            return ""

    def close(self):
        if self.daemon is not None and self.daemon.poll() is None:
            os.killpg(self.daemon.pid, signal.SIGTERM)
            try:
                self.daemon.wait(10)
            except subprocess.TimeoutExpired:
                os.killpg(self.daemon.pid, signal.SIGKILL)
                self.daemon.wait()
        if self._log is not None:
            self._log.close()
        shutil.rmtree(self.folder, ignore_errors=True)


class CardMachine(kyvrig.Machine):
    """A machine whose virtual printer is started with further arguments (its card stations)."""

    def __init__(self, bin_dir, emulator_args, **kwargs):
        self.emulator_args = list(emulator_args)
        super().__init__(bin_dir, **kwargs)

    def _start_printer(self, profile):
        # The printer is started as the machine starts it, with the arguments added to its command line.
        start = self.processes.start

        def with_args(args, **kwargs):
            if args and os.path.basename(args[0]) == "kyvern-emulator":
                args = list(args) + self.emulator_args
            return start(args, **kwargs)
        self.processes.start = with_args
        try:
            super()._start_printer(profile)
        finally:
            del self.processes.start
