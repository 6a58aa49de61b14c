#pragma once
#include "Logger/ILogger.h"
#include "Notification/INewClientEventData.h"

#include <mutex>

namespace quillon {

// Kind-5 mark: one flag. All accessors are thread-safe.
class QLUINewClientEventData : public INewClientEventData {
public:
    explicit QLUINewClientEventData(ILogger* logger) : logger_(logger) {}
    void SetNewClient() override;
    bool IsNewClient() const;
    void ResetNewClient();

private:
    mutable std::mutex lock_;
    [[maybe_unused]] ILogger* logger_;
    bool newClient_ = false;
};

} // namespace quillon
