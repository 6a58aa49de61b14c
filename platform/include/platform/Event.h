#pragma once
// Named and unnamed events. Named events ("Local\" and "Global\" are part of the name, up to 260 UTF-16
// units) live in one memory-mapped table <root>/run/events shared by all processes of the machine; a process
// that dies holding an event is swept from it on the next open, so a crash leaves no stale state.
//
// An event lives while some process holds it: the last handle closed (or the last holder dead) frees it, and
// the next Create makes it anew with that creator's initial state. Names are compared exactly (with case).
// Every call is thread-safe; an Event object may be shared by threads of its process.
#include "platform/Waitable.h"

#include <cstdint>
#include <memory>
#include <string>

namespace platform {

class Event : public Waitable {
public:
    // Closes this handle; the event is freed with its last handle.
    ~Event() override;

    // Creates the named event, or opens it when it exists (then *existed is true and manualReset/initialState
    // are ignored, as on the designed platform). An empty name makes an unnamed, process-local event.
    // Null on failure with *error: kErrorBadPathname for a bad name (too long, NUL, not UTF-8, nothing after
    // "Local\" or "Global\"), kErrorNoSystemResources when the table is full, kErrorInvalidHandle when the
    // table cannot be mapped, kErrorInvalidData when the file there is not an event table (logged once a
    // call). The thread's last error (GetLastError) is set too: the failure, kErrorAlreadyExists when the
    // event existed, else 0. Blocks only on the table lock.
    static std::unique_ptr<Event> Create(const std::string& name, bool manualReset, bool initialState,
                                         uint32_t* error = nullptr, bool* existed = nullptr);

    // Opens an existing named event; null with kErrorFileNotFound (2) when there is none, and otherwise with
    // the errors of Create (kErrorInvalidParameter for an empty name).
    static std::unique_ptr<Event> Open(const std::string& name, uint32_t* error = nullptr);

    // An unnamed event, never fails.
    static std::unique_ptr<Event> CreateUnnamed(bool manualReset, bool initialState);

    // Signals the event and wakes its waiters in every process. For an auto-reset event exactly one wait is
    // satisfied by one Set (it consumes the signal). False only when the table lock is unusable.
    bool Set();
    bool Reset();
    // Sets and, for a manual event, wakes the current waiters then resets (rarely used by the programs).
    // For an auto-reset event it releases at most one of the current waiters. Waits that start after the
    // pulse do not see it, and the event is left reset.
    bool Pulse();

    bool TryAcquire() override;
    bool IsSignalled() const override;

    // The name as given to Create or Open; empty for an unnamed event.
    const std::string& Name() const;
    bool IsManualReset() const;

    class Impl;
    // The implementation, for the waits of this module.
    Impl* Internals() const { return impl_.get(); }

private:
    explicit Event(std::unique_ptr<Impl> impl);
    static std::unique_ptr<Event> OpenNamed(const std::string& name, bool create, bool manualReset, bool initialState,
                                            uint32_t* error, bool* existed);
    std::unique_ptr<Impl> impl_;
};

} // namespace platform
