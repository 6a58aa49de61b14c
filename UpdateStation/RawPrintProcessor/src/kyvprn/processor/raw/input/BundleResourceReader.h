#pragma once
// A custom resource handed over in memory: a 1-bit bitmap of the family's card (12-byte header of width,
// height and bits a pixel, then the rows), resized when the face asks for another size, or (a colour profile)
// the payload as it is.
#include "kyvprn/processor/raw/input/IResourceReader.h"

namespace kyvprn {
namespace processor {
namespace raw {
namespace input {

class BundleResourceReader : public IResourceReader {
public:
    // bundle: not owned, may be null. decode false returns the payload unchanged.
    BundleResourceReader(const ResourceBundle* bundle, int32_t familyKind, bool decode);
    ~BundleResourceReader() override;
    BundleResourceReader(const BundleResourceReader&) = delete;
    BundleResourceReader& operator=(const BundleResourceReader&) = delete;

    const uint8_t* read(const graphic::MediaDefinition& media, uint32_t& size) override;

private:
    const ResourceBundle* bundle_;
    int32_t familyKind_;
    bool decode_;
    uint8_t* resized_ = nullptr;
};

} // namespace input
} // namespace raw
} // namespace processor
} // namespace kyvprn
