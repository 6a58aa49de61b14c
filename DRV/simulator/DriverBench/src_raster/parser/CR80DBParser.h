#pragma once
// Finds the panel download commands ("Db", "Dbx", "Dbxs") of a job stream and reads their data into the
// colour, black and overlay memories (any may be null: that data is skipped). One call reads one section:
// it ends at "Se" (end of card) or "Sv" (start of the back face), or at the end of the file. The media is
// rewritten with each command's resolution and card size. Memory is allocated only for panels that are
// present in full in the file.
#include "parser/IGDataParser.h"
#include "store/IGDataMemoryManager.h"

namespace kyvgdi {

class CR80DBParser : public IGDataParser {
public:
    enum State { kGood = 0, kReadError = 1, kSyntaxError = 2, kEndOfFile = 4, kAllocation = 5 };

    CR80DBParser(IGDataMemoryManager* colour, IGDataMemoryManager* black, IGDataMemoryManager* overlay)
        : colour_(colour), black_(black), overlay_(overlay) {}

    // A raster buffer is refused (state 2).
    bool parse(const uint8_t*, size_t, uint32_t, uint32_t, bool, IGDataOptions*, MediaDefinition*) override {
        state_ = kSyntaxError;
        return false;
    }
    // True when the section ended at "Se" or "Sv" with no error; false at the end of the file (state 4, not a
    // failure) or on an error.
    bool parseStream(FILE* file, IGDataOptions* options, MediaDefinition* media) override;
    bool parseFile(const std::string& path, IGDataOptions* options, MediaDefinition* media) override;
    uint32_t getHeight() const override { return media_ != nullptr ? media_->height : 0; }
    uint32_t getWidth() const override { return media_ != nullptr ? media_->width : 0; }
    uint32_t getOrientation() const override { return 0; }
    bool hasFailed() const override { return state_ != kGood && state_ != kEndOfFile; }
    bool hasData() const override { return found_; }
    int state() const { return state_; }

private:
    void readCommand(FILE* file);
    bool readNumber(FILE* file, uint32_t* value);
    bool readPanel(FILE* file, IGDataMemoryManager* memory, uint64_t offset, uint64_t length);
    bool skip(FILE* file, uint64_t length);
    bool available(FILE* file, uint64_t length);

    IGDataMemoryManager* colour_;
    IGDataMemoryManager* black_;
    IGDataMemoryManager* overlay_;
    IGDataOptions* options_ = nullptr;
    MediaDefinition* media_ = nullptr;
    int state_ = kGood;
    uint64_t total_ = 0;
    bool colourAllocated_ = false;
    bool found_ = false;
};

} // namespace kyvgdi
