/*
 * Wraps a Linux eventfd whose counter serves as the flag: repeated Signal calls add up, and a
 * single Clear takes the counter back to zero.
 */
#include "EventFd.h"

#include <cstdint>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace kyvemu {

EventFd::EventFd() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

EventFd::~EventFd() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

void EventFd::Signal() {
    uint64_t one = 1;
    (void)!::write(fd_, &one, sizeof(one));
}

void EventFd::Clear() {
    uint64_t value = 0;
    (void)!::read(fd_, &value, sizeof(value));
}

bool EventFd::IsSignalled() const {
    pollfd p{fd_, POLLIN, 0};
    // The zero timeout makes this a look that neither waits nor resets the flag.
    return ::poll(&p, 1, 0) == 1 && (p.revents & POLLIN) != 0;
}

} // namespace kyvemu
