/*
 * Turns SIGTERM, SIGINT and console input into one stop flag. The signal handler only writes a
 * byte to a process-wide pipe, and Poll watches that pipe together with standard input, so both
 * sources wake the same call. Wait and StopRequested differ just in the time-out they give Poll.
 * The destructor undoes the terminal mode and the handlers, while the pipe stays open for the
 * process.
 */
#include "Service/ConsoleStopWaiter.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace quillon {

namespace {

// One waiter a process: the signal handler writes to this pipe (async-signal-safe), Wait polls it.
int g_signalPipe[2] = {-1, -1};
struct sigaction g_previousTerm {};
struct sigaction g_previousInt {};

// The interrupted code may be about to read errno, which write can change, so it is put back. The
// pipe is non-blocking, so a full one cannot hang the handler, and it already holds a byte that
// means stop.
void OnStopSignal(int) {
    const int saved = errno;
    const char byte = 's';
    (void)!::write(g_signalPipe[1], &byte, 1);
    errno = saved;
}

} // namespace

// Puts a terminal into single-key mode for the life of the object.
class ConsoleStopWaiter::RawTerminal {
public:
    explicit RawTerminal(int fd) : fd_(fd) {
        if (::tcgetattr(fd_, &saved_) != 0) {
            return;
        }
        termios raw = saved_;
        // ISIG is left on, so Ctrl+C still raises SIGINT instead of arriving as a key.
        raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        active_ = ::tcsetattr(fd_, TCSANOW, &raw) == 0;
    }
    ~RawTerminal() {
        if (active_) {
            ::tcsetattr(fd_, TCSANOW, &saved_);
        }
    }
    RawTerminal(const RawTerminal&) = delete;
    RawTerminal& operator=(const RawTerminal&) = delete;

private:
    int fd_;
    termios saved_{};
    bool active_ = false;
};

ConsoleStopWaiter::ConsoleStopWaiter() {
    // A pipe made by an earlier waiter is used again. If none can be made, no handler is installed
    // and the terminal is left alone.
    if (g_signalPipe[0] < 0 && ::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        g_signalPipe[0] = g_signalPipe[1] = -1;
        return;
    }
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, &g_previousTerm);
    ::sigaction(SIGINT, &action, &g_previousInt);
    installed_ = true;
    if (::isatty(STDIN_FILENO) == 1) {
        terminal_ = std::make_unique<RawTerminal>(STDIN_FILENO);
    }
}

ConsoleStopWaiter::~ConsoleStopWaiter() {
    terminal_.reset();
    if (installed_) {
        ::sigaction(SIGTERM, &g_previousTerm, nullptr);
        ::sigaction(SIGINT, &g_previousInt, nullptr);
    }
}

void ConsoleStopWaiter::Wait() {
    while (!Poll(-1)) {
    }
}

bool ConsoleStopWaiter::StopRequested() {
    return Poll(0);
}

bool ConsoleStopWaiter::Poll(int timeoutMs) {
    while (!stopped_) {
        // poll ignores a negative descriptor, which is how input is dropped from the watch after
        // its end.
        pollfd fds[2] = {{g_signalPipe[0], POLLIN, 0}, {watchInput_ ? STDIN_FILENO : -1, POLLIN, 0}};
        int ready = ::poll(fds, 2, timeoutMs);
        if (ready < 0) {
            // SA_RESTART does not restart poll. The next round finds the handler's byte in the
            // pipe.
            if (errno == EINTR) {
                continue;
            }
            stopped_ = true; // cannot wait at all: end the run rather than hang
            break;
        }
        if (ready == 0) {
            return false;
        }
        if (fds[0].revents != 0) {
            stopped_ = true;
            break;
        }
        if (fds[1].revents != 0) {
            char key = 0;
            ssize_t got = ::read(STDIN_FILENO, &key, 1);
            if (got == 1) {
                stopped_ = true;
                break;
            }
            // EINTR and EAGAIN are passing conditions and keep the input watched. At its end,
            // input would stay ready and make this loop spin.
            if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
                watchInput_ = false; // end of input: only a signal ends the run now
            }
        }
    }
    return true;
}

} // namespace quillon
