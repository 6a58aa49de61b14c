#include "WaitRegistry.h"

#include <algorithm>
#include <cerrno>
#include <sys/eventfd.h>
#include <unistd.h>

namespace platform {
namespace events {

namespace {

struct ThreadEventFdHolder {
    int fd = -1;
    ~ThreadEventFdHolder() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

thread_local ThreadEventFdHolder threadEventFd;

} // namespace

int ThreadEventFd() {
    if (threadEventFd.fd < 0) {
        threadEventFd.fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    }
    return threadEventFd.fd;
}

void WakeEventFd(int fd) {
    uint64_t one = 1;
    // EAGAIN means the counter is full: the poll is woken all the same.
    while (::write(fd, &one, sizeof(one)) < 0 && errno == EINTR) {
    }
}

void DrainEventFd(int fd) {
    uint64_t count;
    while (::read(fd, &count, sizeof(count)) < 0 && errno == EINTR) {
    }
}

WaitRegistry& WaitRegistry::Instance() {
    static WaitRegistry* registry = new WaitRegistry;
    return *registry;
}

void WaitRegistry::Add(WaitRecord* record) {
    std::lock_guard<std::mutex> lock(mutex_);
    records_.push_back(record);
}

void WaitRegistry::Remove(WaitRecord* record) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = std::find(records_.begin(), records_.end(), record);
    if (it != records_.end()) {
        *it = records_.back();
        records_.pop_back();
    }
}

void WaitRegistry::Snapshot(WaitRecord* record) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (WaitRecord::Watch& watch : record->watches) {
        watch.seen = __atomic_load_n(watch.sequence, __ATOMIC_SEQ_CST);
    }
}

void WaitRegistry::NotifyObject(const Waitable* object, const uint32_t* sequence) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (WaitRecord* record : records_) {
        bool wake = std::find(record->objects, record->objects + record->objectCount, object) !=
                    record->objects + record->objectCount;
        if (sequence != nullptr) {
            for (WaitRecord::Watch& watch : record->watches) {
                if (watch.sequence == sequence) {
                    watch.seen = __atomic_load_n(sequence, __ATOMIC_SEQ_CST);
                    wake = true;
                }
            }
        }
        if (wake) {
            WakeEventFd(record->eventFd);
        }
    }
}

void WaitRegistry::NotifyTableChanged(const EventTable* table) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (WaitRecord* record : records_) {
        bool changed = false;
        for (WaitRecord::Watch& watch : record->watches) {
            if (watch.table != table) {
                continue;
            }
            uint32_t now = __atomic_load_n(watch.sequence, __ATOMIC_SEQ_CST);
            if (now != watch.seen) {
                watch.seen = now; // one wake-up a change
                changed = true;
            }
        }
        if (changed) {
            WakeEventFd(record->eventFd);
        }
    }
}

} // namespace events
} // namespace platform
