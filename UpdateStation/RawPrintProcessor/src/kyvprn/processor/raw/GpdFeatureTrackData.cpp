/*
 * Turns the text of up to three magnetic tracks into printer commands and queues them in the front
 * slots, in one form for each of two printer families. The standard family gets one MAG element
 * built in a buffer of the job's size; the Lunetra family gets length-prefixed blocks sorted into
 * an ISO and a JIS section. Both take the track text from the job alone, not from the default
 * tables. The Lunetra path also reads the encodings in document options 52 to 54, so these must be
 * set first.
 */
#include "kyvprn/processor/raw/Allocator.h"
#include "kyvprn/processor/raw/OptionsConverter.h"

#include "platform/WinFormat.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace kyvprn {
namespace processor {
namespace raw {
namespace gpd_feature_trackXdata {
namespace {
constexpr const char* kTrackFeatures[3] = {"Track1Data", "Track2Data", "Track3Data"};
constexpr int32_t kEncodingKeys[3] = {52, 53, 54};
// The longest entry is 268 bytes: a 261-byte block (6 + 255), the 6 characters of "B,261," and a
// newline. Three of them take 804, well inside the buffer.
constexpr uint32_t kLunBufferBytes = 4096;
constexpr size_t kMaxLunTrackText = 247; // the block's length byte: digits + text + 5 <= 255
constexpr int kStandardSlot = 3;
constexpr int kLunetraSlot = 4;

// The type character of a track under its encoding, and whether it goes to the JIS section; 0 when the
// encoding writes nothing for the track.
char lunTrackType(int track, int32_t encoding, bool* jis) {
    *jis = false;
    // jis may be set even when 0 is returned, so the type has to be tested before the section is
    // used. Encoding 8 on track 1 gives '1' in the JIS section; encoding 2 is the one that track 2
    // accepts.
    switch (track) {
    case 1:
        if (encoding == 1) {
            return '0';
        }
        *jis = true;
        return encoding == 8 ? '1' : (encoding == 6 ? '5' : 0);
    case 2:
        return encoding == 2 ? '2' : 0;
    case 3:
        if (encoding == 3) {
            return '3';
        }
        *jis = true;
        return encoding == 8 ? '4' : 0;
    default:
        return 0;
    }
}

void addText(InternalBufferAggregator* slot, const std::string& text, int32_t order, int32_t flag) {
    slot->add(reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint32_t>(text.size()), order, flag, false);
}
} // namespace

// The length byte counts what follows it: ESC, M, type, comma and full stop (5), the digits and
// the text. For the text "123" it is 1 + 3 + 5 = 9, and the block has 15 bytes. Text that is too
// long gives an empty string, which no built block can be.
std::string makeLunMagBlock(char type, const std::string& text) {
    if (text.size() > kMaxLunTrackText) {
        return std::string();
    }
    const std::string count = std::to_string(text.size());
    // The explicit length keeps the three zero bytes, at which a plain C string would end.
    std::string block("\x1cP\0\0\0", 5);
    block += static_cast<char>(static_cast<uint8_t>(count.size() + text.size() + 5));
    block += "\x1bM";
    block += type;
    block += ',';
    block += count;
    block += '.';
    block += text;
    return block;
}

void addKyvMagData(OptionsConverter* converter) {
    if (converter == nullptr || converter->features == nullptr || converter->aggregators == nullptr ||
        converter->aggregators[kStandardSlot] == nullptr) {
        return;
    }
    const uint32_t size = converter->features->getBufferSize();
    auto* buffer = static_cast<char*>(Allocator::alloc(size));
    if (buffer == nullptr) {
        Allocator::trace(
            u"[RAWPROCESSOR] [gpd_feature_trackXdata::addKyvMagData] [WARNING - Not enough memory (size:%lu)]\r\n",
            size);
        return;
    }
    uint32_t used = 0;
    bool given = false;
    for (int track = 0; track < 3; ++track) {
        const char* text = converter->jobValue(kTrackFeatures[track]);
        if (text == nullptr) {
            continue;
        }
        given = true;
        // Formatted into the room left; what does not fit is cut.
        const std::string command = platform::WinFormat("\x1b"
                                                        "Dm;%d;%s\r",
                                                        track + 1, text);
        const uint32_t room = size - used;
        const uint32_t copied = static_cast<uint32_t>(std::min<size_t>(command.size(), room));
        std::memcpy(buffer + used, command.data(), copied);
        used += copied;
    }
    if (!given || used == 0) {
        Allocator::dealloc(buffer);
        return;
    }
    InternalBufferAggregator* slot = converter->aggregators[kStandardSlot];
    // The 11 is the length of the "ESC Psync;7;0 CR" command, which lies inside the element ahead
    // of the tracks. Track 1 holding "ABC" formats to 10 bytes, so Size is 21.
    std::string head = platform::WinFormat("\x1bPsync;7;1\r<MAG Size=%lu>\x1bPsync;7;0\r", used + 11);
    head.resize(std::min<size_t>(head.size(), 99)); // a 100-byte buffer with its terminator
    // Orders 8001, 8000 and 7999 keep opening tag, tracks and closing tag in sequence, because a
    // slot runs by descending order.
    addText(slot, head, 8001, 1);
    slot->add(reinterpret_cast<const uint8_t*>(buffer), used, 8000, 1, false);
    addText(slot, "</MAG>", 7999, 1);
    Allocator::dealloc(buffer);
}

void addLunMagData(OptionsConverter* converter) {
    if (converter == nullptr || converter->aggregators == nullptr || converter->aggregators[kLunetraSlot] == nullptr) {
        return;
    }
    auto* iso = static_cast<char*>(Allocator::alloc(kLunBufferBytes));
    auto* jis = static_cast<char*>(Allocator::alloc(kLunBufferBytes));
    if (iso == nullptr || jis == nullptr) {
        Allocator::trace(
            u"[RAWPROCESSOR] [gpd_feature_trackXdata::::addLunMagData] [WARNING - Not enough memory (size:%lu)]\r\n",
            kLunBufferBytes);
        Allocator::dealloc(iso);
        Allocator::dealloc(jis);
        return;
    }
    uint32_t isoUsed = 0;
    uint32_t jisUsed = 0;
    for (int track = 1; track <= 3; ++track) {
        const char* text = converter->jobValue(kTrackFeatures[track - 1]);
        const int32_t encoding = converter->options.document != nullptr
                                     ? converter->options.document->getOption(kEncodingKeys[track - 1])
                                     : 0;
        bool toJis = false;
        const char type = lunTrackType(track, encoding, &toJis);
        if (text == nullptr || encoding == 0 || type == 0) {
            continue;
        }
        const std::string block = makeLunMagBlock(type, text);
        if (block.empty()) {
            Allocator::trace(u"[RAWPROCESSOR] [gpd_feature_trackXdata::::addLunMagData] [WARNING - Track %d skipped "
                             u"(length:%lu)]\r\n",
                             track, std::strlen(text));
            continue;
        }
        // The count covers the block alone: the text "123" gives "B,15,", then 15 bytes and a
        // newline, 21 in all.
        const std::string entry = "B," + std::to_string(block.size()) + "," + block + "\n";
        char* buffer = toJis ? jis : iso;
        uint32_t& used = toJis ? jisUsed : isoUsed;
        if (entry.size() > kLunBufferBytes - used) {
            Allocator::trace(u"[RAWPROCESSOR] [gpd_feature_trackXdata::::addLunMagData] [WARNING - Track %d skipped "
                             u"(length:%lu)]\r\n",
                             track, std::strlen(text));
            continue;
        }
        std::memcpy(buffer + used, entry.data(), entry.size());
        used += static_cast<uint32_t>(entry.size());
    }
    InternalBufferAggregator* slot = converter->aggregators[kLunetraSlot];
    // JIS orders are higher than ISO orders, so the JIS section comes first in the list when both
    // exist. A section without entries gets no markers either.
    if (isoUsed > 0) {
        addText(slot, "D,MAG_ISO_BEGIN\n", 14101, 0);
        slot->add(reinterpret_cast<const uint8_t*>(iso), isoUsed, 14100, 1, false);
        addText(slot, "D,MAG_ISO_END\n", 14099, 0);
    }
    if (jisUsed > 0) {
        addText(slot, "D,MAG_JIS_BEGIN\n", 14111, 0);
        slot->add(reinterpret_cast<const uint8_t*>(jis), jisUsed, 14110, 1, false);
        addText(slot, "D,MAG_JIS_END\n", 14109, 0);
    }
    Allocator::dealloc(iso);
    Allocator::dealloc(jis);
}

} // namespace gpd_feature_trackXdata
} // namespace raw
} // namespace processor
} // namespace kyvprn
