// The service program's side: StartServiceCtrlDispatcher checks that the layer started this process as the
// service, answers the service's control socket on the calling thread and runs the service main on a thread
// it owns; status reports are written to the services table.
#include "platform/ServiceDispatcher.h"

#include "ControlChannel.h"
#include "ProcessIdentity.h"
#include "ServiceEnvironment.h"
#include "ServiceTable.h"

#include "platform/DebugOutput.h"
#include "platform/MachineRoot.h"
#include "platform/Security.h"
#include "platform/UniqueFd.h"
#include "platform/WinError.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <memory>
#include <mutex>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace platform {
namespace services {

namespace {

// A controller must send its request this soon after connecting.
constexpr uint32_t kRequestTimeoutMs = 2000;

// Starts at 1 because 0 means "no handle": Register treats a zero handle_ as not yet assigned, and
// SetServiceStatus refuses 0.
std::atomic<uint64_t> g_nextHandle{1};

// True when the user is the superuser or a member of the administrators' group.
bool IsAdministratorUid(uid_t uid) {
    if (uid == 0) {
        return true;
    }
    std::vector<char> buffer(16384);
    struct passwd pwd;
    struct passwd* user = nullptr;
    if (::getpwuid_r(uid, &pwd, buffer.data(), buffer.size(), &user) != 0 || user == nullptr) {
        return false;
    }
    std::vector<char> groupBuffer(16384);
    struct group grp;
    struct group* admin = nullptr;
    if (::getgrnam_r(kAdminGroup, &grp, groupBuffer.data(), groupBuffer.size(), &admin) != 0 || admin == nullptr) {
        return false;
    }
    int count = 64;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    // When the array is too small, getgrouplist returns -1 and stores the needed size in count.
    // With 70 groups the first call fails and sets count to 70, and the second fills the grown
    // vector. On success count is the number found, so the loop below must stop there and not at
    // the vector's size.
    if (::getgrouplist(user->pw_name, user->pw_gid, groups.data(), &count) < 0) {
        groups.resize(static_cast<size_t>(count));
        if (::getgrouplist(user->pw_name, user->pw_gid, groups.data(), &count) < 0) {
            return false;
        }
    }
    for (int i = 0; i < count; ++i) {
        if (groups[static_cast<size_t>(i)] == admin->gr_gid) {
            return true;
        }
    }
    return false;
}

// Copies the value before unsetenv, since getenv points into the environment itself. Removing the
// variable keeps it from programs the service starts later. An unset variable and an empty one
// both come back as "".
std::string TakeVariable(const char* name) {
    const char* value = std::getenv(name);
    std::string out = value != nullptr ? value : "";
    ::unsetenv(name);
    return out;
}

// The ready descriptor named by the layer, checked to be a pipe and made close-on-exec; -1 when unusable.
int AdoptReadyFd(const std::string& text) {
    // Digits only rules out signs and spaces, and six of them at most (999999) keep atoi within an
    // int.
    if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos) {
        return -1;
    }
    int fd = std::atoi(text.c_str());
    struct stat st;
    // The number comes from the environment, so it may name a closed descriptor or some other
    // file; requiring a FIFO avoids adopting and later closing one of those. Close-on-exec matters
    // because a child holding the write end would keep the starter from seeing the pipe close.
    if (::fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode) || ::fcntl(fd, F_SETFD, FD_CLOEXEC) != 0) {
        return -1;
    }
    return fd;
}

// One start of the service in this process. Connect must succeed before Run. Run then keeps the
// calling thread in Serve and Answer, while the service main, on its own thread, comes back in
// through Register and Report. A control handler runs on the calling thread and may call Report
// too.
class Dispatcher {
public:
    // Checks the start's token against the table and records this process as the service's.
    uint32_t Connect(const std::string& name, const std::string& token);
    uint32_t Run(const ServiceMainFunction& main, UniqueFd ready);

    ServiceStatusHandle Register(ServiceHandlerFunction handler);
    uint32_t Report(ServiceStatusHandle handle, const ServiceStatus& status);

private:
    void Serve(int listenFd);
    void Answer(int fd);
    bool Stopped();

    // These four are set by Connect before the object is published in g_active and don't change
    // afterwards, so they are read without a lock.
    std::string name_;
    std::string token_;
    int64_t id_ = 0;
    std::vector<std::string> startArgs_;

    std::mutex mutex_; // guards the fields below
    ServiceStatus status_;
    ServiceHandlerFunction handler_;
    ServiceStatusHandle handle_ = 0;
    bool stopped_ = false;

