"""The virtual printer by hand, as the README gives it: the README's run command (scripts/run on the build as it is,
in a machine root of its own, on a desktop), then, as in another shell pointed at the run's root, the README's own
words for the printer's control when the cleaning wizards ask for the ribbon to be taken out. WizClean and
WizDeepClean run to their last page on the run's printer, through the centre service the run started. The README's
commands run as a member of the group "kyvern" other than the run's user when the test runs as root; a user
outside the group is refused with a reason, and a root without a virtual printer says so.

Environment: KYV_BIN (the program folder, build/bin), KYV_OUTPUT (where screenshots, the windows' trees, the run's
output and the logs are kept; optional).
"""

import grp
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kyvrig  # noqa: E402
import session  # noqa: E402
import wizards_maintenance_support as support  # noqa: E402
from run_command_test import RunCommand  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
BIN = os.path.abspath(os.environ.get("KYV_BIN", os.path.join(HERE, "..", "..", "build", "bin")))
OUTPUT = os.environ.get("KYV_OUTPUT", "")
README = os.path.join(HERE, "..", "..", "README.md")
CONTROL = "build/bin/kyvprinterctl"
PRINTER_ARG = "prnname=" + kyvrig.PRINTER

NEXT, FINISH, CONTINUE = "Next >", "Finish", "Continue"
READY, RIBBON_END = "The printer is ready.", "The ribbon is used up. Fit a new ribbon."
# What the cleaning wizards ask before they clean ("... take the ribbon and any card out and close the cover.",
# "Take the ribbon out and close the cover.").
NOT_READY = re.compile(r"[Tt]ake the ribbon (and any card )?out and close the cover")
OTHER_UID = 65534  # a user of the machine who did not start the run


def readme_control():
    """The README's words for the virtual printer's control: (commands of its code block, for before a cleaning;
    the commands it names after the block, for once the cleaning is done), each an argument list."""
    with open(README, encoding="utf-8") as f:
        text = f.read()
    section = text.split("\n## Opening the programs on the virtual printer\n", 1)[1].split("\n## ", 1)[0]
    bullets = [b for b in re.split(r"\n(?=- )", section) if CONTROL in b and "WizClean" in b]
    if len(bullets) != 1:
        raise AssertionError("the README has %d paragraphs on the printer's control beside the wizards" %
                             len(bullets))
    block = re.search(r"\n\n((?: {6}\S.*\n)+)\n", bullets[0] + "\n")
    if block is None:
        raise AssertionError("the README gives no command block for the printer's control")
    before = [shlex.split(line) for line in block.group(1).splitlines()]
    after = [shlex.split(c) for c in re.findall(r"`(%s[^`]*)`" % re.escape(CONTROL), bullets[0][block.end():])]
    for command in before + after:
        if command[0] != CONTROL:
            raise AssertionError("not the printer's control: %s" % command)
    return before, after


def other_user():
    """(uid, gid, groups) for a member of "kyvern" other than the run's user, or None (not root, no group)."""
    if os.getuid() != 0:
        return None
    try:
        return OTHER_UID, OTHER_UID, [grp.getgrnam("kyvern").gr_gid]
    except KeyError:
        return None


def control(root, command, user=None):
    """A control command as the README gives it, in a shell pointed at the machine root (as a person of another
    uid and groups when user is given)."""
    args = [os.path.join(BIN, command[0][len("build/bin/"):]), *command[1:]]
    env = dict(os.environ, KYVERN_ROOT=root)
    extra = {}
    if user is not None:
        extra = dict(user=user[0], group=user[1], extra_groups=user[2])
    return subprocess.run(args, env=env, stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=60,
                          cwd="/", **extra)


