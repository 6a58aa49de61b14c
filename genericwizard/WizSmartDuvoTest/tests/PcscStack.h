#pragma once
// The PC/SC stack of one test: pcscd in the foreground with a reader.conf.d of its own, whose vpcd entry on a
// free port P gives the readers "Virtual PCD 00 00" (cards connect to P) and "Virtual PCD 00 01" (P + 1). The
// daemon runs in a private mount namespace with /run/pcscd bound to the test's folder, so its socket is the
// test's own; PCSCLITE_CSOCK_NAME points this process (and its children) at it. vpcd listens for its cards on
// every interface: the daemon runs with the loopback shim (LoopbackBind.cpp) preloaded, so that P and P + 1 are
// listened on at 127.0.0.1 only. Needs root and the pcscd and vsmartcard-vpcd packages: SkipReason() says what
// is missing.
#include "ChildProcess.h"
#include "ScopedEnv.h"
#include "TempMachineRoot.h"
#include "TestPorts.h"

#include <platform/SystemFunctions.h>

#include <winscard.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

class PcscStack {
public:
    static constexpr const char* kDaemon = "/usr/sbin/pcscd";
    static constexpr const char* kDriver = "/usr/lib/pcsc/drivers/serial/libifdvpcd.so";

    // The shim beside the build's program folder (it ships with nothing, so it is not in bin/).
    static std::string LoopbackShim() { return kyvtest::BinDir() + "/../test-support/kyvpcscloopback.so"; }

    // Why the stack cannot run here; empty when it can.
    static std::string SkipReason() {
        if (::geteuid() != 0) {
            return "pcscd needs root for its private mount namespace";
        }
        if (::access(kDaemon, X_OK) != 0) {
            return "pcscd is not installed (package pcscd)";
        }
        if (::access(kDriver, R_OK) != 0) {
            return "the vpcd driver is not installed (package vsmartcard-vpcd)";
        }
        if (::access(LoopbackShim().c_str(), R_OK) != 0) {
            return "the loopback shim " + LoopbackShim() + " is not built";
        }
        return std::string();
    }

    PcscStack() : folder_(kyvtest::MakeTempFolder("wzpcsc")) {
        ::mkdir((folder_ + "/run").c_str(), 0755);
        ::mkdir((folder_ + "/conf").c_str(), 0755);
        socket_ = folder_ + "/run/pcscd.comm";
        env_ = std::make_unique<kyvtest::ScopedEnv>("PCSCLITE_CSOCK_NAME", socket_);
    }
    ~PcscStack() {
        Stop();
        env_.reset();
        kyvtest::RemoveTree(folder_);
    }

    // Starts the daemon with one vpcd entry (readers = false: none) and waits for its socket.
    bool Start(bool readers = true) {
        // vpcd's two slots, P and P + 1, listened on at 127.0.0.1 through the shim.
        port_ = readers ? static_cast<uint16_t>(kyvtest::ReserveLoopbackPorts(2)) : 0;
        if (readers) {
            std::ofstream conf(folder_ + "/conf/vpcd");
            conf << "FRIENDLYNAME \"Virtual PCD\"\nDEVICENAME   /dev/null:0x" << std::hex << port_ << "\nLIBPATH      "
                 << kDriver << "\nCHANNELID    0x" << port_ << "\n";
        }
        const std::string script = "mkdir -p /run/pcscd && mount --bind " + folder_ + "/run /run/pcscd && exec " +
                                   kDaemon + " -f -c " + folder_ + "/conf";
        daemon_ = std::make_unique<kyvtest::ChildProcess>(
            "/usr/bin/unshare",
            std::vector<std::string>{"unshare", "-m", "--propagation", "private", "/bin/sh", "-c", script},
            std::map<std::string, std::string>{{"LD_PRELOAD", LoopbackShim()}});
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (::access(socket_.c_str(), F_OK) != 0) {
            if (std::chrono::steady_clock::now() > until) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }
    void Stop() {
        if (daemon_) {
            daemon_->Kill(SIGTERM);
            int code = 0;
            if (!daemon_->Wait(5000, &code)) {
                daemon_->Kill(SIGKILL);
            }
            daemon_.reset();
        }
        ::unlink(socket_.c_str());
    }
    uint16_t Port() const { return port_; }

    // Waits up to timeoutMs until the daemon tells its clients that the reader holds a card (present) or is
    // empty: what a connection made next finds. The library is loaded for the wait only, as the wizard loads
    // it, so that it reads this test's socket name afresh. True when the reader reached that state.
    static bool WaitCard(const std::string& reader, bool present, int timeoutMs) {
        constexpr const char* kLibrary = "winscard.dll";
        platform::SystemLibraryHandle library = platform::LoadSystemLibrary(kLibrary);
        if (!library) {
            return false;
        }
        const auto establish = reinterpret_cast<decltype(&SCardEstablishContext)>(
            platform::GetSystemLibraryFunction(library, kLibrary, "SCardEstablishContext"));
        const auto release = reinterpret_cast<decltype(&SCardReleaseContext)>(
            platform::GetSystemLibraryFunction(library, kLibrary, "SCardReleaseContext"));
        const auto statusChange = reinterpret_cast<decltype(&SCardGetStatusChange)>(
            platform::GetSystemLibraryFunction(library, kLibrary, "SCardGetStatusChange"));
        bool reached = false;
        SCARDCONTEXT context = 0;
        if (establish && release && statusChange &&
            establish(SCARD_SCOPE_USER, nullptr, nullptr, &context) == SCARD_S_SUCCESS) {
            SCARD_READERSTATE state = {};
            state.szReader = reader.c_str();
            state.dwCurrentState = SCARD_STATE_UNAWARE;
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
            for (;;) {
                const auto left =
                    std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
                if (left.count() <= 0) {
                    break;
                }
                const LONG result = statusChange(context, static_cast<DWORD>(left.count()), &state, 1);
                if (result != SCARD_S_SUCCESS) {
                    break;
                }
                if (((state.dwEventState & SCARD_STATE_PRESENT) != 0) == present) {
                    reached = true;
                    break;
                }
                state.dwCurrentState = state.dwEventState & ~SCARD_STATE_CHANGED;
            }
            release(context);
        }
        platform::FreeSystemLibrary(library);
        return reached;
    }

private:
    std::string folder_;
    std::string socket_;
    uint16_t port_ = 0;
    std::unique_ptr<kyvtest::ScopedEnv> env_;
    std::unique_ptr<kyvtest::ChildProcess> daemon_;
};
