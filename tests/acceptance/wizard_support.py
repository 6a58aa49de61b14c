"""A wizard of build/bin as a person runs it: started with its command line on its own desktop and machine root,
its pages read through the accessibility tree, its buttons pressed, its language chosen before it starts.

    session = WizardSession("deepclean-en", "WizDeepClean", ["prnname=" + kyvrig.PRINTER], language="en")
    session.wait_page(session.text("71"))
    session.press(session.text("1"))        # Next, in the wizard's language
    session.escape(); session.close_window()
    code = session.wait_exit(30)
    session.close()

Texts are looked up in the wizard's own message file of build/bin (the settings file's "MessagePath"), so a test
names a button or a page by its text ID and reads the same in every language.
"""

import os
import re
import subprocess
import sys
import xml.etree.ElementTree as ElementTree

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kyvrig  # noqa: E402
import session  # noqa: E402

BIN = os.environ.get("KYV_BIN", os.path.join(os.path.dirname(__file__), "..", "..", "build", "bin"))
PROFILES = os.environ.get("KYV_EMULATOR_PROFILES", "")
OUTPUT = os.environ.get("KYV_OUTPUT", "")

a11y = None  # imported once the desktop's buses are up

# The wizards' settings files and debug-log switches.
PROGRAMS = {
    "WizDeepClean": ("wizdeepclean.dat", "KASWIZDEEPCLEAN"),
    "WizLaminator": ("wizlaminator.dat", "KASWIZLAMINATOR"),
    "WizClean": ("wizclean.dat", "KASWIZCLEAN"),
    "WizLamClean": ("wizlamclean.dat", "KASWIZLAMCLEAN"),
    "WizLogs": ("wizlogs.dat", "KASWIZLOGS"),
    "WizLcdCalib": ("wizlcdcalib.dat", "KASWIZLCDCALIB"),
    "WizFlipper": ("wizflipper.dat", "KASWIZFLIPPER"),
    "WizMagnetic": ("wizmagnetic.dat", "KASWIZMAGNETIC"),
    "WizSmartDuvoTest": ("wizsmartcardtest.dat", "KASWIZSMARTCARDTEST"),
    "WizSoftUpdate": ("wizsoftupdate.dat", "KASWIZSOFTUPDATE"),
    "WizFirmware": ("wizfirmware.dat", "KASWIZFIRMWARE"),
    "WizLamFirmware": ("wizlamfirmware.dat", "KASWIZLAMFIRMWARE"),
}


def read_data_file(path):
    """A settings or message file (<Data name="..."><Value>...</Value></Data>) as a dictionary."""
    values = {}
    for data in ElementTree.parse(path).getroot().iter("Data"):
        value = data.find("Value")
        values[data.get("name")] = (value.text or "") if value is not None else ""
    return values


def mojibake(text):
    """Whether a text shows the usual signs of UTF-8 read as Latin-1 (or of a lost character)."""
    return "\ufffd" in text or re.search("[\u00c2\u00c3\u00d8\u00d9][\u0080-\u00bf]", text) is not None


def arabic(text):
    return re.search("[\u0600-\u06ff]", text) is not None


