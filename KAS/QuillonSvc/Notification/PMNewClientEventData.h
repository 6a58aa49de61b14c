#pragma once
#include "Logger/ILogger.h"
#include "Notification/INewClientEventData.h"

#include <mutex>

namespace quillon {

// Kind-2026 marks: one for the status message, one for the printer events. All accessors are thread-safe.
class PMNewClientEventData : public INewClientEventData {
public:
    explicit PMNewClientEventData(ILogger* logger) : logger_(logger) {}
    void SetNewClient() override;
    bool IsNewClientForStatus() const;
    bool IsNewClientForEvent() const;
    void ResetNewClientForStatus();
    void ResetNewClientForEvent();

private:
    mutable std::mutex lock_;
    [[maybe_unused]] ILogger* logger_;
    bool forStatus_ = false;
    bool forEvent_ = false;
};

} // namespace quillon
