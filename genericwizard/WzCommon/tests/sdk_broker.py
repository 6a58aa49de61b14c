#!/usr/bin/python3
"""A stand-in for the centre service's broker pipe on the SDK flow, written from the record layout alone.

Usage: sdk_broker.py SOCKET LOG READY [--read-size N] [--chunk-size N] [--refuse ACTION]

SOCKET is the Unix socket the platform serves the pipe on; the pipe wire: the client sends "KYVP", a request
(1 open, 2 wait) and a time-out (three u32 LE); the broker answers "KYVP", result 0 and flags 1 (message
pipe). Every message then is its length (u32 LE) and its bytes; the first one is the flow number 2.

Answers: open (1) gives session 7 and owner words 11/12; close (2), status (5, raw status bytes 1..32),
check (8) and refresh (9) give result 1; write (4) acknowledges every chunk and answers the last one; read (3)
serves --read-size bytes (0x41 + i % 26) in chunks of --chunk-size (the chunk size field may lie: it says
what --chunk-size says, whatever the data). --refuse answers that action with result 0 and error 1.
Each request record is logged to LOG as one JSON line; READY is written once the socket listens.
"""
import json
import os
import socket
import struct
import sys

RECORD = 1184
CHUNK = 1024
FIELDS = {
    "action": (0, "<i"), "selector": (4, "<i"), "session": (8, "<i"), "owner1": (16, "<i"), "owner2": (20, "<i"),
    "timeout": (24, "<i"), "with_session": (28, "<i"), "count": (32, "<i"), "total": (1060, "<I"),
    "chunk_size": (1064, "<I"), "status1": (1104, "<i"), "status2": (1108, "<i"), "result": (1176, "<i"),
    "error": (1180, "<i"),
}
DATA = 36


def get(raw, name):
    offset, fmt = FIELDS[name]
    return struct.unpack_from(fmt, raw, offset)[0]


def put(raw, name, value):
    offset, fmt = FIELDS[name]
    struct.pack_into(fmt, raw, offset, value)


def exact(conn, count):
    data = b""
    while len(data) < count:
        part = conn.recv(count - len(data))
        if not part:
            raise EOFError()
        data += part
    return data


def receive(conn):
    return bytearray(exact(conn, struct.unpack("<I", exact(conn, 4))[0]))


def send(conn, payload):
    conn.sendall(struct.pack("<I", len(payload)) + bytes(payload))


def serve(conn, options, log):
    hello = exact(conn, 12)
    request = struct.unpack("<I", hello[4:8])[0]
    conn.sendall(b"KYVP" + struct.pack("<II", 0, 1))
    if request != 1:
        return
    flow = receive(conn)
    record = receive(conn)
    entry = {name: get(record, name) for name in FIELDS}
    entry["flow"] = struct.unpack("<i", flow)[0]
    entry["suffix"] = bytes(record[1112:1176]).decode("utf-16-le").rstrip("\0")
    action = entry["action"]

    def finish(reply):
        # The request is logged before the final answer leaves, so a client that got it finds it logged.
        log.write(json.dumps(entry) + "\n")
        log.flush()
        send(conn, reply)

    if action == options["refuse"]:
        put(record, "result", 0)
        put(record, "error", 1)
        finish(record)
    elif action == 1:
        put(record, "session", 7)
        put(record, "owner1", 11)
        put(record, "owner2", 12)
        put(record, "result", 1)
        finish(record)
    elif action == 4:
        sizes, data = [], b""
        while True:
            sizes.append(get(record, "chunk_size"))
            data += bytes(record[DATA:DATA + min(CHUNK, sizes[-1])])
            put(record, "result", 1)
            if len(data) >= entry["total"]:
                entry["chunks"] = sizes
                entry["data"] = data[:entry["total"]].decode("latin-1")
                finish(record)
                break
            send(conn, record)
            record = receive(conn)
    elif action == 3:
        size = options["read_size"]
        payload = bytes(0x41 + i % 26 for i in range(size))
        count = (size + CHUNK - 1) // CHUNK
        acks = 0
        for index in range(count):
            piece = payload[index * CHUNK:(index + 1) * CHUNK]
            record[DATA:DATA + CHUNK] = bytes(CHUNK)
            record[DATA:DATA + len(piece)] = piece
            put(record, "total", size)
            put(record, "count", count)
            put(record, "chunk_size", options["chunk_size"] or len(piece))
            put(record, "result", 1)
            send(conn, record)
            answer = receive(conn)
            acks += get(answer, "result")
        put(record, "result", 1)
        put(record, "total", size)
        put(record, "count", count)
        entry["acks"] = acks
        finish(record)
    else:
        if action == 5:
            record[1072:1104] = bytes(range(1, 33))
        put(record, "result", 1)
        finish(record)


def main():
    path, log_path, ready = sys.argv[1:4]
    options = {"read_size": 30, "chunk_size": 0, "refuse": 0}
    rest = sys.argv[4:]
    for flag, value in zip(rest[::2], rest[1::2]):
        options[flag.lstrip("-").replace("-", "_")] = int(value)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    if os.path.exists(path):
        os.unlink(path)
    server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    server.bind(path)
    server.listen(8)
    with open(ready, "w") as marker:
        marker.write("ready\n")
    with open(log_path, "a") as log:
        while True:
            conn, _ = server.accept()
            try:
                serve(conn, options, log)
            except (EOFError, ConnectionError):
                pass
            finally:
                conn.close()


if __name__ == "__main__":
    main()
