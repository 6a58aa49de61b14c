/*
 * Drives one printer by sending it short text commands over the connection's transport and turning
 * the replies into status words, information structures or result codes. Public getters such as
 * getInfos choose between the printer and the stored copy, and the matching read methods do the
 * talking, most of it through sendRead, sendOk and readStatus. The information reads and the
 * firmware update hold a SessionLocker until they return, so their command sequences stay in one
 * session. The latest status lives in the transport, and readStatus copies it into the caller's
 * object. reset and firmwareUpdate send one command, then poll the status until the printer is
 * back.
 */
#include "KyvConnection.h"

#include "Clock.h"
#include "KyvConnectionIo.h"
#include "KyvHwStatus.h"
#include "Logging.h"
#include "Replies.h"
#include "SessionLocker.h"
#include "scan/ScanSession.h"

#include <Poco/DateTimeFormatter.h>
#include <Poco/Timestamp.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>
#include <vector>

namespace kyvio {

namespace {

constexpr int kTimeout = 30000;
constexpr char kReplyOk[] = "OK";
constexpr int kInfoReplySize = 32;
constexpr int kCleaningReplySize = 64;
constexpr int kRibbonReplySize = 2048;
constexpr int kModeReplySize = 16;
// Two characters and the terminating zero: the least that holds "OK" for sendOk's comparison.
constexpr int kOkReplySize = 3;
constexpr int kMagneticReplySize = 32;
constexpr int kMagneticConfigReplySize = 16;
constexpr int kMagneticTimeout = 5000;
constexpr int kMagneticReadTimeout = 20000;
constexpr int kMagneticWriteTimeout = 60000;
constexpr int kStatusTextSize = 64;
constexpr int kSessionTextSize = 8;
constexpr int kFirmwareReplySize = 16;
// Limit for the whole wait after the image is accepted; the download command itself has its own
// reply timeout, kTimeout.
constexpr uint64_t kFirmwareWaitMs = 240000;
constexpr int kFirmwarePollMs = 250;
constexpr int kResetPollMs = 500;

// Duvo insertion modes and their letters; output modes in their two sets ('\0': no letter for that value).
const struct {
    // The values are single bits, so a set of modes can be held in one number, as in
    // setCapabilities.
    int value;
    char letter;
} kInsertionModes[] = {{1, 'F'}, {2, 'M'}, {4, 'C'}, {8, 'I'}, {16, 'B'}, {32, 'N'}, {64, 'R'}};
// The two sets give some letters opposite meanings: value 1 is 'R' for rejection but 'D' for
// ejection, and value 8 the reverse. A lookup must therefore use the same column for sending and
// for reading.
const struct {
    int value;
    char rejection;
    char ejection;
} kOutputModes[] = {{1, 'R', 'D'},  {4, 'M', 'M'},   {8, 'D', 'R'},  {32, '\0', 'N'},
                    {64, 'I', 'I'}, {128, 'K', 'K'}, {256, 'L', 'L'}};

// Indexed by moveDuvo's position, 0 to 7; the range check there must change with the length of
// this table.
const char* const kMoves[] = {"Si", "Sib", "Sie", "Sce", "Ser", "Sis", "Sic", "Siscan"};
// Texts the printer sends in place of track data. readMagnetic compares them whole, so a track
// that merely contains one of them is still data.
const char* const kMagneticErrors[] = {"ERROR PARAMETRES", "ERROR MAGN CHEKSUM", "ERROR MAGN DATA",
                                       "ERROR BLANK TRACK"};

// n must be 0 to 31; a shift by the full width of the word or more is undefined.
bool bit(uint32_t word, int n) {
    return (word >> n) & 1u;
}

void sleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Card mode capabilities by model id.
void setCapabilities(int model, PrinterInfos* out) {
    // The numbers are sums of the mode values in the two tables above. For model 2, insertion 55
    // is 1+2+4+16+32 (F, M, C, B, N) and ejection 45 is 1+4+8+32 (D, M, R, N). No rejection sum
    // contains 32, the value without a rejection letter. A model that is not listed leaves the
    // three fields as they were.
    const struct {
        int model;
        int insertion;
        int ejection;
        int rejection;
    } kCaps[] = {{2, 55, 45, 13}, {3, 39, 9, 9}, {20, 39, 9, 9}, {4, 38, 9, 9}, {8, 37, 137, 137}, {9, 61, 137, 137}};
    for (const auto& caps : kCaps) {
        if (caps.model == model) {
            out->insertionCaps = caps.insertion;
            out->ejectionCaps = caps.ejection;
            out->rejectionCaps = caps.rejection;
        }
    }
}

// Whether the whole text is `count` numbers, each of decimal digits followed by one blank (the replies'
// pattern "([0-9]+) " repeated); the numbers go to values.
bool numbersWithBlanks(const char* text, int count, long* values) {
    // With count 2, "12 500 " gives 12 and 500, while "12 500" fails for want of the last blank
    // and "12 500 7 " for the text left over. Numbers parsed before a failure have already been
    // written to values.
    const char* at = text;
    for (int i = 0; i < count; ++i) {
        const char* digits = at;
        while (*at >= '0' && *at <= '9') {
            ++at;
        }
        if (at == digits || *at != ' ') {
            return false;
        }
        values[i] = std::strtol(digits, nullptr, 10);
        ++at;
    }
    return *at == '\0';
}

// The letter between "(" and the ")" two characters after it; 0 when the reply has not that shape.
char bracketedLetter(const char* reply) {
    const char* open = std::strchr(reply, '(');
    if (open == nullptr) {
        return 0;
    }
    // The search finds the first ")" after the "(", so "(F)" gives 'F' while "()" and "(FM)" give
    // 0. Text before the "(" or after the ")" does not matter.
    const char* close = std::strchr(open, ')');
    if (close == nullptr || close != open + 2) {
        return 0;
    }
    return open[1];
}

// Whether the whole text is a decimal number (digits only).
bool isDecimal(const char* text) {
    if (*text == '\0') {
        return false;
    }
    for (; *text != '\0'; ++text) {
        if (*text < '0' || *text > '9') {
            return false;
        }
    }
    return true;
}

} // namespace

// Null when there is no transport or it is of another class, so callers test the result before
// using it.
KyvConnectionIo* KyvConnection::kyvIo() const {
    return dynamic_cast<KyvConnectionIo*>(io());
}

// Returns what sendCommand returns, except that a refusal becomes kResultFailed. Callers can then
// take a positive result as a usable reply and need not look for refusal texts themselves.
int KyvConnection::sendRead(const std::string& command, char* reply, int replySize, int timeout) {
    const int result = sendCommand(command, reply, replySize, timeout);
    if (result > 0 && isRefusal(reply)) {
        KYVLOG_HELPER(kLogError).log("'%s' refused: '%s'", command, std::string(reply));
        return kResultFailed;
    }
    return result;
}

// Succeeds only on the exact reply "OK": the length must be 2 and the text must match. replySize
// must leave room for the terminating zero, so 3 is the least.
bool KyvConnection::sendOk(const std::string& command, int replySize, int timeout) {
    std::vector<char> reply(static_cast<size_t>(replySize), 0);
    return sendCommand(command, reply.data(), replySize, timeout) == 2 && std::strcmp(reply.data(), kReplyOk) == 0;
}

// Brings the transport's status up to date, then copies it out. Without force, a status the
// transport still counts as fresh is reused and nothing is sent; loops that must notice a printer
// going away, as in reset, pass true.
bool KyvConnection::readStatus(HardwareStatus* status, bool force) {
    KyvConnectionIo* transport = kyvIo();
    if (transport == nullptr) {
        return false;
    }
    if (force || !transport->statusIsFresh()) {
        if (transport->statusInReplies()) {
            if (!transport->readStatus(kTimeout)) {
                return false;
            }
        } else {
            // A transport that gets no status with its replies has to ask for it as text: Rpst for
            // the status and Rsid for the session. Both must be answered before the transport's
            // status is replaced, so a failure in between leaves the previous one whole.
            char statusText[kStatusTextSize];
            char sessionText[kSessionTextSize];
            // Only a negative result is a failure here; an empty reply is passed on to
            // setStatusFromText.
            if (sendRead("Rpst", statusText, sizeof statusText, kTimeout) < 0 ||
                sendRead("Rsid", sessionText, sizeof sessionText, kTimeout) < 0) {
                return false;
            }
            transport->setStatusFromText(statusText, sessionText);
        }
    }
    if (status != nullptr && status->kind() == kStatusKindKyvern) {
        auto* kyv = dynamic_cast<KyvHwStatus*>(status);
        if (kyv != nullptr) {
            kyv->copyWordsFrom(transport->status());
        }
    }
    // True means the transport's status is current, even when status is null or of another kind
    // and nothing was copied.
    return true;
}

bool KyvConnection::evaluate(int* severity, int* state) {
    KyvConnectionIo* transport = kyvIo();
    return transport != nullptr && transport->evaluate(severity, state, kTimeout);
}

// A service transport answers from the stored copy unless force is set. Otherwise the printer is
// read: success refreshes the stored copy, and failure falls back on it, so true does not prove
// that the printer answered. Failing to store is only logged, since the values in out are good.
// io() must not be null.
bool KyvConnection::getInfos(PrinterInfos* out, bool force) {
    if (out == nullptr) {
        return false;
    }
    *out = PrinterInfos();
    out->name = io()->name();
    out->connectionType = 1;
    if (io()->isServiceTransport() && !force) {
        return loadPrinterInfos(io()->name(), out);
    }
    if (readPrinterInfos(out)) {
        if (!storePrinterInfos(io()->name(), *out)) {
            KYVLOG(kLogDebug) << "getInfos: error caching infos";
        }
        return true;
    }
    return loadPrinterInfos(io()->name(), out);
}

// Chooses between printer and stored copy as getInfos does, with the same fallback when the read
// fails.
bool KyvConnection::getCleaningInfos(CleaningInfos* out, bool force) {
    if (out == nullptr) {
        return false;
    }
    *out = CleaningInfos();
    if (io()->isServiceTransport() && !force) {
        return loadCleaningInfos(io()->name(), out);
    }
    if (readCleaningInfos(out)) {
        if (!storeCleaningInfos(io()->name(), *out)) {
            KYVLOG(kLogDebug) << "getCleaningInfos: error caching infos";
        }
        return true;
    }
    return loadCleaningInfos(io()->name(), out);
}

bool KyvConnection::getRibbonInfos(RibbonInfos* out, bool force) {
    if (out == nullptr) {
        return false;
    }
    *out = RibbonInfos();
    if (io()->isServiceTransport() && !force) {
        return loadRibbonInfos(io()->name(), out);
    }
    // The codes decide what happens to the stored copy. 0 replaces it. -2, no reply, leaves it
    // valid and returns it. -3, a refusal, clears it, so that later calls do not report a ribbon
    // the printer no longer describes. Other codes leave it untouched.
    switch (readRibbonInfos(out)) {
    case 0:
        if (!storeRibbonInfos(io()->name(), *out)) {
            KYVLOG(kLogDebug) << "getRibbonInfos: error caching infos";
        }
        return true;
    case -2:
        return loadRibbonInfos(io()->name(), out);
    case -3:
        clearRibbonInfos(io()->name());
        return false;
    default:
        return false;
    }
}

// Fills as much of out as the printer answers and returns true only if the status and the text
// commands all succeeded. On false, out may be partly filled; getInfos then turns to the stored
// copy.
bool KyvConnection::readPrinterInfos(PrinterInfos* out) {
    if (out == nullptr) {
        return false;
    }
    SessionLocker lock(this, SessionLocker::kSession, SessionLocker::kWaitMs);
    if (!lock.isLocked()) {
        return false;
    }
    bool result = false;
    KyvHwStatus status;
    // The option flags come from this status, and hasLcd and hasScanner decide which commands
    // follow, so it has to be read first. Without it no further command is sent.
    if (readStatus(&status, false)) {
        out->hasFlip = bit(status.config, 20);
        out->hasEthernet = bit(status.config, 22);
        out->hasWifi = bit(status.config, 23);
        out->hasLaminator = bit(status.ext[0], 19);
        out->hasLaminator2 = bit(status.ext[1], 23);
        out->hasMagEnc = bit(status.config, 17) || bit(status.config, 6);
        out->hasContactEnc = bit(status.config, 18);
        out->hasContactLessEnc = bit(status.config, 19);
        out->hasLcd = bit(status.config, 9);
        out->hasRotafold = bit(status.config, 1);
        out->hasLock = bit(status.config, 8);
        out->hasScanner = bit(status.ext[0], 25);
        out->brand = io()->brand();
        out->model = io()->model();

        char reply[kInfoReplySize];
        result = sendRead("Rtp;d", reply, sizeof reply, kTimeout) > 0;
        if (result) {
            out->modelId = static_cast<int32_t>(std::strtol(reply, nullptr, 10));
        }
        const struct {
            const char* command;
            std::string* field;
        } kTexts[] = {{"Rfv", &out->firmwareVersion},
                      {"Rsn", &out->serialNumber},
                      {"Rkn", &out->printHeadKitNumber},
                      {"Rzp", &out->zone}};
        // One failed text clears the result but does not end the loop, so the remaining fields are
        // still read.
        for (const auto& text : kTexts) {
            if (sendRead(text.command, reply, sizeof reply, kTimeout) > 0) {
                *text.field = reply;
            } else {
                result = false;
            }
        }
        if (out->hasLcd) {
            if (sendRead("Clcd;Rfv", reply, sizeof reply, kTimeout) > 0) {
                out->lcdFwVersion = reply;
            } else {
                result = false;
            }
            if (sendRead("Clcd;Rbmp", reply, sizeof reply, kTimeout) > 0) {
                out->lcdGraphVersion = reply;
            } else {
                result = false;
            }
        }
        if (out->hasScanner) {
            // The scanner's version, through a scan session; it does not change the result.
            if (auto session = kyvern::createScanSession(this)) {
                out->scannerFwVersion = session->version();
            }
        }
    }
    // Runs even after a failed status read; out->model then still holds the caller's value, and a
    // model without a row changes nothing.
    setCapabilities(out->model, out);
    return result;
}

// Reads the counters one command at a time, and a command without a usable reply ends the read
// with false. The exceptions are a badly formed Rco;s;1 reply, any failure of Rco;r and the final
// status read: these leave their values out and the result stays true.
bool KyvConnection::readCleaningInfos(CleaningInfos* out) {
    if (out == nullptr) {
        return false;
    }
    SessionLocker lock(this, SessionLocker::kSession, SessionLocker::kWaitMs);
    if (!lock.isLocked()) {
        return false;
    }
    char reply[kCleaningReplySize];
    if (sendRead("Rco;c", reply, sizeof reply, kTimeout) <= 0) {
        return false;
    }
    out->totalDuvoCount = static_cast<int32_t>(std::strtol(reply, nullptr, 10));
    if (sendRead("Rco;clp", reply, sizeof reply, kTimeout) <= 0) {
        return false;
    }
    out->duvoCountBeforeWarning = static_cast<int32_t>(std::strtol(reply, nullptr, 10));
    if (sendRead("Rco;s;1", reply, sizeof reply, kTimeout) <= 0) {
        return false;
    }
    long a = 0;
    long b = 0;
    long pair[2] = {0, 0};
    // The pair a, b feeds two results. Say Rco;c gave 12000, Rco;clp 300, Rco;s;1 "1200 1500 " and
    // Rco;r "11000 ". The count at the last cleaning is 11000 - 1200 = 9800, the count since then
    // 12000 - 9800 = 2200, and the count before the warranty is lost 300 + 1500 - 1200 = 600.
    if (numbersWithBlanks(reply, 2, pair)) {
        a = pair[0];
        b = pair[1];
        long last = 0;
        const int n = sendRead("Rco;r", reply, sizeof reply, kTimeout);
        if (n > 0 && numbersWithBlanks(reply, 1, &last)) {
            out->duvoCountAtLastCleaning = static_cast<int32_t>(last - a);
        } else {
            KYVLOG_HELPER(kLogError).log("error with 'Rco;r' -> '%s'", std::string(n > 0 ? reply : ""));
        }
    } else {
        KYVLOG_HELPER(kLogError).log("bad format for reply of 'Rco;s;1' -> '%s'", std::string(reply));
    }
    // If the pair could not be parsed, a and b are still 0 and this equals duvoCountBeforeWarning.
    out->duvoCountBeforeWarrantyLost = static_cast<int32_t>(out->duvoCountBeforeWarning + b - a);
    out->duvoCount = out->totalDuvoCount - out->duvoCountAtLastCleaning;
    if (sendRead("Rco;n", reply, sizeof reply, kTimeout) <= 0) {
        return false;
    }
    out->regularCleaningCount = static_cast<int32_t>(std::strtol(reply, nullptr, 10));
    if (sendRead("Rco;cnac", reply, sizeof reply, kTimeout) <= 0) {
        return false;
    }
    out->advancedCleaningCount = static_cast<int32_t>(std::strtol(reply, nullptr, 10));
    KyvHwStatus status;
    if (readStatus(&status, false)) {
        // Bit 15 set means the warranty is lost, hence the negation. When the status cannot be
        // read, the field keeps its earlier value.
        out->printHeadUnderWarranty = !bit(status.info, 15);
    }
    return true;
}

// Returns 0 when the reply was parsed, -2 when the command got no reply and -3 when the printer
// refused it; getRibbonInfos depends on the difference.
int KyvConnection::readRibbonInfos(RibbonInfos* out) {
    if (out == nullptr) {
        return kResultFailed;
    }
    SessionLocker lock(this, SessionLocker::kSession, SessionLocker::kWaitMs);
    if (!lock.isLocked()) {
        return kResultBusy;
    }
    std::vector<char> reply(kRibbonReplySize, 0);
    // Uses sendCommand and not sendRead, which would turn a refusal into a general failure and
    // hide the -3 case.
    if (sendCommand("Rrt;all", reply.data(), kRibbonReplySize, kTimeout) <= 0) {
        return -2;
    }
    const std::string text(reply.data());
    if (isRefusal(text.c_str())) {
        return -3;
    }
    size_t start = 0;
    // The reply is one "key value" pair per line, ended by a line feed with or without a carriage
    // return. Blanks between key and value are skipped, and blanks inside the value are kept.
    // Lines without a value and unknown keys are passed over, and a missing key leaves its field
    // as it was.
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        const size_t blank = line.find(' ');
        if (blank == std::string::npos) {
            continue;
        }
        const std::string key = line.substr(0, blank);
        const size_t valueAt = line.find_first_not_of(' ', blank);
        if (valueAt == std::string::npos) {
            continue; // a key without value
        }
        const std::string value = line.substr(valueAt);
        const long number = std::strtol(value.c_str(), nullptr, 10);
        if (key == "label") {
            out->description = value;
        } else if (key == "zone") {
            out->zone = value;
        } else if (key == "type") {
            out->type = static_cast<int32_t>(number);
        } else if (key == "qty") {
            out->capacity = static_cast<int32_t>(number);
        } else if (key == "count") {
            out->remaining = static_cast<int32_t>(number);
        } else if (key == "progress") {
            out->progress = static_cast<int32_t>(number);
        } else if (key == "ref") {
            out->productCode = value;
        } else if (key == "k7") {
            // Parsed again as unsigned, because strtol stops at 2147483647 where long has 32 bits,
            // as on Windows.
            out->batchNumber = static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 10));
        } else if (key == "date") {
            // The value is in seconds since 1970 and is written in UTC: 86400 becomes
            // "1970-01-02T00:00:00 GMT".
            const long long seconds = std::strtoll(value.c_str(), nullptr, 10);
            out->buildAt = Poco::DateTimeFormatter::format(
                Poco::Timestamp::fromEpochTime(static_cast<std::time_t>(seconds)), "%Y-%m-%dT%H:%M:%S %Z");
        } else if (key == "kyvsn") {
            out->serialNumber = value;
        } else if (key == "m3") {
            out->internalCode = value;
        }
    }
    return 0;
}

