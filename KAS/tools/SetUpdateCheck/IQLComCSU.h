#pragma once
// The client of the centre service's software-update control pipe.
#include <string>

namespace swupdcheck {

class IQLComCSU {
public:
    // Each call makes one blocking exchange on a pipe handle of its own (waiting and retrying while the pipe
    // is busy or not there yet, about 9 s at most for a service that is not running). True when the exchange
    // was complete and the service's result is not 0. Calls may come from any thread, one at a time per object.
    virtual bool EnableCSU(int argument) = 0;
    virtual bool DisableCSU(int argument) = 0;
    virtual bool ExcludeSwUpd() = 0;
    virtual ~IQLComCSU() = default;

    // Why the last call failed (one line, no line end; empty after a success).
    virtual std::string LastFailure() const = 0;
};

} // namespace swupdcheck
