#pragma once
// A source of outside 1-bit rasters (a black or overlay image chosen by the user): a bitmap file or a value
// of the printer's driver data.
#include "infra/IPrinterHandle.h"
#include "infra/MediaDefinition.h"

#include <cstdint>
#include <string>

namespace kyvgdi {

class IMonochromeReader {
public:
    // The printer and the name: the registry reader takes both; the file reader takes the name as its path.
    virtual void update(IPrinterHandle* printer, const std::string& name) = 0;
    // A private-heap buffer (released by the caller) with a 1-bit raster of the media's size: rows of
    // ((W + 31) >> 5) x 4 bytes, bottom row first, bit 7 first, 0 = a dot to print; or null.
    virtual uint8_t* read(const MediaDefinition* media) = 0;
    virtual const std::string& name() const = 0;
    virtual ~IMonochromeReader() = default;
};

} // namespace kyvgdi