// out is -1 unless a known value was read: 0, 2 or 38. setErrorManagement sends only 0 and 2, so
// 38 can be reported but not set from here.
bool KyvConnection::getErrorManagement(int* out) {
    if (out == nullptr) {
        return false;
    }
    *out = -1;
    char reply[kModeReplySize];
    if (sendRead("Rem;1", reply, sizeof reply, kTimeout) <= 0) {
        KYVLOG(kLogError) << "error getting error management value";
        return false;
    }
    // Only a number is a value: a text the printer answers in its place reads as 0 with strtol.
    const long value = isDecimal(reply) ? std::strtol(reply, nullptr, 10) : -1;
    if (value != 0 && value != 2 && value != 38) {
        KYVLOG_HELPER(kLogError).log("unknown error management value: %s", std::string(reply));
        return false;
    }
    *out = static_cast<int>(value);
    return true;
}

bool KyvConnection::setErrorManagement(int value) {
    if (value != 0 && value != 2) {
        KYVLOG_HELPER(kLogDebug).log("can't set error management value: %?d", value);
        return false;
    }
    char reply[kModeReplySize];
    return sendCommand(value == 0 ? "Pem;0" : "Pem;2", reply, sizeof reply, kTimeout) > 0 &&
           std::strcmp(reply, kReplyOk) == 0;
}

