#!/usr/bin/python3
"""An SDK client of the printer's broker pipe, written from the record layout alone.

Usage: sdk_client.py SOCKET SCENARIO [ARG]

SOCKET is the Unix socket the platform serves the pipe "\\\\.\\pipe\\ExtCom" + printer ID on. The pipe wire:
the client sends "KYVP", request 1 (open), a time-out (three u32 LE); the server answers "KYVP", a result
(0 ok) and flags (bit 0 message pipe). Then every message is its length (u32 LE) and its bytes.

Scenarios:
  roundtrip N   status (action 5), open a session, write an "Echo" command of N bytes as a chain of records,
                read the reply back as a chain, close the session; checks every record.
  bad           records the service must refuse, each on its own connection, while another client keeps a
                connection open without sending anything; then a good request still passes.
  check         one "check service" request (action 8); prints result and error.
  switch A      one supervision switch (action A: 6 enable, 7 disable); prints result and error.
Prints one line per step and exits 0 when every check held, 1 otherwise.
"""
import socket
import struct
import sys
import time

RECORD = 1184
CHUNK = 1024
FLOW_SDK = 2
BUSY = 231

# offset, format of each field
FIELDS = {
    "action": (0, "<i"), "selector": (4, "<i"), "session": (8, "<i"), "reserved1": (12, "<i"),
    "session_timeout": (16, "<q"), "timeout": (24, "<i"), "with_session": (28, "<i"),
    "chunk_count": (32, "<i"), "total": (1060, "<i"), "chunk_size": (1064, "<i"), "reserved2": (1068, "<i"),
    "force": (1104, "<i"), "retry": (1108, "<i"), "result": (1176, "<i"), "error": (1180, "<i"),
}
DATA = (36, CHUNK)
RAW_STATUS = (1072, 32)
SUFFIX = (1112, 64)

failures = []


def check(condition, text):
    print(("ok   " if condition else "FAIL ") + text, flush=True)
    if not condition:
        failures.append(text)


class Record:
    def __init__(self, raw=None):
        self.raw = bytearray(raw if raw is not None else RECORD)

    def get(self, name):
        offset, fmt = FIELDS[name]
        return struct.unpack_from(fmt, self.raw, offset)[0]

    def set(self, name, value):
        offset, fmt = FIELDS[name]
        struct.pack_into(fmt, self.raw, offset, value)
        return self

    def data(self):
        return bytes(self.raw[DATA[0]:DATA[0] + self.get("chunk_size")])

    def set_data(self, chunk):
        self.raw[DATA[0]:DATA[0] + CHUNK] = bytes(CHUNK)
        self.raw[DATA[0]:DATA[0] + len(chunk)] = chunk
        self.set("chunk_size", len(chunk))

    def raw_status(self):
        return bytes(self.raw[RAW_STATUS[0]:RAW_STATUS[0] + RAW_STATUS[1]])

    def set_suffix_units(self, units):
        field = bytearray(SUFFIX[1])
        encoded = units.encode("utf-16-le")[:SUFFIX[1]]
        field[:len(encoded)] = encoded
        self.raw[SUFFIX[0]:SUFFIX[0] + SUFFIX[1]] = field


class Pipe:
    def __init__(self, path, timeout=15.0):
        # A busy pipe (its next instance not listening yet) is waited for, as WaitNamedPipe does.
        for attempt in range(20):
            self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            self.sock.settimeout(timeout)
            self.sock.connect(path)
            self.sock.sendall(b"KYVP" + struct.pack("<II", 1, 5000))
            magic, result, flags = self._hello()
            if result != BUSY:
                break
            self.sock.close()
            waiter = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            waiter.settimeout(timeout)
            waiter.connect(path)
            waiter.sendall(b"KYVP" + struct.pack("<II", 2, 2000))
            waiter.recv(12)
            waiter.close()
        if magic != b"KYVP" or result != 0 or not flags & 1:
            raise OSError("pipe refused: result %d flags %d" % (result, flags))
        self.send(struct.pack("<i", FLOW_SDK))

    def _hello(self):
        hello = self._exact(12)
        return (hello[:4],) + struct.unpack("<II", hello[4:])

    def _exact(self, count):
        data = b""
        while len(data) < count:
            part = self.sock.recv(count - len(data))
            if not part:
                raise EOFError("pipe closed")
            data += part
        return data

    def send(self, payload):
        self.sock.sendall(struct.pack("<I", len(payload)) + bytes(payload))

    def receive(self):
        length = struct.unpack("<I", self._exact(4))[0]
        return self._exact(length)

    def receive_record(self):
        message = self.receive()
        if len(message) != RECORD:
            raise OSError("answer of %d bytes" % len(message))
        return Record(message)

    def closed_without_answer(self):
        try:
            self.receive()
            return False
        except (EOFError, ConnectionResetError):
            return True

    def close(self):
        self.sock.close()


