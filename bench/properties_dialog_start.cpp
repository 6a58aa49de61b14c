// The properties dialog as it ships, beside a bare Qt Widgets program showing one dialog, on a private X server
// (Xvfb). build/bin/DKyvUIP runs with build/bin's files only (its plug-ins, its data and the sample model) for
// the virtual printer (kyvern-emulator on 127.0.0.1:0), registered with the spooler as the run command
// registers it; the supervised run has the centre service running and uses the supervised services file.
//   DialogOnItsOwn     the dialog talking to the printer itself (no centre service)
//   DialogSupervised   the dialog of a printer the centre service supervises
//   BareDialog         QApplication, one QDialog shown (this program, started with --bare-dialog)
// Figures of each (medians over the iterations; the iteration time is the first paint):
//   paint_ms   launch -> the window's first paint (mapped and drawn: its centre pixel is no longer the
//              server's black)
//   values_ms  launch -> the last answer the dialog received by itself (its debug log's last "[Post] [pass]"
//              or "[Get] [pass]" line once it has been quiet for 700 ms): the shown page's values are in
//   close_ms   the window manager's close request (WM_DELETE_WINDOW) -> the process has ended
// The ratios of interest: each figure of a dialog over the bare dialog's paint_ms / close_ms of the same run.
#include "ChildProcess.h"
#include "TempMachineRoot.h"

#include <QApplication>
#include <QDialog>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::system_clock;

const char* const kPrinter = "Virtual Card Printer";
const char* const kDriver = "Kyvern Duvo Card Printer";
const char* const kCentre = "QuillonSvc";

std::string gSelf;

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

template <typename Predicate> bool WaitFor(Predicate predicate, int timeoutMs, int stepUs = 1000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!predicate()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(stepUs));
    }
    return true;
}

int Tool(const std::string& tool, const std::vector<std::string>& args, std::string* output = nullptr) {
    std::string ignored;
    return kyvtest::RunProgram(kyvtest::BinDir() + "/" + tool, args, 60000, output != nullptr ? output : &ignored);
}

double Median(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// A private X server with a black root (an unpainted window shows black), ended with the program.
class XServer {
public:
    XServer() {
        int fds[2];
        if (::pipe(fds) != 0) {
            return;
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-br", "-nolisten",
                     "tcp", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        std::string number;
        char c = 0;
        while (::read(fds[0], &c, 1) == 1 && c != '\n') {
            number += c;
        }
        ::close(fds[0]);
        if (number.empty()) {
            return;
        }
        name_ = ":" + number;
        display_ = XOpenDisplay(name_.c_str());
    }
    ~XServer() {
        if (display_ != nullptr) {
            XCloseDisplay(display_);
        }
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    Display* X() const { return display_; }
    const std::string& Name() const { return name_; }

    // The mapped top-level window of the process at least minWidth wide, or 0.
    Window WindowOf(pid_t pid, int minWidth) const {
        const Atom pidAtom = XInternAtom(display_, "_NET_WM_PID", False);
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        Window found = 0;
        if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count) == 0) {
            return 0;
        }
        for (unsigned int i = 0; i < count && found == 0; ++i) {
            Atom type = 0;
            int format = 0;
            unsigned long items = 0;
            unsigned long after = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(display_, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                                   &after, &data) == Success &&
                data != nullptr && items == 1 && static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid) {
                XWindowAttributes attributes;
                if (XGetWindowAttributes(display_, children[i], &attributes) != 0 &&
                    attributes.map_state == IsViewable && attributes.width >= minWidth) {
                    found = children[i];
                }
            }
            if (data != nullptr) {
                XFree(data);
            }
        }
        if (children != nullptr) {
            XFree(children);
        }
        return found;
    }

    // The window has drawn itself: its centre pixel is no longer black.
    bool Painted(Window window) const {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display_, window, &attributes) == 0 || attributes.map_state != IsViewable) {
            return false;
        }
        XImage* image =
            XGetImage(display_, window, attributes.width / 2, attributes.height / 2, 1, 1, AllPlanes, ZPixmap);
        if (image == nullptr) {
            return false;
        }
        const bool drawn = (XGetPixel(image, 0, 0) & 0xffffff) != 0;
        XDestroyImage(image);
        return drawn;
    }

    // What a window manager sends when the user closes the window.
    void RequestClose(Window window) const {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display_, window, False, NoEventMask, &event);
        XFlush(display_);
    }

private:
    pid_t pid_ = -1;
    std::string name_;
    Display* display_ = nullptr;
};

XServer* gX = nullptr;

