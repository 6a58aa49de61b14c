#pragma once
// Makes the update-control pipe client.
#include "ILogger.h"
#include "IQLComCSU.h"

#include <memory>
#include <string>

namespace swupdcheck {

class FactoryQLComCSU {
public:
    // A client of the pipe "\\.\pipe\ChkSwUpdExtCom" + suffix, logging to logger (not owned, may be null,
    // must outlive the client). Null when the pipe name would be longer than 511 characters.
    static std::unique_ptr<IQLComCSU> Build(ILogger* logger, const std::string& suffix);
};

} // namespace swupdcheck
