"""What every acceptance session shares: one program of build/bin on a desktop and machine root, its windows read
through the accessibility tree, and what it leaves for a person to look at (screenshots, the windows' trees, the
machine root's logs) under KYV_OUTPUT.

    class ToolSession(session.ProgramSession):
        def __init__(self, name):
            super().__init__(name)                      # its own Desktop and Machine
            self.start("UpdateStation")

A session may instead be given a desktop and machine that others own (`owns_machine=False`); closing it then ends
only its program.
"""

import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kyvrig  # noqa: E402

BIN = os.environ.get("KYV_BIN", os.path.join(os.path.dirname(__file__), "..", "..", "build", "bin"))
PROFILES = os.environ.get("KYV_EMULATOR_PROFILES", "")
OUTPUT = os.environ.get("KYV_OUTPUT", "")

_a11y = None


def accessibility():
    """The a11y module, imported once the first desktop's buses are up (it binds to them on import)."""
    global _a11y
    if _a11y is None:
        import a11y as module
        _a11y = module
    return _a11y


def with_settings(text, values):
    """The settings file's text with the given keys set (replaced or added)."""
    for key, value in values.items():
        pattern = re.compile(r'(<Data name="%s">\s*<Value>)[^<]*(</Value>)' % re.escape(key))
        if pattern.search(text):
            text = pattern.sub(lambda m: m.group(1) + value + m.group(2), text)
        else:
            text = text.replace("</Settings>", '  <Data name="%s">\n    <Value>%s</Value>\n  </Data>\n</Settings>'
                                % (key, value))
    return text


def program_folder(machine, name, settings_file, values):
    """A program folder of links to build/bin's files in which only the settings file is the test's own: build/bin's
    with the given values (replaced or added). A program started from there with the platform's program-folder
    variable (KYVERN_PROGRAM_DIR) pointed at it reads that file. Returns the folder."""
    folder = os.path.join(machine.root, "program-" + name)
    os.makedirs(folder)
    for entry in os.listdir(machine.bin):
        if entry != settings_file:
            os.symlink(os.path.join(machine.bin, entry), os.path.join(folder, entry))
    with open(os.path.join(machine.bin, settings_file), encoding="utf-8") as f:
        text = f.read()
    text = with_settings(text, values)
    with open(os.path.join(folder, settings_file), "w", encoding="utf-8") as f:
        f.write(text)
    return folder


class ProgramSession:
    """One program on a desktop and machine root, read through the accessibility tree."""

    # Whether the windows are read as a person sees them (a11y.read_tree's shown_only): a session whose tests
    # look only at what is shown reads a fraction of the objects.
    shown_only = False

    def __init__(self, name, machine=None, desktop=None, supervised=False, profile=None, bin_dir=BIN,
                 output_folder=None, numbered=False):
        self.name = name
        # With numbered, what is kept is named in the order taken ("03-label").
        self.numbered = numbered
        self.kept = 0
        self.output_dir = os.path.join(OUTPUT, output_folder or name) if OUTPUT else ""
        self.owns_machine = machine is None
        self.process = None
        self.app = None
        self.console = None
        if self.owns_machine:
            self.desktop = kyvrig.Desktop()
            try:
                self.machine = kyvrig.Machine(bin_dir, supervised=supervised, profile=profile)
            except BaseException:
                self.desktop.close()
                raise
        else:
            self.machine, self.desktop = machine, desktop
        try:
            self.a11y = accessibility()
        except BaseException:
            if self.owns_machine:  # the centre of a machine not closed would outlive the session
                self.machine.close()
                self.desktop.close()
            raise

    def start(self, program, args=(), env=None, console=None, path=None, timeout=60):
        """Starts the program as a person starts it (its output into the machine's log folder) and waits until
        it is in the accessibility tree."""
        if self.console is None:
            self.console = open(os.path.join(self.machine.root, "log", console or program + "-console.log"), "a")
        environment = dict(self.machine.env, **self.desktop.env)
        environment.update(env or {})
        self.process = self.machine.processes.start([path or os.path.join(self.machine.bin, program), *args],
                                                    env=environment, cwd=self.machine.work, stdout=self.console,
                                                    stderr=subprocess.STDOUT)
        self.app = self.a11y.application(program, timeout)
        return self.process

    # Reading.

    def windows(self):
        return self.a11y.windows(self.app, shown_only=self.shown_only)

    @staticmethod
    def shown(node, parent_showing=True):
        """The objects a person sees: showing themselves and inside showing objects."""
        showing = parent_showing and node.showing
        if showing:
            yield node
        for child in node.children:
            yield from ProgramSession.shown(child, showing)

    def find(self, windows, role=None, name=None, predicate=None):
        for top in windows:
            for node in self.shown(top):
                if (role is None or node.role == role) and (name is None or node.name == name) and \
                        (predicate is None or predicate(node)):
                    return node
        return None

    def wait(self, predicate, timeout, what):
        """Reads the windows until predicate(windows) holds; keeps what was shown when it does not."""
        try:
            return self.a11y.wait_tree(self.app, predicate, timeout, what, shown_only=self.shown_only)
        except AssertionError:
            self.keep("timeout")
            raise

    def get(self, role=None, name=None, predicate=None, timeout=20, what=None):
        """The first shown object of that role, name and predicate, once there."""
        found = []

        def look(windows):
            found[:] = [self.find(windows, role, name, predicate)]
            return found[0] is not None
        self.wait(look, timeout, what or "%s %r" % (role, name))
        return found[0]

    def running(self):
        return self.process is not None and self.process.poll() is None

    # What the session leaves for a person to look at.

    def keep(self, label, windows=None):
        """A screenshot of the desktop and the program's windows as read (windows, when just read), named label."""
        if not self.output_dir:
            return
        if self.numbered:
            self.kept += 1
            label = "%02d-%s" % (self.kept, label)
        os.makedirs(self.output_dir, exist_ok=True)
        self.desktop.screenshot(os.path.join(self.output_dir, label + ".png"))
        try:
            with open(os.path.join(self.output_dir, label + ".txt"), "w") as f:
                for top in windows if windows is not None else self.windows():
                    f.write("\n".join(top.dump()) + "\n")
        except Exception as error:  # the tree may be gone with the program
            print("cannot read the windows: %s" % error)

    def close(self):
        try:
            if self.running() and self.output_dir:
                self.keep("last")
        finally:
            try:
                if not self.owns_machine and self.process is not None:
                    self.machine.processes.stop(self.process)
                if self.output_dir:
                    os.makedirs(self.output_dir, exist_ok=True)
                    subprocess.run(["cp", "-r", os.path.join(self.machine.root, "log"), self.output_dir],
                                   check=False)
                if self.owns_machine:
                    self.machine.close()
                    self.desktop.close()
            finally:
                if self.console is not None:
                    self.console.close()
