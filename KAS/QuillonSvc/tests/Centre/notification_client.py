#!/usr/bin/python3
"""A notification client of the centre service, written from the record tables alone.

It opens a named pipe through its Unix socket (the platform's pipe wire: a 12-byte open request "KYVP", 1, 0;
a 12-byte hello "KYVP", result, flags; then on a message-type pipe every message as its u32 LE length and its
bytes), writes its first 4-byte value (the client kind or flow number) and any further messages given, and
then reports every message it receives as one JSON line on standard output:

  {"event": "connected"}                                  the hello said ok and the first value went
  {"event": "refused", "result": N}                       the hello refused the open
  {"event": "record", "size": N, "hex": ..., fields...}   a message; for kinds 5 and 2026 its decoded fields
  {"event": "closed"}                                     the server ended the connection

As kind 2026 it answers each record with the 4-byte value --ack (default 1; 0 answers nothing).
It ends when the pipe closes, or when standard input closes or says "quit".
"""
import argparse
import json
import os
import select
import socket
import struct
import sys

MAGIC = b"KYVP"


def wide(data, offset, units):
    raw = data[offset:offset + 2 * units]
    text = raw.decode("utf-16-le", errors="replace")
    end = text.find("\0")
    return {"text": text if end < 0 else text[:end], "terminated": end >= 0}


def ints(data, offset, count):
    return list(struct.unpack_from("<%di" % count, data, offset))


def decode_kind5(data):
    # actionId, printerDrvTypeID, printerPortTypeID, printerName (221 wide), printerID (256 wide), 2 padding
    if len(data) != 968:
        return {"valid": False}
    action, drv, port = ints(data, 0, 3)
    name = wide(data, 12, 221)
    pid = wide(data, 454, 256)
    return {"valid": name["terminated"] and pid["terminated"] and data[966:968] == b"\0\0",
            "actionId": action, "printerDrvTypeID": drv, "printerPortTypeID": port,
            "printerName": name["text"], "printerID": pid["text"]}


KIND2026_SIZES = {1: 628, 2: 668, 3: 516, 4: 4}
ACTION2_FIELDS = ["eventID", "buttonID1", "buttonID2", "buttonID3", "applicationID1", "applicationID2",
                  "applicationID3", "applicationID4", "appCloseWnd1", "appCloseWnd2", "appCloseWnd3",
                  "printerDrvTypeID"]


def decode_kind2026(data):
    if len(data) < 4:
        return {"valid": False}
    action = ints(data, 0, 1)[0]
    out = {"actionId": action, "valid": KIND2026_SIZES.get(action) == len(data)}
    if not out["valid"]:
        return out
    if action == 1:
        criticity, message = ints(data, 4, 2)
        pid = wide(data, 12, 256)
        name = wide(data, 524, 52)
        out.update(criticityLevel=criticity, messageID=message, printerID=pid["text"], printerName=name["text"])
        out["valid"] = pid["terminated"] and name["terminated"]
    elif action == 2:
        name = wide(data, 4, 52)
        out.update(zip(ACTION2_FIELDS, ints(data, 108, 12)))
        pid = wide(data, 156, 256)
        out.update(printerName=name["text"], printerID=pid["text"])
        out["valid"] = pid["terminated"] and name["terminated"]
    elif action == 3:
        pid = wide(data, 4, 256)
        out.update(printerID=pid["text"])
        out["valid"] = pid["terminated"]
    return out


def say(obj):
    sys.stdout.write(json.dumps(obj) + "\n")
    sys.stdout.flush()


def recv_exact(sock, count):
    data = b""
    while len(data) < count:
        part = sock.recv(count - len(data))
        if not part:
            return None
        data += part
    return data


def send_message(sock, payload, message_type):
    if message_type:
        sock.sendall(struct.pack("<I", len(payload)) + payload)
    else:
        sock.sendall(payload)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--socket", required=True, help="the socket file of the pipe")
    parser.add_argument("--first", type=int, required=True, help="the first 4-byte value (kind or flow)")
    parser.add_argument("--send", action="append", default=[], help="a further message, as hex")
    parser.add_argument("--ack", type=int, default=1, help="kind 2026: the answer to each record (0: none)")
    args = parser.parse_args()

    sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    sock.connect(args.socket)
    sock.sendall(MAGIC + struct.pack("<II", 1, 0))
    hello = recv_exact(sock, 12)
    if hello is None or hello[:4] != MAGIC:
        say({"event": "closed"})
        return 1
    result, flags = struct.unpack_from("<II", hello, 4)
    if result != 0:
        say({"event": "refused", "result": result})
        return 3
    message_type = bool(flags & 1)
    send_message(sock, struct.pack("<i", args.first), message_type)
    for hex_text in args.send:
        send_message(sock, bytes.fromhex(hex_text), message_type)
    say({"event": "connected", "messageType": message_type})

    stdin_open = True
    while True:
        watched = [sock] + ([sys.stdin] if stdin_open else [])
        ready, _, _ = select.select(watched, [], [])
        if sys.stdin in ready:
            line = sys.stdin.readline()
            if not line or line.strip() == "quit":
                break
        if sock in ready:
            if message_type:
                header = recv_exact(sock, 4)
                data = None if header is None else recv_exact(sock, struct.unpack("<I", header)[0])
            else:
                data = sock.recv(65536) or None
            if data is None:
                say({"event": "closed"})
                break
            record = {"event": "record", "size": len(data), "hex": data.hex()}
            if args.first == 5:
                record.update(decode_kind5(data))
            elif args.first == 2026:
                record.update(decode_kind2026(data))
                if args.ack != 0:
                    send_message(sock, struct.pack("<i", args.ack), message_type)
            say(record)
    sock.close()
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except (BrokenPipeError, ConnectionResetError):
        say({"event": "closed"})
        sys.exit(0)
