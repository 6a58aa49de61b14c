#pragma once
// Reads rasters into memory managers: the panel download commands of a job stream, or a bitmap file or
// buffer fitted to the card media.
#include "infra/MediaDefinition.h"
#include "options/IGDataOptions.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace kyvgdi {

class IGDataParser {
public:
    // A raster buffer of width x height (24-bit when colour, else 1-bit rows padded to four bytes), size bytes.
    virtual bool parse(const uint8_t* buffer, size_t size, uint32_t width, uint32_t height, bool colour,
                       IGDataOptions* options, MediaDefinition* media) = 0;
    // An open file (not closed by the job-stream parser; the bitmap parser closes it).
    virtual bool parseStream(FILE* file, IGDataOptions* options, MediaDefinition* media) = 0;
    virtual bool parseFile(const std::string& path, IGDataOptions* options, MediaDefinition* media) = 0;
    virtual uint32_t getHeight() const = 0;
    virtual uint32_t getWidth() const = 0;
    virtual uint32_t getOrientation() const = 0;
    virtual bool hasFailed() const = 0;
    virtual bool hasData() const = 0;
    virtual ~IGDataParser() = default;
};

} // namespace kyvgdi