// True means that the printer accepted the command; the end of the cleaning is not awaited.
bool KyvConnection::startCleaning() {
    char reply[8];
    return sendCommand("Scs", reply, sizeof reply, kTimeout) > 0 && std::strcmp(reply, kReplyOk) == 0;
}

// Restarts the printer and waits until it answers again. With skip, nothing is sent and the result
// is false. A limitSeconds of 0 or less waits without limit. The time counts from entry, so the
// exchange of the reset command is part of it. timedOut separates a printer that did not come back
// in time from a command that was not accepted.
bool KyvConnection::reset(bool skip, int limitSeconds, bool* timedOut) {
    const uint64_t start = nowMs();
    if (timedOut != nullptr) {
        *timedOut = false;
    }
    if (skip) {
        return false;
    }
    if (!sendOk("Srs", kOkReplySize, kTimeout)) {
        return false;
    }
    KYVLOG(kLogDebug) << "reset command sent";
    int phase = 0;
    KyvHwStatus status;
    while (phase < 2) {
        if (phase == 0) {
            KYVLOG(kLogDebug) << "wait for stop";
            // The first phase waits for a status read to fail, the sign that the printer has gone
            // down. Without it, the printer still answering just before its restart would pass for
            // one that is ready again.
            if (!readStatus(&status, true)) {
                phase = 1;
            }
        }
        if (phase == 1) {
            KYVLOG(kLogDebug) << "wait for printer ready";
            // Reached in the same pass that saw the printer stop. After a failed try the transport
            // is closed, so the next pass opens it anew.
            if (io()->open() && readStatus(&status, true)) {
                phase = 2;
                break;
            }
            io()->close();
        }
        // Checked after the tries of a pass, so even a short limit allows one attempt.
        if (limitSeconds > 0 && nowMs() - start >= static_cast<uint64_t>(limitSeconds) * 1000) {
            if (timedOut != nullptr) {
                *timedOut = true;
            }
            break;
        }
        sleepMs(kResetPollMs);
    }
    return phase == 2;
}

