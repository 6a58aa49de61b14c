#pragma once
// The nine custom-resource slots of a conversion and the reader that each one holds.
#include "kyvprn/processor/raw/input/IResourceReader.h"

#include <memory>

namespace kyvprn {
namespace processor {
namespace raw {

class ResourceReaders {
public:
    static constexpr int kSlots = 9;
    // Slots, by the option that fills them.
    static constexpr int kFrontOverlay = 0; // varnish (standard family) or UV (Lunetra family) pattern
    static constexpr int kBackOverlay = 1;
    static constexpr int kFrontBlack = 2;
    static constexpr int kBackBlack = 3;
    static constexpr int kFrontRewrite = 4;
    static constexpr int kBackRewrite = 5;
    static constexpr int kColourProfile = 6; // returned as it is, never decoded
    static constexpr int kFrontOverlaySecond = 7;
    static constexpr int kBackOverlaySecond = 8;
    // readerKind: how the job hands resources over.
    static constexpr int32_t kFiles = 0;   // values are paths
    static constexpr int32_t kBundles = 1; // values are ResourceBundle pointers

    ResourceReaders(int32_t readerKind, int32_t familyKind) : readerKind_(readerKind), familyKind_(familyKind) {}

    // Replaces the slot's reader by one for value (a path or a ResourceBundle, by readerKind); another
    // readerKind empties the slot. True when a reader was stored; false for a slot outside 0..8.
    bool set(const void* value, int slot);
    // The slot's reader, or null.
    input::IResourceReader* get(int slot) const;

    int32_t readerKind() const { return readerKind_; }
    int32_t familyKind() const { return familyKind_; }

private:
    std::unique_ptr<input::IResourceReader> readers_[kSlots];
    int32_t readerKind_;
    int32_t familyKind_;
};

} // namespace raw
} // namespace processor
} // namespace kyvprn
