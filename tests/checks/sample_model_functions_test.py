#!/usr/bin/python3
"""The function buttons of the sample model as the build ships it (the maintenance page of
Models/KyvernDuvo/Model.xml): each button is one of the functions below, its requests go to the service that
answers them, the printer command it sends is the printer's command for what the button says, and the virtual
printer (build/bin's kyvern-emulator) answers that command as the button expects.

Usage: sample_model_functions_test.py BIN_DIR
"""
import os
import socket
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ET
from pathlib import Path

MAINTENANCE_PAGE = "4"

# Button text, function, the behaviour that serves the button's requests, the printer command the button sends
# (None: the button sends none of its own), the answer the printer gives to it, and parameters the button must
# hold. Function 3's card command is the one of its RAW job; function 2100's is the model's fctParam11, and the
# button succeeds only on "OK".
FUNCTIONS = [
    ("DA_Button1", "1", "devicecom01", None, None, {}),  # starts the printer tool
    ("DA_Button2", "2", "devicecom01", None, None, {}),  # a test page through the driver
    ("DA_Button3", "3", "singlesettingmgr", "St", "OK", {}),  # the settings, then a job with the test card
    # The printer's web page: the information service answers the option check (option 3, the network
    # interface) and the address (item 17 of the identity group, the printer's IP address).
    ("DA_Button4", "4", "info01", None, None,
     {"hasOptionChecking": "true", "optionCheckingInfoKeyIDList": "3", "groupInfoKeyID": "2", "infoKeyID": "17"}),
    ("DA_Button1000", "1000", "singlesettingmgr", None, None, {}),
    ("DA_Button1001", "1001", "singlesettingmgr", None, None, {}),
    ("DA_Button1002", "1002", "singlesettingmgr", None, None, {}),
    ("DA_Button2100", "2100", "devicecom01", "Srs", "OK", {}),  # the printer's reset
    ("DA_Button3001", "3001", "info01", None, None, {}),
]


def function_buttons(model):
    """(button text id, parameters, behaviour types) of each function button of the maintenance page."""
    buttons = []
    for page in ET.parse(model).getroot().find("PageUIItemList"):
        if page.findtext("pageID") != MAINTENANCE_PAGE:
            continue
        for sheet in page.find("sheetUIItemList"):
            if sheet.findtext("type") != "specialbutton01":
                continue
            params = {p.findtext("key"): p.findtext("value") or "" for p in sheet.find("paramList")}
            behaviours = [b.findtext("type") for b in sheet.find("behaviorItemList")]
            buttons.append((params.get("buttonTextID"), params, behaviours))
    return buttons


def check_model(model):
    faults = []
    buttons = function_buttons(model)
    expected = {row[0]: row for row in FUNCTIONS}
    found = [b[0] for b in buttons]
    if sorted(found) != sorted(expected):
        faults.append("function buttons %s, expected %s" % (found, sorted(expected)))
    for text_id, params, behaviours in buttons:
        if text_id not in expected:
            continue
        _, function, behaviour, command, _, held = expected[text_id]
        if params.get("FunctionID") != function:
            faults.append("%s: function %s, expected %s" % (text_id, params.get("FunctionID"), function))
        if behaviours != [behaviour]:
            faults.append("%s: behaviours %s, expected [%r]" % (text_id, behaviours, behaviour))
        if function == "2100":
            if params.get("fctParam11") != command:
                faults.append("%s: command %r, expected %r" % (text_id, params.get("fctParam11"), command))
        for key, value in held.items():
            if params.get(key) != value:
                faults.append("%s: %s is %r, expected %r" % (text_id, key, params.get(key), value))
    return faults


class Printer:
    """build/bin's virtual printer on a free loopback port, in a folder of its own."""

    def __init__(self, bin_dir, folder):
        ready = os.path.join(folder, "emulator.ready")
        self.process = subprocess.Popen([str(bin_dir / "kyvern-emulator"), "--listen", "127.0.0.1:0", "--ready-file",
                                         ready], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
        deadline = time.monotonic() + 30
        while not (os.path.exists(ready) and os.path.getsize(ready) > 0):
            if self.process.poll() is not None or time.monotonic() > deadline:
                raise RuntimeError("the virtual printer did not start")
            time.sleep(0.05)
        with open(ready) as f:
            host, port = f.read().strip().rsplit(":", 1)
        self.address = (host, int(port))

    def answer(self, command):
        """The printer's reply text to one command on a link of its own."""
        with socket.create_connection(self.address, timeout=30) as link:
            link.sendall(b"\x1b" + command.encode("latin-1") + b"\r")
            reply = b""
            while b"\x00" not in reply:
                chunk = link.recv(4096)
                if not chunk:
                    break
                reply += chunk
        return reply.split(b"\x00", 1)[0].decode("latin-1")

    def close(self):
        self.process.terminate()
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


def check_printer(bin_dir, model):
    """Each printer command that a button sends (the model's own where it holds one) sent to the printer."""
    faults = []
    held = {text_id: params for text_id, params, _ in function_buttons(model)}
    with tempfile.TemporaryDirectory(prefix="kyv-functions-") as folder:
        for text_id, function, _, command, answer, _ in FUNCTIONS:
            if command is None:
                continue
            if function == "2100" and text_id in held:
                command = held[text_id].get("fctParam11", "")
            # A printer of its own for each command: the reset restarts it.
            printer = Printer(bin_dir, folder)
            try:
                got = printer.answer(command)
            finally:
                printer.close()
            os.remove(os.path.join(folder, "emulator.ready"))
            print("%s (function %s): %r answered %r" % (text_id, function, command, got))
            if got != answer:
                faults.append("%s: the printer answers %r with %r, expected %r" % (text_id, command, got, answer))
    return faults


def main():
    bin_dir = Path(sys.argv[1])
    model = bin_dir / "Models" / "KyvernDuvo" / "Model.xml"
    faults = check_model(model) + check_printer(bin_dir, model)
    for fault in faults:
        print(fault)
    print("%d function buttons checked, %d faults" % (len(FUNCTIONS), len(faults)))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
