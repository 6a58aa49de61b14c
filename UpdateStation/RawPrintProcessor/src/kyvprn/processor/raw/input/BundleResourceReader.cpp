/*
 * Serves a resource held in memory as the bytes one face needs: the plain payload, the bitmap rows
 * inside it, or a resampled copy of those rows. The first two point into the bundle, which must
 * outlive their use. The copy belongs to the reader and lasts until the next successful resize or
 * the reader's end, so callers do not release what read returns.
 */
#include "kyvprn/processor/raw/input/BundleResourceReader.h"

#include "kyvprn/processor/raw/Allocator.h"
#include "kyvprn/processor/raw/graphic/Resizer.h"

#include "infra/CardGeometry.h"

namespace kyvprn {
namespace processor {
namespace raw {
namespace input {
namespace {
// The payload starts this far into the data, and the bundle's length is used as the payload's
// length without these bytes.
constexpr uint32_t kPrefixBytes = 8;
constexpr uint32_t kBitmapHeaderBytes = 12;

// Assembling the value from single bytes works at any alignment and in any host byte order.
uint32_t le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
} // namespace

BundleResourceReader::BundleResourceReader(const ResourceBundle* bundle, int32_t familyKind, bool decode)
    : bundle_(bundle), familyKind_(familyKind), decode_(decode) {
    Allocator::trace(u"[RAWPROCESSOR] [BundleResourceReader::BundleResourceReader] [Object LifeLine] "
                     u"[+BundleResourceReader (%lx) \tDependancy: VOID(%lx)]\r\n",
                     this, bundle);
}

BundleResourceReader::~BundleResourceReader() {
    Allocator::dealloc(resized_);
    Allocator::trace(u"[RAWPROCESSOR] [BundleResourceReader::~BundleResourceReader] [Object LifeLine] "
                     u"[-BundleResourceReader (%lx)]\r\n",
                     this);
}

const uint8_t* BundleResourceReader::read(const graphic::MediaDefinition& media, uint32_t& size) {
    // Set first, so that each failing return also reports a size of 0.
    size = 0;
    if (bundle_ == nullptr || bundle_->data == nullptr) {
        Allocator::trace(u"[RAWPROCESSOR] [BundleResourceReader::read] [WARNING Null Bundle]\r\n");
        return nullptr;
    }
    const uint8_t* payload = bundle_->data + kPrefixBytes;
    const uint32_t length = bundle_->length;
    if (!decode_) {
        size = length;
        return payload;
    }
    // The family's card in dots, and the bytes of its 1-bit rows as the resizer reads them: a shorter payload
    // would be read past its end.
    const graphic::MediaDefinition family = graphic::familyMedia(familyKind_);
    // For the standard card this is 128 x 648 = 82,944 bytes, so with the header the payload needs
    // at least 82,956.
    const uint64_t cardBytes = kyvgdi::geometry::monoStride(family.width) * family.height;
    // The first comparison keeps the unsigned subtraction in the second from wrapping on a short
    // payload.
    if (length <= kBitmapHeaderBytes || length - kBitmapHeaderBytes < cardBytes) {
        Allocator::trace(u"[BitmapBundleCodec::decode] [WARNING invalid bitmap bundle]\r\n");
        Allocator::trace(u"[RAWPROCESSOR] [BundleResourceReader::read] [WARNING bitmap decoding failed (%lx)]\r\n",
                         bundle_);
        return nullptr;
    }
    // The header's own sides and depth are only traced; the rows are always interpreted at the
    // family's card size.
    Allocator::trace(u"[BitmapBundleCodec::decode] [BITMAP  Width:%lu Height:%lu bpp:%d]\r\n", le32(payload),
                     le32(payload + 4), static_cast<int32_t>(le32(payload + 8)));
    const uint8_t* pixels = payload + kBitmapHeaderBytes;
    if (family.width == media.width && family.height == media.height) {
        // Everything after the header is counted, including bytes beyond the card's last row.
        size = length - kBitmapHeaderBytes;
        return pixels;
    }
    uint8_t* resized = nullptr;
    uint32_t resizedSize = 0;
    if (!graphic::Resizer::resize(graphic::Resizer::kMethodNearest, pixels, family.width, family.height, false,
                                  &resized, media.width, media.height, &resizedSize)) {
        Allocator::trace(
            u"[RAWPROCESSOR] [BundleResourceReader::read] [WARNING - graphic::Resizer::resize failed]\r\n");
        return nullptr;
    }
    // The old copy is released only after the new one exists, so a failed resize leaves it intact.
    // A pointer returned earlier for a resized face becomes invalid here.
    Allocator::dealloc(resized_);
    resized_ = resized;
    size = resizedSize;
    return resized_;
}

} // namespace input
} // namespace raw
} // namespace processor
} // namespace kyvprn