class RunMachine:
    """The run's machine root as the wizards' helpers use a machine: its root, its programs and the environment of
    a shell pointed at it."""

    def __init__(self, run):
        self.root = run.root
        self.bin = BIN
        self.env = dict(os.environ, KYVERN_ROOT=run.root)
        self.env.pop("QT_QPA_PLATFORM", None)
        self.work = tempfile.mkdtemp(prefix="kyv-shell-")
        self.processes = kyvrig.Processes()

    def close(self):
        self.processes.close()
        shutil.rmtree(self.work, ignore_errors=True)


class PrinterControlWithoutARun(unittest.TestCase):
    """The control where no virtual printer runs, and on a wrong command line: a reason and an exit code."""

    def test_no_printer_and_usage(self):
        root = tempfile.mkdtemp(prefix="kyv-noprinter-")
        try:
            before, after = readme_control()
            done = control(root, before[0])
            self.assertEqual(done.returncode, 1, done.stdout + done.stderr)
            self.assertIn("no virtual printer runs on the machine root %s" % root, done.stderr)
            self.assertEqual(done.stdout, "")
            # The usage lists the actions, the README's among them.
            usage = control(root, [CONTROL, "--help"])
            self.assertEqual(usage.returncode, 0)
            for command in before + after:
                self.assertIn(" ".join(command[1:]), usage.stdout)
            for action in ("cover open", "cover close", "ribbon out", "ribbon in", "card in", "card out",
                           "raise EVENT", "clear EVENT", "status", "ribbon-ended", "feeder-empty"):
                self.assertIn(action, usage.stdout)
            for args in ([], ["ribbon"], ["cover", "half"], ["raise", "no-such-event"], ["jump"]):
                done = control(root, [CONTROL, *args])
                self.assertEqual(done.returncode, 2, (args, done.stderr))
                self.assertTrue(done.stderr.strip(), args)
        finally:
            shutil.rmtree(root, ignore_errors=True)


