#pragma once
// The termination request of the service process: SIGINT (Ctrl+C), SIGTERM and SIGQUIT, or the service's stop
// and shutdown controls. A request stays set: every later Wait returns at once.
namespace Tarn {

class TerminationRequest {
public:
    // Installs the signal handlers (and ignores SIGPIPE: socket writes never raise it). Call once, early; a
    // second call does nothing. False when the wake pipe cannot be made.
    static bool Install();
    // Requests termination; from any thread.
    static void Request();
    // Blocks until termination is requested (without polling).
    static void Wait();
    static bool IsRequested();
};

} // namespace Tarn
