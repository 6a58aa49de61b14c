/*
 * Carries messages over one named pipe as fixed-size frames, each of which the receiving side
 * sends back as its acknowledgement. Open must succeed first; without a pipe, sending, receiving
 * and setting the mode return false. SendMessage waits for the echo of one frame before it writes
 * the next. ReceiveAnswer and ReceivePush check the first frame, size the buffer and leave the
 * copying to ReceiveFrames. The stop event is passed to each blocking pipe call.
 */
#include "ServicePipeConnection.h"

#include "ServicePipeFrame.h"
#include "platform/NamedPipe.h"
#include "platform/Waitable.h"
#include "platform/WinError.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace {

constexpr uint32_t kInstanceWaitMs = 3000; // one wait for a free pipe instance
constexpr uint32_t kRetryPauseMs = 500;    // between two attempts while the pipe is missing
constexpr int kBusyWaitLimit = 3;          // more time-outs than this end the opening

} // namespace

ServicePipeConnection::ServicePipeConnection(platform::Waitable* stopEvent, uint32_t writeTimeoutMs)
    : stopEvent_(stopEvent), writeTimeoutMs_(writeTimeoutMs) {}

ServicePipeConnection::~ServicePipeConnection() = default;

std::vector<platform::Waitable*> ServicePipeConnection::StopList() const {
    return stopEvent_ != nullptr ? std::vector<platform::Waitable*>{stopEvent_} : std::vector<platform::Waitable*>{};
}

bool ServicePipeConnection::Pause(uint32_t milliseconds) {
    if (stopEvent_ == nullptr) {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
        return true;
    }
    // Only a time-out means that the full pause has passed. A set stop event, or a wait that
    // fails, gives false, and Open then reports Stopped.
    return platform::WaitForOne(stopEvent_, milliseconds) == platform::kWaitTimeout;
}

ServicePipeConnection::OpenResult ServicePipeConnection::Open(const std::string& name, int attemptLimit,
                                                              uint32_t* error) {
    int attempts = 0;
    int timeouts = 0;
    uint32_t code = 0;
    // With attemptLimit 9 and a pipe that stays missing, nine pauses raise attempts to 9 and the
    // tenth failed opening returns NotFound. While the pipe stays busy, each timed-out wait adds
    // to both counters, and the fourth, after about 12 s, returns BusyTimeout.
    for (;;) {
        pipe_ = platform::PipeClient::Open(name, platform::kPipeOpenTimeoutMs, &code, StopList());
        if (pipe_) {
            *error = 0;
            return OpenResult::Opened;
        }
        *error = code;
        if (code == platform::kErrorOperationAborted) {
            return OpenResult::Stopped;
        }
        if (code == platform::kErrorFileNotFound) {
            if (attempts >= attemptLimit) {
                return OpenResult::NotFound;
            }
        } else if (code != platform::kErrorPipeBusy) {
            return OpenResult::OpenFailed;
        }
        // Success only says that an instance was free at that moment. Another client may take it
        // first, so the pipe is opened again, without counting an attempt.
        if (platform::WaitNamedPipe(name, kInstanceWaitMs, StopList())) {
            continue;
        }
        code = platform::GetLastError();
        *error = code;
        if (code == platform::kErrorOperationAborted) {
            return OpenResult::Stopped;
        }
        if (code == platform::kErrorSemTimeout) {
            ++attempts;
            if (++timeouts > kBusyWaitLimit) {
                return OpenResult::BusyTimeout;
            }
            continue;
        }
        // Not found, a bad path name or any other failed wait: a pause and a new attempt while any are left.
        if (attempts >= attemptLimit) {
            return code == platform::kErrorFileNotFound ? OpenResult::NotFound : OpenResult::WaitFailed;
        }
        if (!Pause(kRetryPauseMs)) {
            return OpenResult::Stopped;
        }
        ++attempts;
    }
}

bool ServicePipeConnection::SetMessageMode() {
    return pipe_ && pipe_->SetReadMode(platform::PipeReadMode::Message);
}

bool ServicePipeConnection::WriteClientType(uint32_t clientType) {
    if (!pipe_) {
        return false;
    }
    // Shifting fixes the byte order whatever the machine's own is: type 2 goes out as 02 00 00 00.
    const uint8_t bytes[4] = {static_cast<uint8_t>(clientType), static_cast<uint8_t>(clientType >> 8),
                              static_cast<uint8_t>(clientType >> 16), static_cast<uint8_t>(clientType >> 24)};
    size_t written = 0;
    return pipe_->Write(bytes, sizeof(bytes), &written, writeTimeoutMs_, StopList()) && written == sizeof(bytes);
}