    std::mutex reportMutex_; // keeps table writes in the order of the reports
    // Serve polls without a timeout; a byte sent through this pipe is how Report gets it to look
    // at stopped_ again.
    UniqueFd wakeRead_;
    UniqueFd wakeWrite_;
};

std::mutex g_activeMutex;
// Set only while Run is in progress. Active hands out a shared copy, so a caller's dispatcher
// stays alive even if g_active is reset meanwhile.
std::shared_ptr<Dispatcher> g_active;

std::shared_ptr<Dispatcher> Active() {
    std::lock_guard<std::mutex> lock(g_activeMutex);
    return g_active;
}

uint32_t Dispatcher::Connect(const std::string& name, const std::string& token) {
    ServiceRow row;
    uint32_t error = ServiceTable::Write([&](sqlite3* db) -> uint32_t {
        uint32_t found = ServiceTable::FindNoLock(db, name, &row);
        if (found != kErrorSuccess) {
            // An unknown name gets the same answer as a wrong token: the controller did not start
            // this process. Other table errors pass through unchanged.
            return found == kErrorServiceDoesNotExist ? kErrorFailedServiceControllerConnect : found;
        }
        // Report clears the token when the service stops, so the token of a finished start no
        // longer connects.
        if (row.token.empty() || row.token != token || row.status.currentState == kServiceStopped) {
            return kErrorFailedServiceControllerConnect;
        }
        row.pid = static_cast<uint32_t>(::getpid());
        // A pid can be reused after its process exits; the start time beside it tells the two
        // processes apart.
        row.pidStart = ProcessStartTime(::getpid());
        return ServiceTable::UpdateStateNoLock(db, row);
    });
    if (error != kErrorSuccess) {
        return error;
    }
    // Copied only once the row has been updated, and the name is taken from the row, not from the
    // environment.
    name_ = row.config.name;
    token_ = token;
    id_ = row.id;
    startArgs_ = row.startArgs;
    status_ = row.status;
    return kErrorSuccess;
}

uint32_t Dispatcher::Run(const ServiceMainFunction& main, UniqueFd ready) {
    int ends[2];
    // Serve drains the read end until read fails, which on a blocking pipe would hang as soon as
    // it was empty.
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        return kErrorNoSystemResources;
    }
    wakeRead_.Reset(ends[0]);
    wakeWrite_.Reset(ends[1]);
    uint32_t error = kErrorSuccess;
    const std::string path = ControlChannel::SocketPath(id_, static_cast<uint32_t>(::getpid()));
    UniqueFd listener = ControlChannel::Listen(path, &error);
    if (!listener.Valid()) {
        return error;
    }
    // Sent only once the listener exists, so a starter that reads this record can already reach
    // the control socket. The tag and four zero bytes make the full five-byte record that
    // NextRecord waits for.
    if (ready.Valid()) {
        const char record[kReadyRecordSize] = {kReadyTagConnected, 0, 0, 0, 0};
        (void)!::write(ready.Get(), record, sizeof(record));
        ready.Reset();
    }

    std::vector<std::string> args;
    // The service name is argument 0, then the start's own arguments: "spool" started with "-v"
    // gets {"spool", "-v"}.
    args.push_back(name_);
    args.insert(args.end(), startArgs_.begin(), startArgs_.end());
    // An exception leaving a thread's function would terminate the process, so both kinds are
    // caught and logged. The thread uses this, so Run must join it before returning.
    std::thread mainThread([main, args, this] {
        try {
            main(args);
        } catch (const std::exception& e) {
            OutputDebugParts("[services] \"", name_, "\": the service main ended with an exception: ", e.what());
        } catch (...) {
            OutputDebugParts("[services] \"", name_, "\": the service main ended with an exception");
        }
    });
    Serve(listener.Get());
    listener.Reset();
    ::unlink(path.c_str());
    // The service reported stopped; its main returns right after (or has already).
    mainThread.join();
    return kErrorSuccess;
}

bool Dispatcher::Stopped() {
    std::lock_guard<std::mutex> lock(mutex_);
    return stopped_;
}

void Dispatcher::Serve(int listenFd) {
    // A stopped report ends this loop; the return of the service main does not. Connections are
    // handled one at a time, so a slow handler holds up the next request.
    while (!Stopped()) {
        pollfd fds[2] = {{listenFd, POLLIN, 0}, {wakeRead_.Get(), POLLIN, 0}};
        int ready = ::poll(fds, 2, -1);
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            OutputDebugLine(std::string("[services] the dispatcher cannot wait: ") + std::strerror(errno));
            return;
        }
        if (fds[1].revents != 0) {
            char drain[16];
            while (::read(wakeRead_.Get(), drain, sizeof(drain)) > 0) {
            }
        }
        // Tested even when the wake byte arrived in the same pass: a controller already waiting
        // still gets an answer, kErrorServiceNotActive once the service has stopped.
        if ((fds[0].revents & POLLIN) != 0) {
            UniqueFd connection(::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC));
            if (connection.Valid()) {
                Answer(connection.Get());
            }
        }
    }
}

