/*
 * Runs status queries and commands on a printer through an IDeviceCommunicationManager and
 * translates its integer results into the service's string codes. Initialize must succeed first;
 * until then the operations return kCodeInternalError. SendCommand, SendBinaryCommand and ResetCom
 * share Exchange, which opens the printer, sends once and closes it, and they then judge the
 * answer text themselves. GetStatus asks for the status directly, without opening the printer.
 */
#include "ServiceCmdManager.h"

#include "RawPrinterStatus.h"
#include "RpcNames.h"

#include "platform/Text.h"

#include <cstring>
#include <new>

namespace Tarn {

namespace {

constexpr char kEsc = '\x1B';
constexpr char kCr = '\r';
constexpr const char* kResetCommand = "Psid;0";
constexpr const char* kResetAnswer = "OK";
constexpr uint32_t kAnswerBufferSize = 4096;

// The centre's refusals that the service reports with codes of their own.
constexpr int kCentreSessionReserved = 10;
constexpr int kCentreNotSupervised = 11;
constexpr int kCentreNoStatus = 12;

// The caller supplies the code for results that have none of their own. A 12 also ends there,
// since kCentreNoStatus has a meaning only in GetStatus.
std::string MapOpenOrSend(int result, const char* failureCode) {
    switch (result) {
    case 0:
        return kCodeSuccess;
    case kCentreSessionReserved:
        return kCodeSessionReserved;
    case kCentreNotSupervised:
        return kCodeNotSupervised;
    default:
        return failureCode;
    }
}

} // namespace

// The nothrow form gives null when the object cannot be allocated, so the caller has to test the
// pointer.
std::unique_ptr<ServiceCmdManager> ServiceCmdManager::Create() {
    return std::unique_ptr<ServiceCmdManager>(new (std::nothrow) ServiceCmdManager());
}

ServiceCmdManager::ServiceCmdManager(std::string accessKind) : accessKind_(std::move(accessKind)) {}

bool ServiceCmdManager::Initialize() {
    // A second call reports false although the object is usable, and leaves the existing device in
    // place.
    if (initialized_) {
        return false;
    }
    std::unique_ptr<IDeviceCommunicationManager> device = IDeviceCommunicationManager::Create(accessKind_);
    if (!device || !device->Initialize()) {
        return false;
    }
    // The device is stored only after its own initialization succeeded, so a failed attempt leaves
    // the object unchanged and can be repeated.
    device_ = std::move(device);
    initialized_ = true;
    return true;
}

// Two upper-case hex digits per byte, a colon, then the session word in decimal: bytes 18 0A with
// session word -1 give "180A:-1".
std::string ServiceCmdManager::FormatStatus(const uint8_t* raw, size_t size, int32_t sessionWord) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string text;
    for (size_t i = 0; i < size; ++i) {
        text.push_back(kHex[raw[i] >> 4]);
        text.push_back(kHex[raw[i] & 0x0F]);
    }
    return text + ":" + std::to_string(sessionWord);
}

std::string ServiceCmdManager::GetStatus(const std::u16string& printerName, std::string& status) {
    if (!initialized_) {
        return kCodeInternalError;
    }
    status.clear();
    std::vector<uint8_t> buffer(static_cast<size_t>(device_->GetRawStatusSize()), 0);
    int32_t sessionWord = -1;
    const int result =
        device_->GetRawStatus(printerName, buffer.data(), static_cast<uint32_t>(buffer.size()), &sessionWord);
    switch (result) {
    case 0: {
        RawPrinterStatus raw;
        raw.Assign(buffer.data(), buffer.size());
        // The text always covers kSize bytes, however many the device delivered. The session word
        // comes from the local variable, because Assign sets the one inside raw to -1.
        status = FormatStatus(raw.Bytes(), RawPrinterStatus::kSize, sessionWord);
        return kCodeSuccess;
    }
    case kCentreSessionReserved:
        return kCodeSessionReserved;
    case kCentreNotSupervised:
        return kCodeNotSupervised;
    case kCentreNoStatus:
        return kCodeNoStatus;
    default:
        return kCodeGetStatusError;
    }
}

