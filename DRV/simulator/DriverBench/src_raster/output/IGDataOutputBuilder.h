#pragma once
// Turns the raster of one panel supervisor into the chunks that leave the engine: the panel download
// commands of the job stream, or the two chunks (header, pixels) of a bitmap file. Caller's loop: build;
// getTotalSize when a size is announced; then { getCommand, getCommandSize, write when both are non-zero }
// while nextPanel is true; destroy. A builder serves one pass.
#include "processor/IGDataProcessor.h"

#include <cstddef>
#include <cstdint>

namespace kyvgdi {

class IGDataOutputBuilder {
public:
    enum State { kCreated = 0, kBuilt = 1, kFinished = 2, kFailed = 3 };

    // Runs the processor (may be null) over the builder's own copy of the raster; once.
    virtual void build(IGDataProcessor* processor) = 0;
    // The current chunk (valid until the next call), or null (out of order: the builder fails).
    virtual const uint8_t* getCommand() = 0;
    // Size of the current chunk; 0 = skipped.
    virtual size_t getCommandSize() const = 0;
    virtual size_t getTotalSize() const = 0;
    // Moves to the next chunk; true while there is one.
    virtual bool nextPanel() = 0;
    virtual IGDataOutputBuilder* self() { return this; }
    virtual ~IGDataOutputBuilder() = default;
};

} // namespace kyvgdi
