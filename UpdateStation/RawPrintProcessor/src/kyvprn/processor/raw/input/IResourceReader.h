#pragma once
// A custom resource of a job (a panel bitmap or a colour profile) read for the face that needs it.
#include "kyvprn/processor/raw/graphic/MediaDefinition.h"

#include <cstdint>

namespace kyvprn {
namespace processor {
namespace raw {
namespace input {

class IResourceReader {
public:
    // The bytes for a face of media's size in dots, with size set to their length; null and 0 on failure. The
    // buffer stays the reader's and lives until the next read or the reader's end.
    virtual const uint8_t* read(const graphic::MediaDefinition& media, uint32_t& size) = 0;
    virtual ~IResourceReader() = default;
};

// What a job hands over for a custom resource in bundle mode: data points at a block whose first 8 bytes are a
// prefix, followed by length bytes of payload.
struct ResourceBundle {
    uint32_t kind = 0; // not interpreted here
    const uint8_t* data = nullptr;
    uint32_t length = 0;
};

} // namespace input
} // namespace raw
} // namespace processor
} // namespace kyvprn
