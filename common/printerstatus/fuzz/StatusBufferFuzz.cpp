// libFuzzer target of the status parse and the wire measure (built and run by scripts/fuzz-status).
// The input is handed over as exactly its own bytes, so the address sanitizer catches any read past the count.
// Beyond memory safety it checks the parse's own rules: flags agree, the session fits 16 bits, a valid parse
// sets all 32 bytes, and whatever the parse reads back the writer reproduces.
#include "printerstatus/StatusBuffer.h"
#include "printerstatus/StatusTrailer.h"

#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const printerstatus::StatusParse parse = printerstatus::ParseStatusBuffer(data, size);
    if (parse.noStatus && (parse.valid || parse.hasSession)) {
        std::abort();
    }
    if (parse.valid && (parse.rawStatusBytes != printerstatus::kRawStatusSize || !parse.hasSession)) {
        std::abort();
    }
    if (parse.hasSession && (parse.session < 0 || parse.session > 0xFFFF)) {
        std::abort();
    }
    if (parse.rawStatusBytes > printerstatus::kRawStatusSize) {
        std::abort();
    }
    if (parse.valid) {
        // A valid reading survives a trip through the writer unchanged.
        const std::vector<uint8_t> rebuilt =
            printerstatus::BuildStatusBuffer("", parse.rawStatus, static_cast<uint16_t>(parse.session));
        const printerstatus::StatusParse again = printerstatus::ParseStatusBuffer(rebuilt.data(), rebuilt.size());
        if (!again.valid || again.session != parse.session || again.rawStatus != parse.rawStatus) {
            std::abort();
        }
    }

    // The measure over the bytes after the first NUL, as the printer link runs it on the wire.
    const uint8_t* nul = static_cast<const uint8_t*>(std::memchr(data, 0, size));
    if (nul != nullptr) {
        const size_t available = size - static_cast<size_t>(nul + 1 - data);
        size_t length = 0;
        const printerstatus::TrailerScan scan = printerstatus::MeasureStatusTrailer(nul + 1, available, &length);
        if (scan == printerstatus::TrailerScan::Complete &&
            (length > available || length < printerstatus::kTrailerFixedSize + 1 ||
             length > printerstatus::kTrailerMaxSize)) {
            std::abort();
        }
    }
    return 0;
}
