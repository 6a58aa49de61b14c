"""What the properties dialog's Card page sets is what the card gets. The dialog as it ships (build/bin's DKyvUIP
with only build/bin's files, on the virtual printer as the run command lays it) has its orientation and black
panel set through the accessibility tree by their accessible names, applied and closed with OK; the sample card
is then printed through the spooler (kyvspool job submit --page) and the job the virtual printer received is
decoded back from its journal (DriverBench -d -f PATTERN -j N <root>/log/emulator-journal.jsonl).

- "Text in black" puts none of the sample card, a picture without text, on the black panel; "All black points"
  puts there every pixel the front's black level (the model's 100) takes for black.
- "Landscape" lays the page on the card turned: a portrait picture (the sample card turned upright) prints a
  half turn from its print under "Portrait".
- Opened again, the dialog shows both as they were applied.

Both with the driver registered as the run command registers it and with document settings (--document-settings):
the dialog keeps the black panel in the printer's settings list and the orientation in the user's DEVMODE either
way, and the filter renders the job from both.

Environment: as properties_dialog_test.py (KYV_BIN, KYV_EMULATOR_PROFILES, KYV_OUTPUT).
"""

import os
import shutil
import subprocess
import sys
import unittest

from PIL import Image, ImageChops, ImageStat

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kyvrig  # noqa: E402
import properties_dialog_test as dialog  # noqa: E402

# The darkness (255 - channel, summed) from which the model's black level 100 takes a pixel for black.
BLACK_DARKNESS = 3 * 100


def black_at_level(picture):
    """The pixels of the picture that the black level takes for black."""
    return sum(1 for r, g, b in picture.convert("RGB").getdata() if 765 - r - g - b >= BLACK_DARKNESS)


def pure_black(picture):
    return sum(1 for p in picture.convert("RGB").getdata() if p == (0, 0, 0))


def mean_difference(a, b):
    """The mean difference per channel of two pictures of one size."""
    return sum(ImageStat.Stat(ImageChops.difference(a.convert("RGB"), b.convert("RGB"))).mean) / 3


class CardSession(dialog.DialogSession):
    """The dialog of the virtual printer, its driver registered again with document settings (a DEVMODE whose
    private part keeps the settings block) before the dialog starts, when document_settings."""

    def __init__(self, name, document_settings):
        self.document_settings = document_settings
        super().__init__(name, supervised=False)

    def start(self, program, args=(), **kwargs):
        if self.document_settings and self.process is None:
            self.machine.tool("kyvspool", "driver", "add", kyvrig.DRIVER, "--manufacturer", "Kyvern", "--filter",
                              os.path.join(self.machine.bin, "DriverBench"), "--filter-arg", "-filter",
                              "--document-settings", "--replace")
        return super().start(program, args, **kwargs)


