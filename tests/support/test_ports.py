"""Loopback TCP ports for the servers a test starts, as the C++ tests' support reserves them (TestPorts.h): taken
below the system's range of ephemeral ports, so that no socket the kernel numbers can take one between the choice
and the server's listening, and held for the test's process by an abstract socket "kyvern-test-port-N", which
ends with the process and leaves nothing behind, so that no two tests of the machine are given one."""
import os
import random
import socket

FIRST_PORT = 20000  # below Linux's default ephemeral range (32768 to 60999)
LAST_PORT = 32767

_held = []  # the reservations of this process, open until it ends


def _reserve(port):
    holder = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    try:
        holder.bind(b"\0kyvern-test-port-%d" % port)
        return holder
    except OSError:
        holder.close()
        return None


def _free(port):
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as probe:
        try:
            probe.bind(("127.0.0.1", port))
            return True
        except OSError:
            return False


def reserve_loopback_ports(count=1):
    """The first of count consecutive ports, free on 127.0.0.1 and reserved until the process ends."""
    span = LAST_PORT - FIRST_PORT + 1 - (count - 1)
    start = random.Random(os.getpid() ^ random.getrandbits(32)).randrange(span)
    for step in range(span):
        first = FIRST_PORT + (start + step) % span
        held = []
        for port in range(first, first + count):
            holder = _reserve(port)
            if holder is None:
                break
            if not _free(port):
                holder.close()
                break
            held.append(holder)
        if len(held) == count:
            _held.extend(held)
            return first
        for holder in held:
            holder.close()
    raise RuntimeError("no free loopback port to reserve")
