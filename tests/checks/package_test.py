#!/usr/bin/python3
"""The suite as its Debian package lays it on a machine.

    package_test.py build SOURCE BUILD       scripts/package from the build, into BUILD/test-output/package
    package_test.py contents SOURCE BUILD    lintian, the desktop entries, the search paths of the binaries,
                                             the path links, no reference to the build tree
    package_test.py unpacked SOURCE BUILD    the programs of the unpacked package (dpkg-deb -x) in a folder of
                                             their own: the centre supervising the virtual printer, a page job
                                             printed through the spooler, KyvCom reading the firmware
    package_test.py installed SOURCE BUILD   the package's files at their places and its maintainer scripts:
                                             the machine root, the centre installed for automatic start, the
                                             boot unit's start and stop, removal and purge

The last two run in a mount namespace of their own (root only) in which the build and source trees are empty
folders, so that nothing can be taken from them, and /var/lib is a private, empty file system: the machine
root /var/lib/kyvern is the test's own. "installed" also lays the package's /usr/lib and /usr/bin over the
machine's (an overlay seen only in the namespace) and hides /etc/systemd/system and /run/systemd, so that its
maintainer scripts act on nothing of the machine. A check that lacks its tool (or root) is skipped with a
message; the test then exits with 77 (skipped).
"""

import glob
import grp
import os
import re
import shlex
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import time

SKIPPED = 77
PACKAGE = "kyvern-suite"
PROGRAM_DIR = "/usr/lib/kyvern"
UNIT = "kyvern-suite.service"
CENTRE = "QuillonSvc"
PRINTER = "Virtual Card Printer"
DRIVER = "Kyvern Duvo Card Printer"
MACHINE_ROOT = "/var/lib/kyvern"
# The bound the boot unit's stop gives a service for its stop control (kyvern-services), and the time it gives
# one that ran on for SIGTERM.
STOP_BOUND_S = 30
END_BOUND_S = 5


class Skip(Exception):
    pass


def say(text):
    print(text, flush=True)


def run(args, timeout=120, check=True, env=None, **kwargs):
    done = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, universal_newlines=True,
                          timeout=timeout, env=env, **kwargs)
    if check and done.returncode != 0:
        raise AssertionError("%s exited with %d:\n%s" % (" ".join(map(shlex.quote, args)), done.returncode,
                                                         done.stdout))
    return done


def wait_for(predicate, timeout, what):
    """Polls predicate until it holds; the bound is for "it never comes", not for speed."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError("%s: not within %d s" % (what, timeout))
        time.sleep(0.1)


def need_tool(tool):
    path = shutil.which(tool)
    if path is None:
        raise Skip("%s is not installed (scripts/install-deps installs it)" % tool)
    return path


def package_folder(build):
    return os.path.join(build, "test-output", "package")


def package_path(build):
    debs = glob.glob(os.path.join(package_folder(build), PACKAGE + "_*.deb"))
    if len(debs) != 1:
        raise Skip("no package in %s: the step Package.Build did not make one" % package_folder(build))
    return debs[0]


def is_elf(path):
    with open(path, "rb") as f:
        return f.read(4) == b"\x7fELF"


def unpack(deb, folder):
    os.makedirs(folder)
    run(["dpkg-deb", "-x", deb, folder])
    return folder


def unit_commands(unit_path):
    """The unit's start and stop commands as argument vectors (the "-" that ignores a failure taken off)."""
    commands = {}
    with open(unit_path) as f:
        for line in f:
            match = re.match(r"^(ExecStart|ExecStop)=(.*)$", line.strip())
            if match:
                commands[match.group(1)] = shlex.split(match.group(2).lstrip("-@+!"))
    return commands["ExecStart"], commands["ExecStop"]


# ---- build ----------------------------------------------------------------------------------------------------

def check_build(source, build):
    for tool in ("dpkg-deb", "dpkg-shlibdeps", "strip"):
        need_tool(tool)
    output = package_folder(build)
    shutil.rmtree(output, ignore_errors=True)
    os.makedirs(output)
    started = time.monotonic()
    done = run(["bash", os.path.join(source, "scripts", "package"), "-o", output], timeout=600,
               env=dict(os.environ, BUILD_DIR=build))
    say(done.stdout.rstrip())
    deb = done.stdout.strip().splitlines()[-1]
    assert os.path.isfile(deb) and os.path.dirname(deb) == output, deb
    say("package built in %.1f s" % (time.monotonic() - started))


# ---- contents -------------------------------------------------------------------------------------------------

