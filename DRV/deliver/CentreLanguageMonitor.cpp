#include "CentreLanguageMonitor.h"

#include "centrepipes/FlowNumbers.h"
#include "centrepipes/LMComMessage.h"
#include "centrepipes/LittleEndian.h"
#include "centrepipes/PipeNames.h"
#include "centrepipes/StoredPrinterId.h"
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

using centrepipes::kFlowLanguageMonitor;
constexpr int32_t kCommandOpen = centrepipes::kLmCommandOpenSession;
constexpr int32_t kCommandCheckpoint = centrepipes::kLmCommandCheckpoint;
constexpr int32_t kCommandClose = centrepipes::kLmCommandCloseSession;
using centrepipes::kLmCheckpointEnd;
using centrepipes::kLmCheckpointEndDoc;
using centrepipes::kLmCheckpointSe;
using centrepipes::kLmCheckpointSs;
constexpr size_t kMessageSize = centrepipes::kLmMessageSize;
constexpr uint32_t kRetryPauseMs = 250;

void Log(const std::string& text) {
    platform::OutputDebugLine("[spooler] kyvdeliver: [language monitor] " + text);
}

uint32_t RemainingMs(std::chrono::steady_clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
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
    const uint32_t error = spl::GetPrinterDataValue(printer, "DsUser", "PrinterID", &value);
    const centrepipes::StoredPrinterId stored = centrepipes::DecodeStoredPrinterId(
        error, value.type, value.data.data(), static_cast<uint32_t>(value.data.size()));
    // The ID is 40 UTF-16 hexadecimal digits and a terminator; anything else is not the centre's.
    if (!stored.IsHexadecimalId()) {
        return "";
    }
    return centrepipes::kExtComPipePrefix + std::string(stored.text.begin(), stored.text.end());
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
    const auto flow = centrepipes::Le32Bytes(kFlowLanguageMonitor);
    centrepipes::LMComMessage request;
    request.command = command;
    request.checkpoint = checkpoint;
    request.session = session_;
    request.jobId = jobId;
    uint8_t bytes[kMessageSize] = {};
    request.Encode(bytes);
    size_t moved = 0;
    if (!client->Write(flow.data(), flow.size(), &moved, limits_.connectMs) || moved != flow.size() ||
        !client->Write(bytes, kMessageSize, &moved, limits_.connectMs) || moved != kMessageSize) {
        Log("cannot send on " + pipe_);
        return false;
    }
    uint8_t answer[kMessageSize] = {};
    if (!client->Read(answer, kMessageSize, &moved, limits_.answerMs) || moved != kMessageSize) {
        Log("no answer read on " + pipe_);
        return false;
    }
    const centrepipes::LMComMessage reply = centrepipes::LMComMessage::Decode(answer);
    *result = reply.result;
    *session = reply.session;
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
    if (Exchange(kCommandCheckpoint, kLmCheckpointSs, job.id, &result, &session) && result == 0) {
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
        for (int32_t checkpoint : {kLmCheckpointSe, kLmCheckpointEndDoc, kLmCheckpointEnd}) {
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
