#include "SessionLocker.h"

#include "Connection.h"
#include "KyvConnectionIo.h"

namespace kyvio {

SessionLocker::SessionLocker(Connection* connection, int session, int timeoutMs)
    : io_(connection == nullptr ? nullptr : dynamic_cast<KyvConnectionIo*>(connection->io())) {
    if (io_ == nullptr || io_->isReserved()) {
        return;
    }
    io_->reserveWait(static_cast<uint16_t>(session), timeoutMs, false);
    locked_ = io_->isReserved();
}

SessionLocker::~SessionLocker() {
    if (!locked_) {
        return;
    }
    try {
        io_->release(false);
    } catch (...) {
        // Nothing leaves a destructor; the printer frees a session of a client that went away itself.
    }
}

bool SessionLocker::isLocked() const {
    return io_ != nullptr && io_->isReserved();
}

} // namespace kyvio
