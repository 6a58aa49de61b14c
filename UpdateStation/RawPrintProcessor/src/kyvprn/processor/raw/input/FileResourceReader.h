#pragma once
// A custom resource read from a file: a bitmap parsed into a panel, or (a colour profile) the file as it is.
#include "kyvprn/processor/raw/input/IResourceReader.h"

namespace kyvprn {
namespace processor {
namespace raw {
namespace input {

class FileResourceReader : public IResourceReader {
public:
    // path: copied (at most 259 characters). parse false returns the file's bytes unchanged.
    FileResourceReader(const char* path, int32_t familyKind, bool parse);
    ~FileResourceReader() override;
    FileResourceReader(const FileResourceReader&) = delete;
    FileResourceReader& operator=(const FileResourceReader&) = delete;

    const uint8_t* read(const graphic::MediaDefinition& media, uint32_t& size) override;

    const char* path() const { return path_; }

private:
    const uint8_t* readRaw(uint32_t& size);

    char path_[260] = {};
    int32_t familyKind_;
    bool parse_;
    uint8_t* result_ = nullptr;
};

} // namespace input
} // namespace raw
} // namespace processor
} // namespace kyvprn
