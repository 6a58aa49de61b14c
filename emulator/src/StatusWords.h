#pragma once
// The printer's status as it reports it: four 32-bit status words, up to four extension words and the
// session number it holds. A plain value: copy it out of the printer state under the state's lock.
//
// The words are also seen as 32 raw status bytes, big-endian word by word: bytes 0-3 `config`, 4-7 `info`,
// 8-11 `warning`, 12-15 `error`, 16-31 the extension words 0 to 3. Two bits of that layout are not status
// but framing: bit 3 of raw byte 0 (`config` bit 27) says an extension word follows the session, and bit 7
// of the first byte of extension word k (its bit 31) says extension word k + 1 follows it. This type keeps
// those bits in step with the extension count, so whatever sets the words, the frame built from them reads
// the same through the byte-wise parser (which follows the chain bits) and the block parser (which follows
// the block lengths).
#include <array>
#include <cstdint>
#include <string>

namespace kyvemu {

class StatusWords {
public:
    enum Word { kConfig = 0, kInfo = 1, kWarning = 2, kError = 3 };
    static constexpr int kMaxExtensions = 4;
    // `config` bit 27 = raw byte 0 bit 3: an extension word follows the session.
    static constexpr uint32_t kExtensionFollows = 0x08000000u;
    // Extension word bit 31 = bit 7 of its first raw byte: a further extension word follows.
    static constexpr uint32_t kFurtherExtension = 0x80000000u;

    StatusWords() = default;

    uint32_t WordValue(Word word) const { return words_[word]; }
    // Sets a status word; for `config` the extension flag is kept as the extension count says.
    void SetWordValue(Word word, uint32_t value);

    int ExtensionCount() const { return extCount_; }
    // Extension word i (0 to 3) as sent, chain bit included; 0 for an index at or past the count.
    uint32_t Extension(int index) const;
    // Replaces the extension words by the first `count` values (count clamped to 0..4); the chain bits and
    // the `config` extension flag are set to match, the words past the count are zero.
    void SetExtensions(const uint32_t* values, int count);

    uint16_t Session() const { return session_; }
    void SetSession(uint16_t session) { session_ = session; }

    // Sets or clears the bits of mask in one word. Extension words are words 4 to 7 here; setting a bit of an
    // extension word at or past the count extends the count to it (the words in between are zero), clearing
    // one there does nothing. The framing bits are restored afterwards.
    void SetBits(int word, uint32_t mask, bool on);
    bool TestBits(int word, uint32_t mask) const;

    // The 32 raw status bytes (extension words past the count are zero).
    std::array<uint8_t, 32> RawBytes() const;
    // Takes 32 raw bytes as the printer would report them: bytes 0 to 15 always, then as many extension words
    // as the chain bits announce (raw byte 0 bit 3, then bit 7 of bytes 16, 20 and 24).
    void SetRawBytes(const std::array<uint8_t, 32>& raw);

    // The status as hexadecimal text, the form read by "Rpst": 8 upper-case digits per word, the four status
    // words then each extension word.
    std::string HexText() const;

private:
    void NormaliseFraming();

    uint32_t words_[4] = {0, 0, 0, 0};
    uint32_t ext_[kMaxExtensions] = {0, 0, 0, 0};
    int extCount_ = 0;
    uint16_t session_ = 0;
};

} // namespace kyvemu
