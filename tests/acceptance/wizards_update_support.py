"""Starting and driving the update and firmware wizards as they ship, read through the accessibility tree.

A `Wizard` runs one of build/bin's wizard programs with its command line, from a program folder of links to
build/bin's files in which only the wizard's settings file is the test's own (the platform's program-folder
variable points at it), on a `kyvrig.Machine` and `kyvrig.Desktop`. A `Site` is a loopback HTTP server (port 0)
that serves the update server's files; a path may be held open mid-transfer, as a stalled download.
"""

import hashlib
import html
import http.server
import os
import re
import subprocess
import sys
import threading

import kyvrig
import session


OUTPUT = os.environ.get("KYV_OUTPUT", "")
ARABIC = re.compile("[\u0600-\u06FF]")
# A UTF-8 lead byte of a two-byte sequence shown as Latin-1, followed by a continuation byte ("Ø¹").
MOJIBAKE = re.compile("[\u00C2-\u00DF][\u0080-\u00BF]")

a11y = None  # imported once the desktop's buses are up


def import_a11y():
    global a11y
    if a11y is None:
        import a11y as module
        a11y = module
    return a11y


class Site:
    """The update server: files by path, and paths whose transfer stops after a first part and hangs."""

    def __init__(self):
        self.files = {}
        self.stalled = set()
        self.requests = []
        self.release = threading.Event()
        site = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                site.requests.append(self.path)
                body = site.files.get(self.path)
                if body is None:
                    self.send_error(404)
                    return
                self.send_response(200)
                self.send_header("Content-Type", "application/octet-stream")
                self.send_header("Content-Length", str(len(body) * (1000 if self.path in site.stalled else 1)))
                self.end_headers()
                self.wfile.write(body)
                self.wfile.flush()
                if self.path in site.stalled:
                    site.release.wait(300)

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.server.daemon_threads = True
        self.url = "http://127.0.0.1:%d" % self.server.server_address[1]
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def close(self):
        self.release.set()
        self.server.shutdown()
        self.server.server_close()


def sha1(data):
    return hashlib.sha1(data).hexdigest()


def component_list(items):
    """The component list "check.xml" of the given (type, target, version, file, sha1) entries."""
    def field(name, value):
        return '<%s type="String" version="1.0">%s</%s>' % (name, value, name)
    entries = "".join('<item type="CmpItem" version="1.0">%s</item>' % "".join(
        field(n, v) for n, v in (("type", t), ("target", target), ("criticity", "1"), ("sha1", digest),
                                 ("version", version), ("file", address), ("changelog", "http://127.0.0.1/notes")))
        for t, target, version, address, digest in items)
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<CmpItemList type="List" version="1.0">%s</CmpItemList>\n'
            % entries).encode()


def set_user_settings(machine, values):
    """The per-user settings of the suite's programs (organisation "Kyvern", application "KAS", group User)."""
    folder = os.path.join(machine.root, "home", str(os.getuid()), "Kyvern")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "KAS.conf"), "w") as f:
        f.write("[User]\n" + "".join("%s=%s\n" % item for item in values.items()))


class Wizard(session.ProgramSession):
    """One start of a wizard program of build/bin, as a person starts it, read through the accessibility tree."""

    shown_only = True

    def __init__(self, name, program, settings_file, args, machine, desktop, settings=None, env=None):
        super().__init__(name, machine=machine, desktop=desktop, numbered=True,
                         output_folder=os.path.join("wizards_update", name))
        import_a11y()
        self.program = program
        self.folder = os.path.join(machine.root, "program-" + name)
        os.makedirs(self.folder)
        for entry in os.listdir(machine.bin):
            if entry != settings_file:
                os.symlink(os.path.join(machine.bin, entry), os.path.join(self.folder, entry))
        with open(os.path.join(machine.bin, settings_file), encoding="utf-8") as f:
            text = session.with_settings(f.read(), settings or {})
        with open(os.path.join(self.folder, settings_file), "w", encoding="utf-8") as f:
            f.write(text)
        self.start(program, args, env=dict({"KYVERN_PROGRAM_DIR": self.folder}, **(env or {})),
                   console=name + "-console.log", path=os.path.join(self.folder, program))

    # Reading.

    def get(self, role=None, name=None, predicate=None, timeout=30, what=None):
        return super().get(role, name, predicate, timeout, what)

    def texts(self, windows=None):
        """What a person reads: the shown labels, buttons, document texts, and the descriptions."""
        windows = windows if windows is not None else self.windows()
        read = []
        for top in windows:
            for node in self.shown(top):
                if node.role in ("label", "push button", "heading", "paragraph", "section", "static",
                                 "document web", "document frame", "html container", "text") and node.shown_text():
                    read.append(node.shown_text())
        return read

    def button(self, text, timeout=60):
        """The enabled push button whose name is text, once there."""
        return self.get("push button", text, lambda n: n.enabled, timeout, "the button %r" % text)

