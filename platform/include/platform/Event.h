#pragma once
// Named and unnamed events. Named events ("Local\" and "Global\" are part of the name, up to 260 UTF-16
// units) live in one memory-mapped table <root>/run/events shared by all processes of the machine; a process
// that dies holding an event is swept from it on the next open, so a crash leaves no stale state.
#include "platform/Waitable.h"

#include <cstdint>
#include <memory>
#include <string>

namespace platform {

class Event : public Waitable {
public:
    ~Event() override;

    // Creates the named event, or opens it when it exists (then *existed is true and manualReset/initialState
    // are ignored, as on the designed platform). An empty name makes an unnamed, process-local event.
    // Null on failure with *error: kErrorBadPathname for a bad name (too long, NUL), kErrorNoSystemResources
    // when the table is full, kErrorInvalidHandle when the table cannot be mapped.
    static std::unique_ptr<Event> Create(const std::string& name, bool manualReset, bool initialState,
                                         uint32_t* error = nullptr, bool* existed = nullptr);

    // Opens an existing named event; null with kErrorFileNotFound (2) when there is none.
    static std::unique_ptr<Event> Open(const std::string& name, uint32_t* error = nullptr);

    // An unnamed event, never fails.
    static std::unique_ptr<Event> CreateUnnamed(bool manualReset, bool initialState);

    bool Set();
    bool Reset();
    // Sets and, for a manual event, wakes the current waiters then resets (rarely used by the programs).
    bool Pulse();

    bool TryAcquire() override;
    bool IsSignalled() const override;

    const std::string& Name() const;
    bool IsManualReset() const;

    class Impl;

private:
    explicit Event(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

} // namespace platform
