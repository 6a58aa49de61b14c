/*
 * Runs card scans that need two devices at once: the printer, which is reached through
 * connection_, and the scanner, which is reached through the framework service or the Scanlet
 * module. The base constructor fills the scan parameters, partly from the printer's own reply, and
 * both kinds of session later turn them into command text. A successful acquire() leaves the faces
 * it received in images_, keyed by face number. The Scanlet kind coordinates printer and scanner
 * itself under a session lock, while the service kind hands the whole job over in one call.
 * createScanSession picks the kind after checking that the printer reports a scanner.
 */
#include "scan/ScanSession.h"

#include "Clock.h"
#include "KyvConnection.h"
#include "KyvHwStatus.h"
#include "KyvService.h"
#include "Logging.h"
#include "SessionLocker.h"
#include "../../../KyvCore/src/Text.h"
#include "scan/ScanletSdk.h"

#include <Poco/Exception.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
// GCC 12 reports a use of uninitialised memory inside libstdc++'s <regex> when sanitizers are on.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <regex>
#pragma GCC diagnostic pop
#include <thread>

namespace kyvern {

namespace {

using kyvio::kLogDebug;
using kyvio::kLogError;

// Tested against the first extended status word: bit 25, or 0x02000000.
constexpr uint32_t kScannerBit = 1u << 25;
constexpr int kPrinterTimeoutMs = 30000;
constexpr int kShortReply = 32;
constexpr int kLongReply = 64;
constexpr int kRestartLimitMs = 239999;
constexpr int kRestartPauseMs = 250;

// Indexed by the Parameter enum, so the order must follow its values 0 to 5.
const char* const kParameterNames[] = {"WIDTH", "HEIGHT", "DPI", "DUVO_OFFSET", "DUVO_LENGTH", "DUVO_SPEED"};

// The status itself is dropped; firmwareUpdate() just needs to know whether the printer can be
// read at the moment.
bool statusReads(kyvio::KyvConnection* connection) {
    kyvio::KyvHwStatus status;
    return connection->readStatus(&status, false);
}

} // namespace

// Sets the default size and resolution, then asks the printer for the three DUVO values. Failure
// here is silent: without the lock or a matching reply they stay unset, parameter() gives 0 for
// them and scanCommand() falls back to its short form.
ScanSession::ScanSession(kyvio::KyvConnection* connection) : connection_(connection) {
    parameters_[kWidth] = 540;
    parameters_[kHeight] = 860;
    parameters_[kDpi] = 600;
    if (parameter(kDuvoOffset) != 0 && parameter(kDuvoLength) != 0 && parameter(kDuvoSpeed) != 0) {
        return;
    }
    kyvio::SessionLocker lock(connection_, kyvio::SessionLocker::kSession, kyvio::SessionLocker::kWaitMs);
    if (!lock.isLocked()) {
        return;
    }
    char reply[kShortReply] = {};
    if (connection_->sendCommand("Rscan", reply, sizeof reply, kPrinterTimeoutMs) <= 0) {
        return;
    }
    // regex_match needs the whole reply to fit, so text after the third number rejects it.
    static const std::regex kCard("^[ED] ([0-9]+) ([0-9]+) ([0-9]+)");
    std::cmatch match;
    if (!std::regex_match(reply, match, kCard)) {
        return;
    }
    // Group numbers follow the enum from 1: for "E 120 900 35", key 3 takes group 1 (120), key 4
    // takes 900 and key 5 takes 35. A value already set is kept.
    for (int key = kDuvoOffset; key <= kDuvoSpeed; ++key) {
        if (parameter(key) == 0) {
            parameters_[key] = std::atoi(match[key - kDuvoOffset + 1].str().c_str());
        }
    }
}

ScanSession::~ScanSession() = default;

int ScanSession::sendCommand(const char* text, char* reply, int replyMax) {
    if (text == nullptr || reply == nullptr) {
        return -1;
    }
    return sendCommand(reinterpret_cast<const uint8_t*>(text), static_cast<int>(std::strlen(text)), reply, replyMax);
}

// Offset 120, length 900 and speed 35 give "Sscan;120;900;35"; a single 0 among them drops all
// three.
std::string ScanSession::scanCommand() {
    const int offset = parameter(kDuvoOffset), length = parameter(kDuvoLength), speed = parameter(kDuvoSpeed);
    if (offset != 0 && length != 0 && speed != 0) {
        return "Sscan;" + std::to_string(offset) + ";" + std::to_string(length) + ";" + std::to_string(speed);
    }
    return "Sscan";
}

// Looks up with find, since operator[] would insert the missing key and so could not serve a const
// method.
int ScanSession::parameter(int key) const {
    const auto found = parameters_.find(key);
    return found == parameters_.end() ? 0 : found->second;
}

// Names follow the Face enum and double as the image keys in the service's reply. A face out of
// range gives an empty string, never null.
const char* ScanSession::faceName(int face) {
    static const char* const kNames[] = {"TOP", "BOTTOM", "TOP_IR", "BOTTOM_IR"};
    return face >= 0 && face < 4 ? kNames[face] : "";
}

// ---- through the framework service ----

SrvScanSession::SrvScanSession(kyvio::KyvConnection* connection)
    : ScanSession(connection), device_(kyvcore::toNarrow(connection->io()->name())) {}

std::string SrvScanSession::version() {
    std::string text;
    if (KyvService::instance().callText(&text, "SCAN.Version", "s", {{"device", device_}}, 30000) != 0) {
        return std::string();
    }
    return text;
}

// Needs both a zero call result and a non-empty answer to count as success; the call is given 180
// seconds.
bool SrvScanSession::firmwareUpdate(const std::string& path) {
    std::string text;
    return KyvService::instance().callText(&text, "SCAN.FirmwareUpdate", "ss", {{"device", device_}, {"path", path}},
                                           180000) == 0 &&
           !text.empty();
}

// The command travels as base64, so it may hold any bytes, zeros included. A code below 1 from the
// service is returned as it is; otherwise the result is the number of bytes copied, which can be
// less than the code.
int SrvScanSession::sendCommand(const uint8_t* cmd, int cmdLen, char* reply, int replyMax) {
    if (reply == nullptr || replyMax < 1 || cmdLen < 0 || (cmd == nullptr && cmdLen > 0)) {
        return -1;
    }
    KyvService::Result result;
    const std::string command = "base64:" + kyvcore::base64Encode(cmd, static_cast<size_t>(cmdLen));
    if (KyvService::instance().call(&result, "SCAN.SendCommand", "ss", {{"device", device_}, {"command", command}},
                                    30000) != 0 ||
        !result.isObject()) {
        return -1;
    }
    // A missing, empty or unconvertible code counts as -1.
    int code = -1;
    try {
        if (result.object->has("code") && !result.object->get("code").isEmpty()) {
            code = result.object->get("code").convert<int>();
        }
    } catch (const Poco::Exception&) {
        code = -1;
    }
    if (code < 1) {
        return code;
    }
    std::string data;
    try {
        if (result.object->has("data") && !result.object->get("data").isEmpty()) {
            data = result.object->get("data").convert<std::string>();
        }
    } catch (const Poco::Exception&) {
        data.clear();
    }
    // Data without the prefix is taken as plain text. A string shorter than seven characters just
    // compares unequal, so substr(7) runs only when the prefix is there.
    if (data.compare(0, 7, "base64:") == 0) {
        data = kyvcore::base64Decode(data.substr(7));
    }
    // One byte is kept for the terminator: with replyMax 4 and five bytes of data, three are
    // copied, reply[3] is zero and 3 is returned.
    const size_t count =
        data.size() < static_cast<size_t>(replyMax - 1) ? data.size() : static_cast<size_t>(replyMax - 1);
    std::memcpy(reply, data.data(), count);
    reply[count] = 0;
    return static_cast<int>(count);
}

std::string SrvScanSession::optionsText() const {
    std::string text;
    for (const auto& entry : parameters_) {
        // setParameter() accepts any key, so this check keeps the index inside kParameterNames.
        if (entry.first < kWidth || entry.first > kDuvoSpeed) {
            continue;
        }
        text +=
            (text.empty() ? "" : ",") + std::string(kParameterNames[entry.first]) + "=" + std::to_string(entry.second);
    }
    return text;
}

// True means that the service call succeeded, not that images arrived: a reply without usable
// images still returns true, and faces of an unexpected form are skipped.
bool SrvScanSession::acquire() {
    KyvService::Result result;
    if (KyvService::instance().call(
            &result, "SCAN.Acquire", "sssd",
            {{"device", device_}, {"images", "TOP,TOP_IR,BOTTOM,BOTTOM_IR"}, {"options", optionsText()}, {"eject", 0}},
            60000) != 0) {
        return false;
    }
    if (!result.isObject() || !result.object->has("images")) {
        return true;
    }
    const Poco::Dynamic::Var imagesValue = result.object->get("images");
    // extract() throws when the stored type differs, hence the test first.
    if (imagesValue.type() != typeid(Poco::JSON::Object::Ptr)) {
        return true;
    }
    const Poco::JSON::Object::Ptr imagesObject = imagesValue.extract<Poco::JSON::Object::Ptr>();
    // Faces are looked up by name, so their order in the request need not match the face numbers.
    for (int face = 0; face < 4; ++face) {
        if (!imagesObject->has(faceName(face))) {
            continue;
        }
        const Poco::Dynamic::Var value = imagesObject->get(faceName(face));
        if (!value.isString()) {
            continue;
        }
        const std::string text = value.extract<std::string>();
        if (text.compare(0, 7, "base64:") != 0) {
            continue;
        }
        const std::string bytes = kyvcore::base64Decode(text.substr(7));
        images_[face] = std::vector<uint8_t>(bytes.begin(), bytes.end());
    }
    return true;
}

// ---- through the Scanlet module ----

ScanletScanSession::ScanletScanSession(kyvio::KyvConnection* connection) : ScanSession(connection) {
    if (scanlet::entryPoints().open != nullptr) {
        scanlet::entryPoints().open(0, 0, 0, 0x20220104, 0);
    }
}

ScanletScanSession::~ScanletScanSession() {
    if (scanlet::entryPoints().close != nullptr) {
        scanlet::entryPoints().close();
    }
}

// Each command is one send followed by one receive. A send result of 7 comes back as -7. When
// nothing is received *sizeOut is left untouched, so callers must preset it.
int ScanletScanSession::wsCommand(const uint8_t* cmd, int length, uint8_t* reply, int replySize, int* sizeOut) {
    const scanlet::EntryPoints& module = scanlet::entryPoints();
    if (module.send == nullptr || module.receive == nullptr || cmd == nullptr || reply == nullptr) {
        return -1;
    }
    const int sent = module.send(cmd, length);
    int size = replySize;
    const int received = module.receive(reply, &size);
    const std::string text(reinterpret_cast<const char*>(cmd), static_cast<size_t>(length > 0 ? length : 0));
    KYVLOG(kLogDebug) << "wsCommand(cmd=" << text << ")";
    if (sent != 0) {
        KYVLOG(kLogDebug) << " => " << int32_t(-sent);
        return -sent;
    }
    if (received > 0) {
        if (sizeOut != nullptr) {
            *sizeOut = size;
        }
        KYVLOG_HELPER(kLogDebug).dump(" => reply=", reply, static_cast<size_t>(received));
    }
    return received;
}

int ScanletScanSession::wsCommand(const std::string& text, uint8_t* reply, int replySize, int* sizeOut) {
    return wsCommand(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int>(text.size()), reply, replySize,
                     sizeOut);
}

std::string ScanletScanSession::version() {
    // The extra byte is never offered to the module and stays zero, which terminates even a full
    // 64-byte reply.
    uint8_t reply[kLongReply + 1] = {};
    if (wsCommand("#GV", reply, kLongReply) < 5) {
        return std::string();
    }
    return "Scanlet " + std::string(reinterpret_cast<const char*>(reply));
}

int ScanletScanSession::sendCommand(const uint8_t* cmd, int cmdLen, char* reply, int replyMax) {
    return wsCommand(cmd, cmdLen, reinterpret_cast<uint8_t*>(reply), replyMax, nullptr);
}

// Order matters: the printer gets "Sic", the scanner its setup, then "#AS" and the printer's scan
// command run side by side, and last the images are fetched. The session lock is held throughout.
bool ScanletScanSession::acquire() {
    kyvio::SessionLocker lock(connection_, kyvio::SessionLocker::kSession, kyvio::SessionLocker::kWaitMs);
    if (!lock.isLocked()) {
        return false;
    }
    // The defaults give "#SC W540,H860,D600,B32,L4".
    const std::string setup = "#SC W" + std::to_string(parameter(kWidth)) + ",H" + std::to_string(parameter(kHeight)) +
                              ",D" + std::to_string(parameter(kDpi)) + ",B32,L4";
    char printerReply[kShortReply] = {};
    if (connection_->sendCommand("Sic", printerReply, sizeof printerReply, kPrinterTimeoutMs) < 1) {
        return false;
    }
    uint8_t reply[kShortReply] = {};
    if (wsCommand(setup, reply, sizeof reply) < 1) {
        return false;
    }
    std::mutex mutex;
    std::condition_variable started;
    bool running = false;
    int scanResult = -1;
    // "#AS" blocks in wsCommand() until the module answers, so it needs a thread of its own while
    // this one sends the printer's scan command.
    std::thread worker([&] {
        {
            std::lock_guard<std::mutex> guard(mutex);
            running = true;
        }
        started.notify_one();
        uint8_t workerReply[kShortReply] = {};
        scanResult = wsCommand("#AS", workerReply, sizeof workerReply);
    });
    {
        std::unique_lock<std::mutex> guard(mutex);
        // The predicate covers a worker that notified before this wait began, as well as spurious
        // wake-ups.
        started.wait(guard, [&] { return running; });
    }
    const int printerResult =
        connection_->sendCommand(scanCommand(), printerReply, sizeof printerReply, kPrinterTimeoutMs);
    // The join comes before scanResult is read, which orders the worker's write before that read,
    // and before any return, since destroying a joinable thread ends the process.
    worker.join();
    if (scanResult < 1 || printerResult < 1) {
        KYVLOG(kLogError) << "scan fail: wsCommand(\"#AS\") => " << int32_t(scanResult) << " "
                          << int32_t(printerResult);
        return false;
    }
    for (int face = 0; face < 4; ++face) {
        int size = 0;
        // The size written back gives the image's length; the image itself comes with a further
        // receive, without another command.
        const int got = wsCommand("#GB" + std::to_string(face), reply, sizeof reply, &size);
        if (got > 0 && size > 0) {
            std::vector<uint8_t>& image = images_[face];
            image.resize(static_cast<size_t>(size));
            int wanted = size;
            scanlet::entryPoints().receive(image.data(), &wanted);
        }
    }
    return true;
}

bool ScanletScanSession::firmwareUpdate(const std::string& path) {
    kyvio::SessionLocker lock(connection_, kyvio::SessionLocker::kSession, kyvio::SessionLocker::kWaitMs);
    if (!lock.isLocked()) {
        return false;
    }
    // Cuts the command, prefix included, to 1023 bytes; a path keeps at most 1020 of them.
    const std::string command = ("#FW" + path).substr(0, 1023);
    uint8_t reply[kLongReply] = {};
    if (wsCommand(command, reply, sizeof reply) < 0) {
        return false;
    }
    char printerReply[kLongReply] = {};
    if (connection_->sendCommand("Srs", printerReply, sizeof printerReply, kPrinterTimeoutMs) < 0) {
        return false;
    }
    const uint64_t start = kyvio::nowMs();
    // Phase 0 waits for the status read to fail, showing that the printer went down; phase 1 waits
    // for it to work again. Testing for success alone would pass before the restart began. Both
    // phases share one limit, and a wait that reaches 240000 ms fails.
    for (int phase = 0; phase < 2;) {
        const bool read = statusReads(connection_);
        if ((phase == 0 && !read) || (phase == 1 && read)) {
            ++phase;
            continue;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kRestartPauseMs));
        if (kyvio::nowMs() - start > static_cast<uint64_t>(kRestartLimitMs)) {
            return false;
        }
    }
    // The module is closed and opened again after the restart, and a version reply then confirms
    // that the scanner answers.
    if (scanlet::entryPoints().close != nullptr) {
        scanlet::entryPoints().close();
    }
    if (scanlet::entryPoints().open != nullptr) {
        scanlet::entryPoints().open(0, 0, 0, 0x20220104, 0);
    }
    return !version().empty();
}

// The null and type checks come before the status read, so a connection of another type is sent
// nothing.
std::unique_ptr<ScanSession> createScanSession(kyvio::KyvConnection* connection) {
    if (connection == nullptr || connection->type() != 1) {
        return nullptr;
    }
    kyvio::KyvHwStatus status;
    if (!connection->readStatus(&status, false) || (status.ext[0] & kScannerBit) == 0) {
        return nullptr;
    }
    // SrvScanSession's constructor dereferences io(), so the null test here must stay ahead of it;
    // a null io() leads to the Scanlet kind.
    if (connection->io() != nullptr && connection->io()->isServiceTransport()) {
        return std::make_unique<SrvScanSession>(connection);
    }
    return std::make_unique<ScanletScanSession>(connection);
}

} // namespace kyvern