def check_readable(test, texts, language, where, english=()):
    """No missing translation, no UTF-8 read as Latin-1; in Arabic every text carries Arabic script; in a
    translation no text carries an English word or one of the wizard's English texts (english)."""
    test.assertTrue(texts, "%s: nothing to read" % where)
    for text in texts:
        test.assertNotIn("Translation missing", text, where)
        test.assertIsNone(MOJIBAKE.search(text), "%s: mojibake in %r" % (where, text))
        if language == "ar":
            test.assertIsNotNone(ARABIC.search(text), "%s: %r is not in Arabic script" % (where, text))
        else:
            test.assertIsNone(ARABIC.search(text), "%s: %r is in Arabic script" % (where, text))
    check_translated(test, texts, language, english, where)


def selected_paragraph(node, right_to_left):
    """What the web view shows in its first paragraph, read as a person reads text the accessibility tree does
    not give: selected with a triple click on its first line (the X primary selection then holds it)."""
    import pyatspi
    x, y, width, height = node.acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    at = x + width - 15 if right_to_left else x + 15
    subprocess.run(["xdotool", "mousemove", str(at), str(y + 14), "click", "--repeat", "3", "--delay", "80", "1"],
                   check=True, timeout=10)
    return a11y.selection_text()


# The translation check's judgement of words, shared with what the acceptance tests read on screen.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "checks"))
import translations_test as translations  # noqa: E402

# Names a window shows as they are in every language: the virtual printer's queue and its driver.
SHOWN_NAMES = (kyvrig.PRINTER, kyvrig.DRIVER)


def english_messages(bin_dir, resources):
    """The texts of a wizard's English messages (resources: its data folder) that are words to translate."""
    path = os.path.join(bin_dir, resources, "Messages", "Msg_en.xml")
    return sorted({t for t in translations.read_texts(path).values() if translations.english_words(t)})


def untranslated(text, language, english):
    """Why a text shown in that language is not a translation (English words in it, or one of the English texts
    behind a prefix), or None."""
    rest = text
    for name in SHOWN_NAMES:
        rest = rest.replace(name, " ")
    words = translations.untranslated_words(rest, language)
    if words:
        return "English words: " + " ".join(words)
    for source in english:
        if source not in translations.SHARED_WORDS[language] and \
                re.search(r"(?<![A-Za-z])" + re.escape(source) + r"(?![A-Za-z])", rest):
            return "the English text %r" % source
    return None


def check_translated(test, texts, language, english, where):
    """Every text read in a translated wizard is in its language, judged by its words."""
    if language == "en":
        return
    for text in texts:
        fault = untranslated(text, language, english)
        test.assertIsNone(fault, "%s: %r is not in %s: %s" % (where, text, language, fault))


def page_texts(folder, names):
    """The texts of those pages (every page when names is None), as a person reads them, by page: the pages of
    that language of every page folder (a driver type's, the common one) of a wizard's .../html/<language>."""
    html_root, language = os.path.split(folder)
    texts = {}
    for section in sorted(os.listdir(html_root)):
        if not os.path.isdir(os.path.join(html_root, section, language)):
            continue
        folder_names = names if names is not None else sorted(os.listdir(os.path.join(html_root, section, language)))
        for name in folder_names:
            page = os.path.join(html_root, section, language, name)
            if os.path.exists(page):
                with open(page, encoding="utf-8") as f:
                    source = re.sub(r"<(head|script|style)\b.*?</\1>", " ", f.read(), flags=re.S | re.I)
                texts[os.path.join(section, language, name)] = " ".join(
                    html.unescape(re.sub(r"<[^>]+>", " ", source)).split())
    return texts


def selected_page(node, right_to_left, attempt=0):
    """Everything the web view shows, selected as a person selects it, in one of two ways by attempt (the view's
    engine does not start every selection at the first line by each way): the pointer dragged with its button
    down from the view's first corner (top right in a right-to-left page) to the opposite one, or the first
    paragraph chosen with a triple click and the selection stretched with a shift click on the view's last
    corner. The X primary selection then holds the text."""
    import pyatspi
    x, y, width, height = node.acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    first = (x + width - 4, y + 4) if right_to_left else (x + 4, y + 4)
    last = (x + 4, y + height - 4) if right_to_left else (x + width - 4, y + height - 4)
    if attempt % 2 == 0:
        middle = ((first[0] + last[0]) // 2, (first[1] + last[1]) // 2)
        steps = ["mousemove", str(first[0]), str(first[1]), "sleep", "0.05", "mousedown", "1",
                 "mousemove", str(middle[0]), str(middle[1]), "sleep", "0.05",
                 "mousemove", str(last[0]), str(last[1]), "sleep", "0.05", "mouseup", "1"]
    else:
        steps = ["mousemove", str(x + width - 15 if right_to_left else x + 15), str(y + 14),
                 "click", "--repeat", "3", "--delay", "80", "1",
                 "mousemove", str(last[0]), str(last[1]), "keydown", "shift", "click", "1", "keyup", "shift"]
    subprocess.run(["xdotool", *steps], check=True, timeout=10)
    return " ".join(a11y.selection_text().split())
