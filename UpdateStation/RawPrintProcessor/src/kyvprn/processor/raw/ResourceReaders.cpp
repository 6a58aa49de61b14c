/*
 * Fills and hands out the custom-resource slots of one conversion. The job-wide reader kind picks
 * the concrete reader that set builds, and the slot number only decides whether that reader
 * decodes. Each slot owns its reader, so a pointer from get is valid until that slot is set again.
 */
#include "kyvprn/processor/raw/ResourceReaders.h"

#include "kyvprn/processor/raw/Allocator.h"
#include "kyvprn/processor/raw/input/BundleResourceReader.h"
#include "kyvprn/processor/raw/input/FileResourceReader.h"

#include <new>

namespace kyvprn {
namespace processor {
namespace raw {

bool ResourceReaders::set(const void* value, int slot) {
    if (slot < 0 || slot >= kSlots) {
        return false;
    }
    // The old reader goes before the new one is built, so a failed set leaves the slot empty
    // rather than holding the previous resource.
    if (readers_[slot]) {
        Allocator::trace(u"[RAWPROCESSOR] [ResourceReaders::set] [MEM] [FREE - \t PTR: %lx]\r\n", readers_[slot].get());
        readers_[slot].reset();
    }
    Allocator::trace(u"[RAWPROCESSOR] [ResourceReaders::set] [slot:%d value:%lx]\r\n", slot, value);
    input::IResourceReader* reader = nullptr;
    const bool decode = slot != kColourProfile;
    if (readerKind_ == kFiles) {
        reader = new (std::nothrow) input::FileResourceReader(static_cast<const char*>(value), familyKind_, decode);
    } else if (readerKind_ == kBundles) {
        reader = new (std::nothrow)
            input::BundleResourceReader(static_cast<const input::ResourceBundle*>(value), familyKind_, decode);
    }
    Allocator::trace(
        u"[RAWPROCESSOR] [ResourceReaderFactory::build] [MEM] [ALLOC - NEW IResourceReader \tPTR: %lx]\r\n", reader);
    // Stores null for another reader kind or a failed allocation, and the return value tells the
    // caller so.
    readers_[slot].reset(reader);
    return reader != nullptr;
}

input::IResourceReader* ResourceReaders::get(int slot) const {
    return slot >= 0 && slot < kSlots ? readers_[slot].get() : nullptr;
}

} // namespace raw
} // namespace processor
} // namespace kyvprn
