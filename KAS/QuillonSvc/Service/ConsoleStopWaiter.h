#pragma once
// How a console run of the service waits for its end: one key press on the console (read unbuffered and
// without echo when standard input is a terminal; any byte when it is a pipe), SIGTERM or SIGINT. A standard
// input at its end (such as /dev/null) is no key press: the run then waits for a signal. The waiter is made
// before the console run reads its settings file, so a stop request also ends a start that is still reading.
#include <memory>

namespace quillon {

class ConsoleStopWaiter {
public:
    // Catches SIGTERM and SIGINT from now on (a signal that comes before Wait ends the next Wait at once) and
    // puts a terminal on standard input into single-key mode.
    ConsoleStopWaiter();
    // Puts the previous signal handlers and the terminal's mode back.
    ~ConsoleStopWaiter();
    ConsoleStopWaiter(const ConsoleStopWaiter&) = delete;
    ConsoleStopWaiter& operator=(const ConsoleStopWaiter&) = delete;

    // Blocks until a key is pressed or a stop signal has come (at once when one came before). Call from one
    // thread.
    void Wait();

    // Whether a key was pressed or a stop signal came, without waiting. Once true, it stays true.
    bool StopRequested();

private:
    // Polls the signal pipe and standard input, waiting up to timeoutMs (-1: no limit); true on a stop.
    bool Poll(int timeoutMs);

    class RawTerminal;
    bool installed_ = false;
    bool stopped_ = false;
    bool watchInput_ = true;
    std::unique_ptr<RawTerminal> terminal_;
};

} // namespace quillon
