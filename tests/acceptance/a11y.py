"""Reading a running program's windows through the accessibility tree (AT-SPI), as a screen reader reads them.

Import this module only once the Desktop of kyvrig has published its buses (pyatspi binds to them on import).
"""

import collections
import ctypes
import os
import subprocess
import time

import kyvrig
import pyatspi
from gi.repository import Atspi, Gio, GLib


class Node:
    """One accessible object, read once: role, name, description, states, text and value, with its children."""

    def __init__(self, acc, path=()):
        self._acc = acc
        self._locate = None
        self.path = path
        self.role = acc.getRoleName()
        self.name = acc.name or ""
        self.description = acc.description or ""
        states = acc.getState()
        self.enabled = states.contains(pyatspi.STATE_ENABLED)
        self.showing = states.contains(pyatspi.STATE_SHOWING)
        self.checked = states.contains(pyatspi.STATE_CHECKED)
        self.focused = states.contains(pyatspi.STATE_FOCUSED)
        self.selected = states.contains(pyatspi.STATE_SELECTED)
        self.text = self._text()
        self.value = self._value()
        self.children = []

    @property
    def acc(self):
        """The live accessible object (looked up when first asked for, for a node of a tree read at once)."""
        if self._acc is None:
            self._acc = self._locate()
        return self._acc

    def _text(self):
        try:
            text = self.acc.queryText()
            return text.getText(0, text.characterCount)
        except NotImplementedError:
            return None

    def _value(self):
        try:
            return self.acc.queryValue().currentValue
        except NotImplementedError:
            return None

    def walk(self):
        yield self
        for child in self.children:
            yield from child.walk()

    def find_all(self, role=None, name=None, predicate=None):
        return [n for n in self.walk() if (role is None or n.role == role) and (name is None or n.name == name)
                and (predicate is None or predicate(n))]

    def find(self, role=None, name=None, predicate=None):
        found = self.find_all(role, name, predicate)
        if not found:
            raise AssertionError("no %s named %r in the window" % (role or "object", name))
        return found[0]

    def shown_text(self):
        """What a person reads in the object: its text, else its name."""
        return self.text if self.text else self.name

    def press(self, action="Press"):
        actions = self.acc.queryAction()
        for i in range(actions.nActions):
            if actions.getName(i) == action:
                actions.doAction(i)
                return
        raise AssertionError("%s %r has no action %s" % (self.role, self.name, action))

    def set_value(self, value):
        self.acc.queryValue().currentValue = value

    def dump(self, depth=0):
        flags = "".join(["E" if self.enabled else "-", "S" if self.showing else "-", "C" if self.checked else "-"])
        extra = ""
        if self.text is not None:
            extra += " text=%r" % self.text
        if self.value is not None:
            extra += " value=%r" % self.value
        lines = ["%s%s [%s] %r%s%s" % ("  " * depth, self.role, flags, self.name,
                                       (" desc=%r" % self.description) if self.description else "", extra)]
        for child in self.children:
            lines.extend(child.dump(depth + 1))
        return lines

    def __repr__(self):
        return "<%s %r>" % (self.role, self.name)


# The accessibility bus's interfaces, as the toolkit's bridge answers them.
_ACCESSIBLE = "org.a11y.atspi.Accessible"
_PROPERTIES = "org.freedesktop.DBus.Properties"
_TEXT = "org.a11y.atspi.Text"
_VALUE = "org.a11y.atspi.Value"
_NULL_PATH = "/org/a11y/atspi/null"
_STATES = {"enabled": pyatspi.STATE_ENABLED, "showing": pyatspi.STATE_SHOWING, "checked": pyatspi.STATE_CHECKED,
           "focused": pyatspi.STATE_FOCUSED, "selected": pyatspi.STATE_SELECTED}
_connection = None
_arguments = {}


def _property(interface, name):
    """The arguments of a property's Get (made once: the same for every object)."""
    key = (interface, name)
    if key not in _arguments:
        _arguments[key] = GLib.Variant("(ss)", key)
    return _arguments[key]


