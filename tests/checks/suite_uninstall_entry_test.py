#!/usr/bin/python3
"""Every shipped settings file that names the suite's uninstall entry ("SetupRegPath") names the entry the
shipped installer writes: after the installer (`Suite`) runs on a fresh machine root, the installed version
reads from each of them, as the centre, its window, the properties dialog and the update wizard read it.

Usage: suite_uninstall_entry_test.py BIN_DIR
"""
import os
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
from pathlib import Path


def setup_paths(bin_dir):
    """(settings file, "SetupRegPath" value) of every shipped settings file that has one."""
    found = []
    for dat in sorted(bin_dir.rglob("*.dat")):
        try:
            root = ET.parse(dat).getroot()
        except ET.ParseError:
            continue
        for data in root.iter("Data"):
            if data.get("name") == "SetupRegPath":
                found.append((dat.relative_to(bin_dir), (data.findtext("Value") or "").strip()))
    return found


def main():
    bin_dir = Path(sys.argv[1]).resolve()
    paths = setup_paths(bin_dir)
    if not paths:
        print("no settings file names the uninstall entry below", bin_dir)
        return 1
    failed = 0
    with tempfile.TemporaryDirectory(prefix="kyv-setup-") as root:
        env = dict(os.environ, KYVERN_ROOT=root)
        installed = subprocess.run([str(bin_dir / "Suite"), "/VERYSILENT"], env=env, capture_output=True, text=True,
                                   timeout=60)
        if installed.returncode != 0:
            print("the installer failed:", installed.returncode, installed.stderr)
            return 1
        for dat, path in paths:
            read = subprocess.run([str(bin_dir / "kyvreg"), "get", "HKLM\\" + path, "DisplayVersion"], env=env,
                                  capture_output=True, text=True, timeout=60)
            if read.returncode != 0 or not read.stdout.strip():
                print(f"{dat}: no installed version under {path!r} ({read.stderr.strip()})")
                failed += 1
            else:
                print(f"{dat}: {read.stdout.strip()}")
    print(f"{len(paths)} settings files, {failed} naming another entry")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
