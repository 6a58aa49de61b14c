"""A session killed part way leaves nothing of its desktop or machine root running.

A test-like process opens a session as the acceptance tests do (an X server, the D-Bus session and accessibility
buses, the virtual printer, the centre started as a service through the service control, a program on the
desktop) under the test reaper, as CTest runs every test, and is then killed outright (SIGKILL). Every process it
had started, and every process that names its display or machine root, must be gone.

Environment: KYV_BIN (build/bin), KYV_TEST_REAPER (build/tests/test_reaper).
"""

import os
import select
import shutil
import signal
import subprocess
import sys
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import kyvrig  # noqa: E402

BIN = os.environ.get("KYV_BIN", os.path.join(HERE, "..", "..", "build", "bin"))
REAPER = os.environ.get("KYV_TEST_REAPER", os.path.join(BIN, "..", "tests", "test_reaper"))

# The test-like process: a session with the update tool on its desktop, then a wait to be ended.
SESSION = """
import os, signal, session
s = session.ProgramSession("killed-session", supervised=True)
s.start("UpdateStation")
print(os.getpid(), s.desktop.display, s.machine.root, flush=True)
signal.pause()
"""

# What the session must have had running (command names as the kernel keeps them, 15 characters at most).
STARTED = {"Xvfb", "dbus-daemon", "at-spi-bus-laun", "kyvern-emulator", "QuillonSvc", "UpdateStation"}


def stat(pid):
    """(command name, parent, start time) of a process, None when it is gone."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            text = f.read()
    except OSError:
        return None
    name = text[text.index("(") + 1:text.rindex(")")]
    fields = text[text.rindex(")") + 2:].split()
    return name, int(fields[1]), int(fields[19])


def processes():
    return [int(entry) for entry in os.listdir("/proc") if entry.isdigit()]


def below(ancestor):
    """{pid: (name, start time)} of every process below ancestor."""
    parents = {}
    for pid in processes():
        found = stat(pid)
        if found:
            parents[pid] = found
    tree, todo = {}, [ancestor]
    while todo:
        parent = todo.pop()
        for pid, (name, ppid, started) in parents.items():
            if ppid == parent and pid not in tree:
                tree[pid] = (name, started)
                todo.append(pid)
    return tree


def read_nul(path):
    try:
        with open(path, "rb") as f:
            return [field.decode(errors="replace") for field in f.read().split(b"\0") if field]
    except OSError:
        return []


def naming(display, root):
    """The processes (this one aside) whose environment or command line names the display or the machine root."""
    found = []
    for pid in processes():
        if pid == os.getpid():
            continue
        environment = read_nul("/proc/%d/environ" % pid)
        command = " ".join(read_nul("/proc/%d/cmdline" % pid))
        if ("DISPLAY=" + display in environment or "KYVERN_ROOT=" + root in environment or root in command):
            found.append("%d: %s" % (pid, command))
    return found


class KilledSessionTest(unittest.TestCase):
    def test_a_session_killed_outright_leaves_nothing_running(self):
        reaper = subprocess.Popen([REAPER, sys.executable, "-c", SESSION], cwd=HERE, stdin=subprocess.DEVNULL,
                                  stdout=subprocess.PIPE, start_new_session=True,
                                  preexec_fn=kyvrig.die_with_parent())
        root = None
        try:
            line = b""
            deadline = time.monotonic() + 300
            while not line.endswith(b"\n") and time.monotonic() < deadline:
                if select.select([reaper.stdout], [], [], 1)[0]:
                    chunk = os.read(reaper.stdout.fileno(), 4096)
                    if not chunk:
                        break
                    line += chunk
            self.assertTrue(line.endswith(b"\n"), "the session did not start")
            pid, display, root = line.decode().split()
            session = int(pid)
            self.assertEqual(stat(session)[1], reaper.pid)
            started = below(reaper.pid)
            self.assertLessEqual(STARTED, {name for name, _ in started.values()}, started)

            os.kill(session, signal.SIGKILL)
            # The reaper ends once nothing is left, as its test did.
            self.assertEqual(reaper.wait(120), -signal.SIGKILL)
            alive = []

            def gone():
                alive[:] = ["%d: %s" % (p, name) for p, (name, started_at) in started.items()
                            if stat(p) and stat(p)[2] == started_at]
                alive.extend(naming(display, root))
                return not alive
            try:
                kyvrig.wait_for(gone, 30, "the session's processes to end")
            except AssertionError:
                self.fail("left running:\n  " + "\n  ".join(alive))
        finally:
            if reaper.poll() is None:
                os.killpg(reaper.pid, signal.SIGKILL)
                reaper.wait()
            reaper.stdout.close()
            if root:
                shutil.rmtree(root, ignore_errors=True)  # a killed session cannot remove its machine root


if __name__ == "__main__":
    unittest.main()