def request(path, record):
    pipe = Pipe(path)
    try:
        pipe.send(record.raw)
        return pipe.receive_record()
    finally:
        pipe.close()


def base(action, session=-1, timeout=5000, with_session=1):
    return Record().set("action", action).set("session", session).set("timeout", timeout) \
        .set("with_session", with_session)


def write_chain(path, session, payload):
    """Action 4: the first record carries the total and count; the service acknowledges every chunk but the
    last, then answers the final record."""
    pieces = [payload[i:i + CHUNK] for i in range(0, len(payload), CHUNK)] or [b""]
    pipe = Pipe(path)
    try:
        record = base(4, session).set("total", len(payload)).set("chunk_count", len(pieces))
        acknowledgements = 0
        for index, piece in enumerate(pieces):
            record.set_data(piece)
            pipe.send(record.raw)
            if index + 1 < len(pieces):
                ack = pipe.receive_record()
                acknowledgements += 1
                if ack.get("result") != 1:
                    return ack, acknowledgements, [len(p) for p in pieces]
                record = ack
        return pipe.receive_record(), acknowledgements, [len(p) for p in pieces]
    finally:
        pipe.close()


def read_chain(path, session, wanted):
    """Action 3: the service sends one record a piece, each acknowledged, then the final record."""
    pipe = Pipe(path)
    try:
        pipe.send(base(3, session).set("total", wanted).raw)
        first = pipe.receive_record()
        count = first.get("chunk_count")
        data, sizes, record = b"", [], first
        for index in range(count):
            if index > 0:
                record = pipe.receive_record()
            data += record.data()
            sizes.append(record.get("chunk_size"))
            record.set("result", 1)
            pipe.send(record.raw)
        final = pipe.receive_record() if count > 0 else first
        return final, data, sizes
    finally:
        pipe.close()


def roundtrip(path, size):
    status = request(path, base(5, 0))
    check(status.get("result") == 1 and status.get("error") == 0,
          "status: result %d error %d" % (status.get("result"), status.get("error")))
    check(len(status.raw_status()) == 32 and status.raw_status() != bytes(32), "status: 32 raw bytes")
    print("status session %d raw %s" % (status.get("session"), status.raw_status().hex()))

    # Error 10: another user (the service itself while it sets the printer up or runs its printer events)
    # holds the printer; error 1: that work broke the open off. Try again.
    deadline = time.monotonic() + 40
    opened = request(path, base(1, -1))
    while opened.get("result") == 0 and opened.get("error") in (1, 10) and time.monotonic() < deadline:
        time.sleep(0.2)
        opened = request(path, base(1, -1))
    session = opened.get("session")
    check(opened.get("result") == 1 and session >= 3, "open: result %d session %d error %d"
          % (opened.get("result"), session, opened.get("error")))

    text = bytes((ord("a") + i % 26) for i in range(size - 7))
    command = b"\x1bEcho;" + text + b"\r"
    final, acks, pieces = write_chain(path, session, command)
    check(final.get("result") == 1 and final.get("error") == 0,
          "write %d bytes in pieces %s: result %d error %d" % (len(command), pieces, final.get("result"),
                                                             final.get("error")))
    check(acks == len(pieces) - 1, "write: %d acknowledgements" % acks)

    final, data, sizes = read_chain(path, session, 4096)
    check(final.get("result") == 1, "read: result %d error %d" % (final.get("result"), final.get("error")))
    check(final.get("total") == len(data) and final.get("chunk_count") == len(sizes),
          "read: total %d chunk count %d, pieces %s" % (final.get("total"), final.get("chunk_count"), sizes))
    check(data == text, "read: the echoed %d bytes came back intact (got %d)" % (len(text), len(data)))

    closed = request(path, base(2, session))
    check(closed.get("result") == 1, "close: result %d error %d" % (closed.get("result"), closed.get("error")))