def _bus():
    global _connection
    if _connection is None:
        _connection = Gio.DBusConnection.new_for_address_sync(
            os.environ["AT_SPI_BUS_ADDRESS"],
            Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
            None, None)
    return _connection


class _Calls:
    """Calls to one program's objects on the accessibility bus, many in flight at once: a whole tree costs a few
    round trips of the bus instead of one per property of every object."""

    in_flight = 512

    def __init__(self, bus_name):
        self.bus_name = bus_name
        self.queue = collections.deque()
        self.pending = 0
        self.failure = None
        self.context = GLib.MainContext.new()

    def add(self, path, interface, method, args, then):
        """Queues the call; then(result) is called with the unpacked answer."""
        self.queue.append((path, interface, method, args, then))

    def run(self, timeout=30.0):
        """Makes the calls queued, and those their answers queue; raises the first failure once all have ended."""
        deadline = time.monotonic() + timeout
        while self.queue or self.pending:
            self.context.push_thread_default()
            try:
                while self.queue and self.pending < self.in_flight:
                    path, interface, method, args, then = self.queue.popleft()
                    self.pending += 1
                    _bus().call(self.bus_name, path, interface, method, args, None, Gio.DBusCallFlags.NONE,
                                int(timeout * 1000), None, self._done, then)
            finally:
                self.context.pop_thread_default()
            self.context.iteration(True)
            if time.monotonic() > deadline:
                raise AssertionError("the accessibility tree did not answer within %.0f s" % timeout)
        if self.failure is not None:
            raise self.failure

    def _done(self, connection, result, then):
        self.pending -= 1
        try:
            answer = connection.call_finish(result).unpack()
        except GLib.Error as error:
            # An object that went while the tree was read: the reading fails as a whole, to be read again.
            self.failure = self.failure or error
            return
        if self.failure is None:
            then(answer)


def _variant(answer):
    # A property comes as a variant; the bindings unpack it with the answer's tuple.
    return answer[0]


# What holds its choices closed: a combo box's list, a menu's items.
_CHOICE_HOLDERS = ("combo box", "menu bar", "menu", "popup menu")


def read_tree(acc, path=(), max_depth=40, shown_only=False):
    """The object and everything below it (max_depth levels), read as they are now. With shown_only, what a
    person cannot see is left out: the children of an object that is not showing are not read (a dialog's
    other pages, say, often most of its objects), except inside a combo box or a menu, which hold their
    choices closed."""
    calls = _Calls(acc.app.bus_name)
    root = _read_object(calls, acc.path, path, max_depth, lambda: acc, shown_only)
    calls.run()
    return root


