"""Starting and driving a maintenance wizard of build/bin as a person does, and reading what it shows.

A wizard's pages are HTML views that the accessibility tree shows without their text; their text is read as a
person selects it: dragged over with the mouse, and the selection read from the X server.
"""

import ctypes
import ctypes.util
import os
import re
import subprocess
import time

import kyvrig

OUTPUT = os.environ.get("KYV_OUTPUT", "")
a11y = None  # imported once the desktop's buses are up

ARABIC = re.compile("[\u0600-\u06ff]")
# UTF-8 read as Latin-1 or Windows-1252 (Arabic letters come out as "Ø§", "Ù…"), or a lost character.
MOJIBAKE = re.compile("[\u00c2\u00c3\u00d8\u00d9\u00da\u00db][\u0080-\u00ff\u0152\u0153\u0160\u0161\u0178\u017d"
                      "\u017e\u0192\u02c6\u02dc\u2013-\u2122]|\ufffd")


class _Selection:
    """The X primary selection's text, asked for as any program asks for it (a window of its own, UTF8_STRING)."""

    def __init__(self, display):
        self.x = ctypes.CDLL(ctypes.util.find_library("X11"))
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x.XCreateSimpleWindow.restype = ctypes.c_ulong
        self.x.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_int] * 2 + \
            [ctypes.c_uint] * 3 + [ctypes.c_ulong] * 2
        self.x.XInternAtom.restype = ctypes.c_ulong
        self.x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        self.x.XConvertSelection.argtypes = [ctypes.c_void_p] + [ctypes.c_ulong] * 5
        self.x.XCheckTypedWindowEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_void_p]
        self.x.XGetWindowProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long,
                                              ctypes.c_long, ctypes.c_int, ctypes.c_ulong,
                                              ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_int),
                                              ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong),
                                              ctypes.POINTER(ctypes.c_void_p)]
        self.x.XFree.argtypes = [ctypes.c_void_p]
        self.x.XFlush.argtypes = [ctypes.c_void_p]
        self.display = self.x.XOpenDisplay(display.encode())
        if not self.display:
            raise AssertionError("cannot open the display " + display)
        self.window = self.x.XCreateSimpleWindow(self.display, self.x.XDefaultRootWindow(self.display), 0, 0, 1, 1,
                                                 0, 0, 0)
        self.selection = 1  # XA_PRIMARY
        self.utf8 = self.x.XInternAtom(self.display, b"UTF8_STRING", 0)
        self.prop = self.x.XInternAtom(self.display, b"KYV_ACCEPTANCE_CLIP", 0)

    def text(self, timeout=5.0):
        self.x.XConvertSelection(self.display, self.selection, self.utf8, self.prop, self.window, 0)
        self.x.XFlush(self.display)
        event = (ctypes.c_long * 32)()
        deadline = time.monotonic() + timeout
        while not self.x.XCheckTypedWindowEvent(self.display, self.window, 31, event):  # SelectionNotify
            if time.monotonic() > deadline:
                return ""
            time.sleep(0.05)
        kind, form, count, after = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_ulong(), ctypes.c_ulong()
        data = ctypes.c_void_p()
        if self.x.XGetWindowProperty(self.display, self.window, self.prop, 0, 1 << 20, 1, 0, ctypes.byref(kind),
                                     ctypes.byref(form), ctypes.byref(count), ctypes.byref(after),
                                     ctypes.byref(data)) != 0 or not data:
            return ""
        raw = ctypes.string_at(data, count.value)
        self.x.XFree(data)
        return raw.decode("utf-8", errors="replace")


def write_language(machine, language):
    """The per-user language of the suite's programs (the wizards read it at start)."""
    folder = os.path.join(machine.root, "home", str(os.getuid()), "Kyvern")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "KAS.ini"), "w") as f:
        f.write("[User]\nLanguageID=%s\n" % language)


