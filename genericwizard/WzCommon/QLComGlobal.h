#pragma once
// IQLComGlobal on the printer's broker pipe (SDK flow actions 8 and 9). Built for one request.
#include "IQLComGlobal.h"

namespace centrepipes {
struct SDKComMessage;
} // namespace centrepipes

namespace wizard {

class ILogger;

class QLComGlobal : public IQLComGlobal {
public:
    static constexpr int32_t kActionCheckService = 8;
    static constexpr int32_t kActionRefresh = 9;
    static constexpr int32_t kRefreshCleaning = 1;

    explicit QLComGlobal(ILogger* logger);
    ~QLComGlobal() override;

    int IsServiceAvailable(const QString& printerName) override;
    int RequestCleaningInfoRefresh(const QString& printerName, int32_t withSession, int32_t ownerWord1,
                                   int32_t ownerWord2) override;

private:
    bool SetPipeFor(const QString& printerName);
    bool ExecuteCmd(centrepipes::SDKComMessage* record);

    ILogger* logger_;
    QString pipeName_;
};

} // namespace wizard
