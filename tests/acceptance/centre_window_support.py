"""The centre window as it ships, read from outside the program: build/bin's QuillonUI on its own desktop and
machine root, the centre installed and running as a service, the virtual printer supervised.

Popup menus (a printer's context menu and its submenus) are not children of the application in the
accessibility tree; a screen reader meets them through focus events. `FocusWatch` follows those events and gives
the menu that holds the focused entry.

The accessibility modules are imported once the first CentreWindow has published its desktop's buses (they
bind to the buses of the process on import).
"""

import os
import subprocess
import time
from xml.etree import ElementTree

import kyvrig
import session
from PIL import Image, ImageChops, ImageFont

a11y = None
pyatspi = None
GLib = None


def _import_accessibility():
    global a11y, pyatspi, GLib
    if a11y is None:
        import a11y as a11y_module
        import pyatspi as pyatspi_module
        from gi.repository import GLib as glib_module
        a11y, pyatspi, GLib = a11y_module, pyatspi_module, glib_module

CHECK_KEY = "HKLM\\Software\\Kyvern Duvo Printer\\KyvQLS\\ChkSwUpd"


class FocusWatch:
    """The objects that received the focus, in order, as the accessibility bus announces them."""

    def __init__(self):
        self.focused = []
        pyatspi.Registry.registerEventListener(self._on_focus, "object:state-changed:focused")

    def _on_focus(self, event):
        if event.detail1:
            self.focused.append(event.source)

    def pump(self, seconds=0.3):
        context = GLib.MainContext.default()
        deadline = time.monotonic() + seconds
        while True:
            while context.iteration(False):
                pass
            if time.monotonic() > deadline:
                return
            time.sleep(0.05)

    def keys(self, *names, predicate=lambda n: n.role == "menu item", timeout=20, what="the next entry"):
        """Presses the keys, then waits until the focus moves to an object that satisfies predicate(node)."""
        self.pump(0.2)
        start = len(self.focused)
        a11y.keys(*names)
        return self.wait_focus(predicate, timeout, what, start)

    def wait_focus(self, predicate, timeout, what, start=None):
        """Pumps events until a newly focused object satisfies predicate(node); returns that object's node."""
        start = len(self.focused) if start is None else start
        deadline = time.monotonic() + timeout
        while True:
            self.pump(0.1)
            for acc in self.focused[start:]:
                try:
                    node = a11y.Node(acc)
                except Exception:  # the object went meanwhile
                    continue
                if predicate(node):
                    return node
            if time.monotonic() > deadline:
                raise AssertionError("timed out after %.0f s waiting for the focus on %s" % (timeout, what))

    @staticmethod
    def menu_of(node):
        """The menu (read whole) that holds the focused entry."""
        return a11y.read_tree(node.acc.parent)


