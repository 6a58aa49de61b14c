"""The printer application end to end: kyvipp on loopback with the virtual printer and the spooler of a private
machine root; ipptool (cups-ipp-utils) with ipp-everywhere.test and the program's own .test files; a private cupsd
with a driverless queue to it; bad input. Run one class: kyvipp_e2e.py CLASS (KYV_TEST_BIN_DIR names build/bin,
KYVIPP_SAMPLES the folder make-pwg-samples filled)."""
import os
import re
import subprocess
import sys
import unittest
import html
import http.cookiejar
import urllib.parse
import urllib.request

from PIL import Image, ImageChops, ImageDraw, ImageFilter, ImageStat

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kyvipp_rig  # noqa: E402
from kyvipp_rig import HERE, PRINTER, Machine, wait_until  # noqa: E402

IPP = os.path.join(HERE, "ipp")
SAMPLES = os.environ.get("KYVIPP_SAMPLES", "")

# ipp-everywhere.test's failures that are PAPPL 1.3.1's own, by test name, with the expectations that fail:
# PAPPL implements no "overrides" (PWG 5100.6 page overrides), so it cannot list overrides-supported.
LIBRARY_FAILURES = {
    "PWG 5100.14 section 5.1/5.2 - Required Operations and Attributes": {"EXPECTED: overrides-supported"},
}