class PrinterControlCleaningWizards(unittest.TestCase):
    """The README's run command, then the README's control of its printer: both cleaning wizards to their end."""

    @classmethod
    def setUpClass(cls):
        if OUTPUT:
            shutil.rmtree(os.path.join(OUTPUT, cls.__name__), ignore_errors=True)
        cls.before, cls.after = readme_control()
        cls.desktop = kyvrig.Desktop()
        try:
            cls.run_command = RunCommand(cls.desktop.env)
        except BaseException:
            cls.desktop.close()
            raise
        # The run's root lies in a folder of the test's own: the machine's other users reach into it as they
        # reach the root of a machine.
        os.chmod(cls.run_command.work, 0o755)
        cls.machine = RunMachine(cls.run_command)

    @classmethod
    def tearDownClass(cls):
        if OUTPUT:
            cls.run_command.keep(cls.__name__)
        cls.machine.close()
        cls.run_command.close()
        cls.desktop.close()

    def control(self, command, user=None):
        done = control(self.run_command.root, command, user)
        self.assertEqual(done.returncode, 0, "%s: %s" % (command, done.stderr))
        return done.stdout

    def readme_before_cleaning(self):
        """What the README says to do when a cleaning wizard asks for the ribbon out: done by another member of
        the machine's group where the test can be one."""
        for command in self.before:
            shown = self.control(command, other_user())
        self.assertRegex(shown, r"ribbon: +taken out")
        self.assertRegex(shown, r"cover: +closed")
        self.assertRegex(shown, r"card: +none")

    def clean(self, program):
        """The wizard for the run's printer: it asks for the printer to be made ready, the README's commands make
        it so, and the wizard runs to its last page and ends with 0."""
        wizard = support.Wizard(self.desktop, self.machine, program, [PRINTER_ARG], "en",
                                label="%s-%s" % (type(self).__name__, program))
        self.addCleanup(wizard.close)
        windows = wizard.wait(lambda w: wizard.current_step(w), 60, "the wizard's first page")
        steps = [n.name for n in wizard.main_window(windows).find_all("table cell")]
        self.assertGreater(len(steps), 2, steps)
        asked = False
        while True:
            step = wizard.current_step()
            wizard.keep(re.sub(r"\W+", "-", step).strip("-"))
            if step == steps[-1]:
                break
            wizard.press(NEXT)

            def moved_or_asked(w):
                return wizard.current_step(w) not in ("", step) or any(
                    top.showing and top is not wizard.main_window(w) and
                    wizard.find([top], "push button", CONTINUE) is not None for top in w)
            windows = wizard.wait(moved_or_asked, 180, "the page after %r" % step)
            if wizard.current_step(windows) not in ("", step):
                continue
            # The printer is not ready for the cleaning: the wizard says what to do, the person does it with the
            # README's words and goes on.
            self.assertFalse(asked, "the wizard asked again once the README's commands had run")
            asked = True
            box = wizard.dialog(CONTINUE, what="the not-ready warning")
            message = " ".join(wizard.texts([box]) + [wizard.page_text(box)])
            wizard.keep("not-ready")
            self.assertRegex(message, NOT_READY)
            self.readme_before_cleaning()
            wizard.find([box], "push button", CONTINUE).press()
            wizard.wait(lambda w: wizard.current_step(w) not in ("", step), 180, "the page after the warning")
        self.assertTrue(asked, "%s did not ask for the ribbon to be taken out" % program)
        button = wizard.find(wizard.windows(), "push button",
                             predicate=lambda n: n.enabled and n.name in (NEXT, FINISH))
        self.assertIsNotNone(button, "no Next on the last page")
        button.press()
        self.assertEqual(wizard.ended(60), 0)

    def test_a_run_then_wizclean(self):
        try:
            self.run_command.wait_line(r"^Running; Ctrl-C stops everything\.", 300)
            self.clean("WizClean")
            self.assertIn("Scp;Adhesive card", self.run_command_commands())
        except BaseException:
            self.keep("failure-wizclean")
            raise

    def test_b_ribbon_back_then_wizdeepclean(self):
        try:
            self.run_command.wait_line(r"^Running; Ctrl-C stops everything\.", 300)
            # Once the cleaning is done, the README's words fit the ribbon again; the next cleaning asks anew.
            for command in self.after:
                shown = self.control(command, other_user())
            self.assertRegex(shown, r"ribbon: +fitted")
            # The printer's events reach the centre's window of the run, and end there.
            self.centre_shows(READY)
            self.control([CONTROL, "raise", "ribbon-ended"], other_user())
            self.centre_shows(RIBBON_END)
            self.keep("ribbon-end-raised")
            self.control([CONTROL, "clear", "ribbon-ended"], other_user())
            self.centre_shows(READY)
            self.clean("WizDeepClean")
            self.assertIn("Scp;T card", self.run_command_commands())
        except BaseException:
            self.keep("failure-wizdeepclean")
            raise

    def test_c_a_user_outside_the_group_is_refused(self):
        user = other_user()
        if user is None:
            self.skipTest("needs root to act as another user")
        done = control(self.run_command.root, self.before[0], (user[0], user[1], []))
        self.assertEqual(done.returncode, 1, done.stdout)
        self.assertIn('the members of the group "kyvern"', done.stderr)

    def centre_shows(self, state):
        """Waits until the run's centre window shows the printer in that state."""
        a11y = session.accessibility()
        app = a11y.application("QuillonUI", 60)
        a11y.wait_tree(app, lambda windows: any(n.name == state for top in windows for n in top.walk()), 60,
                       "the centre's window to show %r" % state)

    def run_command_commands(self):
        return [e.get("text") for e in self.run_command.journal_entries() if e.get("kind") == "command"]

    def keep(self, label):
        if OUTPUT:
            os.makedirs(os.path.join(OUTPUT, type(self).__name__), exist_ok=True)
            self.desktop.screenshot(os.path.join(OUTPUT, type(self).__name__, label + ".png"))


if __name__ == "__main__":
    unittest.main(verbosity=2)