def check_lintian(deb):
    lintian = need_tool("lintian")
    done = run([lintian, "-I", "--fail-on", "error,warning", deb], timeout=600, check=False)
    kept = [line for line in done.stdout.splitlines()
            if re.match(r"^[EW]: ", line) or re.search(r"\b(unused|mismatched|malformed)-override\b", line)]
    if done.returncode != 0 or kept:
        raise AssertionError("lintian (errors, warnings without an override, overrides that match nothing):\n" +
                             "\n".join(kept or done.stdout.splitlines()))
    say("lintian: no error, no warning without its override")


def check_desktop_entries(tree):
    validate = need_tool("desktop-file-validate")
    entries = sorted(glob.glob(os.path.join(tree, "usr/share/applications/*.desktop")))
    names = [os.path.basename(e) for e in entries]
    expected = ["kyvern-log-wizard.desktop", "kyvern-printer-centre.desktop", "kyvern-update-tool.desktop",
                "kyvern-update-wizard.desktop"]
    assert names == expected, names
    for entry in entries:
        run([validate, entry])
        with open(entry, encoding="utf-8") as f:
            lines = f.read().splitlines()
        exec_line = [line for line in lines if line.startswith("Exec=")]
        # Named in each of the suite's languages.
        untranslated = [key for key in ("Name[fr]", "Name[ar]") if not any(l.startswith(key + "=") for l in lines)]
        assert not untranslated, (entry, untranslated)
        program = shlex.split(exec_line[0][len("Exec="):])[0]
        assert program.startswith(PROGRAM_DIR + "/"), (entry, program)
        assert os.access(tree + program, os.X_OK), (entry, program)
    say("desktop entries valid: " + ", ".join(names))


def check_binaries(tree, build):
    """Every binary looks for libraries in its own folder only, finds every one it needs there or in the system,
    and no file of the package names the build tree."""
    readelf = need_tool("readelf")
    programs = tree + PROGRAM_DIR
    marker = os.fsencode(os.path.realpath(build))
    elves, naming_build = [], []
    for folder, _, files in os.walk(tree):
        for name in files:
            path = os.path.join(folder, name)
            if os.path.islink(path):
                continue
            with open(path, "rb") as f:
                data = f.read()
            if marker in data:
                naming_build.append(os.path.relpath(path, tree))
            if data[:4] == b"\x7fELF":
                elves.append(path)
    assert not naming_build, "files that name the build tree %s: %s" % (build, naming_build)
    assert elves and all(p.startswith(programs + "/") for p in elves), elves
    wrong = []
    for path in elves:
        dynamic = run([readelf, "-d", path]).stdout
        if "(RPATH)" in dynamic:
            wrong.append("%s: RPATH" % path)
        for match in re.finditer(r"\(RUNPATH\)\s+Library runpath: \[(.*)\]", dynamic):
            if any(not entry.startswith("$ORIGIN") for entry in match.group(1).split(":")):
                wrong.append("%s: RUNPATH %s" % (os.path.relpath(path, tree), match.group(1)))
    assert not wrong, "search paths outside the program folder:\n" + "\n".join(wrong)
    missing = []
    for path in elves:
        libraries = run(["ldd", path], check=False).stdout
        missing += ["%s: %s" % (os.path.relpath(path, tree), line.strip())
                    for line in libraries.splitlines() if "not found" in line]
    assert not missing, "libraries not found:\n" + "\n".join(missing)
    stripped = [p for p in elves if ".symtab" in run([readelf, "-S", "-W", p]).stdout]
    assert not stripped, "not stripped: %s" % stripped
    say("%d binaries: stripped, search path $ORIGIN, every library found, no file names the build tree" %
        len(elves))


def check_path_links(tree):
    links = sorted(os.listdir(os.path.join(tree, "usr/bin")))
    for name in ("kyvsc", "kyvspool", "kyvreg", "KyvCom", "DriverBench", "kyvprinterctl"):
        assert name in links, (name, links)
    for name in links:
        link = os.path.join(tree, "usr/bin", name)
        target = os.readlink(link)
        assert target == "../lib/kyvern/" + name, (name, target)
        resolved = os.path.join(tree, "usr/bin", target)
        assert is_elf(resolved) and os.access(resolved, os.X_OK), name
    say("on the path: " + " ".join(links))


