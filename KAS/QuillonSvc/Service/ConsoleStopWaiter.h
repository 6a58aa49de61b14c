#pragma once
// How a console run of the service waits for its end: one key press on the console (read unbuffered and
// without echo when standard input is a terminal; any byte when it is a pipe), SIGTERM or SIGINT. A standard
// input at its end (such as /dev/null) is no key press: the run then waits for a signal.
namespace quillon {

class ConsoleStopWaiter {
public:
    // Catches SIGTERM and SIGINT from now on (a signal that comes before Wait ends the next Wait at once).
    ConsoleStopWaiter();
    // Puts the previous signal handlers back.
    ~ConsoleStopWaiter();
    ConsoleStopWaiter(const ConsoleStopWaiter&) = delete;
    ConsoleStopWaiter& operator=(const ConsoleStopWaiter&) = delete;

    // Blocks until a key is pressed or a stop signal has come; the terminal's mode is restored before it
    // returns. Call from one thread.
    void Wait();

private:
    bool installed_ = false;
};

} // namespace quillon
