"""The SDK reference (docs/sdk.md) as a client follows it, so that it cannot drift from the service: every request
of its examples goes, in the page's order, to a framework service started here on a free loopback port (in a
private machine root with the virtual printer, supervised by the centre service, as the run command lays them
out), and its answer must be the one the page shows ("…" stands for any text); then the page's Python and shell
walk-throughs of the print sequence run as they stand and each prints the sample card.

Environment: KYV_BIN (the program folder, build/bin).
"""

import os
import re
import shutil
import socket
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kyvrig  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
BIN = os.path.abspath(os.environ.get("KYV_BIN", os.path.join(HERE, "..", "..", "build", "bin")))
DOC = os.path.join(HERE, "..", "..", "docs", "sdk.md")
SAMPLE = os.path.join(BIN, "Samples", "card.bmp")
BUSY = '"code":1300,'  # the centre holds the printer for a moment: a client asks again


def fenced_blocks(text):
    """(info string, body) of every fenced block of the page, in order."""
    return [(m.group(1).strip(), m.group(2))
            for m in re.finditer(r"^```([^\n]*)\n(.*?)^```[ \t]*$", text, re.M | re.S)]


def examples(blocks):
    """The (request, answer) pairs of the method examples, in order."""
    pairs, request = [], None
    for info, body in blocks:
        if info == "json request":
            request = body.strip()
        elif info == "json answer":
            if request is None:
                raise AssertionError("an answer without its request: " + body)
            pairs.append((request, body.strip()))
            request = None
    return pairs


def answer_pattern(answer):
    """The answer as written, where "…" stands for any text."""
    return re.compile("^" + ".*?".join(re.escape(part) for part in answer.split("\u2026")) + "$", re.S)


