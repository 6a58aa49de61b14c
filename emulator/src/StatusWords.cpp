/*
 * Holds the status words and converts them to and from raw bytes and hexadecimal text. Each change
 * to the words or the extension count ends in NormaliseFraming, which sets the framing bits again
 * from the count. The count therefore decides, and framing bits passed in by a caller are
 * overwritten.
 */
#include "StatusWords.h"

#include <cstdio>

namespace kyvemu {

void StatusWords::SetWordValue(Word word, uint32_t value) {
    words_[word] = value;
    NormaliseFraming();
}

uint32_t StatusWords::Extension(int index) const {
    if (index < 0 || index >= extCount_) {
        return 0;
    }
    return ext_[index];
}

void StatusWords::SetExtensions(const uint32_t* values, int count) {
    if (count < 0) {
        count = 0;
    }
    if (count > kMaxExtensions) {
        count = kMaxExtensions;
    }
    for (int i = 0; i < kMaxExtensions; ++i) {
        // values is read only below count, so it may be null when count is zero.
        ext_[i] = i < count ? values[i] : 0;
    }
    extCount_ = count;
    NormaliseFraming();
}

void StatusWords::SetBits(int word, uint32_t mask, bool on) {
    uint32_t* target = nullptr;
    if (word >= 0 && word < 4) {
        target = &words_[word];
    } else if (word >= 4 && word < 4 + kMaxExtensions) {
        int index = word - 4;
        if (index >= extCount_) {
            if (!on) {
                return;
            }
            // Setting a bit in word 6 with no extensions gives index 2 and count 3.
            extCount_ = index + 1; // the words in between come as zero
        }
        target = &ext_[index];
    }
    if (target == nullptr) {
        return;
    }
    *target = on ? (*target | mask) : (*target & ~mask);
    NormaliseFraming();
}

bool StatusWords::TestBits(int word, uint32_t mask) const {
    if (word >= 0 && word < 4) {
        // All bits of the mask must be set, not just one of them.
        return (words_[word] & mask) == mask;
    }
    if (word >= 4 && word < 4 + kMaxExtensions) {
        return (Extension(word - 4) & mask) == mask;
    }
    return false;
}

std::array<uint8_t, 32> StatusWords::RawBytes() const {
    std::array<uint8_t, 32> raw{};
    for (int w = 0; w < 8; ++w) {
        uint32_t value = w < 4 ? words_[w] : Extension(w - 4);
        raw[w * 4 + 0] = static_cast<uint8_t>(value >> 24);
        raw[w * 4 + 1] = static_cast<uint8_t>(value >> 16);
        raw[w * 4 + 2] = static_cast<uint8_t>(value >> 8);
        raw[w * 4 + 3] = static_cast<uint8_t>(value);
    }
    return raw;
}

void StatusWords::SetRawBytes(const std::array<uint8_t, 32>& raw) {
    uint32_t values[8];
    for (int w = 0; w < 8; ++w) {
        values[w] = (uint32_t(raw[w * 4]) << 24) | (uint32_t(raw[w * 4 + 1]) << 16) | (uint32_t(raw[w * 4 + 2]) << 8) |
                    uint32_t(raw[w * 4 + 3]);
    }
    for (int w = 0; w < 4; ++w) {
        words_[w] = values[w];
    }
    int count = 0;
    if ((raw[0] & 0x08) != 0) {
        count = 1;
        // With count 1 this looks at raw byte 16, with 2 at byte 20, with 3 at byte 24. The limit
        // comes first, so the chain bit of the last word is not followed.
        while (count < kMaxExtensions && (raw[16 + 4 * (count - 1)] & 0x80) != 0) {
            ++count;
        }
    }
    // This call also restores the framing bit in config, which the direct copy into words_ above
    // bypassed.
    SetExtensions(values + 4, count);
}

std::string StatusWords::HexText() const {
    std::string text;
    char digits[9];
    for (int w = 0; w < 4 + extCount_; ++w) {
        uint32_t value = w < 4 ? words_[w] : ext_[w - 4];
        std::snprintf(digits, sizeof(digits), "%08X", static_cast<unsigned>(value));
        text += digits;
    }
    return text;
}

// With three extension words, the first two get bit 31 and the third loses it. Words past the
// count are zeroed, which SetBits relies on when it extends the count.
void StatusWords::NormaliseFraming() {
    if (extCount_ > 0) {
        words_[kConfig] |= kExtensionFollows;
    } else {
        words_[kConfig] &= ~kExtensionFollows;
    }
    for (int i = 0; i < kMaxExtensions; ++i) {
        if (i >= extCount_) {
            ext_[i] = 0;
        } else if (i + 1 < extCount_) {
            ext_[i] |= kFurtherExtension;
        } else {
            ext_[i] &= ~kFurtherExtension;
        }
    }
}

} // namespace kyvemu
