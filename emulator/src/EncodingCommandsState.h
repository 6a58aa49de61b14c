#pragma once
// What the card commands of a job leave behind (EncodingCommands): the test cards printed and the cards whose
// magnetic tracks were encoded.
#include <cstdint>

namespace kyvemu {

struct EncodingCommandsState {
    // "Ss" opened a magnetic sequence that "Se" has not encoded yet.
    bool sequenceOpen = false;
    uint64_t encodedCards = 0;
    uint64_t testCards = 0;
};

} // namespace kyvemu
