#pragma once

namespace quillon {

// The internal notifier pipe: tells every printer that a new notification client arrived.
class IGloNotIntComNotifier {
public:
    // Starts the thread and the first pipe instance; 1 on success, 0 when already started or failed.
    virtual int Initialize() = 0;

    // Stops the thread and ends every printer's connection.
    virtual ~IGloNotIntComNotifier() = default;
};

} // namespace quillon
