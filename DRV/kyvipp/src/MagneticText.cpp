/*
 * Scans a text for magnetic tracks framed by the printer's delimiters and returns each accepted
 * one as a setting named after its track number.
 */
#include "MagneticText.h"

#include "CardOptions.h"

namespace kyvipp {

SettingList MagneticTracksInText(const std::string& text, const SettingList& stored) {
    SettingList tracks;
    const std::string* detection = FindSetting(stored, "GPipeDetection");
    if (detection != nullptr && *detection == "OFF") {
        return tracks;
    }
    const std::string* definition = FindSetting(stored, "IPipeDefinition");
    const char start = definition != nullptr && definition->size() >= 2 ? (*definition)[0] : '|';
    const char end = definition != nullptr && definition->size() >= 2 ? (*definition)[1] : '|';
    size_t at = 0;
    while ((at = text.find(start, at)) != std::string::npos) {
        if (at + 2 < text.size() && text[at + 1] >= '1' && text[at + 1] <= '3') {
            const size_t close = text.find(end, at + 2);
            if (close != std::string::npos) {
                // For "|1KYVERN|" at 0 the closing delimiter is at 8, so the data is the 6
                // characters from 2 and the search resumes at 9; the closing delimiter therefore
                // cannot open another track.
                const std::string data = text.substr(at + 2, close - at - 2);
                if (!data.empty() && data.size() <= static_cast<size_t>(kMaxTrackText) &&
                    data.find_first_of("\r\n\f") == std::string::npos) {
                    PutSetting(&tracks, std::string("Track") + text[at + 1] + "Data", data);
                    at = close + 1;
                    continue;
                }
            }
        }
        // A rejected start moves the search on by one character only, so a delimiter just behind
        // it can still open a track.
        ++at;
    }
    return tracks;
}

} // namespace kyvipp
