/*
 * Asks the centre for a printer's status over a named pipe and turns the raw status bits into
 * conditions and text. ReadCentreStatus finds the pipe through the printer's stored ID, sends a
 * flow number and a request, and returns either the raw bytes or a sentence saying what went
 * wrong. ViewOfRawStatus needs no connection: it runs raw bytes through a table of bits.
 * PageLanguage stands apart and picks a page language from an Accept-Language header.
 */
#include "CentreLink.h"

#include "centrepipes/FlowNumbers.h"
#include "centrepipes/PipeNames.h"
#include "centrepipes/SDKComMessage.h"
#include "centrepipes/StoredPrinterId.h"

#include "platform/PipeClient.h"
#include "platform/Text.h"
#include "platform/WinError.h"

#include <cctype>

#include <unistd.h>

namespace kyvipp {
namespace {

constexpr uint32_t kOpenTimeoutMs = 2000;
// Applies to each transfer separately. With the opening, two writes and one read, a status reading
// can wait for about 2 + 3 x 5 = 17 seconds, so it does not belong on a thread that must answer
// quickly.
constexpr uint32_t kTransferTimeoutMs = 5000;

// A status bit as the printers number them: word w, bit b (raw byte 4w + 3 - b / 8).
bool Bit(const RawPrinterStatus& raw, int word, int bit) {
    // Each word is four bytes, most significant first. Word 2, bit 17 is byte 8 + 3 - 2 = 9 with
    // mask 1 << 1. Bits run from 0 to 31; a larger one would reach into the previous word.
    return (raw[static_cast<size_t>(4 * word + 3 - bit / 8)] & (1u << (bit % 8))) != 0;
}

// One row ties a status bit to the condition it raises, to whether it stops the printer, and to
// the words shown for it.
struct ConditionBit {
    int word;
    int bit;
    uint32_t condition;
    bool stops;
    const char* text;
};

// Rows are read from top to bottom, so their order is the order of the words in the view's text.
// Several bits may share a condition, and those under kConditionOther can be told apart by their
// text alone.
const ConditionBit kConditionBits[] = {
    {2, 17, kConditionCoverOpen, true, "cover open"},
    {3, 25, kConditionCoverOpen, true, "cover open"},
    {2, 19, kConditionRibbonEmpty, true, "ribbon ended"},
    {3, 21, kConditionRibbonEmpty, true, "ribbon ended"},
    {2, 16, kConditionRibbonMissing, true, "no ribbon"},
    {1, 19, kConditionRibbonLow, false, "ribbon low"},
    {2, 24, kConditionFeederEmpty, true, "feeder empty"},
    {2, 25, kConditionCardNeeded, true, "waiting for a card"},
    {3, 24, kConditionCardJam, true, "card jam (mechanical error)"},
    {3, 27, kConditionCardJam, true, "feeder error"},
    {3, 22, kConditionOther, true, "bad ribbon"},
    {3, 26, kConditionOther, true, "ribbon error"},
    {3, 23, kConditionOther, true, "reject box full"},
    {2, 20, kConditionOther, true, "output hopper full"},
    {2, 18, kConditionOther, true, "printer locked"},
    {3, 29, kConditionOther, true, "print head temperature"},
    {3, 16, kConditionOther, true, "magnetic write error"},
    {3, 17, kConditionOther, true, "magnetic read error"},
};

// Turns the error of a failed open into a sentence for the user. Busy and timed out share one,
// since in both cases the pipe exists but nobody took the call.
std::string PipeProblem(uint32_t error, const std::string& pipe) {
    switch (error) {
    case platform::kErrorAccessDenied:
        return "the centre's pipe " + pipe + " refuses this program (user " + std::to_string(::getuid()) +
               " is not a member of the group kyvern)";
    case platform::kErrorFileNotFound:
        return "the centre service does not serve the printer's pipe " + pipe + " (not running, or not supervising it)";
    case platform::kErrorPipeBusy:
    case platform::kErrorSemTimeout:
        return "the centre's pipe " + pipe + " does not answer";
    default:
        return "the centre's pipe " + pipe + " cannot be opened (error " + std::to_string(error) + ")";
    }
}

} // namespace

PrinterStatusView ViewOfRawStatus(const RawPrinterStatus& raw) {
    PrinterStatusView view;
    for (const ConditionBit& row : kConditionBits) {
        if (!Bit(raw, row.word, row.bit)) {
            continue;
        }
        view.stopped = view.stopped || row.stops;
        // Two bits can carry the same words, as both cover bits do, and these should appear once.
        // The test looks for a substring, so no text in the table may be part of another, or it
        // could be left out.
        const bool said = view.text.find(row.text) != std::string::npos;
        view.conditions |= row.condition;
        if (!said) {
            // With word 2 bit 17, word 3 bit 25 and word 1 bit 19 set, the text becomes "cover
            // open, ribbon low", and stopped is true because of the cover alone.
            view.text += (view.text.empty() ? "" : ", ") + std::string(row.text);
        }
    }
    return view;
}

CentreReading ReadCentreStatus(const std::string& printer) {
    CentreReading reading;
    const std::u16string name = platform::Utf8ToUtf16(printer);
    const centrepipes::StoredPrinterId id = centrepipes::ReadStoredPrinterId(name.c_str());
    // The pipe's name is built from this ID, so without a valid one there is nothing to open.
    if (!id.IsHexadecimalId()) {
        reading.problem = "the centre has not taken the printer (it stored no printer ID for it: is the centre "
                          "service running and the printer's bidirectional support on?)";
        return reading;
    }
    const std::string pipe = centrepipes::kExtComPipePrefix + platform::Utf16ToUtf8(id.text);
    uint32_t error = 0;
    std::unique_ptr<platform::PipeClient> client = platform::PipeClient::Open(pipe, kOpenTimeoutMs, &error);
    if (!client) {
        reading.problem = PipeProblem(error, pipe);
        return reading;
    }
    // Goes out as a message of its own ahead of the request: four bytes, with the flow number in
    // the first.
    const uint8_t flow[4] = {static_cast<uint8_t>(centrepipes::kFlowSdk), 0, 0, 0};
    size_t done = 0;
    centrepipes::SDKComMessage request;
    request.action = centrepipes::kSdkActionReadStatus;
    request.timeout = static_cast<int32_t>(kTransferTimeoutMs);
    const std::vector<uint8_t> bytes = request.Encode();
    // One byte longer than a message, so that an oversized answer shows up as a larger done
    // instead of passing for a complete one.
    std::vector<uint8_t> answer(centrepipes::kSdkMessageSize + 1, 0);
    // The steps depend on this order, and the first failure skips the rest. Message mode is set
    // before the read so that one read returns one message. done is compared after each write
    // because a short write can still report success.
    if (!client->SetReadMode(platform::PipeReadMode::Message) ||
        !client->Write(flow, sizeof(flow), &done, kTransferTimeoutMs) || done != sizeof(flow) ||
        !client->Write(bytes.data(), bytes.size(), &done, kTransferTimeoutMs) || done != bytes.size() ||
        !client->Read(answer.data(), answer.size(), &done, kTransferTimeoutMs)) {
        reading.problem =
            "the centre's pipe " + pipe + " broke off (error " + std::to_string(platform::GetLastError()) + ")";
        return reading;
    }
    centrepipes::SDKComMessage reply;
    if (!centrepipes::SDKComMessage::Decode(answer.data(), done, &reply)) {
        reading.problem = "the centre's pipe " + pipe + " answered " + std::to_string(done) + " bytes";
        return reading;
    }
    // reached says that the centre answered, haveStatus that it had a status to give. With a
    // result other than 1 the raw bytes are copied all the same, so haveStatus must be checked
    // before they are used.
    reading.reached = true;
    reading.haveStatus = reply.result == 1;
    std::copy(reply.rawStatus.begin(), reply.rawStatus.end(), reading.raw.begin());
    return reading;
}

std::string PageLanguage(const char* acceptLanguage) {
    // The first language of the header's that the page has, by quality (then order); English otherwise.
    std::string best = "en";
    // Starting at 0 with a strict comparison means that a language with q=0 is never chosen and
    // that the earlier of two equals wins. "ar;q=0.5, fr-CA;q=0.8, en;q=0.8" gives "fr".
    double bestQuality = 0;
    const std::string header = acceptLanguage != nullptr ? acceptLanguage : "";
    size_t start = 0;
    // The last item ends at header.size(), which moves start one past it and ends the loop. An
    // empty header passes through once with an empty item that matches no language.
    while (start <= header.size()) {
        size_t end = header.find(',', start);
        if (end == std::string::npos) {
            end = header.size();
        }
        std::string item = header.substr(start, end - start);
        start = end + 1;
        double quality = 1;
        const size_t semicolon = item.find(';');
        if (semicolon != std::string::npos) {
            const size_t q = item.find("q=", semicolon);
            if (q != std::string::npos) {
                // An item without "q=" keeps quality 1, whereas one with no digits after it ends
                // up at 0 and is not chosen.
                quality = 0;
                // "q=" 0 to 1 with up to three decimals, read without the locale (whose decimal mark varies).
                double scale = 1;
                bool decimals = false;
                for (size_t i = q + 2; i < item.size(); ++i) {
                    const char c = item[i];
                    if (c == '.' && !decimals) {
                        decimals = true;
                    } else if (c >= '0' && c <= '9') {
                        if (decimals) {
                            // Each decimal counts a tenth of the one before: "0.75" adds 7 x 0.1
                            // and then 5 x 0.01.
                            scale /= 10;
                            quality += (c - '0') * scale;
                        } else {
                            quality = quality * 10 + (c - '0');
                        }
                    } else {
                        break;
                    }
                }
            }
            item.resize(semicolon);
        }
        // For a blank item the search returns npos, so everything is erased; in the next line npos
        // + 1 wraps to 0, which is valid on an empty string.
        item.erase(0, item.find_first_not_of(" \t"));
        item.erase(item.find_last_not_of(" \t") + 1);
        // Only the part before the first hyphen counts, so "fr-CA" is served the "fr" page. "*"
        // matches none of the three languages and leaves the choice as it is.
        std::string primary = item.substr(0, item.find('-'));
        for (char& c : primary) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        for (const char* language : {"en", "fr", "ar"}) {
            if (primary == language && quality > bestQuality) {
                best = language;
                bestQuality = quality;
            }
        }
    }
    return best;
}

} // namespace kyvipp
