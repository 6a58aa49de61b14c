/*
 * Compares digests, written as lowercase hex, with known results for messages from zero to one
 * million bytes.
 */
#include "digest/Ripemd160.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Hex(const digest::Ripemd160Digest& d) {
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (uint8_t b : d) {
        // The high half of the byte comes first, so 0x9c becomes "9c" and the text reads in byte
        // order.
        text += kDigits[b >> 4];
        text += kDigits[b & 15];
    }
    return text;
}

} // namespace

// The authors' published test vectors.
TEST(Ripemd160, PublishedVectors) {
    const struct {
        std::string message;
        const char* digest;
    } kCases[] = {
        {"", "9c1185a5c5e9fc54612808977ee8f548b2258d31"},
        {"a", "0bdc9d2d256b3ee9daae347be6f4dc835a467ffe"},
        {"abc", "8eb208f7e05d987a9b044a8e98c6b087f15a0bfc"},
        {"message digest", "5d0689ef49d2fae572b881b123a85ffa21595f36"},
        {std::string(1000000, 'a'), "52783243c1697bdbe16d37f97f68f08325dc1528"},
    };
    for (const auto& c : kCases) {
        digest::Ripemd160Digest d;
        ASSERT_TRUE(digest::Ripemd160(c.message.data(), c.message.size(), &d));
        EXPECT_EQ(Hex(d), c.digest) << c.message.size() << " bytes";
    }
    // Null data with size 0 has to give the digest of the empty message, the same text as the
    // first case above.
    digest::Ripemd160Digest empty;
    ASSERT_TRUE(digest::Ripemd160(nullptr, 0, &empty));
    EXPECT_EQ(Hex(empty), "9c1185a5c5e9fc54612808977ee8f548b2258d31");
}
