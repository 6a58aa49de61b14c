#pragma once
// What the library keeps for the whole process: one lock, the count of the objects and buffers it has
// allocated and not yet freed (written into a trace line at every change), and the devices and stop events
// it handed out, so that every C entry point can tell its own handles from null, closed or foreign ones.
//
// Thread-safe: every member function takes the lock (briefly; no printer traffic under it). The instance is
// made at the first use and lives until the library is unloaded.
#include "criticalsection/CriticalSection.h"

#include <map>
#include <set>

namespace platform {
class Event;
class Waitable;
} // namespace platform

namespace KyvMclInternal {

class DeviceSupervisor;

class ProcessState {
public:
    static ProcessState& Instance();

    ProcessState(const ProcessState&) = delete;
    ProcessState& operator=(const ProcessState&) = delete;

    // Counts one allocation / deallocation of object and logs the new count (level 6).
    void CountAllocation(const void* object);
    void CountDeallocation(const void* object);
    unsigned long Allocations();

    // Devices handed out by the open call. Add may throw std::bad_alloc (the caller then frees the device).
    void AddDevice(DeviceSupervisor* device);
    // True when device is one of the open devices.
    bool HasDevice(const DeviceSupervisor* device);
    // Removes device; true when it was one of the open devices.
    bool TakeDevice(const DeviceSupervisor* device);

    // Stop events made by the library, by the handle given out. AddEvent may throw std::bad_alloc.
    void AddEvent(platform::Event* event);
    // Sets (or resets) the event behind a handle, under the lock so that a close on another thread cannot
    // pull it away meanwhile. False when the library did not make it (or it was closed), or the change failed.
    bool ChangeEvent(const platform::Waitable* handle, bool set);
    // Removes and returns it (null as FindEvent); the caller deletes it.
    platform::Event* TakeEvent(const platform::Waitable* handle);

private:
    ProcessState();
    ~ProcessState();

    criticalsection::CriticalSection lock_;
    unsigned long allocations_ = 0;
    std::set<const DeviceSupervisor*> devices_;
    std::map<const platform::Waitable*, platform::Event*> events_;
};

} // namespace KyvMclInternal