def refused(path, record, name):
    answer = request(path, record)
    check(answer.get("result") == 0 and answer.get("error") != 0,
          "%s: refused (result %d error %d)" % (name, answer.get("result"), answer.get("error")))


def bad(path):
    # A client that connects and then stays silent must not hold anyone else up.
    silent = Pipe(path)
    try:
        short = Pipe(path)
        short.send(bytes(100))
        check(short.closed_without_answer(), "short record: closed without an answer")
        short.close()

        unknown = Pipe(path)
        unknown.send(base(12).raw)
        check(unknown.closed_without_answer(), "action 12: closed without an answer")
        unknown.close()

        oversized = base(4).set("total", 4000).set("chunk_count", 4)
        oversized.set_data(b"x" * CHUNK)
        oversized.set("chunk_size", 2000)
        refused(path, oversized, "chunk of 2000 bytes")

        # Two pieces of 1024 against a total of 1500: the second goes past the total.
        pipe = Pipe(path)
        try:
            first = base(4).set("total", 1500).set("chunk_count", 2)
            first.set_data(b"y" * CHUNK)
            pipe.send(first.raw)
            ack = pipe.receive_record()
            check(ack.get("result") == 1, "past the total: first piece acknowledged")
            ack.set_data(b"z" * CHUNK)
            pipe.send(ack.raw)
            final = pipe.receive_record()
            check(final.get("result") == 0 and final.get("error") != 0,
                  "past the total: refused (result %d error %d)" % (final.get("result"), final.get("error")))
        finally:
            pipe.close()

        refused(path, base(4).set("total", 17 * 1024 * 1024).set("chunk_count", 1), "write total of 17 MiB")
        refused(path, base(3).set("total", 0x7FFFFFFF), "read total of 2 GiB")
        refused(path, base(3).set("total", -5), "negative read total")

        # The service ends the suffix at its last unit itself: the request is served as usual.
        unterminated = base(8)
        unterminated.set_suffix_units("A" * 32)
        answer = request(path, unterminated)
        check(answer.get("result") == 1, "unterminated client suffix: cut and served (result %d error %d)"
              % (answer.get("result"), answer.get("error")))
        long_bad = base(8)
        long_bad.set_suffix_units("A" * 31 + "/")
        answer = request(path, long_bad)
        check(answer.get("result") == 1, "bad unit past the 31st: ignored (result %d)" % answer.get("result"))
        odd = base(8)
        odd.set_suffix_units("..\\x y")
        refused(path, odd, "client suffix with other characters")

        good = request(path, base(8))
        check(good.get("result") == 1 and good.get("error") == 0,
              "after the bad records: check service result %d error %d" % (good.get("result"), good.get("error")))
    finally:
        silent.close()


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    path, scenario = sys.argv[1], sys.argv[2]
    if scenario == "roundtrip":
        roundtrip(path, int(sys.argv[3]) if len(sys.argv) > 3 else 2500)
    elif scenario == "bad":
        bad(path)
    elif scenario == "check":
        answer = request(path, base(8))
        print("result %d error %d" % (answer.get("result"), answer.get("error")))
        check(answer.get("result") == 1, "check service")
    elif scenario == "switch":
        answer = request(path, base(int(sys.argv[3]), 0))
        print("result %d error %d" % (answer.get("result"), answer.get("error")))
    else:
        print("unknown scenario " + scenario)
        return 2
    return 1 if failures else 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except Exception as error:  # a broken exchange is a failure with its reason
        print("FAIL " + repr(error))
        sys.exit(1)