class CentreWindow(session.ProgramSession):
    """The centre window of the virtual printer, started as a person starts it."""

    def __init__(self, name, bin_dir):
        super().__init__(name, supervised=True, bin_dir=bin_dir)
        _import_accessibility()
        self.focus = FocusWatch()
        self.machine.enable_debug_log("KASQLUI")
        self.start("QuillonUI", console="window-console.log")
        self.wait(lambda w: self.status_cell(w) is not None, 60, "the printer in the list")

    # Reading.

    @staticmethod
    def cells(windows):
        """The cells of the printer list, row by row (four columns)."""
        cells = [n for n in windows[0].find_all("table cell")]
        return [cells[i:i + 4] for i in range(0, len(cells), 4)]

    def status_cell(self, windows):
        """The status cell of the virtual printer's row, or None while it is not listed."""
        for row in self.cells(windows):
            if row and row[0].name == kyvrig.PRINTER:
                return row[1]
        return None

    def wait_status(self, predicate, timeout, what):
        found = []

        def look(windows):
            cell = self.status_cell(windows)
            found[:] = [cell]
            return cell is not None and predicate(cell)
        self.wait(look, timeout, what)
        return found[0]

    def status_bar(self, windows=None):
        windows = windows or self.windows()
        return windows[0].find("status bar").children[0].name

    def menu_item(self, *path):
        """A menu item of the menu bar by its path of names (the tree holds the menus while they are closed)."""
        node = self.windows()[0].find("menu bar")
        for name in path:
            node = [n for n in node.walk() if n.role == "menu item" and n.name == name][0]
        return node

    def check_switch(self):
        """The centre's update-check switch in the registry ("runStatus"), or None when it is not set."""
        done = self.machine.tool("kyvreg", "get", CHECK_KEY, "runStatus", check=False)
        text = done.stdout.strip()
        return int(text.split()[-1], 0) if done.returncode == 0 and text else None

    # Acting.

    def open_context_menu(self):
        """Right-clicks the printer's row; returns the focused first entry of the context menu."""
        a11y.click(self.status_cell(self.windows()), 3)
        self.focus.pump(0.5)
        return self.focus.keys("Down", what="the context menu")

    def choose(self, *path):
        """Chooses an entry of the menu bar as a person does: a click on the menu, then the keyboard down to the
        entry (Right into a submenu) and Return."""
        a11y.click(self.menu_item(path[0]))
        focused = self.focus.keys("Down", what="the menu " + path[0])
        for depth, name in enumerate(path[1:], 1):
            for _ in range(12):
                if focused.name == name:
                    break
                focused = self.focus.keys("Down", what=name)
            if focused.name != name:
                raise AssertionError("no entry %r in the menu %r" % (name, path[depth - 1]))
            if depth < len(path) - 1:
                focused = self.focus.keys("Right", what="the submenu " + name)
        a11y.keys("Return")


# The first opening in a language, and a centre run in its console.

def write_language(machine, language):
    """The user's language, where the centre window reads it (the per-user store of "AppRegPath")."""
    folder = os.path.join(machine.root, "home", str(os.getuid()), "Kyvern")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "KAS.conf"), "w") as f:
        f.write("[User]\nLanguageID=%s\n" % language)


def messages(bin_dir, language):
    """The window's texts of a language by ID (its QluiMes file)."""
    path = os.path.join(bin_dir, "Ressource", "QuillonUI", "Lang", "QluiMes_%s.xml" % language)
    return {data.get("name"): (data.findtext("Value") or "") for data in ElementTree.parse(path).getroot()
            .iter("Data")}


class CentreWindowIn(CentreWindow):
    """The centre window of the virtual printer, its language chosen before it starts."""

    def __init__(self, name, bin_dir, language):
        self.language = language
        super().__init__(name, bin_dir)

    def start(self, program, *args, **kwargs):
        write_language(self.machine, self.language)
        return super().start(program, *args, **kwargs)


class ConsoleMachine(kyvrig.Machine):
    """A machine whose centre runs in its console ("QuillonSvc -csl"), not as an installed service."""

    def start_centre(self):
        for name, value in kyvrig.CENTRE_TUNING.items():
            self.tool("kyvreg", "set", kyvrig.CENTRE_KEY, name, "dword", str(value))
        self.console_log = open(os.path.join(self.root, "log", "centre-console.log"), "a")
        # Its standard input stays open: the console centre ends at a key press (or when it is ended).
        self.console_centre = self.processes.start([os.path.join(self.bin, "QuillonSvc"), "-csl"], env=self.env,
                                                   cwd=self.work, stdin=subprocess.PIPE, stdout=self.console_log,
                                                   stderr=subprocess.STDOUT)
        for group in ("UIPrinterInfo", "UIRibbonInfo"):
            kyvrig.wait_for(lambda: self.printer_data(group), 60, "the console centre to publish " + group)

    def close(self):
        try:
            super().close()
        finally:
            if getattr(self, "console_log", None) is not None:
                self.console_log.close()


