/*
 * Checks a printer name against the spooler and words the details that go with errors. Text put
 * into a message passes through Quoted, which limits its length and replaces control bytes.
 */
#include "DeviceLookup.h"

#include "platform/Spooler.h"

#include <vector>

namespace Tarn {

namespace {

constexpr uint32_t kErrorInvalidPrinterName = 1801;
constexpr size_t kMaxQuoted = 200; // a name longer than this is cut in the detail, not in the request

std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (size_t i = 0; i < text.size() && i < kMaxQuoted; ++i) {
        // Where char is signed, bytes above 127 are negative; without this cast they would fall
        // below 0x20 and turn into '?'.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        out += c < 0x20 ? '?' : static_cast<char>(c); // no line breaks or control bytes in a message
    }
    return out + (text.size() > kMaxQuoted ? "...\"" : "\"");
}

} // namespace

// Only the invalid-name error counts as unknown. After any other spooler failure the device still
// passes as known, so the caller goes on with it. *detail is written only when the result is
// false.
bool DeviceKnown(const std::string& device, std::string* detail) {
    platform::spooler::PrinterRecord record;
    if (platform::spooler::GetPrinterRecord(device, &record) != kErrorInvalidPrinterName) {
        return true;
    }
    std::vector<platform::spooler::PrinterRecord> printers;
    std::string text = "no printer " + Quoted(device) + " on this machine";
    // If the list can't be read, the detail stays at its first part. With printers A and B it goes
    // on as: ; its printers: "A", "B".
    if (platform::spooler::EnumPrinterRecords(&printers) == 0) {
        if (printers.empty()) {
            text += ", which has no printers";
        } else {
            text += "; its printers: ";
            for (size_t i = 0; i < printers.size(); ++i) {
                text += (i == 0 ? "" : ", ") + Quoted(printers[i].name);
            }
        }
    }
    *detail = text;
    return false;
}

std::string MissingParameter(const char* name) {
    return "\"" + std::string(name) + "\" is missing";
}

std::string InvalidParameter(const char* name, const std::string& value, const std::string& why) {
    return "\"" + std::string(name) + "\" is " + Quoted(value) + ": " + why;
}

} // namespace Tarn