class CardPrintTestCase(unittest.TestCase):
    """The dialog talking to the printer itself (the shipped services file), its Card page's orientation and black
    panel printed."""

    document_settings = False

    @classmethod
    def setUpClass(cls):
        cls.session = CardSession("card-print" + ("-document-settings" if cls.document_settings else ""),
                                  cls.document_settings)
        cls.machine = cls.session.machine
        # The decoded cards are kept with the screenshots, for a person to look at.
        cls.cards = os.path.join(cls.session.output_dir or cls.machine.root, "cards")
        shutil.rmtree(cls.cards, ignore_errors=True)
        os.makedirs(cls.cards)
        cls.sample = os.path.join(cls.machine.bin, "Samples", "card.bmp")
        # The sample card turned a quarter turn clockwise: a portrait picture.
        cls.upright = os.path.join(cls.cards, "upright.bmp")
        with Image.open(cls.sample) as card:
            card.convert("RGB").transpose(Image.Transpose.ROTATE_270).save(cls.upright)
        cls.printed = {}

    @classmethod
    def tearDownClass(cls):
        cls.session.close()

    def setUp(self):
        self.s = self.session

    # Printing and decoding.

    def complete_jobs(self):
        return [j for j in self.machine.jobs() if j.get("complete")]

    def print_card(self, name, picture):
        """Prints the picture through the spooler and decodes the job the printer received; the decoded files'
        pattern (PATTERN_<face>_color.bmp, _black.bmp, _overlay.bmp)."""
        before = len(self.complete_jobs())
        done = subprocess.run([os.path.join(self.machine.bin, "kyvspool"), "job", "submit", kyvrig.PRINTER, "--page",
                               picture, "--wait", "120000"], env=self.machine.env, stdin=subprocess.DEVNULL,
                              capture_output=True, text=True, timeout=150)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        kyvrig.wait_for(lambda: len(self.complete_jobs()) > before, 60, "the job %s at the printer" % name)
        pattern = os.path.join(self.cards, name)
        number = str(len(self.complete_jobs()))
        # The journal's lines are written as they come: its last one may still be on its way.
        decoded = []

        def decode():
            decoded[:] = [self.machine.tool("DriverBench", "-d", "-f", pattern, "-j", number, self.machine.journal,
                                            check=False)]
            return decoded[0].returncode == 0
        try:
            kyvrig.wait_for(decode, 30, "the job %s decoded" % name, step=0.5)
        except AssertionError:
            self.fail("DriverBench -d: %s%s" % (decoded[0].stdout, decoded[0].stderr))
        return pattern

    @staticmethod
    def panel(pattern, face, name):
        path = "%s_%d_%s.bmp" % (pattern, face, name)
        if not os.path.exists(path):
            return None
        with Image.open(path) as picture:
            return picture.convert("RGB")

    # The Card page.

    def card_controls(self, windows=None):
        s = self.s
        windows = windows or s.windows()
        return (s.find(windows, "radio button", "Portrait"), s.find(windows, "radio button", "Landscape"),
                s.value_beside("Black panel", windows, "combo box"))

    def test_a_as_shown_at_start(self):
        s = self.s
        drivers = [line.split("\t") for line in self.machine.tool("kyvspool", "driver", "list").stdout.splitlines()]
        private = [row[-1] for row in drivers if row[0] == kyvrig.DRIVER]
        self.assertEqual([size != "0" for size in private], [self.document_settings], drivers)
        s.open_page("Card")
        portrait, landscape, black = self.card_controls()
        self.assertTrue(portrait.checked and portrait.enabled and landscape.enabled, "the orientation at start")
        self.assertFalse(landscape.checked)
        self.assertEqual((black.name, black.enabled), ("Text in black", True))
        card = self.print_card("text-in-black", self.sample)
        self.assertIsNotNone(self.panel(card, 1, "color"))
        self.assertIsNone(self.panel(card, 1, "black"), "a black panel under \"Text in black\"")
        self.printed["portrait"] = self.panel(self.print_card("portrait", self.upright), 1, "color")

    def apply(self):
        s = self.s
        apply = s.get("push button", "Apply", predicate=lambda n: n.enabled, what="Apply lit by the change")
        apply.press()
        s.wait(lambda w: not s.find(w, "push button", "Apply").enabled, 60, "Apply to end")

    def test_b_landscape_turns_the_face(self):
        s = self.s
        s.open_page("Card")
        a11y = s.a11y
        a11y.click(self.card_controls()[1])
        s.wait(lambda w: self.card_controls(w)[1].checked and not self.card_controls(w)[0].checked, 20,
               "Landscape chosen")
        self.apply()
        s.keep("card-landscape")
        portrait = self.printed.get("portrait")
        self.assertIsNotNone(portrait, "the portrait print of test_a")
        turned = self.panel(self.print_card("landscape", self.upright), 1, "color")
        self.assertEqual(turned.size, portrait.size)
        self.assertGreater(mean_difference(turned, portrait), 20.0, "Landscape printed as Portrait")
        self.assertLess(mean_difference(turned, portrait.transpose(Image.Transpose.ROTATE_180)), 2.0,
                        "Landscape is not the portrait print turned by a half turn")
        # A landscape picture, the sample card, lies on the card as it did.
        sample = self.panel(self.print_card("sample-landscape", self.sample), 1, "color")
        with Image.open(self.sample) as card:
            self.assertLess(mean_difference(sample, card.convert("RGB")), 10.0)

    def test_c_all_black_points_fill_the_black_panel(self):
        s = self.s
        s.open_page("Card")
        black = self.card_controls()[2]
        s.choose(black, "All black points")
        s.wait(lambda w: self.card_controls(w)[2].name == "All black points", 20, "All black points chosen")
        s.keep("card-all-black-points")
        self.apply()
        # Kept with the printer, and closed with OK as a person leaves the dialog.
        s.get("push button", "OK").press()
        kyvrig.wait_for(lambda: not s.running(), 60, "the dialog to close with OK")
        self.assertIn("ALLBLACKPOINT", self.machine.printer_data("QLSettings"))
        card = self.print_card("all-black-points", self.sample)
        with Image.open(self.sample) as sample:
            expected = black_at_level(sample)
        self.assertGreater(expected, 1000)
        black_panel = self.panel(card, 1, "black")
        self.assertIsNotNone(black_panel, "no black panel under \"All black points\"")
        self.assertEqual(pure_black(black_panel), expected)
        # The orientation applied before is still the card's: the portrait picture, turned back onto the card,
        # gives the sample's black panel.
        upright = self.panel(self.print_card("all-black-points-upright", self.upright), 1, "black")
        self.assertIsNotNone(upright)
        self.assertLess(mean_difference(upright, black_panel), 1.0)

    def test_d_opened_again_it_shows_what_was_applied(self):
        s = self.s
        s.start("DKyvUIP", ["/PRNNAME=" + kyvrig.PRINTER])
        s.wait(lambda w: s.find(w, "dialog", predicate=lambda n: kyvrig.PRINTER in n.name), 60,
               "the properties dialog opened again")
        s.open_page("Card")
        portrait, landscape, black = self.card_controls()
        self.assertTrue(landscape.checked and not portrait.checked, "the orientation opened again")
        self.assertEqual(black.name, "All black points")
        s.keep("card-opened-again")


class CardPageReachesTheCard(CardPrintTestCase):
    """The driver registered as the run command registers it."""


class CardPageReachesTheCardOfADriverWithDocumentSettings(CardPrintTestCase):
    """The driver registered with document settings (kyvspool driver add ... --document-settings)."""

    document_settings = True


if __name__ == "__main__":
    unittest.main(verbosity=2)
