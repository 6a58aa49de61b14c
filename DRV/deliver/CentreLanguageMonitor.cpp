#include "CentreLanguageMonitor.h"

#include "platform/DebugOutput.h"
#include "platform/NamedPipe.h"
#include "platform/PipeClient.h"
#include "platform/Spooler.h"
#include "platform/WinError.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace spl = platform::spooler;

namespace {

constexpr int32_t kFlowLanguageMonitor = 1;
constexpr int32_t kCommandOpen = 1;
constexpr int32_t kCommandCheckpoint = 2;
constexpr int32_t kCommandClose = 3;
constexpr int32_t kCheckpointSs = 1;
constexpr int32_t kCheckpointSe = 2;
constexpr int32_t kCheckpointEndDoc = 5;
constexpr int32_t kCheckpointEnd = 7;
constexpr size_t kMessageSize = 24;
constexpr size_t kPrinterIdUnits = 40;
constexpr uint32_t kRetryPauseMs = 250;

void Log(const std::string& text) { platform::OutputDebugLine("[spooler] kyvdeliver: [language monitor] " + text); }

void PutInt(uint8_t* bytes, size_t offset, int32_t value) {
    const uint32_t v = static_cast<uint32_t>(value);
    for (size_t i = 0; i < 4; ++i) {
        bytes[offset + i] = static_cast<uint8_t>(v >> (8 * i));
    }
}

int32_t GetInt(const uint8_t* bytes, size_t offset) {
    return static_cast<int32_t>(static_cast<uint32_t>(bytes[offset]) | static_cast<uint32_t>(bytes[offset + 1]) << 8 |
                                static_cast<uint32_t>(bytes[offset + 2]) << 16 |
                                static_cast<uint32_t>(bytes[offset + 3]) << 24);
}

uint32_t RemainingMs(std::chrono::steady_clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<uint32_t>(left.count()) : 0;
}

} // namespace

std::string CentreLanguageMonitor::BrokerPipeOf(const std::string& printer) {
    spl::PrinterRecord record;
    if (spl::GetPrinterRecord(printer, &record) != platform::kErrorSuccess ||
        (record.attributes & spl::kAttributeEnableBidi) == 0) {
        return "";
    }
    spl::PrinterDataValue value;
    if (spl::GetPrinterDataValue(printer, "DsUser", "PrinterID", &value) != platform::kErrorSuccess ||
        value.data.size() != 2 * (kPrinterIdUnits + 1)) {
        return "";
    }
    // The ID is 40 UTF-16 hexadecimal digits and a terminator; anything else is not the centre's.
    std::string id;
    for (size_t i = 0; i < kPrinterIdUnits; ++i) {
        const char16_t c = static_cast<char16_t>(value.data[2 * i] | value.data[2 * i + 1] << 8);
        const bool hex = (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
        if (!hex) {
            return "";
        }
        id.push_back(static_cast<char>(c));
    }
    if (value.data[2 * kPrinterIdUnits] != 0 || value.data[2 * kPrinterIdUnits + 1] != 0) {
        return "";
    }
    return "\\\\.\\pipe\\ExtCom" + id;
}

bool CentreLanguageMonitor::Exchange(int32_t command, int32_t checkpoint, uint32_t jobId, int32_t* result,
                                     int32_t* session) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limits_.connectMs);
    std::unique_ptr<platform::PipeClient> client;
    while (true) {
        uint32_t error = platform::kErrorSuccess;
        client = platform::PipeClient::Open(pipe_, std::max<uint32_t>(RemainingMs(deadline), 1), &error);
        if (client || RemainingMs(deadline) == 0) {
            break;
        }
        if (error == platform::kErrorPipeBusy) {
            platform::WaitNamedPipe(pipe_, RemainingMs(deadline));
        } else if (error == platform::kErrorFileNotFound) {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min(kRetryPauseMs, RemainingMs(deadline))));
        } else {
            Log("cannot open " + pipe_ + " (" + std::to_string(error) + ")");
            return false;
        }
    }
    if (!client) {
        Log("no answer on " + pipe_);
        return false;
    }
    if (!client->SetReadMode(platform::PipeReadMode::Message)) {
        return false;
    }
    uint8_t flow[4];
    PutInt(flow, 0, kFlowLanguageMonitor);
    uint8_t bytes[kMessageSize] = {};
    PutInt(bytes, 0, command);
    PutInt(bytes, 4, checkpoint);
    PutInt(bytes, 8, session_);
    PutInt(bytes, 16, static_cast<int32_t>(jobId));
    size_t moved = 0;
    if (!client->Write(flow, sizeof(flow), &moved, limits_.connectMs) || moved != sizeof(flow) ||
        !client->Write(bytes, kMessageSize, &moved, limits_.connectMs) || moved != kMessageSize) {
        Log("cannot send on " + pipe_);
        return false;
    }
    uint8_t answer[kMessageSize] = {};
    if (!client->Read(answer, kMessageSize, &moved, limits_.answerMs) || moved != kMessageSize) {
        Log("no answer read on " + pipe_);
        return false;
    }
    *result = GetInt(answer, 20);
    *session = GetInt(answer, 8);
    return true;
}

bool CentreLanguageMonitor::StartJob(const spl::JobRecord& job, platform::IJobTransport*, uint32_t* error,
                                     std::string* message) {
    connected_ = false;
    session_ = -1;
    pipe_ = BrokerPipeOf(job.printer);
    if (pipe_.empty()) {
        return true;
    }
    int32_t result = 0;
    int32_t session = -1;
    if (!Exchange(kCommandOpen, 0, job.id, &result, &session)) {
        Log("job " + std::to_string(job.id) + " goes on without the centre service");
        return true;
    }
    if (result == 0) {
        *error = platform::kErrorPrintCancelled;
        *message = "the centre service refused the job";
        return false;
    }
    connected_ = true;
    session_ = session;
    if (Exchange(kCommandCheckpoint, kCheckpointSs, job.id, &result, &session) && result == 0) {
        *error = platform::kErrorPrintCancelled;
        *message = "the centre service cancelled the job at the card start";
        return false;
    }
    return true;
}

void CentreLanguageMonitor::EndJob(const spl::JobRecord& job, platform::IJobTransport*, bool succeeded) {
    if (!connected_) {
        return;
    }
    int32_t result = 1;
    int32_t session = -1;
    if (succeeded) {
        for (int32_t checkpoint : {kCheckpointSe, kCheckpointEndDoc, kCheckpointEnd}) {
            if (Exchange(kCommandCheckpoint, checkpoint, job.id, &result, &session) && result == 0) {
                Log("job " + std::to_string(job.id) + " stopped by the centre service at checkpoint " +
                    std::to_string(checkpoint));
                break;
            }
        }
    }
    if (!Exchange(kCommandClose, 0, job.id, &result, &session) || result == 0) {
        Log("the session of job " + std::to_string(job.id) + " did not close");
    }
    connected_ = false;
    session_ = -1;
}