def _read_object(calls, object_path, path, depth, locate, shown_only=False, in_choices=False):
    node = Node.__new__(Node)
    node._acc = None
    node._locate = locate
    node.path = path
    node.children = []
    node.text = None
    node.value = None

    def role(answer):
        number = answer[0]
        if 0 <= number < int(Atspi.Role.LAST_DEFINED) and number != int(Atspi.Role.EXTENDED):
            node.role = Atspi.role_get_name(Atspi.Role(number))
        else:
            calls.add(object_path, _ACCESSIBLE, "GetRoleName", None, lambda a: setattr(node, "role", a[0]))

    def states(answer):
        bits = answer[0]
        for field, state in _STATES.items():
            index = int(state)
            setattr(node, field, index // 32 < len(bits) and bool(bits[index // 32] >> (index % 32) & 1))
        if shown_only and depth > 0 and (node.showing or in_choices):
            calls.add(object_path, _ACCESSIBLE, "GetChildren", None, children)

    def interfaces(answer):
        if _TEXT in answer[0]:
            def count(a):
                calls.add(object_path, _TEXT, "GetText", GLib.Variant("(ii)", (0, _variant(a))),
                          lambda t: setattr(node, "text", t[0]))
            calls.add(object_path, _PROPERTIES, "Get", _property(_TEXT, "CharacterCount"), count)
        if _VALUE in answer[0]:
            calls.add(object_path, _PROPERTIES, "Get", _property(_VALUE, "CurrentValue"),
                      lambda a: setattr(node, "value", _variant(a)))

    def children(answer):
        slots = [None] * len(answer[0])
        for i, (_, child_path) in enumerate(answer[0]):
            if child_path != _NULL_PATH:
                slots[i] = _read_object(calls, child_path, path + (i,), depth - 1,
                                        _child_locator(node, i, child_path), shown_only,
                                        in_choices or node.role in _CHOICE_HOLDERS)
        node.children = [child for child in slots if child is not None]

    for name in ("Name", "Description"):
        calls.add(object_path, _PROPERTIES, "Get", _property(_ACCESSIBLE, name),
                  lambda a, field=name.lower(): setattr(node, field, _variant(a) or ""))
    calls.add(object_path, _ACCESSIBLE, "GetRole", None, role)
    calls.add(object_path, _ACCESSIBLE, "GetState", None, states)
    calls.add(object_path, _ACCESSIBLE, "GetInterfaces", None, interfaces)
    if depth > 0 and not shown_only:
        calls.add(object_path, _ACCESSIBLE, "GetChildren", None, children)
    return node


def _child_locator(parent, index, object_path):
    """How a node read in bulk finds its live object: the parent's child at its index (some objects, table
    cells, are made anew by each question and so change their path) or, should the children have moved since, the
    child of the same object path."""
    def locate():
        acc = parent.acc
        count = acc.childCount
        child = acc.getChildAtIndex(index) if index < count else None
        node = [n for n in parent.children if n.path[-1:] == (index,)]
        if child is not None and (child.path == object_path or
                                  (node and child.getRoleName() == node[0].role and
                                   (child.name or "") == node[0].name)):
            return child
        for i in range(count):
            child = acc.getChildAtIndex(i)
            if child is not None and child.path == object_path:
                return child
        raise AssertionError("the object %s has gone from the window" % object_path)
    return locate


def application(name, timeout=30):
    """The accessible application of that name, once it is listed on the desktop."""
    deadline = time.monotonic() + timeout
    while True:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name == name:
                return app
        if time.monotonic() > deadline:
            raise AssertionError("the application %s is not in the accessibility tree" % name)
        time.sleep(0.2)


def windows(app, settle=3.0, shown_only=False):
    """The application's top-level windows (dialogs and frames), read whole (with shown_only, as read_tree says).
    An object that goes while the tree is read (a popup closing) fails the reading, which is done again; a tree
    that stays unreadable for settle s is gone with its program."""
    started = time.monotonic()
    while True:
        try:
            tops = [app.getChildAtIndex(i) for i in range(app.childCount)]
            return [read_tree(top, shown_only=shown_only) for top in tops if top is not None]
        except Exception:
            if time.monotonic() - started > settle:
                raise
            time.sleep(0.1)


def wait_tree(app, predicate, timeout, what, shown_only=False):
    """Reads the application's windows until predicate(windows) holds; returns the windows read last."""
    started = time.monotonic()
    deadline = started + timeout
    unreadable_since = None
    while True:
        try:
            tops = windows(app, settle=0, shown_only=shown_only)
        except Exception:
            # An object went while the tree was read (a window closing): read again. A tree that stays
            # unreadable is gone with its program.
            now = time.monotonic()
            unreadable_since = unreadable_since or now
            if now - unreadable_since > 3.0:
                raise
            time.sleep(0.1)
            continue
        unreadable_since = None
        if predicate(tops):
            kyvrig.trace(started, what)
            return tops
        if time.monotonic() > deadline:
            dump = "\n".join(line for top in tops for line in top.dump())
            raise AssertionError("timed out after %.0f s waiting for %s; the windows:\n%s" % (timeout, what, dump))
        # Read often while a change is due soon; a long wait (the printer at work) reads less often.
        time.sleep(min(0.5, 0.1 + (time.monotonic() - started) / 10))


def click(node, button=1):
    """Clicks the middle of the object on the screen, as a person would (xdotool)."""
    x, y, w, h = node.acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    if w <= 0 or h <= 0:
        raise AssertionError("%s %r is not on the screen" % (node.role, node.name))
    # (mousemove --sync waits for a motion, which never comes when the pointer is already there.)
    subprocess.run(["xdotool", "mousemove", str(x + w // 2), str(y + h // 2), "sleep", "0.05", "click", str(button)],
                   check=True, timeout=10)


def keys(*names):
    subprocess.run(["xdotool", "key", "--delay", "30", *names], check=True, timeout=30)


class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 12)]


def close_window(display, window_id=None, title=None):
    """What the window manager sends when a person clicks a window's close button (WM_DELETE_WINDOW); the test's
    X server has no window manager. The window is given by its X id or its title (every window of that title)."""
    if window_id is not None:
        targets = [window_id]
    else:
        found = subprocess.run(["xdotool", "search", "--name", title], env={"DISPLAY": display}, capture_output=True,
                               text=True, timeout=10)
        targets = [int(w) for w in found.stdout.split()]
        if not targets:
            raise AssertionError("no window titled %r" % title)
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    connection = x11.XOpenDisplay(display.encode())
    if not connection:
        raise AssertionError("cannot open the display " + display)
    try:
        for window in targets:
            event = _ClientMessage()
            event.type = 33  # ClientMessage
            event.window = window
            event.message_type = x11.XInternAtom(connection, b"WM_PROTOCOLS", 0)
            event.format = 32
            event.data[0] = x11.XInternAtom(connection, b"WM_DELETE_WINDOW", 0)
            event.data[1] = 0  # CurrentTime
            if not x11.XSendEvent(connection, window, 0, 0, ctypes.byref(event)):
                raise AssertionError("the close request was not sent")
        x11.XFlush(connection)
    finally:
        x11.XCloseDisplay(connection)


def selection_text(name=b"PRIMARY", timeout=5.0):
    """The text of an X selection of the desktop (DISPLAY), asked for as any X client asks for it (UTF8_STRING):
    how a test reads what a person selected in a view that gives the accessibility tree no text."""
    x = ctypes.CDLL("libX11.so.6")
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XDefaultRootWindow.restype = ctypes.c_ulong
    x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x.XCreateSimpleWindow.restype = ctypes.c_ulong
    x.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_int] * 2 + [ctypes.c_uint] * 3 + \
        [ctypes.c_ulong] * 2
    x.XInternAtom.restype = ctypes.c_ulong
    x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x.XConvertSelection.argtypes = [ctypes.c_void_p] + [ctypes.c_ulong] * 5
    x.XPending.argtypes = [ctypes.c_void_p]
    x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
    x.XGetWindowProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long,
                                     ctypes.c_int, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                     ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
                                     ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]
    x.XFree.argtypes = [ctypes.c_void_p]
    x.XDestroyWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x.XOpenDisplay(None)
    if not display:
        raise AssertionError("cannot open the display")
    try:
        window = x.XCreateSimpleWindow(display, x.XDefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0)
        target = x.XInternAtom(display, b"KYV_SELECTION", 0)
        x.XConvertSelection(display, x.XInternAtom(display, name, 0), x.XInternAtom(display, b"UTF8_STRING", 0),
                            target, window, 0)
        event = (ctypes.c_long * 24)()
        selection_notify = 31
        deadline = time.monotonic() + timeout
        while True:
            if x.XPending(display):
                x.XNextEvent(display, event)
                if event[0] == selection_notify:
                    break
            elif time.monotonic() > deadline:
                return ""
            else:
                time.sleep(0.02)
        kind, fmt = ctypes.c_ulong(), ctypes.c_int()
        count, rest, data = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_void_p()
        x.XGetWindowProperty(display, window, target, 0, 1 << 20, 1, 0, ctypes.byref(kind), ctypes.byref(fmt),
                             ctypes.byref(count), ctypes.byref(rest), ctypes.byref(data))
        text = ctypes.string_at(data, count.value).decode("utf-8", errors="replace") if data else ""
        if data:
            x.XFree(data)
        x.XDestroyWindow(display, window)
        return text
    finally:
        x.XCloseDisplay(display)