def card_picture(path, size=(1016, 648)):
    """Four coloured quadrants, a grey ramp and a black text box: colour, grey and black points."""
    w, h = size
    image = Image.new("RGB", size, "white")
    draw = ImageDraw.Draw(image)
    draw.rectangle([0, 0, w // 2 - 1, h // 2 - 1], fill=(220, 30, 30))
    draw.rectangle([w // 2, 0, w - 1, h // 2 - 1], fill=(30, 160, 60))
    draw.rectangle([0, h // 2, w // 2 - 1, h - 1], fill=(40, 60, 200))
    for x in range(w // 2, w):
        shade = 255 * (x - w // 2) // (w // 2)
        draw.line([x, h // 2, x, h * 3 // 4], fill=(shade, shade, shade))
    draw.rectangle([w // 2 + 40, h * 3 // 4 + 30, w - 40, h - 30], fill=(0, 0, 0))
    image.save(path)
    return image


def card_pdf(path, pages):
    """A PDF whose pages are the card's size (1016 x 648 at 300 dpi)."""
    pages[0].save(path, resolution=300.0, save_all=True, append_images=pages[1:])


def rendered(pdf, page, grey=False):
    """poppler's own rendering of a page at 300 dpi."""
    prefix = pdf + "-ref-%d" % page
    argv = ["pdftoppm", "-r", "300", "-f", str(page), "-l", str(page), "-singlefile", "-png"]
    subprocess.run(argv + (["-gray"] if grey else []) + [pdf, prefix], check=True)
    return Image.open(prefix + ".png").convert("RGB")


def mean_difference(a, b):
    """Mean absolute difference per channel (0-255) of two pictures of one size."""
    return ImageStat.Stat(ImageChops.difference(a.convert("RGB"), b.convert("RGB"))).mean


def print_file(machine, path, format_):
    """Print-Job of a file; the IPP job's id."""
    _, output = machine.ipptool(os.path.join(IPP, "print-file.test"), ("filename", path), ("format", format_))
    return int(re.search(r"job-id \(integer\) = (\d+)", output).group(1))


class Rig(unittest.TestCase):
    machine = None

    def setUp(self):
        self.machine = Machine()
        self.addCleanup(self.machine.close)

    def streams_after(self, count, timeout=120):
        return wait_until(lambda: len(self.machine.printed_streams()) >= count and self.machine.printed_streams(),
                          timeout, 0.2)

    def assert_spool_empty(self):
        for folder in ("spool", "ipp/work"):
            path = os.path.join(self.machine.root, folder)
            left = [f for f in os.listdir(path)] if os.path.isdir(path) else []
            self.assertEqual(left, [], "%s holds %s" % (folder, left))


class IppEverywhere(Rig):
    def test_passes_but_for_the_librarys_own_gaps(self):
        self.assertTrue(os.path.exists(os.path.join(SAMPLES, ".done")), "the PWG raster samples are not made")
        code, output = self.machine.ipptool("ipp-everywhere.test", cwd=SAMPLES, check=False, timeout=900,
                                            options=("-I", "-t"))
        failures = {}
        current = None
        for line in output.splitlines():
            match = re.match(r"^    (\S.*?)\s+\[(PASS|FAIL|SKIP)\]$", line)
            if match:
                current = match.group(1) if match.group(2) == "FAIL" else None
                if current:
                    failures[current] = set()
            elif current and line.strip().startswith("EXPECTED:"):
                failures[current].add(line.strip())
        summary = re.search(r"Summary: (\d+) tests, (\d+) passed, (\d+) failed", output)
        self.assertIsNotNone(summary, output[-3000:])
        self.assertGreaterEqual(int(summary.group(2)), 30, "the sample jobs did not run:\n" + output[-3000:])
        for name, expected in failures.items():
            self.assertIn(name, LIBRARY_FAILURES, "failed for the program's own reasons:\n" + output[-5000:])
            self.assertEqual(expected, LIBRARY_FAILURES[name], name)
        # Every sample job became a card of the spooler and was printed.
        self.assertTrue(wait_until(lambda: self.machine.spooler_jobs() and all(
            state == "printed" for _, state, _ in self.machine.spooler_jobs()), 300, 0.5), self.machine.spooler_jobs())
        self.assertGreaterEqual(len(self.machine.spooler_jobs()), 30)


class IppJobs(Rig):
    def test_card_job_with_vendor_attributes_prints_them(self):
        picture = os.path.join(self.machine.root, "card.png")
        card_picture(picture)
        self.machine.ipptool(os.path.join(IPP, "card-job.test"), ("filename", picture))
        streams = self.streams_after(1)
        self.assertIsNotNone(streams)
        stream = streams[-1]
        # The magnetic tracks as the engine encodes them, and the black points on the black panel.
        self.assertIn(b"\x1bDm;1;KYVERN CARD 42\r", stream)
        self.assertIn(b"\x1bDm;2;1234567890\r", stream)
        panels = self.machine.decode(stream, "vendor")
        self.assertIn("1_color", panels)
        self.assertTrue(any("black" in name.lower() or "mono" in name.lower() for name in panels), panels)

    def test_cancel_job_cancels_the_spoolers_job(self):
        picture = os.path.join(self.machine.root, "card.png")
        card_picture(picture)
        self.machine.spool("printer", "set", PRINTER, "--offline", "on")
        job_id = print_file(self.machine, picture, "image/png")
        # Once the spooler holds its card (a cancel before that only ends the IPP job).
        self.assertTrue(wait_until(lambda: self.machine.spooler_jobs(), 60))
        self.machine.ipptool(os.path.join(IPP, "cancel-job.test"), ("job_id", job_id))
        self.assertTrue(wait_until(lambda: self.machine.spooler_jobs() == [], 30), self.machine.spooler_jobs())
        self.machine.spool("printer", "set", PRINTER, "--offline", "off")
        self.assertEqual(self.machine.printed_streams(), [])
        self.assert_spool_empty()

    def test_page_ranges_of_a_pdf_choose_the_card(self):
        pdf = os.path.join(self.machine.root, "three.pdf")
        first = card_picture(os.path.join(self.machine.root, "first.png"))
        card_pdf(pdf, [first, first.transpose(Image.ROTATE_180), first.convert("L").convert("RGB")])
        # The same document as PWG raster (PAPPL streams every page of it to the driver).
        raster = os.path.join(self.machine.root, "three.pwg")
        subprocess.run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pwgraster", "-sColorConversionStrategy=RGB",
                        "-dcupsColorSpace=19", "-dcupsBitsPerColor=8", "-r300", "-dDEVICEWIDTHPOINTS=243.84",
                        "-dDEVICEHEIGHTPOINTS=155.52", "-dFIXEDMEDIA", "-dPDFFitPage", "-sOutputFile=" + raster, pdf],
                       check=True)
        for count, (document, format_) in enumerate(((pdf, "application/pdf"), (raster, "image/pwg-raster")), 1):
            self.machine.ipptool(os.path.join(IPP, "page-range.test"), ("filename", document), ("format", format_),
                                 ("range", "2-2"))
            streams = self.streams_after(count)
            self.assertIsNotNone(streams)
            panels = self.machine.decode(streams[-1], "range%d" % count)
            self.assertNotIn("2_color", panels)  # one page, one side
            # The same bound as the CUPS queue's cards (CupsQueue.BOUND): the page printed is the second.
            face = Image.open(panels["1_color"])
            for channel, value in enumerate(mean_difference(face, rendered(pdf, 2))):
                self.assertLess(value, 4, "%s channel %d" % (format_, channel))
            self.assertGreater(max(mean_difference(face, rendered(pdf, 1))), 4)

    def test_jobs_at_the_engines_other_resolutions_decode_to_the_card(self):
        picture = os.path.join(self.machine.root, "card.png")
        image = card_picture(picture)
        pdf = os.path.join(self.machine.root, "card.pdf")
        card_pdf(pdf, [image])
        # (resolution, document, the colour panel's size as the engine renders the card at that resolution)
        cases = [("600x300dpi", picture, "image/png", (2032, 648)),
                 ("1200x300dpi", pdf, "application/pdf", (4064, 648)),
                 ("300x260dpi", picture, "image/png", (1016, 562))]
        for count, (resolution, document, format_, size) in enumerate(cases, 1):
            self.machine.ipptool(os.path.join(IPP, "resolution-job.test"), ("filename", document), ("format", format_),
                                 ("resolution", resolution))
            streams = self.streams_after(count)
            self.assertIsNotNone(streams, resolution)
            face = Image.open(self.machine.decode(streams[-1], "res%d" % count)["1_color"])
            self.assertEqual(face.size, size, resolution)
            # Brought back to 300 dpi, the face is the picture (the bound of the PNG through CUPS).
            for channel, value in enumerate(mean_difference(face.resize(image.size, Image.BILINEAR), image)):
                self.assertLess(value, 8, "%s channel %d" % (resolution, channel))

    def test_validate_job_refuses_bad_values(self):
        _, output = self.machine.ipptool(os.path.join(IPP, "validate-job.test"))
        self.assertIn("8 passed, 0 failed", output)

    def test_an_unsupported_vendor_value_ends_the_job_unprinted(self):
        picture = os.path.join(self.machine.root, "card.png")
        card_picture(picture)
        self.machine.ipptool(os.path.join(IPP, "vendor-value.test"), ("filename", picture))
        self.assertEqual(self.machine.spooler_jobs(), [])
        self.assertIn('Unsupported kyvern-ribbon-type value "bogus"', self.machine.ipp_log())


class TestPage(Rig):
    """The web page's "Print Test Page" prints the test card the properties dialog prints (Images/TestCard.bmp,
    stretched to the card)."""

    def test_the_test_page_is_the_dialogs_test_card(self):
        opener = urllib.request.build_opener(urllib.request.HTTPCookieProcessor(http.cookiejar.CookieJar()))
        page_uri = "http://127.0.0.1:%d/%s/" % (self.machine.ipp_port, kyvipp_rig.RESOURCE)
        page = opener.open(page_uri, timeout=30).read().decode("utf-8", "replace")
        session = re.search(r'name="session" value="([^"]+)"', page).group(1)
        form = urllib.parse.urlencode({"session": session, "action": "print-test-page"}).encode()
        self.assertEqual(opener.open(page_uri, data=form, timeout=30).status, 200)
        streams = self.streams_after(1)
        self.assertIsNotNone(streams, self.machine.ipp_log()[-3000:])
        face = Image.open(self.machine.decode(streams[-1], "testpage")["1_color"])
        with Image.open(os.path.join(kyvipp_rig.BIN, "Images", "TestCard.bmp")) as card:
            expected = card.convert("RGB").resize(face.size, Image.BILINEAR)
        for channel, value in enumerate(mean_difference(face, expected)):
            self.assertLess(value, 8, "channel %d" % channel)


class CupsQueue(Rig):
    """lp through a driverless CUPS queue: what the virtual printer receives decodes to poppler's own rendering
    of the page at 300 dpi. Bound: the colour panels carry 7 bits a channel (at most 1 off), and the program
    renders with poppler too (-scale-to of the card's long side, the same pixel grid as 300 dpi), so a mean of
    4 per channel leaves room for the anti-aliasing of edges and nothing more: a shifted, scaled, rotated or
    colour-swapped page is 20 and more off."""

    BOUND = 4.0

    def setUp(self):
        super().setUp()
        self.machine.start_cups()
        self.queue = "Virtual_Card_Printer"
        self.machine.add_driverless_queue(self.queue)

    def print_and_decode(self, path, *options):
        before = len(self.machine.printed_streams())
        request = self.machine.lp(self.queue, path, *options)
        streams = self.streams_after(before + 1, 180)
        self.assertIsNotNone(streams, "nothing printed: %s\n%s" % (self.machine.ipp_log()[-3000:],
                                                                   self.machine.cups_log()[-3000:]))
        self.assertTrue(wait_until(lambda: self.machine.cups_job_done(request), 60))
        return self.machine.decode(streams[-1], "job%d" % (before + 1))

    def test_one_sided_pdf(self):
        pdf = os.path.join(self.machine.root, "one.pdf")
        card_pdf(pdf, [card_picture(os.path.join(self.machine.root, "one.png"))])
        panels = self.print_and_decode(pdf)
        face = Image.open(panels["1_color"])
        self.assertEqual(face.size, (1016, 648))
        for channel, value in enumerate(mean_difference(face, rendered(pdf, 1))):
            self.assertLess(value, self.BOUND, "channel %d" % channel)

    def test_two_sided_pdf_is_one_card(self):
        pdf = os.path.join(self.machine.root, "two.pdf")
        front = card_picture(os.path.join(self.machine.root, "front.png"))
        back = front.transpose(Image.ROTATE_180)
        card_pdf(pdf, [front, back])
        # The model prints the back's black points on the black panel; the colour panels are compared here.
        self.machine.spool("data", "set", PRINTER, "DsUser", "QLSettings", "multi_sz", "BBlackManagement", "TEXTINBLACK")
        panels = self.print_and_decode(pdf, "sides=two-sided-long-edge")
        self.assertIn("1_color", panels)
        self.assertIn("2_color", panels)
        for face, page in (("1_color", 1), ("2_color", 2)):
            for channel, value in enumerate(mean_difference(Image.open(panels[face]), rendered(pdf, page))):
                self.assertLess(value, self.BOUND, "%s channel %d" % (face, channel))

    def test_monochrome_job_prints_on_the_black_panel(self):
        pdf = os.path.join(self.machine.root, "mono.pdf")
        card_pdf(pdf, [card_picture(os.path.join(self.machine.root, "mono.png"))])
        panels = self.print_and_decode(pdf, "print-color-mode=monochrome")
        black = [name for name in panels if name.startswith("1_") and "black" in name.lower()]
        self.assertTrue(black, panels)
        dots = Image.open(panels[black[0]]).convert("L")
        # The black panel holds dots; their local density is the page's grey: both blurred alike, the mean
        # difference stays within what error diffusion leaves over 8 x 8 dots.
        reference = rendered(pdf, 1, grey=True).convert("L")
        self.assertEqual(dots.size, reference.size)
        blur = ImageFilter.BoxBlur(4)
        self.assertLess(mean_difference(dots.filter(blur), reference.filter(blur))[0], 12)

    def test_pdf_text_between_magnetic_delimiters_is_encoded(self):
        pdf = os.path.join(self.machine.root, "magnetic.pdf")
        source = os.path.join(self.machine.root, "magnetic.ps")
        with open(source, "w") as f:
            f.write("%!PS\n<< /PageSize [243.87 155.54] >> setpagedevice\n/Helvetica findfont 9 scalefont setfont\n"
                    "20 100 moveto (Member card) show 20 40 moveto (|1KYVERN MEMBER 42|) show\n"
                    "20 25 moveto (|20042123|) show showpage\n")
        subprocess.run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite", "-sOutputFile=" + pdf,
                        source], check=True)
        before = len(self.machine.printed_streams())
        request = self.machine.lp(self.queue, pdf)
        streams = self.streams_after(before + 1, 180)
        self.assertIsNotNone(streams)
        self.assertTrue(wait_until(lambda: self.machine.cups_job_done(request), 60))
        self.assertIn(b"\x1bDm;1;KYVERN MEMBER 42\r", streams[-1])
        self.assertIn(b"\x1bDm;2;0042123\r", streams[-1])

    def test_png(self):
        picture = os.path.join(self.machine.root, "picture.png")
        image = card_picture(picture)
        panels = self.print_and_decode(picture)
        self.assertIn("1_color", panels, "\n".join(l for l in self.machine.ipp_log().splitlines()
                                                    if "format" in l or "color-mode" in l or "Handing" in l))
        face = Image.open(panels["1_color"])
        self.assertEqual(face.size, (1016, 648))
        for channel, value in enumerate(mean_difference(face, image)):
            self.assertLess(value, 8, "channel %d" % channel)


class PrinterSet(Rig):
    def test_ipp_printers_follow_the_spoolers_printers(self):
        second = "Second Card Printer"
        self.machine.spool("printer", "add", second, "--driver", kyvipp_rig.DRIVER, "--port", "IP_127.0.0.1")
        uri = self.machine.uri.replace(kyvipp_rig.RESOURCE, "Second_Card_Printer")
        ready = os.path.join(IPP, "printer-ready.test")
        self.assertTrue(wait_until(lambda: self.machine.ipptool(ready, uri=uri, check=False)[0] == 0, 30))
        _, output = self.machine.ipptool(os.path.join(IPP, "printer-identity.test"), uri=uri)
        self.assertIn("printer-device-id (textWithoutLanguage) = MFG:Kyvern;MDL:Card Printer;", output)
        self.machine.spool("printer", "remove", second)
        self.assertTrue(wait_until(lambda: self.machine.ipptool(ready, uri=uri, check=False)[0] != 0, 30))
        # The first printer stays, and still prints.
        self.machine.ipptool(ready)


class CupsQueueOfEachPrinter(unittest.TestCase):
    """With -o cups-queues, each IPP printer gets its driverless queue, named as the spooler names the
    printer (its resource name, described with the spooler's name), and loses it with the printer."""

    def test_queues_follow_the_printers(self):
        machine = Machine(start_ipp=False)
        self.addCleanup(machine.close)
        machine.start_cups()
        machine.start_ipp("cups-queues=" + machine.cups_server)
        queues = lambda: machine.run(["lpstat", "-h", machine.cups_server, "-v"], check=False)[1]
        self.assertTrue(wait_until(lambda: "Virtual_Card_Printer" in queues() and
                                   os.path.exists(machine.queue_ppd("Virtual_Card_Printer")), 60), queues())
        self.assertIn("/ipp/print/Virtual_Card_Printer", queues())
        _, described = machine.run(["lpstat", "-h", machine.cups_server, "-l", "-p", "Virtual_Card_Printer"])
        self.assertIn("Description: " + PRINTER, described)
        machine.spool("printer", "remove", PRINTER)
        self.assertTrue(wait_until(lambda: "Virtual_Card_Printer" not in queues(), 60), queues())


class StoredDefaults(Rig):
    """A job without the card's options (as every job through a CUPS queue) prints as the printer is set: the
    stored settings are the vendor defaults and reach the job."""

    def test_stored_settings_are_the_defaults_of_a_job_without_options(self):
        picture = os.path.join(self.machine.root, "card.png")
        card_picture(picture)
        attributes = os.path.join(IPP, "vendor-defaults.test")
        for stored, default, black_panel in (("NOBLACKPOINT", "noblackpoint", False),
                                             ("ALLBLACKPOINT", "allblackpoint", True)):
            self.machine.spool("data", "set", PRINTER, "DsUser", "QLSettings", "multi_sz", "FBlackManagement", stored,
                               "GRibbonType", "YMCKO")
            expected = "kyvern-front-black-management-default (keyword) = " + default
            self.assertTrue(wait_until(lambda: expected in self.machine.ipptool(attributes)[1], 15))
            before = len(self.machine.printed_streams())
            print_file(self.machine, picture, "image/png")
            panels = self.machine.decode(self.streams_after(before + 1)[-1], "stored-" + default)
            self.assertEqual("1_black" in panels, black_panel, (stored, sorted(panels)))


class PrinterState(unittest.TestCase):
    """What the centre publishes for the printer (its identity and ribbon groups under "DsUser") and the
    spooler's printer record make the IPP printer's model, supplies and state reasons."""

    def test_ribbon_and_offline_show_in_the_printers_state(self):
        machine = Machine(start_ipp=False)
        self.addCleanup(machine.close)
        publish = lambda group, *pairs: machine.spool("data", "set", PRINTER, "DsUser", group, "multi_sz", *pairs)
        publish("UIPrinterInfo", "UIPrinterSN", "K0A1B2C3D4", "UIPrinterFW", "F1.2.3", "UIPrinterModel", "Duvo 300")
        publish("UIRibbonInfo", "UIRibbonBrand", "1", "UIRibbonCode", "R1", "UIRibbonType", "4", "UIRibbonCap",
                "50", "UIRibbonCap1", "250")
        machine.start_ipp()
        identity = os.path.join(IPP, "printer-identity.test")
        state = lambda: machine.ipptool(identity)[1]
        self.assertIn("printer-make-and-model (textWithoutLanguage) = Kyvern Duvo 300", state())
        self.assertIn("kyvern-printer-firmware-version (textWithoutLanguage) = F1.2.3", state())
        self.assertIn("printer-serial-number (textWithoutLanguage) = K0A1B2C3D4", state())
        # The centre reads another printer on the port (or new firmware): the IPP printer follows.
        publish("UIPrinterInfo", "UIPrinterSN", "K9Z8Y7X6W5", "UIPrinterFW", "F1.3.0", "UIPrinterModel", "Duvo 500")
        self.assertTrue(wait_until(lambda: all(e in state() for e in (
            "printer-make-and-model (textWithoutLanguage) = Kyvern Duvo 500",
            "kyvern-printer-firmware-version (textWithoutLanguage) = F1.3.0",
            "printer-serial-number (textWithoutLanguage) = K9Z8Y7X6W5")), 15), state())
        self.assertTrue(wait_until(lambda: "marker-levels (integer) = 50" in state(), 15), state())
        cases = [  # (what is published or set, the reason expected, the marker level)
            (lambda: publish("UIRibbonInfo", "UIRibbonBrand", "1", "UIRibbonCap", "0", "UIRibbonCap1", "250"),
             "marker-supply-empty", 0),
            (lambda: publish("UIRibbonInfo", "UIRibbonBrand", "1", "UIRibbonCap", "5", "UIRibbonCap1", "250"),
             "marker-supply-low", 5),
            (lambda: publish("UIRibbonInfo", "UIRibbonBrand", "0"), "marker-supply-empty", 0),  # no ribbon
            (lambda: publish("UIRibbonInfo", "UIRibbonBrand", "1", "UIRibbonCap", "80", "UIRibbonCap1", "250"),
             "none", 80),
            (lambda: machine.spool("printer", "set", PRINTER, "--offline", "on"), "offline", 80),
            (lambda: machine.spool("printer", "set", PRINTER, "--offline", "off"), "none", 80),
        ]
        for change, reason, level in cases:
            change()
            expected = ("printer-state-reasons (keyword) = %s" % reason, "marker-levels (integer) = %d" % level)
            self.assertTrue(wait_until(lambda: all(e in state() for e in expected), 15), (expected, state()))


class CentreSupervision(unittest.TestCase):
    """The printer's state as the real centre reads it from the virtual printer (kyvprinterctl acting on it by
    hand): the centre polls the printer every 200 ms, the program reads the centre's status every second and
    brings the IPP printer in line every two, so a change shows within seconds (15 s is the bound here, far
    above that on any machine)."""

    def setUp(self):
        self.machine = Machine(start_ipp=False, supervised=True)
        self.addCleanup(self.machine.close)
        self.machine.start_centre()
        self.machine.start_ipp()

    def state(self):
        return self.machine.ipptool(os.path.join(IPP, "printer-identity.test"))[1]

    def level(self, output):
        match = re.search(r"marker-levels \(integer\) = (-?\d+)", output)
        return int(match.group(1)) if match else None

    def test_printer_state_and_ribbon_level_follow_the_centre(self):
        self.assertTrue(wait_until(lambda: "printer-state-reasons (keyword) = none" in self.state() and
                                   (self.level(self.state()) or 0) > 0, 30), self.state())
        published = self.level(self.state())
        # The level is the percentage left that the centre read ("Rrt;progress", its window's ribbon bar).
        ribbon = self.machine.spool("data", "get", PRINTER, "DsUser", "UIRibbonInfo").split("\n")
        self.assertEqual(published, int(ribbon[ribbon.index("UIRibbonCap") + 1]), ribbon)
        # The model as the centre read it from the printer, which names itself with the maker's name.
        model = "printer-make-and-model (textWithoutLanguage) = Kyvern Oravin\n"
        self.assertTrue(wait_until(lambda: model in self.state(), 15), self.state())
        cases = [  # (the person's action, its undoing, the reason shown meanwhile, the ribbon's level meanwhile)
            (("raise", "ribbon-ended"), ("clear", "ribbon-ended"), "marker-supply-empty", 0),
            (("ribbon", "out"), ("ribbon", "in"), "marker-supply-empty", 0),
            (("cover", "open"), ("cover", "close"), "cover-open", published),
            (("raise", "feeder-empty"), ("clear", "feeder-empty"), "media-empty", published),
            (("raise", "mechanical-error"), ("clear", "mechanical-error"), "media-jam", published),
        ]
        for action, undoing, reason, level in cases:
            self.machine.control(*action)
            shown = lambda: reason in re.search(r"printer-state-reasons \(keyword\) = (.*)", self.state()).group(1) \
                and self.level(self.state()) == level
            self.assertTrue(wait_until(shown, 15, 0.2), (action, self.state()))
            self.machine.control(*undoing)
            gone = lambda: "printer-state-reasons (keyword) = none" in self.state() and \
                (self.level(self.state()) or 0) > 0
            self.assertTrue(wait_until(gone, 15, 0.2), (undoing, self.state()))

    def test_a_card_the_printer_holds_shows_in_the_jobs_state(self):
        picture = os.path.join(self.machine.root, "card.png")
        card_picture(picture)
        self.machine.control("raise", "ribbon-ended")
        self.assertTrue(wait_until(lambda: "marker-supply-empty" in self.state(), 15, 0.2), self.state())
        job_id = print_file(self.machine, picture, "image/png")
        attributes = lambda: self.machine.ipptool(os.path.join(IPP, "job-state.test"), ("job_id", job_id))[1]
        held = ("job-state (enum) = processing", "job-state-reasons (keyword) = printer-stopped",
                "job-state-message (textWithoutLanguage) = The printer holds the card: ribbon ended")
        self.assertTrue(wait_until(lambda: all(e in attributes() for e in held), 60, 0.2), attributes())
        self.assertEqual(self.machine.printed_streams(), [])
        self.machine.control("clear", "ribbon-ended")
        self.assertTrue(wait_until(lambda: "job-state (enum) = completed" in attributes(), 60, 0.2), attributes())
        self.assertNotIn("printer-stopped", attributes())
        self.assertEqual(len(self.streams()), 1)
        self.assertIn("The printer holds the card: ribbon ended", self.machine.ipp_log())

    def streams(self):
        return wait_until(lambda: self.machine.printed_streams(), 30) or []


class Unsupervised(Rig):
    """No centre supervises the printer (none runs here): the program prints the card, and says that nobody
    supervised it in its log, in the job's state and on the printer's web page."""

    def test_a_card_without_the_centre_says_so(self):
        picture = os.path.join(self.machine.root, "card.png")
        card_picture(picture)
        job_id = print_file(self.machine, picture, "image/png")
        attributes = lambda: self.machine.ipptool(os.path.join(IPP, "job-state.test"), ("job_id", job_id))[1]
        self.assertTrue(wait_until(lambda: "job-state (enum) = completed" in attributes(), 120, 0.2), attributes())
        output = attributes()
        self.assertRegex(output, r"job-state-message \(textWithoutLanguage\) = Printed as job \d+ of the spooler, "
                                 r"without the printer centre's supervision: the centre has not taken the printer")
        self.assertRegex(output, r"job-state-reasons \(1setOf keyword\) = .*job-completed-with-warnings")
        log = self.machine.ipp_log()
        self.assertRegex(log, r"\[Job %d\] Not supervised: the centre has not taken the printer" % job_id)
        said = r"\[Printer [^]]+\] Not supervised: the centre has not taken the printer"
        self.assertTrue(wait_until(lambda: re.search(said, self.machine.ipp_log()), 15), self.machine.ipp_log()[-3000:])
        # The printer's web page links to the reason, which the supervision page gives.
        page = lambda path: urllib.request.urlopen("http://127.0.0.1:%d%s" % (self.machine.ipp_port, path),
                                                    timeout=30).read().decode("utf-8", "replace")
        self.assertTrue(wait_until(lambda: "Not supervised by the printer centre" in page("/Virtual_Card_Printer/"),
                                   15), page("/Virtual_Card_Printer/"))
        self.assertIn('href="/kyvern/supervision"', page("/Virtual_Card_Printer/"))
        supervision = page("/kyvern/supervision")
        self.assertIn("<strong>Not supervised</strong>: <span dir=\"ltr\">the centre has not taken the printer",
                      supervision)
        self.assertIn(PRINTER, supervision)
        # In the browser's language: French, or Arabic right to left.
        for language, words in [("fr-FR,fr;q=0.9,en;q=0.5", ['lang="fr" dir="ltr"', "<strong>Non supervisée</strong>",
                                                              "Supervision par le centre d'imprimantes"]),
                                ("ar", ['lang="ar" dir="rtl"', "<strong>غير خاضعة للإشراف</strong>",
                                        "إشراف مركز الطابعات"])]:
            request = urllib.request.Request("http://127.0.0.1:%d/kyvern/supervision" % self.machine.ipp_port,
                                             headers={"Accept-Language": language})
            shown = html.unescape(urllib.request.urlopen(request, timeout=30).read().decode("utf-8"))
            for word in words:
                self.assertIn(word, shown, language)


    def test_a_user_outside_the_group_is_told_at_start(self):
        """Such a user cannot reach the machine root at all (nor so the centre's pipe): the program does not start
        a printer that would print unsupervised, and says why."""
        if os.geteuid() != 0:
            self.skipTest("needs root to act as a user outside the group kyvern")

        def outsider():
            os.setgroups([])
            os.setgid(65534)
            os.setuid(65534)

        done = subprocess.run([os.path.join(kyvipp_rig.BIN, "kyvipp"), "server", "-o",
                               "server-port=%d" % kyvipp_rig.reserve_loopback_ports()], env=self.machine.env,
                              capture_output=True, text=True, preexec_fn=outsider, timeout=60)
        self.assertEqual(done.returncode, 1, done.stdout + done.stderr)
        self.assertIn('(is the user in the group "kyvern"?)', done.stderr)

class BadInput(Rig):
    def job_attributes(self, job_id):
        _, output = self.machine.ipptool(os.path.join(IPP, "job-state.test"), ("job_id", job_id))
        return output

    def print_file(self, path, format_):
        return print_file(self.machine, path, format_)

    def wait_for_end(self, job_id):
        ended = wait_until(lambda: re.search(r"job-state \(enum\) = (completed|aborted|canceled)",
                                             self.job_attributes(job_id)), 120, 0.2)
        self.assertIsNotNone(ended)
        return self.job_attributes(job_id)

    def test_a_file_that_is_not_a_pdf(self):
        path = os.path.join(self.machine.root, "not.pdf")
        with open(path, "w") as f:
            f.write("This is a letter, not a PDF.\n")
        output = self.wait_for_end(self.print_file(path, "application/pdf"))
        self.assertIn("job-state (enum) = aborted", output)
        self.assertIn("document-format-error", output)
        self.assertIn("The document is not a PDF that can be printed", output)
        self.assertIn("pdftoppm ended with exit code", self.machine.ipp_log())
        self.assertEqual(self.machine.spooler_jobs(), [])
        self.assert_spool_empty()

    def test_a_picture_larger_than_a_card_needs(self):
        path = os.path.join(self.machine.root, "huge.png")
        Image.new("RGB", (10000, 10000), "white").save(path)
        output = self.wait_for_end(self.print_file(path, "image/png"))
        self.assertIn("job-state (enum) = aborted", output)
        self.assertIn("document-unprintable-error", output)
        self.assertEqual(self.machine.spooler_jobs(), [])
        self.assert_spool_empty()

    def test_a_page_of_another_size_is_fitted_to_the_card(self):
        raster = os.path.join(SAMPLES, "pwg-raster-samples-300dpi", "srgb-8", "color.jpg-4x6-srgb-8-300dpi.pwg")
        output = self.wait_for_end(self.print_file(raster, "image/pwg-raster"))
        self.assertIn("job-state (enum) = completed", output)
        panels = self.machine.decode(self.streams_after(1)[-1], "other")
        with Image.open(panels["1_color"]) as face:
            self.assertEqual(face.size, (1016, 648))
        self.assertIn("is fitted to the card", self.machine.ipp_log())

    def test_a_job_to_a_printer_removed_meanwhile(self):
        picture = os.path.join(self.machine.root, "card.png")
        card_picture(picture)
        self.machine.spool("printer", "set", PRINTER, "--offline", "on")
        job_id = self.print_file(picture, "image/png")
        self.assertTrue(wait_until(lambda: self.machine.spooler_jobs(), 30))
        self.machine.spool("printer", "remove", PRINTER)
        # The job ends aborted with the spooler's word for it, or goes with its IPP printer when the printer
        # is deleted first (the job is then removed with the printer's history); either way the IPP printer
        # goes with the spooler's printer, so the job's end is read from the log.
        # (PAPPL's log writes a quote as \'.)
        gone = r"\[Job %d\] The spooler\\?'s job \d+ is gone" % job_id
        aborted = r"\[Job %d\] Aborted" % job_id
        removed = r"\[Job %d\] Removing job from history" % job_id
        self.assertTrue(wait_until(lambda: (re.search(gone, self.machine.ipp_log()) and
                                            re.search(aborted, self.machine.ipp_log())) or
                                   re.search(removed, self.machine.ipp_log()), 30), self.machine.ipp_log())
        self.assertTrue(wait_until(lambda: self.machine.ipptool(os.path.join(IPP, "printer-ready.test"),
                                                                check=False)[0] != 0, 30))
        self.assertIn('The spooler\'s printer "%s" is gone: deleting its IPP printer' % PRINTER, self.machine.ipp_log())
        self.assert_spool_empty()

    def test_a_user_outside_the_group_cannot_run_it(self):
        # The machine root is the services' (root, group kyvern): nobody may not use it, and the program
        # says so instead of serving printers that could not print.
        code, output = self.machine.run(["setpriv", "--reuid", "nobody", "--regid", "nogroup", "--clear-groups",
                                         os.path.join(kyvipp_rig.BIN, "kyvipp"), "server", "-o",
                                         "server-port=%d" % kyvipp_rig.reserve_loopback_ports()], check=False, timeout=60)
        self.assertNotEqual(code, 0)
        self.assertIn("cannot be used", output)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]] + sys.argv[1:], verbosity=2)
