/*
 * Opens a broker pipe and moves fixed-size records across it. Connect runs one of two retry loops,
 * then sets message mode and writes the flow number, so a non-null result is ready for Exchange.
 * Both loops try to open, wait for a free instance, and sleep when the wait does not help; they
 * differ in their limits, in the errors they tolerate and in logging. A failed step returns null
 * and drops the client.
 */
#include "SdkPipeConnection.h"

#include "ILogger.h"
#include "WizardUtils.h"

#include <platform/NamedPipe.h>
#include <platform/PipeClient.h>
#include <platform/WinError.h>

#include <chrono>
#include <thread>

namespace wizard {

namespace {

// The sleeps add up to at most 18 x 500 ms = 9 s for the layer and, for a pipe that stays missing,
// 9 x 250 ms = 2.25 s for centre requests. Time spent opening and waiting comes on top.
constexpr int kLayerMaxSleeps = 18;
constexpr int kLayerSleepMs = 500;
constexpr int kCentreMaxSleeps = 9;
constexpr int kCentreSleepMs = 250;
constexpr int kMaxWaitTimeouts = 4;
constexpr uint32_t kTransferTimeoutMs = 120000;

void Sleep(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void LogCentre(ILogger* logger, const char16_t* format, uint32_t error) {
    if (logger) {
        logger->Log(format, kLevelError, error, u"wizard::QLComGlobal::ExecuteCmd");
    }
}

// Opens the pipe with the communication layer's rules.
std::unique_ptr<platform::PipeClient> OpenForLayer(const std::string& name) {
    int sleeps = 0;
    int timeouts = 0;
    for (;;) {
        uint32_t error = 0;
        auto client = platform::PipeClient::Open(name, platform::kPipeOpenTimeoutMs, &error);
        if (client) {
            return client;
        }
        // A busy pipe is always worth a wait, a missing one only while sleeps remain: after the
        // 18th sleep one more open is tried, and "not found" then ends the loop. Other errors are
        // final.
        if (!(error == platform::kErrorPipeBusy ||
              (error == platform::kErrorFileNotFound && sleeps < kLayerMaxSleeps))) {
            return nullptr;
        }
        // Success means an instance was free a moment ago, not that it is reserved; another client
        // may take it, hence the new open attempt.
        if (platform::WaitNamedPipe(name, SdkPipeConnection::kWaitMs)) {
            continue;
        }
        const uint32_t waitError = platform::GetLastError();
        if (waitError == platform::kErrorSemTimeout) {
            // Time-outs are counted over the whole call and never reset. The fourth gives up,
            // after about 4 x 3000 ms = 12 s of waiting.
            if (++timeouts == kMaxWaitTimeouts) {
                return nullptr;
            }
            continue;
        }
        if (waitError == platform::kErrorFileNotFound && sleeps < kLayerMaxSleeps) {
            Sleep(kLayerSleepMs);
            ++sleeps;
            continue;
        }
        return nullptr;
    }
}

// Opens the pipe with the centre requests' rules.
std::unique_ptr<platform::PipeClient> OpenForCentre(const std::string& name, ILogger* logger) {
    int sleeps = 0;
    int timeouts = 0;
    for (;;) {
        uint32_t error = 0;
        auto client = platform::PipeClient::Open(name, platform::kPipeOpenTimeoutMs, &error);
        if (client) {
            if (logger) {
                logger->Log(u"[%s] [ExecuteCmd] [PIPE] [opened] {%s}", kLevelDebug, u"wizard::QLComGlobal::ExecuteCmd");
            }
            return client;
        }
        // Checked before the general error test so that a pipe still missing after the last sleep
        // gets its own log message.
        if (error == platform::kErrorFileNotFound && sleeps >= kCentreMaxSleeps) {
            if (logger) {
                logger->Log(u"[%s] [ExecuteCmd] [PIPE] [cannot open pipe code 1] {%s}", kLevelError,
                            u"wizard::QLComGlobal::ExecuteCmd");
            }
            return nullptr;
        }
        if (error != platform::kErrorPipeBusy && error != platform::kErrorFileNotFound) {
            LogCentre(logger, u"[%s] [ExecuteCmd] [PIPE] [cannot open pipe code 2] [%d] {%s}", error);
            return nullptr;
        }
        if (platform::WaitNamedPipe(name, SdkPipeConnection::kWaitMs)) {
            continue;
        }
        const uint32_t waitError = platform::GetLastError();
        if (waitError == platform::kErrorSemTimeout) {
            if (++timeouts == kMaxWaitTimeouts) {
                LogCentre(logger, u"[%s] [ExecuteCmd] [PIPE] [cannot open pipe code 4] [%d] {%s}", waitError);
                return nullptr;
            }
            continue;
        }
        if (waitError != platform::kErrorBadPathname && sleeps >= kCentreMaxSleeps) {
            LogCentre(logger, u"[%s] [ExecuteCmd] [PIPE] [cannot open pipe code 3] [%d] {%s}", waitError);
            return nullptr;
        }
        // Wait errors other than a time-out also lead to a sleep here, whereas the layer's loop
        // sleeps only for a missing pipe.
        Sleep(kCentreSleepMs);
        ++sleeps;
    }
}

} // namespace

SdkPipeConnection::SdkPipeConnection(std::unique_ptr<platform::PipeClient> client) : client_(std::move(client)) {}

SdkPipeConnection::~SdkPipeConnection() = default;

std::unique_ptr<SdkPipeConnection> SdkPipeConnection::Connect(const QString& pipeName, RetryRules rules,
                                                              ILogger* logger) {
    const std::string name = pipeName.toStdString();
    auto client = rules == RetryRules::CommLayer ? OpenForLayer(name) : OpenForCentre(name, logger);
    if (!client) {
        return nullptr;
    }
    // In message mode a read stops at a message boundary, which Receive relies on to get exactly
    // one record.
    if (!client->SetReadMode(platform::PipeReadMode::Message)) {
        if (logger && rules == RetryRules::CentreRequest) {
            logger->Log(u"[%s] [ExecuteCmd] [PIPE] [cannot SetNamedPipeHandleState] {%s}", kLevelInfo,
                        u"wizard::QLComGlobal::ExecuteCmd");
        }
        return nullptr;
    }
    // The flow number goes out as four bytes, lowest first, and must precede any record. Only its
    // low byte is filled, so it has to stay below 256.
    const uint8_t flow[4] = {static_cast<uint8_t>(centrepipes::kFlowSdk), 0, 0, 0};
    size_t written = 0;
    if (!client->Write(flow, sizeof(flow), &written, kTransferTimeoutMs) || written != sizeof(flow)) {
        return nullptr;
    }
    return std::unique_ptr<SdkPipeConnection>(new SdkPipeConnection(std::move(client)));
}

bool SdkPipeConnection::Send(const centrepipes::SDKComMessage& record) {
    const std::vector<uint8_t> bytes = record.Encode();
    size_t written = 0;
    return client_->Write(bytes.data(), bytes.size(), &written, kTransferTimeoutMs) && written == bytes.size();
}

bool SdkPipeConnection::Receive(centrepipes::SDKComMessage* reply) {
    // The spare byte exposes an oversized message: it would read as kSdkMessageSize + 1 bytes or
    // fail, instead of passing as a complete record.
    std::vector<uint8_t> bytes(centrepipes::kSdkMessageSize + 1, 0);
    size_t read = 0;
    if (!client_->Read(bytes.data(), bytes.size(), &read, kTransferTimeoutMs) || read != centrepipes::kSdkMessageSize) {
        return false;
    }
    return centrepipes::SDKComMessage::Decode(bytes.data(), read, reply);
}

QString BrokerPipeName(const uint8_t* printerId) {
    QString id;
    for (int i = 0; i + 1 < kPrinterIdBytes; i += 2) {
        // The low byte comes first: 0x41 0x00 gives 0x0041, the letter A. The loop condition
        // ensures that a pair is complete before it is read.
        const char16_t unit = static_cast<char16_t>(printerId[i] | (printerId[i + 1] << 8));
        // A zero unit ends the id; an id without one uses the whole buffer.
        if (unit == 0) {
            break;
        }
        id.append(QChar(unit));
    }
    return QLatin1String(SdkPipeConnection::kPipePrefix) + id;
}

} // namespace wizard
