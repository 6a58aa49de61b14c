#include "KyvBaseInternal/Base64.h"

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>

using KyvBaseInternal::Base64;

namespace {

std::string Decoded(const char* text) {
    std::vector<uint8_t> bytes = Base64::Decode(text);
    return std::string(bytes.begin(), bytes.end());
}

} // namespace

TEST(KyvBaseBase64, KnownTexts) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {std::string("\0\xff\xfe", 3), "AP/+"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Base64::Encode(reinterpret_cast<const uint8_t*>(c.first.data()), c.first.size()), c.second);
        EXPECT_EQ(Decoded(c.second.c_str()), c.first) << c.second;
    }
}

TEST(KyvBaseBase64, DecodingStopsAtTheFirstCharacterOutsideTheAlphabet) {
    const std::pair<const char*, std::string> cases[] = {
        {"Zm9v\nYmFy", "foo"},                         // a line break ends the text
        {"Zm9vYmFy====", "foobar"}, {"Zm=9v", "f"},    // "=" ends it even in the middle
        {"Zm9vY", "foo"},                              // a lone last character gives nothing
        {"Zm9vYm", "foob"},                            // two give one byte
        {"Zm9vYmE", "fooba"},                          // three give two
        {"Zm9v YmFy", "foo"},       {"Zm9v-_", "foo"}, // the URL alphabet is not this one
        {"\xc3\xa9Zm9v", ""},       {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Decoded(c.first), c.second) << c.first;
    }
    EXPECT_TRUE(Base64::Decode(nullptr).empty());
}

// A text that ends at the end of its allocation: decoding must stop at the terminator (a sanitizer build
// reports any read beyond it).
TEST(KyvBaseBase64, NeverReadsPastTheTerminator) {
    for (const char* text : {"Q", "QQ", "QUI", "QUJD", "QUJDRA"}) {
        size_t size = std::strlen(text) + 1;
        char* exact = static_cast<char*>(std::malloc(size));
        std::memcpy(exact, text, size);
        EXPECT_EQ(Base64::Decode(exact).size(), (std::strlen(text) * 3) / 4) << text;
        std::free(exact);
    }
}

TEST(KyvBaseBase64, Sizes) {
    const std::pair<uint64_t, uint64_t> encoded[] = {{0, 0}, {1, 4}, {2, 4}, {3, 4}, {4, 8}, {5, 8}, {6, 8}};
    for (const auto& e : encoded) {
        EXPECT_EQ(Base64::EncodedLength(e.first), e.second) << e.first;
    }
    EXPECT_EQ(Base64::DecodedBound(4), 3u);
    EXPECT_EQ(Base64::DecodedBound(0), 0u);
    EXPECT_EQ(Base64::DecodedBound(2), 2u);
    for (uint64_t length = 0; length < 100; ++length) {
        EXPECT_GE(Base64::DecodedBound(length), length * 3 / 4) << length;
    }
}
