#!/usr/bin/python3
"""Every test runs under the test reaper: an add_test of the tree whose command does not begin with
${KYV_TEST_REAPER} is reported with its file and line, and so is a registered test of the build whose command
does not begin with the reaper program (which also covers the test cases that kyv_add_gtest registers).

tests_run_under_reaper_test.py SOURCE_DIR BUILD_DIR: checks the tree and the build (exit 1 on a fault);
tests_run_under_reaper_test.py --self-test: checks the check against a small tree of its own."""
import json
import os
import re
import subprocess
import sys
import tempfile

REAPER = "${KYV_TEST_REAPER}"
SKIPPED_FOLDERS = {"build", ".git", "third_party"}


def calls(text, name):
    """(line, arguments) of each call of the CMake command name in text; comments and quoted texts kept whole."""
    found = []
    pattern = re.compile(r"(?im)^[ \t]*" + re.escape(name) + r"[ \t]*\(")
    for match in pattern.finditer(text):
        depth, i, quoted = 1, match.end(), False
        while i < len(text) and depth > 0:
            c = text[i]
            if quoted:
                if c == "\\":
                    i += 1
                elif c == '"':
                    quoted = False
            elif c == '"':
                quoted = True
            elif c == "#":
                end = text.find("\n", i)
                i = len(text) if end < 0 else end
                continue
            elif c == "(":
                depth += 1
            elif c == ")":
                depth -= 1
            i += 1
        body = re.sub(r"#[^\n]*", "", text[match.end():i - 1])
        found.append((text.count("\n", 0, match.start()) + 1, body.split()))
    return found


def source_faults(root):
    """'file:line: test' for every add_test of the tree whose command does not begin with the reaper."""
    faults = []
    for folder, subfolders, files in os.walk(root):
        subfolders[:] = sorted(d for d in subfolders if d not in SKIPPED_FOLDERS and not d.startswith("build"))
        for file in sorted(files):
            if file != "CMakeLists.txt" and not file.endswith(".cmake"):
                continue
            path = os.path.join(folder, file)
            with open(path, encoding="utf-8") as f:
                text = f.read()
            for line, words in calls(text, "add_test"):
                if words and words[0] == "NAME":
                    name = words[1] if len(words) > 1 else "?"
                    command = words[words.index("COMMAND") + 1:] if "COMMAND" in words else []
                else:  # the old form: add_test(name program arguments...)
                    name, command = (words[0] if words else "?"), words[1:]
                if not command or command[0] != REAPER:
                    faults.append("%s:%d: %s runs %s" % (os.path.relpath(path, root), line, name,
                                                         command[0] if command else "nothing"))
    return faults


def build_faults(build):
    """'test: program' for every test registered in the build whose command does not begin with the reaper."""
    listed = subprocess.run(["ctest", "--test-dir", build, "--show-only=json-v1"], capture_output=True, text=True,
                            check=True)
    reaper = os.path.join(build, "tests", "test_reaper")
    faults = []
    for test in json.loads(listed.stdout).get("tests", []):
        command = test.get("command") or []
        # A test program not built yet stands in with a placeholder of no command until its cases are listed.
        if not command and test["name"].endswith("_NOT_BUILT"):
            continue
        if not command or os.path.realpath(command[0]) != os.path.realpath(reaper):
            faults.append("%s: %s" % (test["name"], command[0] if command else "no command"))
    return faults


def self_test():
    cases = [  # (CMake text, the tests it must report)
        ("add_test(NAME Good COMMAND ${KYV_TEST_REAPER} prog a)\n", []),
        ("add_test(NAME Bare COMMAND prog a)\n", ["Bare"]),
        ("  add_test(NAME Multi\n      COMMAND ${KYV_PYTHON3} x.py # ${KYV_TEST_REAPER} in a comment\n  )\n",
         ["Multi"]),
        ("add_test(NAME Nested COMMAND ${KYV_TEST_REAPER} $<TARGET_FILE:prog> \"a (b)\")\n", []),
        ("add_test(Old prog a)\n", ["Old"]),
        ("add_test(NAME Wd WORKING_DIRECTORY ${X} COMMAND ${KYV_TEST_REAPER} prog)\n", []),
        ("# add_test(NAME Commented COMMAND prog)\nmy_add_test(NAME Other COMMAND prog)\n", []),
    ]
    failed = False
    for text, expected in cases:
        with tempfile.TemporaryDirectory() as root:
            os.makedirs(os.path.join(root, "lib", "x"))
            with open(os.path.join(root, "lib", "x", "CMakeLists.txt"), "w") as f:
                f.write(text)
            # A build folder's own files are not the tree's.
            os.makedirs(os.path.join(root, "build"))
            with open(os.path.join(root, "build", "CMakeLists.txt"), "w") as f:
                f.write("add_test(NAME InBuild COMMAND prog)\n")
            reported = [fault.split(": ")[1].split(" ")[0] for fault in source_faults(root)]
            if reported != expected:
                print("for %r: reported %s, expected %s" % (text, reported, expected))
                failed = True
    return 1 if failed else 0


def main():
    if sys.argv[1:] == ["--self-test"]:
        return self_test()
    source, build = sys.argv[1], sys.argv[2]
    faults = source_faults(source) + build_faults(build)
    for fault in faults:
        print("not under the test reaper: " + fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