class Wizard:
    """One run of a wizard program on a desktop and machine, started as a person starts it."""

    def __init__(self, desktop, machine, program, args=(), language="en", label=None, log_value=None):
        global a11y
        if a11y is None:
            import a11y as module
            a11y = module
        self.desktop = desktop
        self.machine = machine
        self.program = program
        self.label = label or "%s-%s" % (program, language)
        self.language = language
        write_language(machine, language)
        if log_value:
            machine.enable_debug_log(log_value)
        self.output = open(os.path.join(machine.root, "log", self.label + "-console.log"), "w")
        self.process = machine.processes.start([os.path.join(machine.bin, program), *args],
                                               env=dict(machine.env, **desktop.env), cwd=machine.work,
                                               stdout=self.output, stderr=subprocess.STDOUT)
        self.shots = 0
        self.app = a11y.application(program, 60)
        self.get("push button", predicate=lambda n: n.showing, what="the wizard's buttons")

    # Reading.

    def windows(self):
        return a11y.windows(self.app)

    @staticmethod
    def shown(node, parent_showing=True):
        showing = parent_showing and node.showing
        if showing:
            yield node
        for child in node.children:
            yield from Wizard.shown(child, showing)

    def find(self, windows, role=None, name=None, predicate=None):
        for top in windows:
            for node in self.shown(top):
                if (role is None or node.role == role) and (name is None or node.name == name) and \
                        (predicate is None or predicate(node)):
                    return node
        return None

    def wait(self, predicate, timeout, what, ends=False):
        """Reads the windows until predicate(windows) holds; with ends, the program's end also ends the wait
        (its windows then read as none)."""
        try:
            return a11y.wait_tree(self.app, predicate, timeout, what)
        except AssertionError:
            self.keep("timeout")
            raise
        except Exception:  # the accessibility tree went away with the program
            if not ends:
                raise
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                raise AssertionError("%s lost its windows without ending" % self.program)
            return []

    def get(self, role=None, name=None, predicate=None, timeout=30, what=None):
        found = []

        def look(windows):
            found[:] = [self.find(windows, role, name, predicate)]
            return found[0] is not None
        self.wait(look, timeout, what or "%s %r" % (role, name))
        return found[0]

    @staticmethod
    def on_screen(node):
        import pyatspi
        x, y, w, h = node.acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        return w > 0 and h > 0 and x >= 0 and y >= 0

    def texts(self, windows=None):
        """Every text a person reads in the windows: names, texts and descriptions of what is shown."""
        windows = windows if windows is not None else self.windows()
        found = []
        for top in windows:
            for node in self.shown(top):
                for text in (node.name, node.text, node.description):
                    if text and text.strip():
                        found.append(text)
        return found

    def main_window(self, windows=None):
        windows = windows if windows is not None else self.windows()
        for top in windows:
            if top.showing and self.find([top], "tree") is not None:
                return top
        return None

    def page_title(self, windows=None):
        """The banner's two lines: the wizard's title and the current page's title."""
        top = self.main_window(windows)
        labels = [n.name for n in top.children if n.role == "label" and n.name] if top else []
        return labels[1] if len(labels) > 1 else ""

    def page_text(self, top=None):
        """The text of the HTML view of the current page (or of the window top), selected with the mouse as a
        person selects it."""
        top = top or self.main_window()
        views = [n for n in self.shown(top) if n.role == "document frame"] if top else []
        if not views:
            return ""
        import pyatspi
        x, y, w, h = views[0].acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        # From the view's empty corner (no link starts a drag there) to the opposite one.
        subprocess.run(["xdotool", "mousemove", str(x + 2), str(y + 2), "mousedown", "1", "mousemove",
                        str(x + w // 2), str(y + h // 2), "sleep", "0.1", "mousemove", str(x + w - 3),
                        str(y + h - 3), "sleep", "0.1", "mouseup", "1"], check=True, timeout=10)
        if not hasattr(self.desktop, "_selection"):
            self.desktop._selection = _Selection(self.desktop.display)
        return kyvrig.wait_for(lambda: self.desktop._selection.text(), 10, "the page's text in the selection")

    def current_step(self, windows=None):
        """The entry of the step list that is selected: the page the wizard is on."""
        import pyatspi
        top = self.main_window(windows)
        for node in (self.shown(top) if top else []):
            if node.role == "table cell" and node.acc.getState().contains(pyatspi.STATE_SELECTED):
                return node.name
        return ""

    def button(self, text, windows=None):
        return self.find(windows if windows is not None else self.windows(), "push button", text)

    def press(self, text, timeout=30):
        button = self.get("push button", text, predicate=lambda n: n.enabled, timeout=timeout,
                          what="the enabled button %r" % text)
        button.press()

    def next_page(self, title, text, timeout=60):
        """Presses Next (its text in the wizard's language) and waits for the page of that title."""
        self.press(text)
        self.wait(lambda w: self.page_title(w) == title, timeout, "the page %r" % title)

    def dialog(self, button, timeout=60, what="a message"):
        """The shown window beside the wizard's main window (message box, event dialog) with that button."""
        found = []

        def look(windows):
            main = self.main_window(windows)
            found[:] = [top for top in windows if top.showing and top is not main and
                        self.find([top], "push button", button) is not None]
            return bool(found)
        self.wait(look, timeout, what)
        return found[0]

    def ended(self, timeout=30):
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            self.keep("not-ended")
            raise AssertionError("%s did not end" % self.program)

    # What a run leaves to look at.

    def keep(self, label):
        if not OUTPUT:
            return
        folder = os.path.join(OUTPUT, "wizards", self.label)
        os.makedirs(folder, exist_ok=True)
        self.shots += 1
        name = "%02d-%s" % (self.shots, label)
        self.desktop.screenshot(os.path.join(folder, name + ".png"))
        try:
            with open(os.path.join(folder, name + ".txt"), "w") as f:
                for top in self.windows():
                    f.write("\n".join(top.dump()) + "\n")
        except Exception as error:  # the tree may be gone with the program
            print("cannot read the windows: %s" % error)

    def close(self):
        try:
            if self.process.poll() is None:
                self.keep("last")
                self.machine.processes.stop(self.process)
        finally:
            self.output.close()
            if OUTPUT:
                folder = os.path.join(OUTPUT, "wizards", self.label)
                os.makedirs(folder, exist_ok=True)
                subprocess.run(["cp", "-r", os.path.join(self.machine.root, "log"), folder], check=False)
