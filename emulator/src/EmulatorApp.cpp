/*
 * Builds the virtual printer from the parsed options, runs it until a stop request and takes it
 * down. Initialize turns the default profile, a profile file and the card stations into one model,
 * moves that into the shared PrinterState, and sets the printer server, control channels,
 * discovery and USB nodes around it, which work on references to the state, the journal or the
 * server. Run then waits on one eventfd, signalled by the signal handler or by a control channel's
 * call-back. Run uses printer_ unchecked, so it may only follow an Initialize that returned
 * kExitOk.
 */
#include "EmulatorApp.h"

#include "ControlServer.h"
#include "DiscoveryResponder.h"
#include "EventFd.h"
#include "Journal.h"
#include "MaintenanceCommands.h"
#include "PrinterServer.h"
#include "PrinterState.h"
#include "Profile.h"
#include "PtyNode.h"
#include "SocketIo.h"
#include "UsbNode.h"

#include "emulator/MachineControl.h"
#include "platform/MachineRoot.h"

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace kyvemu {

namespace {

// The wake-up flag the signal handler sets; only written with write(), which is async-signal-safe.
int gStopFd = -1;

// An eventfd takes writes of exactly 8 bytes, hence the uint64_t. The descriptor is non-blocking,
// so the handler cannot hang, and the test covers the time after the destructor has set gStopFd
// back to -1.
void OnStopSignal(int) {
    if (gStopFd >= 0) {
        uint64_t one = 1;
        (void)!::write(gStopFd, &one, sizeof(one));
    }
}

void Fail(const std::string& message) {
    std::fprintf(stderr, "kyvern-emulator: %s\n", message.c_str());
}

} // namespace

EmulatorApp::EmulatorApp() : stop_(std::make_unique<EventFd>()) {}

// Users go before what they refer to: the USB nodes and control channels hold references to
// *printer_, so it is reset after them. The journal, the state and the eventfd follow when the
// members are destroyed, in reverse order of declaration. gStopFd is cleared before that, so a
// late signal does not write to a closed descriptor.
EmulatorApp::~EmulatorApp() {
    discovery_.reset();
    usbNode_.reset();
    usbPty_.reset();
    usbPtyStatus_.reset();
    control_.reset();
    machineControl_.reset();
    printer_.reset();
    gStopFd = -1;
}

// The first failure returns at once with its exit code; whatever was created by then stays in the
// members for the destructor to take down.
int EmulatorApp::Initialize(const EmulatorOptions& options) {
    if (!stop_->Valid()) {
        Fail("cannot create an eventfd");
        return kExitStartFailed;
    }
    PrinterModel model = Profile::DefaultModel();
    std::string error;
    if (!options.profilePath.empty() && !Profile::ApplyFile(options.profilePath, &model, &error)) {
        Fail("bad profile: " + error);
        return kExitBadProfile;
    }
    // Stations are added after the profile, so they act on the model the profile produced. A
    // station that is turned down counts as a bad command line, exit code 2.
    for (const std::string& station : options.cardStations) {
        if (!MaintenanceCommands::AddStation(model, station, &error)) {
            Fail(error);
            return kExitUsage;
        }
    }
    // Set after the profile, so the host of --listen replaces any address the model held.
    model.address = options.host;
    // The model is moved away here; a change to it that belongs to the setup must come before this
    // line.
    state_ = std::make_unique<PrinterState>(std::move(model));
    journal_ = std::make_unique<Journal>();
    if (!options.journalPath.empty() && !journal_->OpenFile(options.journalPath, &error)) {
        Fail(error);
        return kExitStartFailed;
    }

    // Set before the handlers are installed: a signal arriving in between would otherwise find -1
    // and be lost.
    gStopFd = stop_->Fd();
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    ::signal(SIGPIPE, SIG_IGN);

    printer_ = std::make_unique<PrinterServer>(*state_, *journal_, options.verbose);
    if (!printer_->Initialize(options.host, options.port, &error)) {
        Fail(error);
        return kExitStartFailed;
    }
    if (!options.controlPath.empty()) {
        // The call-back holds the plain pointer and only signals; the actual stopping is left to
        // Run. stop_ is the first member declared, so it outlives the control channels that keep
        // this pointer.
        EventFd* stop = stop_.get();
        control_ =
            std::make_unique<ControlServer>(ControlContext{*state_, *journal_, *printer_}, [stop] { stop->Signal(); });
        if (!control_->Initialize(options.controlPath, &error)) {
            Fail(error);
            return kExitStartFailed;
        }
    }
    if (options.machineControl) {
        // The folder under the machine root first: preparing the root empties run/ after a reboot, which must
        // not take the socket with it.
        if (!platform::PrepareMachineRoot(&error)) {
            Fail(error);
            return kExitStartFailed;
        }
        platform::RunSubfolder(kMachineControlFolder);
        EventFd* stop = stop_.get();
        machineControl_ =
            std::make_unique<ControlServer>(ControlContext{*state_, *journal_, *printer_}, [stop] { stop->Signal(); });
        if (!machineControl_->Initialize(MachineControlPath(platform::MachineRoot()), &error,
                                         ControlServer::Access::kGroup)) {
            Fail(error);
            return kExitStartFailed;
        }
    }
    if (!options.discoveryInterface.empty()) {
        discovery_ = std::make_unique<DiscoveryResponder>(*state_, *journal_);
        if (!discovery_->Initialize(options.discoveryInterface, &error)) {
            Fail(error);
            return kExitStartFailed;
        }
    }
    if (!options.usbNodePath.empty()) {
        usbNode_ = std::make_unique<UsbNode>(*printer_);
        if (!usbNode_->Initialize(options.usbNodePath, &error)) {
            Fail(error);
            return kExitStartFailed;
        }
    }
    if (!options.usbPtyPath.empty()) {
        // The node, one channel for commands and statuses as a USB printer has; beside it, when asked for, a
        // second channel of the printer for status readings.
        usbPty_ = std::make_unique<PtyNode>(*printer_);
        if (!usbPty_->Initialize(options.usbPtyPath, &error)) {
            Fail(error);
            return kExitStartFailed;
        }
        if (options.usbPtyStatusNode) {
            usbPtyStatus_ = std::make_unique<PtyNode>(*printer_);
            if (!usbPtyStatus_->Initialize(options.usbPtyPath + "-status", &error)) {
                Fail(error);
                return kExitStartFailed;
            }
        }
    }
    // Starting comes after every Initialize, so a bad address or path is reported before the first
    // Start. The chain ends at the first failure, and the optional parts are skipped when their
    // pointer is null.
    if (!printer_->Start() || (control_ && !control_->Start()) || (machineControl_ && !machineControl_->Start()) ||
        (discovery_ && !discovery_->Start()) || (usbNode_ && !usbNode_->Start()) || (usbPty_ && !usbPty_->Start()) ||
        (usbPtyStatus_ && !usbPtyStatus_->Start())) {
        Fail("cannot start the emulator's threads");
        return kExitStartFailed;
    }
    std::printf("kyvern-emulator: printer listening on %s\n", printer_->Address().c_str());
    std::fflush(stdout);
    // Last step on purpose: whoever waits for this file may connect as soon as it appears, so all
    // threads must have been started by then.
    if (!options.readyFile.empty() && !WriteReadyFile(options.readyFile, printer_->Address(), &error)) {
        Fail(error);
        return kExitStartFailed;
    }
    return kExitOk;
}

int EmulatorApp::Run() {
    // A stop request that came during Initialize is not lost: the eventfd stays readable, since
    // nothing here clears it.
    SocketIo::Sleep(stop_->Fd(), -1);
    if (discovery_) {
        discovery_->Stop();
    }
    if (control_) {
        control_->Stop();
    }
    if (machineControl_) {
        machineControl_->Stop();
    }
    if (usbNode_) {
        usbNode_->Stop();
    }
    if (usbPty_) {
        usbPty_->Stop();
    }
    if (usbPtyStatus_) {
        usbPtyStatus_->Stop();
    }
    // The printer stops last because the control channels and USB nodes work on it through
    // references.
    printer_->Stop();
    return kExitOk;
}

bool EmulatorApp::WriteReadyFile(const std::string& path, const std::string& address, std::string* error) {
    // Written beside and renamed, so a reader never sees half a line.
    std::string temporary = path + ".tmp";
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    std::string line = address + "\n";
    // A short write counts as a failure too, and a failed open skips the write.
    bool ok = fd >= 0 && ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    if (fd >= 0) {
        // close stands first in the condition so that it runs even after a failed write; its own
        // result counts because a write error may only show there.
        ok = ::close(fd) == 0 && ok;
    }
    if (!ok || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        *error = "cannot write the ready file " + path;
        return false;
    }
    return true;
}

} // namespace kyvemu
