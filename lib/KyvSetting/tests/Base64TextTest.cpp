/*
 * Checks the Base64 helper on all 256 byte values, on padding and empty input, and on where
 * decoding stops.
 */
#include "Base64Text.h"

#include <gtest/gtest.h>

using KyvSettingInternal::Base64Text;

TEST(KyvSettingBase64Text, RoundTripAndStops) {
    std::string bytes;
    for (int i = 0; i < 256; ++i) {
        bytes.push_back(static_cast<char>(i));
    }
    std::string text = Base64Text::Encode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    // 256 bytes make 86 groups of three, the last one padded, and 86 * 4 = 344.
    EXPECT_EQ(text.size(), 344u);
    EXPECT_EQ(text.substr(0, 8), "AAECAwQF");
    EXPECT_EQ(Base64Text::Decode(text), bytes);
    EXPECT_EQ(Base64Text::Encode(reinterpret_cast<const uint8_t*>("f"), 1), "Zg==");
    EXPECT_EQ(Base64Text::Encode(nullptr, 0), "");
    EXPECT_EQ(Base64Text::Decode(""), "");
    EXPECT_EQ(Base64Text::Decode("Zm9v\nYmFy"), "foo");
    EXPECT_EQ(Base64Text::Decode("Zm9vYmE"), "fooba");
    // The explicit length 9 keeps the embedded NUL and the text behind it in the string.
    EXPECT_EQ(Base64Text::Decode(std::string("Zm9v\0YmFy", 9)), "foo");
}
