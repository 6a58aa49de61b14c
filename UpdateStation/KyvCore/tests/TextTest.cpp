/*
 * Checks the text helpers against fixed examples and, for RIPEMD-160 and Base64, against the
 * openssl and base64 commands where these can be run. CommandOutput writes the data to a file in a
 * temporary folder and returns what the command prints. Utf16Le builds the hashed bytes separately
 * from the library, so the digest test covers the byte order as well as the hash.
 */
#include "../src/Text.h"

#include "ChildProcess.h"
#include "TempMachineRoot.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>
#include <vector>

namespace {

std::string HexOf(const std::array<uint8_t, 20>& d) {
    // Twenty bytes give 40 digits, and toHex adds the NUL.
    char text[41];
    kyvcore::toHex(text, d.data(), d.size());
    return text;
}

// What a command prints for the bytes of a file holding data ("" when the command cannot run).
std::string CommandOutput(const std::string& program, const std::vector<std::string>& args, const std::string& data,
                          const std::string& folder) {
    const std::string file = folder + "/input";
    // The temporary stream closes at the end of this statement, so the data is in the file before
    // the command opens it. Each call overwrites the same file.
    std::ofstream(file, std::ios::binary).write(data.data(), static_cast<std::streamsize>(data.size()));
    std::vector<std::string> all = args;
    all.push_back(file);
    std::string output;
    if (kyvtest::RunProgram(program, all, 10000, &output) != 0) {
        return std::string();
    }
    return output;
}

std::string Utf16Le(const std::u16string& text) {
    std::string bytes;
    for (char16_t u : text) {
        bytes.push_back(static_cast<char>(u & 0xFF));
        bytes.push_back(static_cast<char>(u >> 8));
    }
    return bytes;
}

} // namespace

TEST(KyvCoreText, SplitKeepsEmptyPieces) {
    const struct {
        std::string text;
        std::vector<std::string> pieces;
    } kCases[] = {
        {"a", {"a"}},
        {":", {"", ""}},
        {"", {""}},
        {"a:b::c:", {"a", "b", "", "c", ""}},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(kyvcore::split(c.text, ':'), c.pieces) << c.text;
    }
}

TEST(KyvCoreText, NarrowWideAndHex) {
    // Only the low byte of 0x263A is kept, so the result is the single character 3A.
    EXPECT_EQ(kyvcore::toNarrow(std::u16string(1, char16_t(0x263A))), std::string("\x3A"));
    EXPECT_EQ(kyvcore::toWide(std::string("\xE9")), std::u16string(1, char16_t(0x00E9)));
    EXPECT_EQ(kyvcore::toNarrow(kyvcore::toWide("Queue 1")), "Queue 1");
    EXPECT_EQ(kyvcore::fromMultiByte("Rtp;d"), u"Rtp;d");
    // Filled with 'x' so that the comparison succeeds only if toHex writes the closing NUL itself;
    // five is 2 * 2 + 1.
    char hex[5] = {'x', 'x', 'x', 'x', 'x'};
    const uint8_t bytes[] = {0x00, 0xAB};
    kyvcore::toHex(hex, bytes, 2);
    EXPECT_STREQ(hex, "00AB");
}

TEST(KyvCoreText, Ripemd160OfWideMatchesTheOpensslCommand) {
    const std::string folder = kyvtest::MakeTempFolder("kyvcore-digest");
    // The last text is 200 bytes long and so runs over several of the hash's 64-byte blocks; its
    // units also have a high byte that is not zero.
    const std::u16string kTexts[] = {u"", u"A", u"Kyvern Oravin1700000000", std::u16string(100, char16_t(0x263A))};
    for (const auto& text : kTexts) {
        const std::string output = CommandOutput("/usr/bin/openssl", {"dgst", "-rmd160", "-r"}, Utf16Le(text), folder);
        if (output.empty()) {
            // GTEST_SKIP returns from the test at once, so the folder has to be removed before it.
            kyvtest::RemoveTree(folder);
            GTEST_SKIP() << "no openssl command";
        }
        std::string expected = output.substr(0, 40);
        for (char& c : expected) {
            // The command prints lower-case digits while toHex writes upper-case ones.
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        EXPECT_EQ(HexOf(kyvcore::ripemd160OfWide(text.c_str())), expected) << text.size() << " units";
    }
    kyvtest::RemoveTree(folder);
}

// Digests made at once on several threads each keep their own result.
TEST(KyvCoreText, ParallelDigestsNeverSwap) {
    const std::u16string kTexts[] = {u"Queue A1700000000", u"Queue B1700000001", u"Queue C1700000002",
                                     u"Queue D1700000003"};
    std::string expected[4];
    for (int i = 0; i < 4; ++i) {
        // The expected digests are made one after another, before any thread starts.
        expected[i] = HexOf(kyvcore::ripemd160OfWide(kTexts[i].c_str()));
    }
    bool same[4] = {true, true, true, true};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        // The index is captured by value because the loop goes on changing it. Each thread writes
        // only its own element of same, so no lock is needed, and the arrays outlive the threads
        // because these are joined below.
        threads.emplace_back([&, i] {
            for (int round = 0; round < 500; ++round) {
                if (HexOf(kyvcore::ripemd160OfWide(kTexts[i].c_str())) != expected[i]) {
                    same[i] = false;
                }
            }
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(same[i]) << i;
    }
}

// RFC 4648 section 10, checked against the base64 command as well.
TEST(KyvCoreText, Base64RfcVectors) {
    const std::pair<std::string, std::string> kVectors[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    const std::string folder = kyvtest::MakeTempFolder("kyvcore-base64");
    for (const auto& v : kVectors) {
        const std::string encoded =
            kyvcore::base64Encode(reinterpret_cast<const uint8_t*>(v.first.data()), v.first.size());
        EXPECT_EQ(encoded, v.second);
        EXPECT_EQ(kyvcore::base64Decode(v.second), v.first);
        // The option -w 0 turns off line wrapping, so the output can be compared with the encoded
        // text directly.
        const std::string command = CommandOutput("/usr/bin/base64", {"-w", "0"}, v.first, folder);
        // CommandOutput also returns an empty text when the command fails, so an empty output is
        // not compared.
        if (!v.first.empty() && !command.empty()) {
            EXPECT_EQ(command, encoded);
        }
    }
    kyvtest::RemoveTree(folder);
    // The length is given because the data begins with a NUL, at which the literal would otherwise
    // end.
    const std::string binary("\x00\xFF\x10\x80", 4);
    EXPECT_EQ(kyvcore::base64Decode(kyvcore::base64Encode(reinterpret_cast<const uint8_t*>(binary.data()), 4)), binary);
    // Decoding stops at a line break, and a final group of two or three characters gives one or two bytes.
    EXPECT_EQ(kyvcore::base64Decode("Zm9v\nYmFy"), "foo");
    EXPECT_EQ(kyvcore::base64Decode("Zm9vYg"), "foob");
    EXPECT_EQ(kyvcore::base64Decode("Zm9vYmE"), "fooba");
}
