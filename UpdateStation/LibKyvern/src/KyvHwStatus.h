#pragma once
// The status of the maker's printers (kind 1) and its two wire forms:
//
// Binary frame (appended to every reply over TCP and USB), numbers big-endian, blocks length-prefixed:
//   16, config, info, warning, error (4 bytes each) | 2, session (2 bytes) | 4, extension word ... | 0
// Text form ("Rpst" and the framework service): 8 hexadecimal digits per word, the four words then up to
// four extension words; the session number comes separately in decimal. The oldest model (1) uses an older
// bit layout in its text, converted by convertLegacyBits.
//
// A plain value, copyable; owns nothing, needs no lock.
#include "HardwareStatus.h"

#include <cstddef>
#include <cstdint>

namespace kyvio {

class KyvHwStatus : public HardwareStatus {
public:
    KyvHwStatus() : HardwareStatus(kStatusKindKyvern) {}
    KyvHwStatus(const KyvHwStatus&) = default;
    KyvHwStatus& operator=(const KyvHwStatus&) = default;

    bool refresh(Connection* connection) override;
    // No error, no warning, no firmware update (info bit 1) or cleaning (bit 5) running, laminator not busy.
    bool isReady() const override;
    bool hasWarning() const override;
    bool hasError() const override;
    // Session 2 holds the printer (a print job).
    bool isPrintSession() const override;
    // No session holds the printer.
    bool isFree() const { return sessionId == 0; }

    // Decodes a binary frame; false (nothing changed) when it is shorter than 21 bytes or its two fixed block
    // lengths are not 16 and 2. A bad extension block is logged and ends the extension list; the call still
    // succeeds. Link flags and kind are left alone.
    bool setData(const uint8_t* data, size_t length);
    // Decodes the text form and the decimal session text (null: 0); with legacy set, converts the old bit
    // layout. False (nothing changed) only when text is null or shorter than 32 characters.
    bool setDataFromText(const char* text, const char* sessionText, bool legacy);
    // Rewrites the four words from the oldest model's layout; the extension words are rebuilt from them.
    void convertLegacyBits();

    void setConfigBits(uint32_t mask, bool on) { setBits(&config, mask, on); }
    void setInfoBits(uint32_t mask, bool on) { setBits(&info, mask, on); }
    void setWarningBits(uint32_t mask, bool on) { setBits(&warning, mask, on); }
    void setErrorBits(uint32_t mask, bool on) { setBits(&error, mask, on); }
    void setExtBits(uint32_t mask, bool on) { setBits(&ext[0], mask, on); }
    void setLinkFlags(uint32_t mask, bool on) { setBits(&linkFlags, mask, on); }

    // Copies the words, extensions, count and session of another status; its own link flags stay.
    void copyWordsFrom(const KyvHwStatus& other);

    uint16_t sessionId = 0;

private:
    static void setBits(uint32_t* word, uint32_t mask, bool on) { *word = on ? (*word | mask) : (*word & ~mask); }
};

} // namespace kyvio