def check_contents(source, build):
    need_tool("dpkg-deb")
    deb = package_path(build)
    skipped = []
    work = tempfile.mkdtemp(prefix="kyv-package-contents-")
    try:
        tree = unpack(deb, os.path.join(work, "tree"))
        fields = run(["dpkg-deb", "-f", deb, "Depends", "Architecture", "Version"]).stdout
        assert re.search(r"^Depends: .*\blibc6 \(>= [^)]+\)", fields, re.M), fields
        assert re.search(r"\blibqt5widgets5\b", fields), fields
        control = os.path.join(work, "control")
        run(["dpkg-deb", "-e", deb, control])
        for script in ("postinst", "prerm", "postrm"):
            run(["sh", "-n", os.path.join(control, script)])
        start, stop = unit_commands(os.path.join(tree, "usr/lib/systemd/system", UNIT))
        assert start == [PROGRAM_DIR + "/kyvsc", "start-auto"], start
        assert os.access(tree + stop[0], os.X_OK), stop
        check_path_links(tree)
        for check in (lambda: check_lintian(deb), lambda: check_desktop_entries(tree),
                      lambda: check_binaries(tree, build)):
            try:
                check()
            except Skip as skip:
                say("skipped: %s" % skip)
                skipped.append(str(skip))
    finally:
        shutil.rmtree(work)
    if skipped:
        raise Skip("; ".join(skipped))


# ---- the namespace --------------------------------------------------------------------------------------------

def in_namespace(mode, source, build, prepare):
    """Runs this file's inner part MODE in a mount namespace with the build and source trees hidden. prepare(work)
    gives the shell lines that lay the namespace's file systems out first."""
    check_namespace()
    need_tool("dpkg-deb")
    deb = package_path(build)
    work = tempfile.mkdtemp(prefix="kyv-package-")
    real_work = os.path.realpath(work)
    for tree_root in (source, build):
        real = os.path.realpath(tree_root)
        if real_work == real or real_work.startswith(real + "/"):
            raise AssertionError("the temporary folder %s lies in %s: set TMPDIR elsewhere" % (work, real))
    try:
        unpack(deb, os.path.join(work, "tree"))
        run(["dpkg-deb", "-e", deb, os.path.join(work, "control")])
        os.makedirs(os.path.join(work, "empty"))
        os.makedirs(os.path.join(work, "home"))
        shutil.copy(os.path.abspath(__file__), os.path.join(work, "package_test.py"))
        lines = ["set -e", "mount -t tmpfs -o mode=0755 kyvtest /var/lib"] + prepare(work)
        # The build tree first: it may lie in the source tree, which then hides it as well.
        for hidden in (build, source):
            lines.append('if [ -d %s ]; then mount --bind %s %s; fi' %
                         (shlex.quote(hidden), shlex.quote(os.path.join(work, "empty")), shlex.quote(hidden)))
        inner = [sys.executable, os.path.join(work, "package_test.py"), "inner-" + mode, work,
                 os.path.realpath(source), os.path.realpath(build)]
        lines.append("exec " + " ".join(shlex.quote(a) for a in inner))
        env = {"PATH": "/usr/sbin:/usr/bin:/sbin:/bin", "HOME": os.path.join(work, "home"), "LANG": "C.UTF-8",
               "PYTHONDONTWRITEBYTECODE": "1"}
        done = subprocess.run(["unshare", "-m", "--propagation", "private", "sh", "-c", "\n".join(lines)], env=env,
                              stdin=subprocess.DEVNULL, timeout=400)
        left = end_namespace_processes(os.path.join(work, "namespace"))
        if done.returncode not in (0, SKIPPED):
            raise AssertionError("the run in the namespace failed (exit code %d)" % done.returncode)
        if left:
            raise AssertionError("processes left running in the namespace: %s" % left)
        if done.returncode == SKIPPED:
            raise Skip("the run in the namespace skipped a part")
    finally:
        end_namespace_processes(os.path.join(work, "namespace"))
        shutil.rmtree(work, ignore_errors=True)


def end_namespace_processes(namespace_file):
    """Ends what still runs in the run's namespace (a service that outlived a failure); returns their pids."""
    try:
        with open(namespace_file) as f:
            namespace = f.read().strip()
    except OSError:
        return []
    left = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            if os.readlink("/proc/%s/ns/mnt" % entry) == namespace:
                os.kill(int(entry), signal.SIGKILL)
                left.append(int(entry))
        except OSError:
            continue
    return left


