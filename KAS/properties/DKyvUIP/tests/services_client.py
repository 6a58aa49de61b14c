#!/usr/bin/python3
"""A client of the properties host's services pipe, written from the wire format alone.

Usage: services_client.py SOCKET SCENARIO [ARGS]

SOCKET is the Unix socket the platform serves the pipe "\\\\.\\pipe\\SP" + identifier on. The platform's
pipe wire: the client sends "KYVP", request 1 (open), a time-out (three u32 LE); the server answers "KYVP", a
result (0 ok, 231 busy) and flags (bit 0 message pipe). Then every message is its length (u32 LE) and bytes.

The services pipe: a 4-byte client type (1 request, 2 notification), then 2064-byte frames: frameCount u32,
data 2048, totalSize u32, dataSize u32, ok u8, 3 reserved. Each frame is echoed by the receiver.

Scenarios (each prints one JSON object and exits 0 unless the wire broke a rule it checks):
  request FILE          sends FILE as one request, frame by frame, and reads the answer
  silent TYPE           sends the client type only and waits for the server to close; prints the seconds
  first8                sends an 8-byte first message; reports whether the server closed
  badframe KIND FILE    sends FILE with a frame that breaks the format (total, datasize, count, changed, past)
  subscribe FILE N [nack]  subscribes with FILE, then reads N pushes (nack: answers the first push with ok 0)
"""
import base64
import json
import socket
import struct
import sys
import time

FRAME = 2064
DATA = 2048
BUSY = 231


class Pipe:
    def __init__(self, path, timeout=20.0):
        deadline = time.time() + 15
        while True:
            self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            self.sock.settimeout(timeout)
            try:
                self.sock.connect(path)
                self.sock.sendall(b"KYVP" + struct.pack("<II", 1, 5000))
                hello = self.exact(12)
                result = struct.unpack("<I", hello[4:8])[0]
                if result == 0:
                    return
            except (FileNotFoundError, ConnectionRefusedError, EOFError):
                result = -1
            self.sock.close()
            if time.time() > deadline:
                raise OSError("pipe not available: %d" % result)
            time.sleep(0.01)

    def exact(self, count):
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
        length = struct.unpack("<I", self.exact(4))[0]
        return self.exact(length)

    def closed(self):
        try:
            self.receive()
            return False
        except (EOFError, ConnectionResetError, socket.timeout):
            return True


def frame(count, total, chunk, ok=0, datasize=None):
    raw = bytearray(FRAME)
    struct.pack_into("<I", raw, 0, count)
    raw[4:4 + len(chunk)] = chunk
    struct.pack_into("<II", raw, 2052, total, len(chunk) if datasize is None else datasize)
    raw[2060] = ok
    return raw


def fields(raw):
    count = struct.unpack_from("<I", raw, 0)[0]
    total, size = struct.unpack_from("<II", raw, 2052)
    return count, total, size, raw[2060], bytes(raw[4:4 + min(size, DATA)])


def send_request(pipe, message, frames=None):
    """Sends the frames of message; returns (echo oks before the last, outcome or None when closed)."""
    total = len(message)
    count = (total + DATA - 1) // DATA
    frames = frames or [frame(count, total, message[i:i + DATA]) for i in range(0, total, DATA)] or \
        [frame(0, 0, b"")]
    oks = []
    for index, raw in enumerate(frames):
        pipe.send(raw)
        try:
            echo = pipe.receive()
        except (EOFError, ConnectionResetError):
            return oks, None
        if len(echo) != FRAME or echo[:2060] != bytes(raw[:2060]):
            raise AssertionError("echo differs from its frame")
        if index == len(frames) - 1:
            return oks, echo[2060]
        oks.append(echo[2060])
        if echo[2060] == 0:
            return oks, 0
    return oks, None


