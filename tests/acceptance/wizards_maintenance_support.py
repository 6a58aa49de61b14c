"""Starting and driving a maintenance wizard of build/bin as a person does, and reading what it shows.

A wizard's pages are HTML views that the accessibility tree shows without their text; their text is read as a
person selects it: dragged over with the mouse, and the selection read from the X server.
"""

import glob
import html
import os
import re
import subprocess
import xml.etree.ElementTree as ElementTree

import kyvrig
import session

OUTPUT = session.OUTPUT

a11y = None  # imported once the desktop's buses are up

ARABIC = re.compile("[\u0600-\u06ff]")
# UTF-8 read as Latin-1 or Windows-1252 (Arabic letters come out as "Ø§", "Ù…"), or a lost character.
MOJIBAKE = re.compile("[\u00c2\u00c3\u00d8\u00d9\u00da\u00db][\u0080-\u00ff\u0152\u0153\u0160\u0161\u0178\u017d"
                      "\u017e\u0192\u02c6\u02dc\u2013-\u2122]|\ufffd")


def write_language(machine, language):
    """The per-user language of the suite's programs (the wizards read it at start)."""
    folder = os.path.join(machine.root, "home", str(os.getuid()), "Kyvern")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "KAS.conf"), "w") as f:
        f.write("[User]\nLanguageID=%s\n" % language)


class Wizard(session.ProgramSession):
    """One run of a wizard program on a desktop and machine, started as a person starts it."""

    shown_only = True

    def __init__(self, desktop, machine, program, args=(), language="en", label=None, log_value=None, env=None,
                 settings=None):
        """env: variables the program gets beyond the machine's and the desktop's; settings: (settings file,
        values) that the program reads instead of build/bin's (it then runs from a program folder of its own)."""
        label = label or "%s-%s" % (program, language)
        super().__init__(label, machine=machine, desktop=desktop, numbered=True,
                         output_folder=os.path.join("wizards", label))
        global a11y
        a11y = self.a11y
        self.program = program
        self.label = label
        self.language = language
        write_language(machine, language)
        if log_value:
            machine.enable_debug_log(log_value)
        path = None
        if settings:
            folder = session.program_folder(machine, label, *settings)
            env = dict(env or {}, KYVERN_PROGRAM_DIR=folder)
            path = os.path.join(folder, program)
        self.start(program, args, env=env, console=label + "-console.log", path=path)
        self.get("push button", predicate=lambda n: n.showing, what="the wizard's buttons")

    # Reading.

    def wait(self, predicate, timeout, what, ends=False):
        """Reads the windows until predicate(windows) holds; with ends, the program's end also ends the wait
        (its windows then read as none)."""
        try:
            return super().wait(predicate, timeout, what)
        except AssertionError:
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
        return super().get(role, name, predicate, timeout, what)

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
        return kyvrig.wait_for(lambda: a11y.selection_text(), 10, "the page's text in the selection")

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



# Judging a shown text by its words.

# Texts that stay as they are in every language: the printer's name, the smart-card readers' names (as the PC/SC
# service gives them), the panel's name, ports, addresses, placeholders and file endings.
KEPT = re.compile(r"Virtual Card Printer|Virtual PCD \d\d \d\d|LCD|PCSC|USB|TCP/IP|https?://\S+|%[A-Z0-9_]+%"
                  r"|\.[a-z]{2,8}\b")
# A page's or message's driver-type and language folder, left on it for debugging ("[3/en]", "[Common/ar]").
FOLDER_MARK = re.compile(r"\[(?:\d+|Common)/[A-Za-z]{2}\]")
LATIN_WORD = re.compile(r"[A-Za-z]{2,}")
WORD = re.compile(r"[A-Za-z\u00c0-\u00ff\u0152\u0153]{2,}")
# Words that are French as much as English: a French text may show them.
FRENCH_TOO = {"ok", "information", "introduction", "activation", "station", "test", "mode", "module", "contact",
              "port", "suite", "film", "page", "centre", "service", "type", "active"}
# English words of the wizards' frame beyond those of their own files.
FRAME_WORDS = {"the", "and", "of", "to", "is", "please", "wait", "wizard", "printer", "next", "previous", "abort",
               "cancel", "help", "finish", "close", "yes", "no", "error", "warning", "continue", "return", "select",
               "choose", "event", "card", "translation", "missing", "step"}
_vocabulary = {}


def english_vocabulary(bin_dir):
    """The English words that the program folder's wizards show (their messages and pages in English), without
    those that French shares."""
    if bin_dir not in _vocabulary:
        words = set(FRAME_WORDS)
        for path in glob.glob(os.path.join(bin_dir, "*", "Messages", "Msg_en.xml")):
            for data in ElementTree.parse(path).getroot().iter("Data"):
                words.update(w.lower() for w in LATIN_WORD.findall(KEPT.sub(" ", data.findtext("Value") or "")))
        for path in glob.glob(os.path.join(bin_dir, "*", "html", "*", "en", "*.htm*")):
            with open(path, encoding="utf-8") as f:
                page = re.sub(r"<[^>]+>", " ", f.read())
            words.update(w.lower() for w in LATIN_WORD.findall(KEPT.sub(" ", html.unescape(page))))
        _vocabulary[bin_dir] = words - FRENCH_TOO
    return _vocabulary[bin_dir]


def untranslated(text, language, bin_dir):
    """What in a shown text is not in its language: a folder mark, and in Arabic any Latin word, in French any
    English word of the wizards (so also an English text behind a prefix such as "عربي: " or "Français : ")."""
    found = FOLDER_MARK.findall(text)
    rest = KEPT.sub(" ", FOLDER_MARK.sub(" ", text))
    if language == "ar":
        found += LATIN_WORD.findall(rest)
    elif language == "fr":
        vocabulary = english_vocabulary(bin_dir)
        found += [w for w in WORD.findall(rest) if w.lower() in vocabulary]
    return found
