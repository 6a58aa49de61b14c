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
    // listed printer has that name, its model is unknown (0) or 17, or no transport reaches it.
    bool open(const std::u16string& name, bool supervised);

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
