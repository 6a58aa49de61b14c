/*
 * Sends one command record over a named pipe and turns the answer into a bool and a failure text.
 * The three public commands go through RunCommand, which clears the old failure text, fills the
 * record and judges the result. ExecuteCmd gets a connection, with limited retries, and Exchange
 * then does the two writes and the read. The answer replaces the request in the same record. The
 * failure text is kept in the object without a lock, so two calls must not overlap on one object.
 */
#include "QLComCSU.h"

#include "centrepipes/FlowNumbers.h"
#include "centrepipes/LittleEndian.h"
#include "platform/NamedPipe.h"
#include "platform/WinError.h"

#include <chrono>
#include <memory>
#include <thread>

namespace swupdcheck {

namespace {

// The three levels are padded to seven characters, so the field after them starts in the same
// column.
const char16_t kInfo[] = u"INFO   ";
const char16_t kDebug[] = u"DEBUG  ";
const char16_t kError[] = u"ERROR  ";

// Retries while the pipe is busy or not there yet: each wait for an instance lasts up to 3000 ms; at most 3
// waits may time out, and the pipe may be missing for 18 pauses of 500 ms (about 9 s: a service starting).
constexpr uint32_t kInstanceWaitMs = 3000;
constexpr int kMaxWaitTimeouts = 3;
constexpr int kMaxMissingAttempts = 17;
constexpr int kRetryPauseMs = 500;

void Pause() {
    std::this_thread::sleep_for(std::chrono::milliseconds(kRetryPauseMs));
}

} // namespace

QLComCSU::QLComCSU(ILogger* logger, const std::string& suffix)
    : logger_(logger), pipeName_(std::string(kSwUpdPipeBaseName) + suffix) {
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] [QLComCSU] [Creating] {%s}", kInfo, u"QLComCSU::QLComCSU");
    }
}

QLComCSU::~QLComCSU() {
    // The destructor still logs, so the logger has to be destroyed after the client.
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] [QLComCSU] [Destructing] {%s}", kInfo, u"QLComCSU::~QLComCSU");
    }
}

bool QLComCSU::EnableCSU(int argument) {
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] [QLComCSU] [EnableCSU] {%s}", kInfo, u"QLComCSU::EnableCSU");
    }
    return RunCommand(centrepipes::kSwUpdCommandEnable, argument);
}

bool QLComCSU::DisableCSU(int argument) {
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] [QLComCSU] [DisableCSU] {%s}", kInfo, u"QLComCSU::DisableCSU");
    }
    return RunCommand(centrepipes::kSwUpdCommandDisable, argument);
}

bool QLComCSU::ExcludeSwUpd() {
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] [QLComCSU] [ExcludeSwUpd] {%s}", kInfo, u"QLComCSU::ExcludeSwUpd");
    }
    // This command passes 0 in the argument field, as it takes no argument from the caller.
    return RunCommand(centrepipes::kSwUpdCommandExclude, 0);
}

bool QLComCSU::RunCommand(int32_t command, int32_t argument) {
    // Cleared before anything can fail, so that the text of an earlier failure does not survive a
    // later success.
    lastFailure_.clear();
    centrepipes::SwUpdControlRecord record;
    record.command = command;
    record.argument = argument;
    record.result = 0;
    if (!ExecuteCmd(&record)) {
        return false;
    }
    // The record now holds the answer, so this is the service's result and not the 0 set above.
    // Any other value counts as success, 7 as well as 1.
    if (record.result == 0) {
        lastFailure_ = "the centre service answered command " + std::to_string(command) + " with result 0";
        return false;
    }
    return true;
}

bool QLComCSU::Exchange(platform::PipeClient& pipe, centrepipes::SwUpdControlRecord* record) {
    // A Windows pipe client handle starts in byte read mode, so the mode is switched before the
    // first read; one read then returns one message.
    if (!pipe.SetReadMode(platform::PipeReadMode::Message)) {
        if (logger_ != nullptr) {
            logger_->Log(u"[%s] [QLComCSU] [ExecuteCmd] [PIPE] [cannot SetNamedPipeHandleState] {%s}", kError,
                         u"QLComCSU::ExecuteCmd");
        }
        lastFailure_ =
            "cannot switch " + pipeName_ + " to message read mode (" + std::to_string(platform::GetLastError()) + ")";
        return false;
    }
    // The flow number and the record go out in two writes, and so as two messages of 4 and 12
    // bytes. Joining them would change what the service's separate reads receive.
    const std::array<uint8_t, 4> flow = centrepipes::Le32Bytes(centrepipes::kFlowUpdateControl);
    const std::array<uint8_t, centrepipes::kSwUpdControlRecordSize> request = record->Encode();
    std::array<uint8_t, centrepipes::kSwUpdControlRecordSize> answer{};
    size_t flowWritten = 0;
    size_t requestWritten = 0;
    size_t answerRead = 0;
    // The chain stops at the first step that fails, so no answer is awaited for a request that was
    // not written. A short write or a short answer counts as a failure too, and the caller's
    // record is then left as it was.
    const bool ok = pipe.Write(flow.data(), flow.size(), &flowWritten) && flowWritten == flow.size() &&
                    pipe.Write(request.data(), request.size(), &requestWritten) && requestWritten == request.size() &&
                    pipe.Read(answer.data(), answer.size(), &answerRead) && answerRead == answer.size();
    if (!ok) {
        lastFailure_ = "the exchange on " + pipeName_ + " broke off (" + std::to_string(platform::GetLastError()) + ")";
        return false;
    }
    *record = centrepipes::SwUpdControlRecord::Decode(answer.data());
    return true;
}