def read_answer(pipe):
    """Reads answer frames (echoing each with ok 1) and the final frame."""
    answer = b""
    received = 0
    first = fields(pipe.receive())
    count, total = first[0], first[1]
    current = first
    raw = None
    while received < count:
        received += 1
        answer += current[4]
        pipe.send(frame(current[0], current[1], current[4], ok=1))
        raw = pipe.receive()
        current = fields(raw)
    final = current if count else first
    return {"frames": received, "frame_count": count, "total": total, "final_ok": final[3],
            "final_count": final[0], "final_total": final[1], "answer": answer.decode("utf-8")}


def main():
    path, scenario = sys.argv[1], sys.argv[2]
    result = {}
    if scenario == "request":
        message = open(sys.argv[3], "rb").read()
        pipe = Pipe(path)
        pipe.send(struct.pack("<i", 1))
        oks, outcome = send_request(pipe, message)
        result = {"echo_oks": oks, "outcome": outcome}
        if outcome == 1:
            # A provider torn down while it answers closes the pipe between the outcome and the answer's frames:
            # that is what the client saw, not a failure of the client.
            try:
                result.update(read_answer(pipe))
            except EOFError:
                result["answer_cut"] = True
        result["closed"] = pipe.closed()
    elif scenario == "silent":
        pipe = Pipe(path, timeout=30.0)
        start = time.time()
        pipe.send(struct.pack("<i", int(sys.argv[3])))
        result = {"closed": pipe.closed(), "seconds": time.time() - start}
    elif scenario == "first8":
        pipe = Pipe(path)
        pipe.send(struct.pack("<ii", 1, 1))
        result = {"closed": pipe.closed()}
    elif scenario == "badframe":
        kind, message = sys.argv[3], open(sys.argv[4], "rb").read()
        total = len(message)
        count = (total + DATA - 1) // DATA
        frames = [frame(count, total, message[i:i + DATA]) for i in range(0, total, DATA)]
        if kind == "total":
            frames = [frame(1, 64 * 1024 * 1024 + 1, message[:DATA])]
        elif kind == "datasize":
            frames[0] = frame(count, total, message[:DATA], datasize=DATA + 1)
        elif kind == "count":
            frames = [frame(count + 1, total, message[i:i + DATA]) for i in range(0, total, DATA)]
        elif kind == "changed":
            frames[1] = frame(count, total + 1, message[DATA:2 * DATA])
        elif kind == "past":
            frames[-1] = frame(count, total, message[(count - 1) * DATA:] + b"x" * 10)
        pipe = Pipe(path)
        pipe.send(struct.pack("<i", 1))
        oks, outcome = send_request(pipe, message, frames)
        result = {"echo_oks": oks, "outcome": outcome, "closed": pipe.closed()}
    elif scenario == "subscribe":
        message, wanted = open(sys.argv[3], "rb").read(), int(sys.argv[4])
        nack = len(sys.argv) > 5 and sys.argv[5] == "nack"
        pipe = Pipe(path, timeout=30.0)
        pipe.send(struct.pack("<i", 2))
        oks, outcome = send_request(pipe, message)
        result = {"outcome": outcome, "pushes": []}
        if outcome == 1:
            result.update(read_answer(pipe))
            print(json.dumps({"subscribed": True}), flush=True)
            while len(result["pushes"]) < wanted:
                try:
                    raw = pipe.receive()
                except (EOFError, ConnectionResetError, socket.timeout):
                    break
                count, total, size, ok, chunk = fields(raw)
                pushed, frames = chunk, 1
                if nack:
                    nack = False
                    pipe.send(frame(count, total, chunk, ok=0))
                    result["pushes"].append({"nacked": True, "frame_count": count, "total": total})
                    continue
                pipe.send(frame(count, total, chunk, ok=1))
                while frames < count:
                    count2, total2, size2, ok2, chunk2 = fields(pipe.receive())
                    pushed += chunk2
                    frames += 1
                    pipe.send(frame(count2, total2, chunk2, ok=1))
                values = base64.b64decode(pushed).decode("utf-8").split(";")
                result["pushes"].append({"values": values, "frame_count": count, "total": total})
    print(json.dumps(result), flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
