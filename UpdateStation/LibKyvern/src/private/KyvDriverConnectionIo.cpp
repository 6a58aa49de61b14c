/*
 * Stands between a connection and the transport that reaches the queue's port. The constructor
 * picks that inner transport once, and the flags, session and status live in it, not here.
 * Operations that exchange data with the printer pass through ready(), which runs identify() to
 * learn a missing model and then lets served() decide; opening, closing and the plain getters skip
 * that gate. The model comes from the driver or from the printer's own answer, and told_ records
 * the second case.
 */
#include "private/KyvDriverConnectionIo.h"

#include "Clock.h"
#include "DeviceTables.h"
#include "Logging.h"
#include "../../../KyvCore/src/Text.h"
#include "private/KyvIpConnectionIo.h"
#include "private/KyvSrvConnectionIo.h"
#include "private/KyvUsbConnectionIo.h"

#include "platform/PrinterApi.h"
#include "platform/Registry.h"
#include "platform/WinError.h"

#include <cctype>
#include <vector>

namespace kyvio {

namespace {

constexpr size_t kValueBytes = 260;
constexpr int kLunetraModel = 17;

bool equalsIgnoringCase(const std::u16string& a, const std::u16string& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        // Only ASCII letters are folded, since tolower is undefined for values beyond an unsigned
        // char; other units must match exactly.
        const auto lower = [](char16_t c) { return c < 0x80 ? static_cast<char16_t>(std::tolower(c)) : c; };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

// A narrow value that fits the buffer of kValueBytes with its terminator.
bool readNarrow(const std::string& key, const std::string& name, std::string* value) {
    std::string text;
    if (platform::registry::GetString(platform::registry::Root::LocalMachine, key, name, &text) !=
            platform::kErrorSuccess ||
        text.size() + 1 > kValueBytes) {
        return false;
    }
    *value = text;
    return true;
}

// The host of the queue's TCP/IP port; false when the ports cannot be listed or none matches.
bool tcpHost(const std::string& portName, std::string* host) {
    host->clear();
    uint32_t needed = 0, count = 0;
    // The first call passes no buffer and only asks for the size. Success means there is nothing
    // to list; the insufficient-buffer error is the expected result and leaves the byte count in
    // needed.
    if (platform::EnumPortsW(nullptr, 2, nullptr, 0, &needed, &count)) {
        return false; // no ports
    }
    if (platform::GetLastError() != platform::kErrorInsufficientBuffer || needed == 0) {
        KYVLOG(kLogError) << "_getPortsInfos: can't enumerate ports [1]";
        return false;
    }
    std::vector<uint8_t> block(needed);
    if (!platform::EnumPortsW(nullptr, 2, block.data(), needed, &needed, &count)) {
        KYVLOG(kLogError) << "_getPortsInfos: can't enumerate ports [2]";
        return false;
    }
    // The name pointers in these entries point into block itself, so block has to outlive the
    // loop.
    const auto* ports = reinterpret_cast<const platform::PORT_INFO_2W*>(block.data());
    const std::u16string wanted = kyvcore::toWide(portName);
    for (uint32_t i = 0; i < count; ++i) {
        const std::u16string name = ports[i].pPortName != nullptr ? ports[i].pPortName : u"";
        const std::u16string monitor = ports[i].pMonitorName != nullptr ? ports[i].pMonitorName : u"";
        // The monitor must match as well as the name, because the registry key below exists only
        // for ports of the TCP/IP monitor. The port name is compared exactly, the monitor's file
        // name in any case.
        if (name != wanted || !equalsIgnoringCase(monitor, u"TCPMON.DLL")) {
            continue;
        }
        const std::string key =
            "SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\Standard TCP/IP Port\\Ports\\" + portName;
        std::string address;
        if (readNarrow(key, "IPAddress", &address)) {
            if (!address.empty()) {
                *host = address;
            } else if (readNarrow(key, "HostName", &address)) {
                *host = address;
            }
        }
        // A port that prints to another TCP port than the printers' 9100 names it in "PortNumber".
        uint32_t number = 0;
        // A host "printer1" with port number 9101 becomes "printer1:9101"; a number that is
        // missing, 0 or 9100 leaves the host bare.
        if (!host->empty() &&
            platform::registry::GetDword(platform::registry::Root::LocalMachine, key, "PortNumber", &number) ==
                platform::kErrorSuccess &&
            number != 0 && number != 9100) {
            *host += ":" + std::to_string(number);
        }
        return true;
    }
    return false;
}

} // namespace

// The base gets an empty address because uri() takes it from the inner transport. A null device
// leaves the object without an inner transport and with model 0, so served() stays false.
KyvDriverConnectionIo::KyvDriverConnectionIo(std::shared_ptr<Device> device, bool viaService)
    : KyvConnectionIo(std::string()), device_(std::move(device)) {
    if (!device_) {
        return;
    }
    // The service is chosen before the port is looked at, so a supervised queue needs no port that
    // a direct transport could reach.
    if (viaService) {
        internalIo_ = std::make_unique<KyvSrvConnectionIo>("kyvern://" + device_->narrowName());
    } else if (device_->type() == WindowsDevice::kType) {
        const std::string portName = static_cast<const WindowsDevice&>(*device_).portName();
        if (portName.compare(0, 3, "USB") == 0) {
            internalIo_ = std::make_unique<KyvUsbConnectionIo>("usb://" + portName + "/" +
                                                               kyvcore::toNarrow(device_->driverName()));
        } else {
            std::string host;
            if (tcpHost(portName, &host)) {
                internalIo_ = std::make_unique<KyvIpConnectionIo>("socket://" + host);
            }
        }
        if (!internalIo_) {
            KYVLOG_HELPER(kLogError).log("new KyvDriverConnectionIo(%s): device not supported", device_->narrowName());
            KYVLOG_HELPER(kLogDebug).log("windowsDevice->portName() = %s", portName);
        }
    } else {
        KYVLOG_HELPER(kLogError).log("new KyvDriverConnectionIo(%s, %b): error _internalIo=NULL", device_->narrowName(),
                                     false);
    }
    model_ = device_->model();
    // This has to follow the choice of the inner transport: the setters behind setOldestModel pass
    // the flags on to it and do nothing without one.
    if (model_ == kModelVelquin2) {
        setOldestModel();
    }
}

KyvDriverConnectionIo::~KyvDriverConnectionIo() = default;

void KyvDriverConnectionIo::setOldestModel() {
    setSessionsEnabled(false);
    setStatusInReplies(false);
    setLegacyStatus(true);
}

// Turns the session check off for the question and puts the former setting back afterwards. The
// result is -1 without an answer, otherwise what modelOfIdentity makes of the reply.
int KyvDriverConnectionIo::askModel() {
    // Whether the printer keeps sessions depends on its model: the question goes without the session check.
    const bool sessions = internalIo_->sessionsEnabled();
    internalIo_->setSessionsEnabled(false);
    int told = -1;
    // An answer of 0 ends the loop as well: a printer that named an unknown model has answered and
    // is not asked twice.
    for (int attempt = 1; attempt <= 2 && told < 0; ++attempt) {
        char reply[kIdentifyReplySize];
        // The elapsed time separates the two failures, which both come back without a positive
        // length: the full time-out or more means a silent printer, less means a dropped link
        // worth a second try.
        const uint64_t start = nowMs();
        // The question goes straight to the inner transport. This class's own sendCommand would
        // call ready() and identify() and so end up here again.
        if (internalIo_->sendCommand(kCommandIdentify, reply, sizeof reply, kDefaultTimeoutMs) > 0) {
            told = modelOfIdentity(reply);
            if (told == 0) {
                KYVLOG_HELPER(kLogError).log("identify(%s): '%s' names no known model", device_->narrowName(),
                                             std::string(reply));
            }
        } else if (nowMs() - start >= static_cast<uint64_t>(kDefaultTimeoutMs)) {
            KYVLOG_HELPER(kLogError).log("identify(%s): the printer did not answer 'Rtp'", device_->narrowName());
            break; // silent for the whole time-out: asking again would only wait as long once more
        } else {
            KYVLOG_HELPER(kLogError).log("identify(%s): the link dropped before the answer to 'Rtp'%s",
                                         device_->narrowName(), std::string(attempt == 1 ? ", asking once more" : ""));
        }
    }
    // Restored before identify() handles the answer; the other way round, this would undo the
    // disabled sessions that setOldestModel sets for the oldest model.
    internalIo_->setSessionsEnabled(sessions);
    return told;
}

void KyvDriverConnectionIo::identify() {
    if (!internalIo_ || modelKnown()) {
        return;
    }
    const int told = askModel();
    if (told < 0) {
        return; // asked again by the next exchange
    }
    // Set for an answer of 0 too. modelKnown() is then true, so the printer is not asked again,
    // while served() keeps refusing it because the model is 0.
    told_ = true;
    model_ = told;
    if (model_ == kModelVelquin2) {
        setOldestModel();
    }
    KYVLOG_HELPER(kLogDebug).log("identify(%s): model %d", device_->narrowName(), int32_t(model_));
}

bool KyvDriverConnectionIo::served() const {
    // Model 0 fails both before an answer and after an unknown name. Model 17 is refused here only
    // when the printer itself told it; Context::open turns away a queue whose driver names it
    // before this transport is built.
    return internalIo_ && model_ != 0 && !(told_ && model_ == kLunetraModel);
}

// May wait for the printer's answer while the model is unknown. A true result also guarantees an
// inner transport, which is why the callers use the pointer without testing it.
bool KyvDriverConnectionIo::ready() {
    identify();
    if (!served()) {
        // Logged only for a known model; a printer that gave no answer has already been logged by
        // askModel().
        if (modelKnown()) {
            KYVLOG_HELPER(kLogError).log("%s: the printer's model %d is not served", device_->narrowName(),
                                         int32_t(model_));
        }
        return false;
    }
    return true;
}

std::string KyvDriverConnectionIo::uri() const {
    return internalIo_ ? internalIo_->uri() : KyvConnectionIo::uri();
}
std::u16string KyvDriverConnectionIo::name() const {
    return device_ ? device_->name() : std::u16string();
}
// Can send the model question. While the model is 0 the driver's brand is returned; otherwise the
// brand follows from the model, whatever the driver said.
int KyvDriverConnectionIo::brand() {
    identify();
    if (model_ == 0) {
        return device_ ? device_->brand() : 0;
    }
    const std::string brandName = brandNameOf(model_);
    return brandName.empty() ? 0 : brandFromName(brandName);
}
// Returns 0 both for no answer and for an unknown name. Context::model therefore calls
// modelKnown() afterwards to tell them apart, and that order matters because the question is asked
// here.
int KyvDriverConnectionIo::model() {
    identify();
    return model_;
}
bool KyvDriverConnectionIo::isServiceTransport() const {
    return internalIo_ && internalIo_->isServiceTransport();
}
int KyvDriverConnectionIo::portType() const {
    return device_ ? device_->portType() : 0;
}
// Opens the link without asking for the model; the question waits for the first exchange.
bool KyvDriverConnectionIo::open() {
    return internalIo_ && internalIo_->open();
}
bool KyvDriverConnectionIo::isOpen() const {
    return internalIo_ && internalIo_->isOpen();
}
void KyvDriverConnectionIo::close() {
    if (internalIo_) {
        internalIo_->close();
    }
}
int KyvDriverConnectionIo::read(uint8_t* buffer, int maxSize, int timeout) {
    return ready() ? internalIo_->read(buffer, maxSize, timeout) : kResultFailed;
}
int KyvDriverConnectionIo::write(const uint8_t* data, int size, int timeout) {
    return ready() ? internalIo_->write(data, size, timeout) : kResultFailed;
}
int KyvDriverConnectionIo::sendCommand(const uint8_t* cmd, int cmdLen, char* reply, int replyMax, int timeout) {
    return ready() ? internalIo_->sendCommand(cmd, cmdLen, reply, replyMax, timeout) : kResultFailed;
}
int KyvDriverConnectionIo::sendCommand(const std::string& text, char* reply, int replyMax, int timeout) {
    return ready() ? internalIo_->sendCommand(text, reply, replyMax, timeout) : kResultFailed;
}
int KyvDriverConnectionIo::reserve(uint16_t sessionId, bool force) {
    return ready() ? internalIo_->reserve(sessionId, force) : kResultFailed;
}
bool KyvDriverConnectionIo::release(bool force) {
    return ready() && internalIo_->release(force);
}
bool KyvDriverConnectionIo::sessionsEnabled() const {
    return internalIo_ && internalIo_->sessionsEnabled();
}
// The flag is kept by the inner transport alone: without one the setting is dropped and the getter
// answers false.
void KyvDriverConnectionIo::setSessionsEnabled(bool on) {
    if (internalIo_) {
        internalIo_->setSessionsEnabled(on);
    }
}
bool KyvDriverConnectionIo::legacyStatus() const {
    return internalIo_ && internalIo_->legacyStatus();
}
void KyvDriverConnectionIo::setLegacyStatus(bool on) {
    if (internalIo_) {
        internalIo_->setLegacyStatus(on);
    }
}
// Being const, this cannot ask for the model, so it answers false until the model is known.
bool KyvDriverConnectionIo::statusIsFresh() const {
    // The status that came with the model's answer is no status of a printer this transport serves.
    return served() && internalIo_->statusIsFresh();
}
// Without an inner transport the base class's own status and time are returned.
KyvHwStatus KyvDriverConnectionIo::status() const {
    return internalIo_ ? internalIo_->status() : KyvConnectionIo::status();
}
uint64_t KyvDriverConnectionIo::statusTime() const {
    return internalIo_ ? internalIo_->statusTime() : KyvConnectionIo::statusTime();
}
int KyvDriverConnectionIo::setStatusFromReply(const uint8_t* buffer, int size) {
    return internalIo_ ? internalIo_->setStatusFromReply(buffer, size) : kResultFailed;
}
bool KyvDriverConnectionIo::setStatusFromText(const char* statusText, const char* sessionText) {
    return internalIo_ && internalIo_->setStatusFromText(statusText, sessionText);
}
bool KyvDriverConnectionIo::readStatus(int timeout) {
    return ready() && internalIo_->readStatus(timeout);
}
bool KyvDriverConnectionIo::statusInReplies() const {
    return internalIo_ && internalIo_->statusInReplies();
}
void KyvDriverConnectionIo::setStatusInReplies(bool on) {
    if (internalIo_) {
        internalIo_->setStatusInReplies(on);
    }
}
bool KyvDriverConnectionIo::evaluate(int* severity, int* state, int timeout) {
    return ready() && internalIo_->evaluate(severity, state, timeout);
}
bool KyvDriverConnectionIo::isReserved() const {
    return internalIo_ && internalIo_->isReserved();
}
int KyvDriverConnectionIo::session() const {
    return internalIo_ ? internalIo_->session() : 0;
}
// Reads and writes are handed whole to the inner transport, so this class moves no bytes itself
// and both of these hooks just fail.
int KyvDriverConnectionIo::internalRead(uint8_t*, int, int) {
    return kResultFailed;
}
int KyvDriverConnectionIo::internalWrite(const uint8_t*, int, int) {
    return kResultFailed;
}

} // namespace kyvio