void Dispatcher::Answer(int fd) {
    uint32_t control = 0;
    // Without a readable request in time the connection is closed with no reply, so a silent peer
    // can't block the loop for good.
    if (!ControlChannel::ReadRequest(fd, kRequestTimeoutMs, &control)) {
        return;
    }
    uid_t uid = 0;
    pid_t pid = 0;
    ServiceStatus status;
    ServiceHandlerFunction handler;
    {
        // Works on copies so that the handler runs with mutex_ free. A handler that calls
        // SetServiceStatus takes the same non-recursive mutex in Report and would otherwise
        // deadlock.
        std::lock_guard<std::mutex> lock(mutex_);
        status = status_;
        handler = handler_;
    }
    // Interrogate is open to any peer whose identity can be read. Every other control needs the
    // service's own user, the superuser or an administrator.
    if (!ControlChannel::PeerOf(fd, &uid, &pid) ||
        (control != kControlInterrogate && uid != ::geteuid() && !IsAdministratorUid(uid))) {
        ControlChannel::WriteReply(fd, kErrorAccessDenied, status);
        return;
    }
    // Stays 0 for interrogate and for codes not listed, so the mask test below passes for them. A
    // service that accepts only shutdown fails it for stop, giving kErrorInvalidServiceControl.
    uint32_t required = 0;
    switch (control) {
    case kControlStop:
        required = kAcceptStop;
        break;
    case kControlPause:
    case kControlContinue:
        required = kAcceptPauseContinue;
        break;
    case kControlShutdown:
        required = kAcceptShutdown;
        break;
    default:
        break;
    }
    uint32_t result = kErrorSuccess;
    // The order picks the most telling error: stopped first, then unable to take controls at
    // present, then this control not accepted. A pending start or stop refuses interrogate as
    // well, while a service that accepts no controls can still be interrogated.
    if (status.currentState == kServiceStopped) {
        result = kErrorServiceNotActive;
    } else if (!handler || status.currentState == kServiceStartPending || status.currentState == kServiceStopPending ||
               (status.controlsAccepted == 0 && control != kControlInterrogate)) {
        result = kErrorServiceCannotAcceptControl;
    } else if ((status.controlsAccepted & required) != required) {
        result = kErrorInvalidServiceControl;
    }
    if (result == kErrorSuccess) {
        // An exception escaping here would unwind through Run and destroy its still joinable
        // thread, which terminates the process.
        try {
            handler(control);
        } catch (...) {
            OutputDebugParts("[services] \"", name_, "\": the control handler threw on control ",
                             std::to_string(control));
        }
        // Read again because the handler may have reported a new state, such as stop pending,
        // which the reply should carry.
        std::lock_guard<std::mutex> lock(mutex_);
        status = status_;
    }
    ControlChannel::WriteReply(fd, result, status);
}

ServiceStatusHandle Dispatcher::Register(ServiceHandlerFunction handler) {
    std::lock_guard<std::mutex> lock(mutex_);
    handler_ = std::move(handler);
    // Registering again replaces the handler but keeps the handle, so one already given out stays
    // valid.
    if (handle_ == 0) {
        handle_ = g_nextHandle.fetch_add(1);
    }
    return handle_;
}