class ConsoleCentreWindow(CentreWindow):
    """The centre window beside a centre run in its console."""

    def __init__(self, name, bin_dir):
        desktop = kyvrig.Desktop()
        try:
            machine = ConsoleMachine(bin_dir, supervised=True)
        except BaseException:
            desktop.close()
            raise
        session.ProgramSession.__init__(self, name, machine=machine, desktop=desktop, bin_dir=bin_dir)
        # The session owns what it made: closing it ends the machine and the desktop too.
        self.owns_machine = True
        try:
            _import_accessibility()
            self.focus = FocusWatch()
            self.start("QuillonUI", console="window-console.log")
            self.wait(lambda w: self.status_cell(w) is not None, 60, "the printer in the list")
        except BaseException:
            self.close()
            raise


# Texts a person cannot read whole.

ELLIPSIS = "\u2026"


def _font_file(style):
    done = subprocess.run(["fc-match", "-f", "%{file}", "sans-serif" + style], capture_output=True, text=True,
                          timeout=30, check=True)
    return done.stdout.strip()


def _ink(image, box):
    """The bounding box of what is drawn in the box of the screenshot (what differs from its background, the
    colour of most of its pixels), relative to the box; None when it is empty."""
    part = image.crop(box)
    background = max(part.getcolors(part.width * part.height), key=lambda c: c[0])[1]
    difference = ImageChops.difference(part, Image.new("RGB", part.size, background)).convert("L")
    return difference.point(lambda v: 255 if v > 60 else 0).getbbox()


class TextMeasure:
    """The width of a text in the window's font, its size taken from a text shown whole (the status bar's, in a
    label as wide as the bar)."""

    def __init__(self, screenshot, status_label):
        self.regular = _font_file("")
        box = extents(status_label)
        ink = _ink(screenshot, (box[0], box[1], box[0] + box[2], box[1] + box[3]))
        shown = ink[2] - ink[0]
        sizes = {size: self.ink_width(status_label.name, size) for size in range(9, 20)}
        self.size = min(sizes, key=lambda size: abs(sizes[size] - shown))

    def font(self, size=None):
        return ImageFont.truetype(self.regular, size or self.size)

    def ink_width(self, text, size=None):
        left, _, right, _ = self.font(size).getbbox(text)
        return right - left

    def width(self, text):
        return self.font().getlength(text)


def extents(node):
    import pyatspi
    return node.acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)


def cut_texts(window_session, top):
    """What the window shows cut: each label and cell narrower than its text (in the window's regular font, a
    bold text is wider still), cut with an ellipsis, or out of the list's sight; a header or cell not shown.
    A screenshot is taken for it. Returns descriptions, empty when every text is whole."""
    path = os.path.join(window_session.machine.work, "measure.png")
    window_session.desktop.screenshot(path)
    screenshot = Image.open(path).convert("RGB")
    status = top.find("status bar").children[0]
    measure = TextMeasure(screenshot, status)
    line = sum(measure.font().getmetrics())
    cut = []
    tree = top.find("tree")
    tx, ty, tw, th = extents(tree)
    for node in top.walk():
        if node.role not in ("label", "table cell", "table column header") or not node.name.strip():
            continue
        if not node.showing:
            cut.append("not shown: %s %r" % (node.role, node.name))
            continue
        if node.name.endswith(ELLIPSIS):
            cut.append("cut with an ellipsis: %r" % node.name)
            continue
        try:
            x, y, w, h = extents(node)
        except NotImplementedError:  # an object the toolkit does not place on the screen
            cut.append("not on the screen: %s %r" % (node.role, node.name))
            continue
        room = w
        if node.role != "label":
            if x < tx or x + w > tx + tw:
                cut.append("out of the list's sight: %r (%d..%d beyond %d..%d)" % (node.name, x, x + w, tx, tx + tw))
                continue
            # A cell's text has margins, and the status has its icon before it.
            room = w - 6 - (20 if node.description else 0)
        if node.role == "label" and h >= 1.7 * line:
            # A caption that wraps: each word must fit its line.
            needed = max(measure.width(word) for word in node.name.split())
        else:
            needed = measure.width(node.name)
        # (A measure a pixel or two off the toolkit's is no cut.)
        if room + 2 < needed:
            cut.append("narrower than its text: %s %r (%d px for %d)" % (node.role, node.name, room, needed))
    return cut
