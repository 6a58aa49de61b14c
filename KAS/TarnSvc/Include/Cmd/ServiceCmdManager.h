#pragma once
// The command manager of the "CMD" service (see IServiceCmdManager): one per request, with its own printer
// access of the kind "quillon". Not thread-safe; used by one request thread.
#include "Centre/IDeviceCommunicationManager.h"
#include "IServiceCmdManager.h"

#include <cstdint>
#include <memory>

namespace Tarn {

// Result codes of the service.
constexpr const char* kCodeGetStatusError = "1200";
constexpr const char* kCodeSendCommandError = "1201";
constexpr const char* kCodeResetComError = "1202";
constexpr const char* kCodeSessionReserved = "1300";
constexpr const char* kCodeTimeout = "1301";
constexpr const char* kCodeNotSupervised = "1302";
constexpr const char* kCodeNoStatus = "1303";

// The printer's answer that reports a time-out.
constexpr const char* kTimeOutAnswer = "Time out";
constexpr int kDefaultCmdTimeoutMs = 30000;

class ServiceCmdManager : public IServiceCmdManager {
public:
    // A new, uninitialised manager, or null when memory is exhausted.
    static std::unique_ptr<ServiceCmdManager> Create();
    // The access kind used by Initialize; tests may name another kind to see the failure.
    explicit ServiceCmdManager(std::string accessKind = kDeviceCommunicationKind);

    bool Initialize() override;
    std::string GetStatus(const std::u16string& printerName, std::string& status) override;
    std::string SendCommand(const std::u16string& printerName, const std::string& command, int timeoutMs,
                            std::string& answer) override;
    std::string SendBinaryCommand(const std::u16string& printerName, const std::vector<uint8_t>& command, int timeoutMs,
                                  std::string& answer) override;
    std::string ResetCom(const std::u16string& printerName, int timeoutMs, std::string& answer) override;

    // The status text of a raw status and session word (what GetStatus answers).
    static std::string FormatStatus(const uint8_t* raw, size_t size, int32_t sessionWord);

private:
    // Open (reserving the session or not), send, read the answer text, close. failureCode names the code of
    // a failure that is not one of the centre's known refusals.
    std::string Exchange(const std::u16string& printerName, bool reserve, const std::vector<uint8_t>& bytes,
                         int timeoutMs, const char* failureCode, std::string* answer);

    std::string accessKind_;
    bool initialized_ = false;
    std::unique_ptr<IDeviceCommunicationManager> device_;
};

} // namespace Tarn
