/*
 * Turns a StatusWords value into the bytes of a printer answer. BuildAnswer writes the text and
 * its zero, then has Build make the frame and puts the frame's length before it. A requested fault
 * alters the bytes being written, while the status itself stays as it is.
 */
#include "StatusFrame.h"

namespace kyvemu {

namespace {

// Appends the word high byte first. The narrowing cast keeps the low eight bits of each shifted
// value, so no mask is needed.
void AppendWord(std::string* out, uint32_t value) {
    out->push_back(static_cast<char>(value >> 24));
    out->push_back(static_cast<char>(value >> 16));
    out->push_back(static_cast<char>(value >> 8));
    out->push_back(static_cast<char>(value));
}

constexpr size_t kShortFrameLength = 10;

} // namespace

// Writes *fault only when the name is known, so the caller's value survives a false return.
bool StatusFrame::FaultFromName(const std::string& name, Fault* fault) {
    static const struct {
        const char* name;
        Fault fault;
    } kFaults[] = {
        {"none", Fault::kNone},
        {"marker", Fault::kWordMarker},
        {"session", Fault::kSessionMarker},
        {"ext-marker", Fault::kExtensionMarker},
        {"short", Fault::kShort},
    };
    for (const auto& entry : kFaults) {
        if (name == entry.name) {
            *fault = entry.fault;
            return true;
        }
    }
    return false;
}

std::string StatusFrame::Build(const StatusWords& status, Fault fault) {
    std::string frame;
    frame.push_back(static_cast<char>(fault == Fault::kWordMarker ? 0x11 : 0x10));
    AppendWord(&frame, status.WordValue(StatusWords::kConfig));
    AppendWord(&frame, status.WordValue(StatusWords::kInfo));
    AppendWord(&frame, status.WordValue(StatusWords::kWarning));
    AppendWord(&frame, status.WordValue(StatusWords::kError));
    frame.push_back(static_cast<char>(fault == Fault::kSessionMarker ? 0x03 : 0x02));
    frame.push_back(static_cast<char>(status.Session() >> 8));
    frame.push_back(static_cast<char>(status.Session() & 0xFF));
    for (int i = 0; i < status.ExtensionCount(); ++i) {
        frame.push_back(static_cast<char>(i == 0 && fault == Fault::kExtensionMarker ? 0x03 : 0x04));
        AppendWord(&frame, status.Extension(i));
    }
    frame.push_back('\0');
    if (fault == Fault::kShort) {
        // A full frame has 21 bytes plus 5 per extension word, so this always shortens it. What
        // remains is the length byte, config, info and the first byte of warning.
        frame.resize(kShortFrameLength);
    }
    return frame;
}

std::string StatusFrame::BuildAnswer(const std::string& text, const StatusWords& status, bool withFrame, Fault fault) {
    std::string answer = text;
    answer.push_back('\0');
    if (!withFrame) {
        return answer;
    }
    std::string frame = Build(status, fault);
    // The length is taken after the fault was applied, so a short frame announces 10 bytes, not
    // its full length.
    answer.push_back(static_cast<char>((frame.size() >> 8) & 0xFF));
    answer.push_back(static_cast<char>(frame.size() & 0xFF));
    answer += frame;
    return answer;
}

} // namespace kyvemu