uint32_t Dispatcher::Report(ServiceStatusHandle handle, const ServiceStatus& status) {
    // Held for the whole report and always taken before mutex_, which is held only briefly so that
    // Answer needn't wait for the table write.
    std::lock_guard<std::mutex> order(reportMutex_);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (handle == 0 || handle != handle_) {
            return kErrorInvalidHandle;
        }
        // Updated before the table, so replies to controllers carry the new status even if the
        // write fails.
        status_ = status;
    }
    const bool stopping = status.currentState == kServiceStopped;
    uint32_t error = ServiceTable::Write([&](sqlite3* db) -> uint32_t {
        ServiceRow row;
        uint32_t found = ServiceTable::FindNoLock(db, name_, &row);
        if (found != kErrorSuccess || row.id != id_ || row.token != token_) {
            return kErrorInvalidHandle; // removed, or another start has taken the service over
        }
        // A service marked for deletion loses its row here, when it reports stopped, instead of
        // having its state updated.
        if (stopping && row.deletePending) {
            return ServiceTable::DeleteNoLock(db, row.id);
        }
        row.status = status;
        // Ends this start: later reports from this process no longer match the row's token.
        if (stopping) {
            row.token.clear();
        }
        return ServiceTable::UpdateStateNoLock(db, row);
    });
    // Done even when the table write failed, since otherwise Serve would wait on and Run would not
    // return. stopped_ must be set before the byte is written: in the other order Serve could
    // drain the byte, still see false and sleep with nothing left to wake it.
    if (stopping) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopped_ = true;
        }
        const char wake = 1;
        (void)!::write(wakeWrite_.Get(), &wake, 1);
    }
    if (error != kErrorSuccess) {
        OutputDebugLine("[services] \"" + name_ + "\": cannot record the status " + StateName(status.currentState) +
                        ": " + std::to_string(error));
    }
    return error;
}

} // namespace

// Blocks until the service has stopped and its main has returned, or returns early with an error.
// Only the first table entry is used.
uint32_t StartServiceCtrlDispatcher(const std::vector<ServiceTableEntry>& table) {
    if (table.empty() || !table.front().main) {
        platform::SetLastError(kErrorInvalidParameter);
        return kErrorInvalidParameter;
    }
    if (Active() != nullptr) {
        platform::SetLastError(kErrorServiceAlreadyRunning);
        return kErrorServiceAlreadyRunning;
    }
    // All three variables are taken before any is judged, so none stays behind when the start is
    // refused. The ready descriptor is owned from here on, and an early return closes it, which
    // the starter's wait sees as the pipe's end.
    const std::string name = TakeVariable(kServiceNameVariable);
    const std::string token = TakeVariable(kServiceTokenVariable);
    UniqueFd ready(AdoptReadyFd(TakeVariable(kServiceReadyFdVariable)));
    if (name.empty() || token.empty()) {
        platform::SetLastError(kErrorFailedServiceControllerConnect);
        return kErrorFailedServiceControllerConnect;
    }
    PrepareMachineRoot();
    auto dispatcher = std::make_shared<Dispatcher>();
    uint32_t error = dispatcher->Connect(name, token);
    if (error != kErrorSuccess) {
        OutputDebugLine("[services] \"" + name + "\": not started by the service controller (" + std::to_string(error) +
                        ")");
        platform::SetLastError(error);
        return error;
    }
    {
        // Published before Run because the service main finds the dispatcher through Active when
        // it registers its handler. The check is repeated under the lock, as two threads could
        // both have passed the earlier one.
        std::lock_guard<std::mutex> lock(g_activeMutex);
        if (g_active != nullptr) {
            platform::SetLastError(kErrorServiceAlreadyRunning);
            return kErrorServiceAlreadyRunning;
        }
        g_active = dispatcher;
    }
    error = dispatcher->Run(table.front().main, std::move(ready));
    {
        std::lock_guard<std::mutex> lock(g_activeMutex);
        g_active.reset();
    }
    platform::SetLastError(error);
    return error;
}

// Returns 0 on failure. The last error is set on success too, and error may be null.
ServiceStatusHandle RegisterServiceCtrlHandler(const std::string& name, ServiceHandlerFunction handler,
                                               uint32_t* error) {
    (void)name; // one service a process: the name is not needed to find it
    uint32_t result = kErrorSuccess;
    ServiceStatusHandle handle = 0;
    std::shared_ptr<Dispatcher> dispatcher = Active();
    if (dispatcher == nullptr) {
        result = kErrorFailedServiceControllerConnect;
    } else if (!handler) {
        result = kErrorInvalidParameter;
    } else {
        handle = dispatcher->Register(std::move(handler));
    }
    platform::SetLastError(result);
    if (error != nullptr) {
        *error = result;
    }
    return handle;
}

uint32_t SetServiceStatus(ServiceStatusHandle handle, const ServiceStatus& status) {
    uint32_t result = kErrorSuccess;
    std::shared_ptr<Dispatcher> dispatcher = Active();
    if (dispatcher == nullptr || handle == 0) {
        // Also covers calls made before the dispatcher runs or after it has ended.
        result = kErrorInvalidHandle;
    } else if (status.currentState < kServiceStopped || status.currentState > kServicePaused) {
        result = kErrorInvalidParameter;
    } else {
        result = dispatcher->Report(handle, status);
    }
    platform::SetLastError(result);
    return result;
}

} // namespace services
} // namespace platform