bool KyvConnection::setDuvoInsertionMode(int mode) {
    std::string command = "Pcim;";
    for (const auto& m : kInsertionModes) {
        if (m.value == mode) {
            command += m.letter;
        }
    }
    return sendOk(command, kOkReplySize, kTimeout);
}

bool KyvConnection::getDuvoInsertionMode(int* out) {
    if (out == nullptr) {
        return false;
    }
    char reply[kModeReplySize];
    if (sendRead("Rcim", reply, sizeof reply, kTimeout) <= 0) {
        return false;
    }
    const char letter = bracketedLetter(reply);
    if (letter == 0) {
        return false;
    }
    for (const auto& m : kInsertionModes) {
        // The letter was already found in the table, so a reply of "(R)" ends in the error below
        // and does not return 64.
        if (m.letter == letter && letter != 'R') { // R is sent, never accepted on reading
            *out = m.value;
            return true;
        }
    }
    KYVLOG(kLogError) << "invalid card insertion mode received by the printer";
    KYVLOG_HELPER(kLogError).log("  Rcim=%s", std::string(reply));
    return false;
}

bool KyvConnection::setDuvoOutputMode(int mode, bool rejection) {
    // 2 and 16 have no row in kOutputModes, and 32 has no letter for rejection; refusing it here
    // keeps a zero character out of the command.
    if (mode == 2 || mode == 16 || (rejection && mode == 32)) {
        return false;
    }
    // Stays '-' for a value that is not in the table, and the printer's answer then decides the
    // result.
    char letter = '-';
    for (const auto& m : kOutputModes) {
        if (m.value == mode) {
            letter = rejection ? m.rejection : m.ejection;
        }
    }
    std::string command = rejection ? "Pcrm;" : "Pcem;";
    command += letter;
    return sendOk(command, kOkReplySize, kTimeout);
}