bool QLComCSU::ExecuteCmd(centrepipes::SwUpdControlRecord* record) {
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] [QLComCSU] [ExecuteCmd] {%s}", kInfo, u"QLComCSU::ExecuteCmd");
    }
    int missing = 0;  // open attempts that met no pipe
    int timeouts = 0; // waits for an instance that timed out
    while (true) {
        uint32_t error = 0;
        std::unique_ptr<platform::PipeClient> pipe =
            platform::PipeClient::Open(pipeName_, platform::kPipeOpenTimeoutMs, &error);
        if (pipe) {
            if (logger_ != nullptr) {
                logger_->Log(u"[%s] [QLComCSU] [ExecuteCmd] [PIPE] [opened] {%s}", kDebug, u"QLComCSU::ExecuteCmd");
            }
            // Retries end once the pipe is open. A broken exchange is not repeated, so one call
            // sends its command at most once.
            return Exchange(*pipe, record);
        }
        // A missing pipe is accepted while the counter is 0 to 17, which gives 18 pauses of 500
        // ms, 9 s in all. The next failed open finds the counter at 18 and ends below with code 1.
        if (error == platform::kErrorPipeBusy ||
            (error == platform::kErrorFileNotFound && missing <= kMaxMissingAttempts)) {
            // A successful wait does not reserve the instance: another client may take it first,
            // so the loop opens again and neither counter grows.
            if (platform::WaitNamedPipe(pipeName_, kInstanceWaitMs)) {
                continue;
            }
            const uint32_t waitError = platform::GetLastError();
            if (waitError == platform::kErrorSemTimeout) {
                // Counted before it is compared: timeouts 1 to 3 go round again and the fourth
                // gives up, after four waits of up to 3000 ms.
                if (++timeouts <= kMaxWaitTimeouts) {
                    continue;
                }
                if (logger_ != nullptr) {
                    logger_->Log(u"[%s] [QLComCSU] [ExecuteCmd] [PIPE] [cannot open pipe code 4] [%d] {%s}", kError,
                                 waitError, u"QLComCSU::ExecuteCmd");
                }
                lastFailure_ = "no instance of " + pipeName_ + " became free";
                return false;
            }
            // With the counter at 18, a missing pipe no longer enters this branch, so this exit is
            // for a busy pipe whose wait failed for another reason than a timeout.
            if (waitError != platform::kErrorBadPathname && missing >= kMaxMissingAttempts + 1) {
                if (logger_ != nullptr) {
                    logger_->Log(u"[%s] [QLComCSU] [ExecuteCmd] [PIPE] [cannot open pipe code 3] [%d] {%s}", kError,
                                 waitError, u"QLComCSU::ExecuteCmd");
                }
                lastFailure_ = "cannot wait for " + pipeName_ + " (" + std::to_string(waitError) + ")";
                return false;
            }
            Pause();
            // Counts each paused round, including one where the pipe was busy and the wait failed
            // without timing out.
            ++missing;
            continue;
        }
        if (error == platform::kErrorFileNotFound) {
            if (logger_ != nullptr) {
                logger_->Log(u"[%s] [QLComCSU] [ExecuteCmd] [PIPE] [cannot open pipe code 1] {%s}", kError,
                             u"QLComCSU::ExecuteCmd");
            }
            lastFailure_ = "the pipe " + pipeName_ + " does not exist: is the centre service running?";
            return false;
        }
        if (logger_ != nullptr) {
            logger_->Log(u"[%s] [QLComCSU] [ExecuteCmd] [PIPE] [cannot open pipe code 2] [%d] {%s}", kError, error,
                         u"QLComCSU::ExecuteCmd");
        }
        lastFailure_ = "cannot open " + pipeName_ + " (" + std::to_string(error) + ")";
        return false;
    }
}

} // namespace swupdcheck
