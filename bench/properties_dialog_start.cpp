// The properties dialog's start: the DKyvUIP program (offscreen, with its sample data, the real behaviour and
// service plug-ins and the tests' stand-in contents and pages) from its start to the dialog's "[Show]" line,
// beside a bare Qt Widgets program (this one, started with --bare-dialog) from its start to showing a dialog:
//   DialogProgramStart   DKyvUIP "/PRNNAME=" of a spooler printer of the sample data's driver
//   BareDialogStart      QApplication, one QDialog shown
// The ratio of interest: DialogProgramStart/BareDialogStart. Each run makes its own machine root.
#include "ChildProcess.h"
#include "TempMachineRoot.h"
#include "platform/MachineRoot.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

std::string gSelf;

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Waits until the file holds text; false after 30 s.
bool WaitForText(const std::string& path, const std::string& text) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (ReadText(path).find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return true;
}

void Tool(const std::string& tool, const std::vector<std::string>& args) {
    kyvtest::RunProgram(kyvtest::BinDir() + "/" + tool, args, 20000);
}

void DialogProgramStart(benchmark::State& state) {
    kyvtest::TempMachineRoot root;
    const fs::path bin = kyvtest::BinDir();
    const fs::path program = root.Path() + "/program";
    fs::create_directories(program);
    ::setenv(platform::kProgramDirVariable, program.c_str(), 1);
    for (const char* file : {"DKyvUIP.dat", "QluiLng.xml", "DKyvUIPMainUI.xml", "DKyvUIPServices.xml"}) {
        fs::copy_file(bin / file, program / file);
    }
    for (const char* folder : {"Texts", "Images", "Models"}) {
        fs::copy(bin / folder, program / folder, fs::copy_options::recursive);
    }
    fs::create_symlink(bin / "libCoreBehavior.so", program / "libCoreBehavior.so");
    fs::create_symlink(bin / "libCoreServices.so", program / "libCoreServices.so");
    fs::create_symlink(fs::path(kyvtest::TestsDir()) / "libDKyvUIPTestContents.so", program / "libContentsUI1.so");
    fs::create_symlink(fs::path(kyvtest::TestsDir()) / "libDKyvUIPTestPages.so", program / "libPagesView1.so");
    Tool("kyvreg", {"set", "HKLM\\Software\\Kyvern Duvo Printer", "KASPGUI", "dword", "1"});
    Tool("kyvspool", {"driver", "add", "Kyvern Duvo Card Printer"});
    Tool("kyvspool", {"port", "add", "USB001", "--monitor", "USB Monitor", "--address", "usb1"});
    Tool("kyvspool", {"printer", "add", "Duvo Bench", "--driver", "Kyvern Duvo Card Printer", "--port", "USB001"});
    const std::string log = root.Path() + "/log/debug.log";
    for (auto _ : state) {
        ::unlink(log.c_str());
        kyvtest::ChildProcess dialog(bin / "DKyvUIP", {"/PRNNAME=Duvo Bench"}, {{"QT_QPA_PLATFORM", "offscreen"}});
        if (!WaitForText(log, "[MainUIManager] [Show]")) {
            state.SkipWithError("the dialog did not show");
            break;
        }
        state.PauseTiming();
        dialog.Kill(SIGKILL);
        int code = 0;
        dialog.Wait(5000, &code);
        state.ResumeTiming();
    }
    ::unsetenv(platform::kProgramDirVariable);
}

void BareDialogStart(benchmark::State& state) {
    kyvtest::TempMachineRoot root;
    const std::string out = root.Path() + "/bare.out";
    for (auto _ : state) {
        ::unlink(out.c_str());
        kyvtest::ChildProcess bare(gSelf, {"--bare-dialog"}, {{"QT_QPA_PLATFORM", "offscreen"}}, out);
        if (!WaitForText(out, "shown")) {
            state.SkipWithError("the bare dialog did not show");
            break;
        }
        state.PauseTiming();
        bare.Kill(SIGKILL);
        int code = 0;
        bare.Wait(5000, &code);
        state.ResumeTiming();
    }
}

int BareDialog(int argc, char** argv) {
    QApplication app(argc, argv);
    QDialog dialog;
    dialog.resize(660, 540);
    dialog.show();
    QTimer::singleShot(0, [] {
        std::printf("shown\n");
        std::fflush(stdout);
    });
    return app.exec();
}

} // namespace

BENCHMARK(DialogProgramStart)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BareDialogStart)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "--bare-dialog") {
        return BareDialog(argc, argv);
    }
    gSelf = fs::canonical("/proc/self/exe");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