bool KyvConnection::getDuvoOutputMode(int* out, bool rejection) {
    if (out == nullptr) {
        return false;
    }
    char reply[kModeReplySize];
    if (sendRead(rejection ? "Rcrm" : "Rcem", reply, sizeof reply, kTimeout) <= 0) {
        return false;
    }
    const char letter = bracketedLetter(reply);
    if (letter == 0) {
        return false;
    }
    for (const auto& m : kOutputModes) {
        const char candidate = rejection ? m.rejection : m.ejection;
        // The test for the zero character keeps the entry without a rejection letter from ever
        // matching.
        if (candidate != '\0' && candidate == letter) {
            *out = m.value;
            return true;
        }
    }
    KYVLOG(kLogError) << "invalid card insertion mode received by the printer";
    if (rejection) {
        KYVLOG_HELPER(kLogError).log("  Rcrm=%s", std::string(reply));
    } else {
        KYVLOG(kLogError) << reply;
    }
    return false;
}

bool KyvConnection::moveDuvo(int position) {
    if (position < 0 || position > 7) {
        return false;
    }
    return sendOk(kMoves[position], kOkReplySize, kTimeout);
}

// Sends the general setting first and then the setting of each track. Returns -1 if the first is
// not accepted and -2 if a track's is not; readMagnetic and writeMagnetic pass these codes on, and
// their own later failures use -3 and -4.
int KyvConnection::setMagneticConfig(const MagneticTracks& tracks) {
    if (!sendOk(std::string("Pmc;") + tracks.pmcCode, kMagneticConfigReplySize, kMagneticTimeout)) {
        return -1;
    }
    for (int track = 1; track <= 3; ++track) {
        const int code = tracks.pmtCodes[track - 1];
        // Codes 1 to 7 are sent as their digit and any other as '-', so track 2 with code 5 gives
        // "Pmt;2;5" and with code 0 "Pmt;2;-".
        const char digit = code >= 1 && code <= 7 ? static_cast<char>('0' + code) : '-';
        if (!sendOk("Pmt;" + std::to_string(track) + ";" + digit, kMagneticConfigReplySize, kMagneticTimeout)) {
            return -2;
        }
    }
    return 0;
}

