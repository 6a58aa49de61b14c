#pragma once
// Owns the magnetic command of the card being built, builds its magnetic block for the card supervisor, and
// holds the magnetic delimiters. Block (n = sum over tracks with data of length + 6):
//   ESC "Psync;7;1" CR, "<MAG Size=%lu>" with n + 11, ESC "Psync;7;0" CR,
//   per track: ESC "Dm;" first byte ";" the other bytes CR, then "</MAG>".
#include "magnetic/MagDelimParserManager.h"
#include "magnetic/StdLMagCommand.h"

#include <memory>

namespace kyvgdi {

class MagCommandParserManager {
public:
    MagCommandParserManager();
    virtual ~MagCommandParserManager();

    // Bytes of the block of the current command; 0 without track data.
    size_t getMagBufferSize() const;
    // Writes the block (when there is data) into block, which holds getMagBufferSize bytes; then empties the
    // command. False without a block.
    bool getMagBuffer(uint8_t* block);
    // Replaces the command by an empty one.
    void cleanUp();

    StdLMagCommand* command() { return command_.get(); }
    MagDelimParserManager& delimParser() { return delimParser_; }
    char16_t standardStart = u'|';
    char16_t standardEnd = u'|';
    bool specialDelimiters = false;

private:
    std::unique_ptr<StdLMagCommand> command_;
    MagDelimParserManager delimParser_;
};

} // namespace kyvgdi