class SdkReference(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with open(DOC, encoding="utf-8") as f:
            cls.blocks = fenced_blocks(f.read())
        cls.machine = kyvrig.Machine(BIN, supervised=True)
        try:
            cls.port = kyvrig.reserve_loopback_ports()
            cls.tarn = cls.start_service(cls.machine, cls.port)
        except BaseException:
            cls.machine.close()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.machine.close()

    @staticmethod
    def start_service(machine, port):
        """TarnSvc in the console as the run command starts it beside another port: a program folder of links to
        build/bin with its own settings file (this port, a pipe name of its own)."""
        folder = os.path.join(machine.work, "tarn")
        os.makedirs(folder)
        for entry in os.listdir(BIN):
            if entry != "TarnSvc.properties":
                os.symlink(os.path.join(BIN, entry), os.path.join(folder, entry))
        with open(os.path.join(BIN, "TarnSvc.properties")) as f:
            settings = f.read()
        settings = re.sub(r"^TarnServerManager\.port *=.*$", "TarnServerManager.port = %d" % port, settings, flags=re.M)
        settings = re.sub(r"^TarnServerManager\.uniqueid *=.*$", "TarnServerManager.uniqueid = %d" % port, settings,
                          flags=re.M)
        with open(os.path.join(folder, "TarnSvc.properties"), "w") as f:
            f.write(settings)
        with open(os.path.join(machine.root, "log", "tarn-console.log"), "w") as log:
            service = machine.processes.start([os.path.join(folder, "TarnSvc"), "/consoleMode"],
                                              env=dict(machine.env, KYVERN_PROGRAM_DIR=folder), stdout=log,
                                              stderr=subprocess.STDOUT)

        def listening():
            try:
                socket.create_connection(("127.0.0.1", port), 1).close()
                return True
            except OSError:
                if service.poll() is not None:
                    raise AssertionError("TarnSvc ended at start (%s)" % service.returncode)
                return False
        kyvrig.wait_for(listening, 30, "the framework service on port %d" % port)
        return service

    def call(self, request):
        """The service's answer to one request over TCP, as the page describes it."""
        with socket.create_connection(("127.0.0.1", self.port), 30) as connection:
            connection.sendall(request.encode())
            connection.shutdown(socket.SHUT_WR)
            answer = b""
            while True:
                chunk = connection.recv(65536)
                if not chunk:
                    break
                answer += chunk
        return answer.decode()

    def completed_jobs(self):
        return [e for e in self.machine.jobs() if e.get("complete")]

    def test_a_every_method_example(self):
        pairs = examples(self.blocks)
        methods = {re.search(r'"method":"([A-Z]+\.[A-Za-z]+)"', r).group(1) for r, _ in pairs if '"method":"' in r}
        # Every method of the service has its example.
        self.assertEqual(methods, {
            "ECHO.Echo", "CMD.SendCommand", "CMD.GetStatus", "CMD.ResetCom", "SUPERVISION.List",
            "SUPERVISION.GetState", "SUPERVISION.GetEvent", "SUPERVISION.SetEvent", "SUPERVISION.AddDevice",
            "SUPERVISION.RemoveDevice", "SETTING.Begin", "SETTING.Import", "SETTING.Get", "SETTING.Set",
            "SETTING.Export", "SETTING.End", "PRINT.Begin", "PRINT.GetJobID", "PRINT.Set", "PRINT.SetBitmap",
            "PRINT.Print", "PRINT.End", "TARN.GetParam", "TARN.SetParam", "ADDON.Launch"})
        # The centre has the printer's state once its first status reading is in.
        kyvrig.wait_for(lambda: "READY" in self.call(
            '{"jsonrpc":"2.0","method":"SUPERVISION.GetState","params":{"device":"%s"},"id":"0"}' % kyvrig.PRINTER),
            60, "the printer's state through the service")
        jobs = len(self.completed_jobs())
        for request, answer in pairs:
            deadline = time.monotonic() + 60
            got = self.call(request)
            while BUSY in got and BUSY not in answer and time.monotonic() < deadline:
                time.sleep(0.5)
                got = self.call(request)
            with self.subTest(request=request[:120]):
                self.assertRegex(got, answer_pattern(answer))
        # The PRINT example printed its card: the printer has it whole.
        kyvrig.wait_for(lambda: len(self.completed_jobs()) == jobs + 1, 30, "the printer to have the example's card")

    def walk_through(self, language, command):
        bodies = [body for info, body in self.blocks if info == language]
        self.assertEqual(len(bodies), 1, "one %s example" % language)
        jobs = len(self.completed_jobs())
        done = subprocess.run(command + [bodies[0]], cwd=self.machine.work, capture_output=True, text=True,
                              timeout=240, env=dict(self.machine.env, KYV_TARN_PORT=str(self.port), CARD=SAMPLE,
                                                    PATH=BIN + os.pathsep + os.environ.get("PATH", "")))
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        self.assertEqual(done.stdout.strip().splitlines()[-1], "printed", done.stdout + done.stderr)
        kyvrig.wait_for(lambda: len(self.completed_jobs()) >= jobs + 1, 30, "the printer to have the card")
        # What the printer received decodes into the sample card's size.
        job = self.completed_jobs()[-1]
        stream = os.path.join(self.machine.work, "%s.prn" % language)
        with open(stream, "wb") as f:
            f.write(bytes.fromhex(job["bytes"]))
        decoded = subprocess.run([os.path.join(BIN, "DriverBench"), "-d", "-f", stream[:-4], stream],
                                 capture_output=True, text=True, timeout=120)
        self.assertEqual(decoded.returncode, 0, decoded.stdout + decoded.stderr)
        self.assertTrue(os.path.exists(stream[:-4] + "_1_color.bmp"), os.listdir(self.machine.work))

    def test_b_python_print_sequence(self):
        self.walk_through("python", ["/usr/bin/python3", "-c"])

    def test_c_shell_print_sequence(self):
        if shutil.which("base64") is None:
            self.skipTest("no base64 command")
        self.walk_through("sh", ["bash", "-c"])


if __name__ == "__main__":
    unittest.main()
