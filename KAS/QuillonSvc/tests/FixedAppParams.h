#pragma once
// Application parameters a test chooses, for the parts that read them (the rest keep their defaults).
#include "AppParam/IAppParamManager.h"

#include <string>
#include <utility>

namespace quillontest {

class FixedAppParams : public quillon::IAppParamManager {
public:
    explicit FixedAppParams(quillon::AppParam param) : param_(std::move(param)) {}
    // Only the application's unique ID, which names the notification pipes.
    explicit FixedAppParams(std::u16string uniqueId) { param_.AppUniqueID = std::move(uniqueId); }
    bool Initialize(const utility::DataMapW&) override { return true; }
    quillon::AppParam GetAppParam() const override { return param_; }

private:
    quillon::AppParam param_;
};

} // namespace quillontest
