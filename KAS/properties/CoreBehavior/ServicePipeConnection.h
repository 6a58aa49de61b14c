#pragma once
// The client end of one connection to the properties host's services pipe, as both pipe clients speak it:
// the opening procedure with its retries, the 4-byte client type, and messages cut into acknowledged
// 2064-byte frames (ServicePipeFrame.h).
//
// Every blocking call also watches the owner's stop event, so a stop ends the connection at once. Frames
// are checked before anything is copied: a frame whose count, total or data length breaks the message it
// belongs to ends the exchange as a failure, and nothing is written outside the receiving buffer.
//
// Threads: one connection is used by one thread (the client's worker); the stop event may be set from any.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class PipeClient;
class Waitable;
} // namespace platform

class ServicePipeConnection {
public:
    // Client types, the first thing written after opening.
    static constexpr uint32_t kRequestClient = 1;
    static constexpr uint32_t kNotificationClient = 2;

    // How an opening ended.
    enum class OpenResult {
        Opened,
        NotFound,    // still no pipe after the last attempt
        OpenFailed,  // opening failed with an error other than busy or not found
        WaitFailed,  // waiting for an instance failed and no attempt was left
        BusyTimeout, // the wait for a free instance timed out a fourth time
        Stopped,     // the stop event was set
    };

    // stopEvent may be null. writeTimeoutMs bounds each frame write (kInfinite: none).
    ServicePipeConnection(platform::Waitable* stopEvent, uint32_t writeTimeoutMs);
    ~ServicePipeConnection();
    ServicePipeConnection(const ServicePipeConnection&) = delete;
    ServicePipeConnection& operator=(const ServicePipeConnection&) = delete;

    // Opens the pipe (UTF-8 name "\\.\pipe\..."). When it is missing, tries again after pauses of 500 ms
    // until `attemptLimit` pauses were made (9: ten attempts over about 4.5 s); when every instance is busy,
    // waits for one up to four times 3000 ms. Every failed wait counts toward the pause limit. *error gets the
    // system error of the failure.
    OpenResult Open(const std::string& name, int attemptLimit, uint32_t* error);

    // Sets message read mode on the opened pipe.
    bool SetMessageMode();
    // Writes the client type as one 4-byte message (little-endian).
    bool WriteClientType(uint32_t clientType);

    // Sends a message frame by frame, reading each echo; false on any failed write or read, on an echo with the
    // flag 0 (the last echo carries the host's verdict on a request), and for an empty message (no frame).
    bool SendMessage(const uint8_t* data, uint32_t length);

    // Receives an answer: its frames, each echoed with the flag 1, then the closing frame, which must carry the
    // flag 1. *answer gets the answer's bytes (allocated when the first frame arrived; partly filled after a
    // failure). An empty answer is the closing frame alone.
    bool ReceiveAnswer(std::vector<uint8_t>* answer);

    // Receives a pushed message: its frames, each echoed with the flag 1, no closing frame. Blocks until the
    // first frame arrives, the pipe breaks or the stop event is set.
    bool ReceivePush(std::vector<uint8_t>* message);

    // Closes the pipe end; safe to call twice.
    void Close();

private:
    bool WriteFrame(const class ServicePipeFrame& frame);
    bool ReadFrame(class ServicePipeFrame* frame);
    // Reads the frames of one message after its first, echoing each; closing: whether a closing frame follows.
    bool ReceiveFrames(class ServicePipeFrame* frame, std::vector<uint8_t>* out, bool closing);
    bool Pause(uint32_t milliseconds);
    std::vector<platform::Waitable*> StopList() const;

    platform::Waitable* stopEvent_;
    uint32_t writeTimeoutMs_;
    std::unique_ptr<platform::PipeClient> pipe_;
};
