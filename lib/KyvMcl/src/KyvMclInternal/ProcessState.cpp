/*
 * Keeps the process-wide allocation count and the tables of open devices and stop events behind
 * one lock. Handles are looked up by address and not dereferenced before they are found, so a
 * foreign pointer is simply not in the table. The Take functions remove an entry and leave the
 * object to the caller.
 */
#include "ProcessState.h"

#include "Log.h"

#include "criticalsection/AutoCriticalSection.h"
#include "platform/Event.h"

namespace KyvMclInternal {

using criticalsection::AutoCriticalSection;

ProcessState& ProcessState::Instance() {
    // A function-local static is built once even when several threads arrive here together.
    static ProcessState state;
    return state;
}

ProcessState::ProcessState() = default;

ProcessState::~ProcessState() = default;

void ProcessState::CountAllocation(const void* object) {
    unsigned long count = 0;
    {
        AutoCriticalSection guard(&lock_);
        // The count is copied under the lock and logged after it is released, so writing the log
        // does not hold up other threads.
        count = ++allocations_;
    }
    KYVMCL_LOG(kLogTrace, this, u"Memory allocation (Ptr:%x) (Alloc:%lu)", LogPointer(object), count);
}

void ProcessState::CountDeallocation(const void* object) {
    unsigned long count = 0;
    {
        AutoCriticalSection guard(&lock_);
        // The count is unsigned: taking 1 from 0 would wrap to the largest value.
        if (allocations_ > 0) {
            --allocations_;
        }
        count = allocations_;
    }
    KYVMCL_LOG(kLogTrace, this, u"Memory deallocation (Ptr:%x) (Alloc:%lu)", LogPointer(object), count);
}

unsigned long ProcessState::Allocations() {
    AutoCriticalSection guard(&lock_);
    return allocations_;
}

void ProcessState::AddDevice(DeviceSupervisor* device) {
    AutoCriticalSection guard(&lock_);
    devices_.insert(device);
}

bool ProcessState::HasDevice(const DeviceSupervisor* device) {
    if (device == nullptr) {
        return false;
    }
    AutoCriticalSection guard(&lock_);
    return devices_.count(device) != 0;
}

bool ProcessState::TakeDevice(const DeviceSupervisor* device) {
    if (device == nullptr) {
        return false;
    }
    AutoCriticalSection guard(&lock_);
    // erase returns 1 or 0, so when two threads close the same device only one of them gets true.
    return devices_.erase(device) != 0;
}

void ProcessState::AddEvent(platform::Event* event) {
    AutoCriticalSection guard(&lock_);
    // The key is the pointer converted to its Waitable base, the same form in which ChangeEvent
    // and TakeEvent look up a handle.
    events_[static_cast<const platform::Waitable*>(event)] = event;
}

bool ProcessState::ChangeEvent(const platform::Waitable* handle, bool set) {
    if (handle == nullptr) {
        return false;
    }
    AutoCriticalSection guard(&lock_);
    auto found = events_.find(handle);
    if (found == events_.end()) {
        return false;
    }
    return set ? found->second->Set() : found->second->Reset();
}

platform::Event* ProcessState::TakeEvent(const platform::Waitable* handle) {
    if (handle == nullptr) {
        return nullptr;
    }
    AutoCriticalSection guard(&lock_);
    auto found = events_.find(handle);
    if (found == events_.end()) {
        return nullptr;
    }
    platform::Event* event = found->second;
    // Once erased, the event can no longer be reached through ChangeEvent, so the caller may
    // delete it.
    events_.erase(found);
    return event;
}

} // namespace KyvMclInternal
