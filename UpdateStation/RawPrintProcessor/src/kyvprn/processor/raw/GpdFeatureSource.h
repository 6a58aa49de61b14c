#pragma once
// The features of a card print job as the driver's feature set names them ("Resolution" = "DPI300", ...).
#include <cstdint>

namespace kyvprn {
namespace processor {
namespace raw {

class GpdFeatureSource {
public:
    virtual ~GpdFeatureSource() = default;
    // The job's value of a feature as text, or null when the job does not set it (flags is 0). For a
    // custom-resource feature the value is a path or, in bundle mode, a ResourceBundle. Valid while the job is.
    virtual const char* getFeature(const char* name, uint32_t flags) = 0;
    // Bytes of the buffer that the magnetic-track commands of a standard-family job are formatted into.
    virtual uint32_t getBufferSize() = 0;
};

} // namespace raw
} // namespace processor
} // namespace kyvprn
