#pragma once
// The object behind a handle of the C interface: the connection it owns (none until open succeeds) and the
// command time-out.
#include "Connection.h"
#include "c-api/kyvern.h"

#include <memory>
#include <string>

namespace kyvern {

class Context {
public:
    static constexpr int kTimeoutMs = 30000;

    virtual ~Context();

    // Connects to the printer of the queue named exactly name (UTF-16); false when already connected, when no
    // listed printer has that name, its model is 17, or no transport reaches it. Nothing goes to the printer:
    // a queue whose driver names only the brand is connected with the model unknown.
    bool open(const std::u16string& name, bool supervised);
    // The model id: the driver's, else the printer's answer to "Rtp" (asked now while it has not answered);
    // 0 for an answer that names no model the library knows, -1 without a connection or an answer.
    int model();

    kyvio::Connection* connection() const { return connection_.get(); }
    int timeout() const { return timeout_; }
    // Tests shorten the command time-out; the library never changes it.
    void setTimeout(int ms) { timeout_ = ms; }

private:
    std::unique_ptr<kyvio::Connection> connection_;
    int timeout_ = kTimeoutMs;
};

// False for a null context; true when its transport is open or opens now.
bool isOpenOrOpen(Context* context);

} // namespace kyvern

// The C interface's handle type.
struct kyvern_context : kyvern::Context {};
