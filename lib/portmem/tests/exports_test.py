#!/usr/bin/python3
"""libportmem.so exports exactly the C operations that portmem.h declares, and no C++ symbol."""
import re
import subprocess
import sys

NM, LIBRARY, HEADER = sys.argv[1:4]

with open(HEADER) as header:
    declared = set(re.findall(r"^PORTMEM_API\s[^(]*?\b(\w+)\s*\(", header.read(), re.MULTILINE))
listing = subprocess.run([NM, "-D", "--defined-only", LIBRARY], capture_output=True, text=True, check=True).stdout
exported = set(line.split()[-1] for line in listing.splitlines() if line.strip())

if not declared:
    sys.exit("no PORTMEM_API function found in " + HEADER)
if exported != declared:
    sys.exit(f"exported but not declared: {sorted(exported - declared)}\n"
             f"declared but not exported: {sorted(declared - exported)}")
print("ok")
