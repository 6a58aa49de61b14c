#pragma once

namespace quillon {

// Per-kind marks of a printer telling its status part that a new notification client arrived.
class INewClientEventData {
public:
    // Sets every mark of the kind. Thread-safe.
    virtual void SetNewClient() = 0;
    virtual ~INewClientEventData() = default;
};

} // namespace quillon