// tracks is both input and output: its codes configure the read, and its text buffers are then
// overwritten. Smr must succeed before Rmb can fetch the tracks. When a track fails with -3, the
// buffers of the earlier tracks already hold new data, and its own may hold the error text.
int KyvConnection::readMagnetic(MagneticTracks* tracks) {
    if (tracks == nullptr) {
        return -1;
    }
    const int config = setMagneticConfig(*tracks);
    if (config < 0) {
        return config;
    }
    if (!sendOk("Smr", kMagneticReplySize, kMagneticReadTimeout)) {
        return -4;
    }
    for (int track = 1; track <= 3; ++track) {
        char* data = tracks->tracks[track - 1];
        const int n = sendCommand("Rmb;" + std::to_string(track), data, sizeof tracks->tracks[0], kMagneticTimeout);
        if (n <= 0 || isRefusal(data)) {
            return -3;
        }
        for (const char* error : kMagneticErrors) {
            if (std::strcmp(data, error) == 0) {
                return -3;
            }
        }
    }
    return 0;
}

int KyvConnection::writeMagnetic(const MagneticTracks& tracks) {
    const int config = setMagneticConfig(tracks);
    if (config < 0) {
        return config;
    }
    for (int track = 1; track <= 3; ++track) {
        const char* data = tracks.tracks[track - 1];
        // strnlen bounds the text by its array, so a track that fills it without a terminating
        // zero is not read past its end.
        const std::string text(data, strnlen(data, sizeof tracks.tracks[0]));
        if (!sendOk("Dm;" + std::to_string(track) + ";" + text, kMagneticReplySize, kMagneticTimeout)) {
            return -3;
        }
    }
    // Sent only after the printer has accepted all three texts; a failure before this point
    // returns without starting the write.
    if (!sendOk("Smw", kMagneticReplySize, kMagneticWriteTimeout)) {
        return -4;
    }
    return 0;
}