bool ServicePipeConnection::WriteFrame(const ServicePipeFrame& frame) {
    size_t written = 0;
    return pipe_ && pipe_->Write(frame.Bytes(), ServicePipeFrame::kSize, &written, writeTimeoutMs_, StopList()) &&
           written == ServicePipeFrame::kSize;
}

// The read has no time limit, so a silent host holds the caller until the stop event is set or the
// pipe breaks. A message shorter than a frame counts as a failure.
bool ServicePipeConnection::ReadFrame(ServicePipeFrame* frame) {
    size_t read = 0;
    return pipe_ && pipe_->Read(frame->Bytes(), ServicePipeFrame::kSize, &read, platform::kInfinite, StopList()) &&
           read == ServicePipeFrame::kSize;
}

bool ServicePipeConnection::SendMessage(const uint8_t* data, uint32_t length) {
    const uint32_t count = ServicePipeFrame::FrameCountFor(length);
    if (count == 0 || length > ServicePipeFrame::kMaxTotalLength) {
        return false;
    }
    ServicePipeFrame frame;
    frame.SetFlag(0);
    for (uint32_t offset = 0; offset < length;) {
        // The last slice may be short: a message one byte longer than two full slices takes three
        // passes, the third with a single byte.
        const uint32_t slice = std::min(ServicePipeFrame::kDataCapacity, length - offset);
        // Later frames go out of the buffer that received the previous echo, with its count, total and flag.
        frame.SetFrameCount(count);
        frame.SetTotalLength(length);
        frame.SetSlice(data + offset, slice);
        offset += slice;
        // The echo overwrites the frame, which is why count and total are set again on each pass.
        // The next slice goes out only after an echo with a nonzero flag.
        if (!WriteFrame(frame) || !ReadFrame(&frame) || frame.Flag() == 0) {
            return false;
        }
    }
    return true;
}

// The caller must have read the first frame into *frame and sized *out to its total. With count 2
// and closing true, frame 1 is copied and echoed, frame 2 is read, copied and echoed, and the
// closing frame is read and left in *frame for the caller. With closing false the method returns
// after the second echo, since one more read would wait for the next message.
bool ServicePipeConnection::ReceiveFrames(ServicePipeFrame* frame, std::vector<uint8_t>* out, bool closing) {
    const uint32_t count = frame->FrameCount();
    const uint32_t total = frame->TotalLength();
    uint32_t offset = 0;
    for (uint32_t k = 1; k <= count; ++k) {
        // The data length comes from the pipe, so it is checked against the message before the
        // copy; a wrong one could run past the end of out.
        if (!frame->FitsMessage(k, count, total)) {
            return false;
        }
        const uint32_t length = frame->DataLength();
        std::memcpy(out->data() + offset, frame->Data(), length);
        offset += length;
        frame->SetFlag(1);
        if (!WriteFrame(*frame)) {
            return false;
        }
        if (k == count && !closing) {
            return true;
        }
        if (!ReadFrame(frame) || frame->Flag() == 0) {
            return false;
        }
    }
    return true;
}

bool ServicePipeConnection::ReceiveAnswer(std::vector<uint8_t>* answer) {
    ServicePipeFrame frame;
    if (!ReadFrame(&frame) || !frame.AnnouncesValidMessage()) {
        return false;
    }
    const uint32_t total = frame.TotalLength();
    // The buffer gets its full size now because ReceiveFrames copies into it without growing it.
    answer->assign(total, 0);
    if (frame.FrameCount() == 0) {
        return frame.Flag() == 1; // an empty answer: the closing frame alone
    }
    if (!ReceiveFrames(&frame, answer, true)) {
        return false;
    }
    // The closing frame is the host's copy of the last echo: the same message, flag 1 when all went through.
    return frame.Flag() == 1 && frame.TotalLength() == total;
}

bool ServicePipeConnection::ReceivePush(std::vector<uint8_t>* message) {
    ServicePipeFrame frame;
    // A push without frames is refused: unlike an answer, it has no closing frame that could stand
    // for an empty message.
    if (!ReadFrame(&frame) || !frame.AnnouncesValidMessage() || frame.FrameCount() == 0) {
        return false;
    }
    message->assign(frame.TotalLength(), 0);
    return ReceiveFrames(&frame, message, false);
}

void ServicePipeConnection::Close() {
    if (pipe_) {
        pipe_->Close();
        pipe_.reset();
    }
}