class WizardSession(session.ProgramSession):
    """One wizard program on its own desktop and machine root (the virtual printer as the run command lays it)."""

    shown_only = True

    def __init__(self, name, program, args=(), supervised=False, profile=None, language=None, before_start=None):
        super().__init__(name, supervised=supervised, profile=profile)
        global a11y
        a11y = self.a11y
        self.program = program
        settings_file, switch = PROGRAMS[program]
        self.settings = read_data_file(os.path.join(self.machine.bin, settings_file))
        self.machine.enable_debug_log(switch)
        if language:
            self.choose_language(language)
        self.language = language or self._language_file_value()
        self.texts_by_id = self._messages(self.language)
        if before_start:
            before_start(self)
        self.console = open(os.path.join(self.machine.root, "log", program + "-console.log"), "a")
        self.start(args)

    def start(self, args):
        """Starts the program (again, once the last run has ended) and waits for its window."""
        if self.process is not None and self.process.poll() is None:
            raise AssertionError("the wizard still runs")
        self.process = self.machine.processes.start([os.path.join(self.machine.bin, self.program), *args],
                                                    env=dict(self.machine.env, **self.desktop.env),
                                                    cwd=self.machine.work, stdout=self.console,
                                                    stderr=subprocess.STDOUT)
        self.app = self._application(60)
        self.wait(lambda w: self.frame(w) is not None, 60, "the wizard's window")

    def _application(self, timeout):
        # The accessible application of this run (an ended run may still be listed for a moment).
        pid = self.process.pid
        return kyvrig.wait_for(lambda: self._listed(pid), timeout, "the wizard in the accessibility tree", 0.2)

    def _listed(self, pid):
        desktop = a11y.pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            try:
                if app is not None and app.name == self.program and app.get_process_id() == pid:
                    return app
            except Exception:  # an application that has just gone
                continue
        return None

    # The wizard's data.

    def choose_language(self, language):
        """The user's language, where the wizards look for it first (the per-user store of "AppRegPath")."""
        folder = os.path.join(self.machine.root, "home", str(os.getuid()), self.settings.get("AppRegPath", ""))
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "KAS.conf"), "w") as f:
            f.write("[User]\nLanguageID=%s\n" % language)

    def _language_file_value(self):
        path = os.path.join(self.machine.bin, "QluiLng.xml")
        return read_data_file(path).get("Language", "en") if os.path.exists(path) else "en"

    def _messages(self, language):
        pattern = self.settings.get("MessagePath", "").replace("\\", "/")
        path = os.path.join(self.machine.bin, pattern.replace("%1", language))
        return read_data_file(path) if os.path.exists(path) else {}

    def text(self, text_id):
        """The wizard's text of that ID in the session's language."""
        if text_id not in self.texts_by_id:
            raise AssertionError("the message file has no text %s" % text_id)
        return self.texts_by_id[text_id]

    # Reading.

    def frame(self, windows=None):
        """The wizard's window: the top-level that holds the step list."""
        for top in windows if windows is not None else self.windows():
            if top.showing and any(n.role in ("tree", "tree table", "list") for n in self.shown(top)) and \
                    self.find([top], "push button") is not None:
                return top
        return None

    def steps(self, windows=None):
        """The step list's entries, as shown ("1. Printer selection", ...)."""
        frame = self.frame(windows)
        if frame is None:
            return []
        return [n.name for n in self.shown(frame) if n.role in ("table cell", "tree item", "list item")
                and re.match(r"^\d+\. ", n.name or "")]

    def page_title(self, windows=None):
        """The banner's subtitle: the title of the page shown."""
        frame = self.frame(windows)
        if frame is None:
            return None
        titles = {re.sub(r"^\d+\. ", "", s) for s in self.steps([frame])}
        for node in self.shown(frame):
            if node.role == "label" and node.name in titles:
                return node.name
        return None

    def all_texts(self, windows=None):
        """Every text a person reads in the wizard's windows (names, texts and descriptions)."""
        found = []
        for top in windows if windows is not None else self.windows():
            for node in self.shown(top):
                for text in (node.name, node.text, node.description):
                    if text:
                        found.append(text)
        return found

    def button(self, text, windows=None):
        return self.find(windows if windows is not None else self.windows(), "push button", text)

    def wait_page(self, title, timeout=60):
        """Waits until the page of that title is shown and none of the wizard's work is running."""
        return self.wait(lambda w: self.page_title(w) == title, timeout, "the page %r" % title)

    def wait_text(self, text, timeout=60):
        """Waits until a window of the wizard shows a text that contains text (an error dialog, a page)."""
        return self.wait(lambda w: any(text in t for t in self.all_texts(w)), timeout, "the text %r" % text)

    # Acting.

    def press(self, text, timeout=30):
        """Presses the enabled button of that text, in whichever window shows it."""
        found = []

        def enabled(windows):
            found[:] = [self.find(windows, "push button", text, lambda n: n.enabled)]
            return found[0] is not None
        self.wait(enabled, timeout, "the button %r enabled" % text)
        found[0].press()

    def window_showing(self, text, windows=None):
        """The top-level window other than the wizard's that shows a label beginning with that text (the wait
        box, with or without its progress, a dialog), or None."""
        for top in windows if windows is not None else self.windows():
            if self.frame([top]) is None and \
                    self.find([top], "label", predicate=lambda n: n.name.startswith(text)) is not None:
                return top
        return None

    def escape(self, window=None):
        """The Escape key in the wizard's window, or in the given window of the wizard (its wait box, a dialog):
        the pointer is put on it first, so that the key goes there."""
        target = window if window is not None else self.frame()
        if target is None:
            raise AssertionError("the wizard's window is not shown")
        labels = [n for n in self.shown(target) if n.role == "label"]
        a11y.click(labels[0] if labels else target)
        a11y.keys("Escape")

    def window_id(self):
        """The X window of the wizard's frame (the largest visible window of the program)."""
        done = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.process.pid)],
                              env=self.desktop.env, capture_output=True, text=True, timeout=10)
        best = None
        for line in done.stdout.split():
            geometry = subprocess.run(["xdotool", "getwindowgeometry", line], env=self.desktop.env,
                                      capture_output=True, text=True, timeout=10).stdout
            size = re.search(r"Geometry: (\d+)x(\d+)", geometry)
            if size:
                area = int(size.group(1)) * int(size.group(2))
                if best is None or area > best[0]:
                    best = (area, int(line))
        if best is None:
            raise AssertionError("the wizard has no visible window")
        return best[1]

    def close_window(self):
        """The title bar's close button of the wizard's window."""
        a11y.close_window(self.desktop.display, self.window_id())

    def wait_exit(self, timeout):
        """The program's exit code, once it has ended."""
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            self.keep("still-running")
            raise AssertionError("the wizard did not end within %.0f s" % timeout)