class Machine:
    """The programs of one program folder on the namespace's machine root (the default, /var/lib/kyvern)."""

    def __init__(self, work, programs):
        self.work = work
        self.programs = programs
        self.env = {"PATH": "/usr/sbin:/usr/bin:/sbin:/bin", "HOME": os.path.join(work, "home"),
                    "LANG": "C.UTF-8"}
        self.emulator = None
        with open(os.path.join(work, "namespace"), "w") as f:
            f.write(os.readlink("/proc/self/ns/mnt"))

    def tool(self, *args, **kwargs):
        return run([os.path.join(self.programs, args[0])] + list(args[1:]), env=self.env, **kwargs)

    def query(self, name=CENTRE):
        done = self.tool("kyvsc", "query", name, check=False)
        if done.returncode != 0:
            return None
        fields = {}
        for line in done.stdout.splitlines():
            key, _, value = line.partition(":")
            fields[key.strip()] = value.strip()
        return fields

    def state(self, name=CENTRE):
        fields = self.query(name)
        return fields["STATE"].split()[1] if fields else None

    def start_printer(self):
        ready = os.path.join(self.work, "emulator.ready")
        self.journal = os.path.join(self.work, "emulator-journal.jsonl")
        self.emulator = subprocess.Popen(
            [os.path.join(self.programs, "kyvern-emulator"), "--listen", "127.0.0.1:0", "--control",
             os.path.join(self.work, "emulator.sock"), "--ready-file", ready, "--journal", self.journal],
            env=self.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
        wait_for(lambda: os.path.exists(ready) and os.path.getsize(ready) > 0, 30, "the virtual printer's start")
        with open(ready) as f:
            address = f.read().strip()
        port = "IP_" + address.split(":")[0]
        self.tool("kyvspool", "driver", "add", DRIVER, "--manufacturer", "Kyvern", "--filter",
                  os.path.join(self.programs, "DriverBench"), "--filter-arg", "-filter", "--replace")
        self.tool("kyvspool", "port", "add", port, "--monitor", "TCPMON.DLL", "--address", address, "--replace")
        self.tool("kyvspool", "printer", "add", PRINTER, "--driver", DRIVER, "--port", port, "--bidi")
        return address

    def wait_centre_running(self):
        wait_for(lambda: self.state() == "RUNNING", 90, "the centre service running")

    def stop_all(self):
        services = os.path.join(self.programs, "kyvern-services")
        if os.path.exists(os.path.join(MACHINE_ROOT, "machine.db")) and os.path.exists(services):
            run([services, "stop", "--wait", "20000"], env=self.env, check=False, timeout=60)
        if self.emulator is not None and self.emulator.poll() is None:
            self.emulator.terminate()
            try:
                self.emulator.wait(20)
            except subprocess.TimeoutExpired:
                self.emulator.kill()
                self.emulator.wait()

    def show_logs(self):
        for log in sorted(glob.glob(os.path.join(MACHINE_ROOT, "log", "*.log"))):
            with open(log, errors="replace") as f:
                tail = f.read()[-4000:]
            say("---- %s\n%s" % (log, tail))


def snapshot(folder):
    seen = {}
    for path, folders, files in os.walk(folder):
        for name in folders + files:
            full = os.path.join(path, name)
            st = os.lstat(full)
            seen[os.path.relpath(full, folder)] = (st.st_mode, st.st_size, st.st_mtime_ns)
    return seen


def check_trees_hidden(source, build):
    for tree_root in (source, build):
        assert not os.path.exists(tree_root) or os.listdir(tree_root) == [], "%s is not hidden" % tree_root
    assert not os.path.exists(os.path.join(build, "bin", "kyvsc")), "the build's programs are there"


def check_machine_root():
    st = os.stat(MACHINE_ROOT)
    assert stat.S_IMODE(st.st_mode) == 0o2770, oct(st.st_mode)
    assert st.st_uid == 0 and st.st_gid == grp.getgrnam("kyvern").gr_gid, (st.st_uid, st.st_gid)


def check_groups():
    for group in ("kyvern", "kyvern-admin"):
        try:
            grp.getgrnam(group)
        except KeyError:
            raise Skip("the group %s is missing (scripts/install-deps makes it; the maintainer scripts would add "
                       "it to this machine)" % group)


def check_namespace(overlay=False):
    """The runs need a mount namespace in which file systems can be mounted (root, and a container that allows
    it); "installed" also an overlay file system and systemd's unit folder to hide."""
    if os.geteuid() != 0:
        raise Skip("needs root: the run takes place in a mount namespace of its own")
    need_tool("unshare")
    if overlay and not os.path.isdir("/etc/systemd/system"):
        raise Skip("/etc/systemd/system is missing: systemd is not installed (scripts/install-deps installs it)")
    with tempfile.TemporaryDirectory(prefix="kyv-namespace-") as work:
        os.makedirs(os.path.join(work, "lower"))
        os.makedirs(os.path.join(work, "mount"))
        if overlay:
            what, mount = "an overlay file system", ["-t", "overlay", "kyvtest", "-o",
                                                     "lowerdir=%s:/usr/lib" % os.path.join(work, "lower")]
        else:
            what, mount = "a file system in a mount namespace", ["-t", "tmpfs", "kyvtest"]
        done = run(["unshare", "-m", "mount"] + mount + [os.path.join(work, "mount")], check=False)
        if done.returncode != 0:
            raise Skip("%s cannot be mounted here: %s" % (what, done.stdout.strip()))


# ---- unpacked -------------------------------------------------------------------------------------------------

def prepare_unpacked(work):
    return []


def inner_unpacked(work, source, build):
    check_trees_hidden(source, build)
    programs = os.path.join(work, "tree") + PROGRAM_DIR
    before = snapshot(programs)
    machine = Machine(work, programs)
    try:
        # What the package's postinst does with the machine root and the centre.
        run([os.path.join(programs, "kyvern-services"), "setup"], env=machine.env)
        check_machine_root()
        centre = machine.query()
        assert centre["START_TYPE"] == "auto" and centre["PROGRAM"] == os.path.join(programs, CENTRE), centre

        address = machine.start_printer()
        firmware = machine.tool("KyvCom", "-p", PRINTER, "Rfv").stdout.strip()
        assert firmware == "F1301", firmware
        say("KyvCom read the firmware of the virtual printer on %s: %s" % (address, firmware))

        machine.tool("kyvsc", "start", CENTRE)
        machine.wait_centre_running()
        wait_for(lambda: machine.tool("kyvspool", "data", "get", PRINTER, "DsUser", "UIPrinterInfo",
                                      check=False).returncode == 0, 90, "the centre's data of the printer")
        say("the centre service supervises %s" % PRINTER)

        card = os.path.join(programs, "Samples", "card.bmp")
        job = machine.tool("kyvspool", "job", "submit", PRINTER, "--page", card, "--document", "Sample card",
                           "--wait", "120000", timeout=180).stdout.split()[0]
        shown = machine.tool("kyvspool", "job", "show", job).stdout
        assert re.search(r"^state: printed$", shown, re.M), shown
        with open(machine.journal) as f:
            assert '"complete":true' in f.read().replace(" ", ""), "the printer's journal holds no complete job"
        say("page job %s printed through the spooler" % job)

        machine.tool("kyvsc", "stop", CENTRE, "--wait", "30000", timeout=60)
        # Its print log, beside it as it sees it, lies in the machine root's log folder.
        assert os.path.getsize(os.path.join(MACHINE_ROOT, "log", "Prnlog.log")) > 0
        run([os.path.join(programs, "kyvern-services"), "remove"], env=machine.env)
        assert machine.query() is None, "the centre service is still installed"
        machine.stop_all()
        after = snapshot(programs)
        changed = sorted(k for k in set(before) | set(after) if before.get(k) != after.get(k))
        assert not changed, "written into the program folder: %s" % changed
    except BaseException:
        machine.show_logs()
        raise
    finally:
        machine.stop_all()


# ---- installed ------------------------------------------------------------------------------------------------

def prepare_installed(work):
    tree = os.path.join(work, "tree")
    lines = []
    for folder in ("usr/lib", "usr/bin"):
        lines.append("mount -t overlay kyvtest -o lowerdir=%s:/%s /%s" %
                     (shlex.quote(os.path.join(tree, folder)), folder, folder))
    lines.append("mount -t tmpfs -o mode=0755 kyvtest /etc/systemd/system")
    lines.append("if [ -d /run/systemd ]; then mount -t tmpfs -o mode=0755 kyvtest /run/systemd; fi")
    return lines


def inner_installed(work, source, build):
    check_trees_hidden(source, build)
    control = os.path.join(work, "control")
    machine = Machine(work, PROGRAM_DIR)
    env = machine.env
    unit = os.path.join("/usr/lib/systemd/system", UNIT)
    skipped = []

    def maintainer_script(name, *args, **kwargs):
        # As dpkg runs them (deb-systemd-helper acts only for a script dpkg runs).
        script_env = dict(env, DPKG_MAINTSCRIPT_PACKAGE=PACKAGE, DPKG_MAINTSCRIPT_NAME=name,
                          DPKG_MAINTSCRIPT_ARCH=run(["dpkg", "--print-architecture"]).stdout.strip())
        return run([os.path.join(control, name)] + list(args), env=script_env, **kwargs)

    try:
        analyze = shutil.which("systemd-analyze")
        if analyze:
            done = run([analyze, "verify", unit], env=env, check=False)
            about = [line for line in done.stdout.splitlines() if UNIT in line]
            assert done.returncode == 0 and not about, done.stdout
            say("systemd-analyze verify: %s is sound" % UNIT)
        else:
            say("skipped: systemd-analyze is not installed (scripts/install-deps installs systemd)")
            skipped.append("systemd-analyze")
        with open(unit) as f:
            timeout = re.search(r"^TimeoutStopSec=(\d+)$", f.read(), re.M)
        assert timeout and int(timeout.group(1)) > STOP_BOUND_S + END_BOUND_S, "the unit's stop time-out"

        maintainer_script("postinst", "configure", "")
        check_machine_root()
        centre = machine.query()
        assert centre["START_TYPE"] == "auto" and centre["PROGRAM"] == PROGRAM_DIR + "/" + CENTRE, centre
        assert machine.state() == "STOPPED"
        wants = "/etc/systemd/system/multi-user.target.wants/" + UNIT
        assert os.path.islink(wants) and os.path.realpath(wants) == os.path.realpath(unit), "the unit is not enabled"
        assert run(["kyvsc", "list"], env=env).stdout.count(CENTRE) >= 1  # the tools are on the path
        say("postinst: machine root %s, %s installed for automatic start, %s enabled" % (MACHINE_ROOT, CENTRE, UNIT))

        start, stop = unit_commands(unit)
        done = run(start, env=env, timeout=200)
        assert ('Service "%s" started.' % CENTRE) in done.stdout, done.stdout
        machine.wait_centre_running()
        say("the unit's start (%s) started the centre service" % " ".join(start))
        started = time.monotonic()
        run(stop, env=env, timeout=STOP_BOUND_S + END_BOUND_S + 30)
        took = time.monotonic() - started
        centre = machine.query()
        assert centre["STATE"].split()[1] == "STOPPED" and centre["WIN32_EXIT_CODE"] == "0", centre
        assert took <= STOP_BOUND_S, "the unit's stop took %.1f s" % took
        say("the unit's stop (%s) stopped it with its stop control in %.1f s" % (" ".join(stop), took))

        # The next boot starts it again; the removal stops it and takes it out of the table.
        run(start, env=env, timeout=200)
        machine.wait_centre_running()
        pid = int(machine.query()["PID"])
        maintainer_script("prerm", "remove", timeout=STOP_BOUND_S + END_BOUND_S + 30)
        assert machine.query() is None, "the centre service is still installed after the removal"
        assert not os.path.exists("/proc/%d" % pid) or open("/proc/%d/stat" % pid).read().split()[2] == "Z"
        maintainer_script("postrm", "remove")
        assert os.path.exists(os.path.join(MACHINE_ROOT, "machine.db")), "the removal took the machine's data"
        maintainer_script("postrm", "purge")
        assert not os.path.exists(MACHINE_ROOT), "the purge left the machine root"
        assert not os.path.lexists(wants), "the purge left the unit enabled"
        say("prerm remove: services stopped and removed; postrm remove kept the data, purge deleted them")
    except BaseException:
        if os.path.exists(MACHINE_ROOT):
            machine.show_logs()
        raise
    finally:
        machine.stop_all()
    if skipped:
        raise Skip(", ".join(skipped))


def main():
    mode = sys.argv[1]
    try:
        if mode.startswith("inner-"):
            work, source, build = sys.argv[2:5]
            {"inner-unpacked": inner_unpacked, "inner-installed": inner_installed}[mode](work, source, build)
        else:
            source, build = os.path.realpath(sys.argv[2]), os.path.realpath(sys.argv[3])
            if mode == "build":
                check_build(source, build)
            elif mode == "contents":
                check_contents(source, build)
            elif mode == "unpacked":
                check_groups()
                in_namespace("unpacked", source, build, prepare_unpacked)
            elif mode == "installed":
                check_groups()
                check_namespace(overlay=True)
                in_namespace("installed", source, build, prepare_installed)
            else:
                raise SystemExit("unknown mode " + mode)
    except Skip as skip:
        say("skipped: %s" % skip)
        sys.exit(SKIPPED)


if __name__ == "__main__":
    main()
