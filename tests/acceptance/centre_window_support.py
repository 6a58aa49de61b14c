"""The centre window as it ships, read from outside the program: build/bin's QuillonUI on its own desktop and
machine root, the centre installed and running as a service, the virtual printer supervised.

Popup menus (a printer's context menu and its submenus) are not children of the application in the
accessibility tree; a screen reader meets them through focus events. `FocusWatch` follows those events and gives
the menu that holds the focused entry.

The accessibility modules are imported once the first CentreWindow has published its desktop's buses (they
bind to the buses of the process on import).
"""

import time

import kyvrig
import session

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