struct Run {
    double paintMs = -1;
    double valuesMs = -1;
    double closeMs = -1;
};

// The wall-clock time of a debug log line ("... 2026/12/16 10:40:22.264 : ...").
bool LineTime(const std::string& line, Clock::time_point* at) {
    const size_t colon = line.find(" : ");
    if (colon == std::string::npos || colon < 23) {
        return false;
    }
    std::tm tm{};
    int ms = 0;
    if (std::sscanf(line.c_str() + colon - 23, "%d/%d/%d %d:%d:%d.%d", &tm.tm_year, &tm.tm_mon, &tm.tm_mday,
                    &tm.tm_hour, &tm.tm_min, &tm.tm_sec, &ms) != 7) {
        return false;
    }
    tm.tm_year -= 1900;
    tm.tm_mon -= 1;
    tm.tm_isdst = -1;
    *at = Clock::from_time_t(std::mktime(&tm)) + std::chrono::milliseconds(ms);
    return true;
}

// The time of the last answer the dialog logged before `before` (the close request).
bool LastAnswer(const std::string& log, Clock::time_point before, Clock::time_point* at) {
    std::istringstream lines(log);
    bool found = false;
    for (std::string line; std::getline(lines, line);) {
        Clock::time_point time;
        if ((line.find("[Post] [pass]") != std::string::npos || line.find("[Get] [pass]") != std::string::npos) &&
            LineTime(line, &time) && time <= before) {
            *at = time;
            found = true;
        }
    }
    return found;
}

// One start of a program on the X server: launch -> painted, (dialog) quiet -> close -> end.
Run StartAndClose(const std::string& program, const std::vector<std::string>& args, const std::string& log,
                  std::string* failure) {
    Run run;
    if (!log.empty()) {
        ::unlink(log.c_str());
    }
    const Clock::time_point launch = Clock::now();
    kyvtest::ChildProcess child(program, args, {{"DISPLAY", gX->Name()}, {"QT_QPA_PLATFORM", "xcb"}});
    Window window = 0;
    if (!WaitFor([&] { return (window = gX->WindowOf(child.Pid(), 400)) != 0 && gX->Painted(window); }, 60000, 500)) {
        *failure = program + " showed no window";
        child.Kill(SIGKILL);
        return run;
    }
    run.paintMs = Ms(Clock::now() - launch);
    if (!log.empty()) {
        // Quiet: the dialog has done what it does by itself.
        size_t size = 0;
        auto quietSince = std::chrono::steady_clock::now();
        WaitFor(
            [&] {
                const size_t now = ReadText(log).size();
                if (now != size) {
                    size = now;
                    quietSince = std::chrono::steady_clock::now();
                }
                return std::chrono::steady_clock::now() - quietSince > std::chrono::milliseconds(700);
            },
            60000, 20000);
        Clock::time_point answered;
        if (LastAnswer(ReadText(log), Clock::now(), &answered)) {
            run.valuesMs = std::max(run.paintMs, Ms(answered - launch));
        }
    }
    const auto closing = Clock::now();
    gX->RequestClose(window);
    int code = 0;
    if (!child.Wait(60000, &code)) {
        *failure = program + " did not end after the close";
        child.Kill(SIGKILL);
        return run;
    }
    run.closeMs = Ms(Clock::now() - closing);
    return run;
}

void Report(benchmark::State& state, const std::vector<Run>& runs) {
    std::vector<double> paint;
    std::vector<double> values;
    std::vector<double> close;
    for (const Run& run : runs) {
        paint.push_back(run.paintMs);
        values.push_back(run.valuesMs);
        close.push_back(run.closeMs);
    }
    state.counters["paint_ms"] = Median(paint);
    state.counters["values_ms"] = Median(values);
    state.counters["close_ms"] = Median(close);
}

