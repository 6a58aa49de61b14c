#pragma once
// The client of the centre service's software-update control pipe "\\.\pipe\ChkSwUpdExtCom" + suffix (a
// message pipe): per command it opens the pipe, switches to message read mode, writes the flow number 6 and
// one 12-byte control record, and reads the 12-byte answer record.
#include "ILogger.h"
#include "IQLComCSU.h"
#include "centrepipes/SwUpdControlRecord.h"
#include "centrepipes/PipeNames.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {
class PipeClient;
}

namespace swupdcheck {

constexpr const char* kSwUpdPipeBaseName = centrepipes::kSwUpdPipePrefix;
constexpr size_t kMaxPipeNameLength = 511;

class QLComCSU : public IQLComCSU {
public:
    // logger: not owned, may be null. The pipe name is the base name and the suffix (the factory checks its
    // length).
    QLComCSU(ILogger* logger, const std::string& suffix);
    ~QLComCSU() override;
    QLComCSU(const QLComCSU&) = delete;
    QLComCSU& operator=(const QLComCSU&) = delete;

    bool EnableCSU(int argument) override;
    bool DisableCSU(int argument) override;
    bool ExcludeSwUpd() override;
    std::string LastFailure() const override { return lastFailure_; }

    const std::string& PipeName() const { return pipeName_; }

private:
    // Runs one command; the answer is read into the same record. True when the exchange was complete.
    bool ExecuteCmd(centrepipes::SwUpdControlRecord* record);
    bool Exchange(platform::PipeClient& pipe, centrepipes::SwUpdControlRecord* record);
    bool RunCommand(int32_t command, int32_t argument);

    ILogger* logger_;
    std::string pipeName_;
    std::string lastFailure_;
};

} // namespace swupdcheck
