"""Helpers of the update tool's acceptance tests: closing a window as a window manager asks a program to (there is
none on the test's X server), and reading the tool's page through the accessibility tree."""

import ctypes
import ctypes.util
import subprocess


class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class _Event(ctypes.Union):
    _fields_ = [("message", _ClientMessage), ("pad", ctypes.c_long * 24)]


def close_window(display, title):
    """Sends WM_DELETE_WINDOW to the top-level window of that title, as a person's click on its close button does."""
    found = subprocess.run(["xdotool", "search", "--name", title], env={"DISPLAY": display}, capture_output=True,
                           text=True, timeout=10)
    windows = [int(w) for w in found.stdout.split()]
    if not windows:
        raise AssertionError("no window titled %r" % title)
    x11 = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11") or "libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    dpy = x11.XOpenDisplay(display.encode())
    if not dpy:
        raise AssertionError("cannot open the display " + display)
    try:
        for window in windows:
            event = _Event()
            event.message.type = 33  # ClientMessage
            event.message.window = window
            event.message.message_type = x11.XInternAtom(dpy, b"WM_PROTOCOLS", 0)
            event.message.format = 32
            event.message.data[0] = x11.XInternAtom(dpy, b"WM_DELETE_WINDOW", 0)
            event.message.data[1] = 0  # CurrentTime
            x11.XSendEvent(dpy, window, 0, 0, ctypes.byref(event))
        x11.XFlush(dpy)
    finally:
        x11.XCloseDisplay(dpy)


def printer_states(windows):
    """The printers' rows of the update page: queue name -> the state its icon says."""
    states = {}
    for top in windows:
        for node in top.walk():
            if node.role in ("label", "image", "icon", "animation") and node.description and node.name:
                states[node.name] = node.description
    return states