// The virtual printer registered with the spooler as the run command registers it, optionally supervised by
// the centre service; the dialog's debug log switched on.
class Machine {
public:
    explicit Machine(bool supervised) : supervised_(supervised) {
        const std::string bin = kyvtest::BinDir();
        const std::string work = root_.Path() + "/work";
        fs::create_directories(work);
        fs::create_directories(root_.Path() + "/log");
        const std::string ready = work + "/emulator.ready";
        emulator_ = std::make_unique<kyvtest::ChildProcess>(
            bin + "/kyvern-emulator",
            std::vector<std::string>{"--listen", "127.0.0.1:0", "--control", work + "/emulator.sock", "--ready-file",
                                     ready, "--journal", root_.Path() + "/log/emulator-journal.jsonl"});
        if (!WaitFor([&] { return !ReadText(ready).empty(); }, 10000)) {
            failure_ = "the virtual printer did not start";
            return;
        }
        std::string address = ReadText(ready);
        address.erase(address.find_last_not_of("\r\n") + 1);
        const std::string port = "IP_" + address.substr(0, address.find(':'));
        Tool("kyvspool", {"driver", "add", kDriver, "--manufacturer", "Kyvern", "--filter", bin + "/DriverBench",
                          "--filter-arg", "-filter", "--replace"});
        Tool("kyvspool", {"port", "add", port, "--monitor", "TCPMON.DLL", "--address", address, "--replace"});
        std::vector<std::string> printer{"printer", "add", kPrinter, "--driver", kDriver, "--port", port};
        if (supervised) {
            printer.push_back("--bidi");
        }
        Tool("kyvspool", printer);
        Tool("kyvreg", {"set", "HKLM\\Software\\Kyvern Duvo Printer", "KASPGUI", "dword", "1"});
        if (supervised) {
            Tool("kyvsc", {"install", kCentre, bin + "/QuillonSvc", "--display", kCentre, "--start", "demand"});
            Tool("kyvsc", {"start", kCentre});
            for (const char* group :
                 {"UIPrinterInfo", "UIRibbonInfo", "UIOptionInfo", "UICleaningInfo", "UISettings"}) {
                if (!WaitFor(
                        [&] {
                            return Tool("kyvspool", {"data", "get", kPrinter, "DsUser", group}) == 0;
                        },
                        60000, 200000)) {
                    failure_ = std::string("the centre service did not publish ") + group;
                    return;
                }
            }
        }
    }
    ~Machine() {
        if (supervised_) {
            Tool("kyvsc", {"stop", kCentre, "--wait", "30000"});
            Tool("kyvsc", {"remove", kCentre});
        }
        if (emulator_ != nullptr) {
            emulator_->Kill(SIGTERM);
            int code = 0;
            emulator_->Wait(10000, &code);
        }
    }
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    const std::string& Failure() const { return failure_; }
    std::string Log() const { return root_.Path() + "/log/debug.log"; }

private:
    kyvtest::TempMachineRoot root_;
    bool supervised_;
    std::unique_ptr<kyvtest::ChildProcess> emulator_;
    std::string failure_;
};

void Dialog(benchmark::State& state, bool supervised) {
    if (gX == nullptr || gX->X() == nullptr) {
        state.SkipWithError("no X server (Xvfb)");
        return;
    }
    Machine machine(supervised);
    if (!machine.Failure().empty()) {
        state.SkipWithError(machine.Failure().c_str());
        return;
    }
    std::vector<std::string> args{std::string("/PRNNAME=") + kPrinter};
    if (supervised) {
        args.push_back("/SERVICEFILENAME=DKyvUIPServicesSupervised.xml");
    }
    std::vector<Run> runs;
    for (auto _ : state) {
        std::string failure;
        const Run run = StartAndClose(kyvtest::BinDir() + "/DKyvUIP", args, machine.Log(), &failure);
        if (!failure.empty()) {
            state.SkipWithError(failure.c_str());
            break;
        }
        state.SetIterationTime(run.paintMs / 1000);
        runs.push_back(run);
    }
    Report(state, runs);
}

void DialogOnItsOwn(benchmark::State& state) {
    Dialog(state, false);
}

void DialogSupervised(benchmark::State& state) {
    Dialog(state, true);
}

void BareDialog(benchmark::State& state) {
    if (gX == nullptr || gX->X() == nullptr) {
        state.SkipWithError("no X server (Xvfb)");
        return;
    }
    std::vector<Run> runs;
    for (auto _ : state) {
        std::string failure;
        const Run run = StartAndClose(gSelf, {"--bare-dialog"}, "", &failure);
        if (!failure.empty()) {
            state.SkipWithError(failure.c_str());
            break;
        }
        state.SetIterationTime(run.paintMs / 1000);
        runs.push_back(run);
    }
    Report(state, runs);
}

int BareDialogProgram(int argc, char** argv) {
    QApplication app(argc, argv);
    QDialog dialog;
    dialog.resize(660, 540);
    dialog.show();
    return app.exec();
}

} // namespace

BENCHMARK(BareDialog)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK(DialogOnItsOwn)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(DialogSupervised)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "--bare-dialog") {
        return BareDialogProgram(argc, argv);
    }
    gSelf = fs::canonical("/proc/self/exe");
    XServer x;
    gX = &x;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    gX = nullptr;
    return 0;
}