int KyvConnection::firmwareUpdate(const uint8_t* data, size_t count) {
    // The command is built before the session is taken: an image it cannot carry, or no memory for it,
    // leaves the printer untouched.
    if (count > kMaxFirmwareSize) {
        KYVLOG(kLogError) << "firmwareUpdate: " << std::to_string(count) << " bytes, more than "
                          << std::to_string(kMaxFirmwareSize);
        return kResultFailed;
    }
    const std::string header = "Df;" + std::to_string(count) + ";";
    std::vector<uint8_t> command;
    try {
        // Room for the header, the image, the last ';' and the checksum byte. Reserving it at once
        // keeps allocation failure inside this try, as the insertions below then need no new
        // memory.
        command.reserve(header.size() + count + 2);
    } catch (const std::bad_alloc&) {
        KYVLOG(kLogError) << "firmwareUpdate: error allocating " << std::to_string(header.size() + count + 2)
                          << " bytes";
        return kResultFailed;
    }
    command.insert(command.end(), header.begin(), header.end());
    if (count > 0 && data != nullptr) {
        command.insert(command.end(), data, data + count);
    }
    uint8_t checksum = 0;
    // The checksum is the exclusive or of the header and the image, taken before the last ';' is
    // added, which it therefore does not cover. For the bytes 1, 2, 3 the header is "Df;3;", the
    // checksum 0x11 and the whole command 10 bytes long.
    for (uint8_t byte : command) {
        checksum ^= byte;
    }
    command.push_back(';');
    command.push_back(checksum);
    SessionLocker lock(this, SessionLocker::kSession, SessionLocker::kWaitMs);
    if (!lock.isLocked()) {
        return kResultBusy;
    }
    char reply[kFirmwareReplySize];
    const int result = sendCommand(command.data(), static_cast<int>(command.size()), reply, sizeof reply, kTimeout);
    if (result != 2 || std::strcmp(reply, kReplyOk) != 0) {
        // A download answered with nothing is a failure, never the success value 0.
        return result == 0 ? kResultFailed : result;
    }
    const uint64_t start = nowMs();
    int phase = 0;
    KyvHwStatus status;
    // Phase 0 waits for the update to show, phase 1 for it to end and phase 2 for a status that
    // can be read. Bit 1 of info marks the running update. A failed read also ends phase 0 or 1,
    // since the printer may stop answering meanwhile, but only a successful one completes phase 2.
    // The session stays locked throughout.
    while (phase < 3 && nowMs() - start <= kFirmwareWaitMs - 1) {
        const bool read = readStatus(&status, false);
        if (phase == 0) {
            if (!read || bit(status.info, 1)) {
                phase = 1;
            }
        } else if (phase == 1) {
            if (!read || !bit(status.info, 1)) {
                phase = 2;
            }
        } else if (read) {
            phase = 3;
            break;
        }
        sleepMs(kFirmwarePollMs);
    }
    // An accepted image is not enough: if the limit passes before phase 3, the result is a
    // failure.
    return phase == 3 ? 0 : kResultFailed;
}

} // namespace kyvio