// Writes to answer only when the send returned 0. A failed open returns at once without Close;
// after a successful open, Close is reached whether or not the send worked.
std::string ServiceCmdManager::Exchange(const std::u16string& printerName, bool reserve,
                                        const std::vector<uint8_t>& bytes, int timeoutMs, const char* failureCode,
                                        std::string* answer) {
    const int opened = device_->Open(printerName, nullptr, reserve);
    if (opened != 0) {
        return MapOpenOrSend(opened, failureCode);
    }
    std::vector<uint8_t> buffer(kAnswerBufferSize, 0);
    uint32_t length = 0;
    device_->SetCommandTimeout(timeoutMs);
    const int sent = device_->SendCommand(bytes.data(), static_cast<uint32_t>(bytes.size()), buffer.data(),
                                          static_cast<uint32_t>(buffer.size()), &length);
    std::string code = MapOpenOrSend(sent, failureCode);
    if (sent == 0) {
        // The answer is text up to its first zero byte.
        const void* zero = std::memchr(buffer.data(), 0, buffer.size());
        // Without a zero byte the whole buffer of 4096 bytes is the answer.
        const size_t size = zero != nullptr ? static_cast<const uint8_t*>(zero) - buffer.data() : buffer.size();
        *answer = std::string(reinterpret_cast<const char*>(buffer.data()), size);
    }
    device_->Close();
    return code;
}

std::string ServiceCmdManager::SendCommand(const std::u16string& printerName, const std::string& command, int timeoutMs,
                                           std::string& answer) {
    if (!initialized_) {
        return kCodeInternalError;
    }
    answer.clear();
    // The command is framed as ESC, text, CR before the conversion. The input is therefore never
    // empty, and an empty result can only mean that the conversion failed.
    const std::string framed = platform::Utf8ToAnsi(std::string(1, kEsc) + command + kCr);
    if (framed.empty()) {
        return kCodeInternalError;
    }
    std::string text;
    std::string code = Exchange(printerName, true, std::vector<uint8_t>(framed.begin(), framed.end()), timeoutMs,
                                kCodeSendCommandError, &text);
    if (code == kCodeSuccess) {
        // A timeout arrives as a successful send with a special answer text, so it has to be
        // recognised here; answer then stays empty.
        if (text == kTimeOutAnswer) {
            return kCodeTimeout;
        }
        answer = text;
    }
    return code;
}

// Sends the bytes exactly as given, without the ESC and CR framing or the character conversion of
// SendCommand. Unless the exchange succeeds with a real answer, the answer argument keeps its
// earlier content.
std::string ServiceCmdManager::SendBinaryCommand(const std::u16string& printerName, const std::vector<uint8_t>& command,
                                                 int timeoutMs, std::string& answer) {
    if (!initialized_) {
        return kCodeInternalError;
    }
    std::string text;
    std::string code = Exchange(printerName, true, command, timeoutMs, kCodeSendCommandError, &text);
    if (code == kCodeSuccess) {
        if (text == kTimeOutAnswer) {
            return kCodeTimeout;
        }
        answer = text;
    }
    return code;
}

std::string ServiceCmdManager::ResetCom(const std::u16string& printerName, int timeoutMs, std::string& answer) {
    if (!initialized_) {
        return kCodeInternalError;
    }
    answer.clear();
    const std::string command = std::string(1, kEsc) + kResetCommand + kCr;
    std::string text;
    // Unlike the two send methods, the reset opens the printer without asking for a reservation.
    // The command is eight bytes: ESC, the six characters of the reset text and CR.
    std::string code = Exchange(printerName, false, std::vector<uint8_t>(command.begin(), command.end()), timeoutMs,
                                kCodeResetComError, &text);
    if (code != kCodeSuccess) {
        return code;
    }
    if (text == kTimeOutAnswer) {
        return kCodeTimeout;
    }
    // The match must be exact; any other text counts as a failed reset and is not passed on.
    if (text != kResetAnswer) {
        return kCodeResetComError;
    }
    answer = text;
    return kCodeSuccess;
}

} // namespace Tarn
