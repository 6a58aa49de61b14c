/*
 * Tests the exported Base64 functions through their C interface. Encode and Decode follow the
 * two-call pattern: a call with a null buffer asks for the size, then a second call fills a buffer
 * of that size. Their results are compared with the system's base64 program and decoded back to
 * the input, and a second test pins down size queries, null arguments and padding.
 */
#include "KyvBase.h"

#include "ChildProcess.h"
#include "TempMachineRoot.h"

#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <random>

namespace {

std::string Encode(const std::vector<uint8_t>& data) {
    int size = 0;
    KyvBase_EncodeBinary(data.data(), static_cast<unsigned>(data.size()), nullptr, &size);
    // The size includes the terminator. Filling with '#' means that the zero checked at the end
    // was written by the library and was not there before.
    std::vector<char> text(static_cast<size_t>(size), '#');
    char* buffer = text.data();
    int written = -1;
    KyvBase_EncodeBinary(data.data(), static_cast<unsigned>(data.size()), &buffer, &written);
    EXPECT_EQ(written, size);
    EXPECT_EQ(text.back(), '\0');
    return std::string(text.data());
}

std::vector<uint8_t> Decode(const std::string& text) {
    int bound = -1;
    KyvBase_DecodeBinary(text.c_str(), nullptr, &bound);
    // The bound is three quarters of the text length, rounded up: 4 characters give 15 / 4 = 3,
    // and 2 give 9 / 4 = 2.
    EXPECT_EQ(bound, static_cast<int>((3 * text.size() + 3) / 4));
    // The extra byte keeps data() from being null for an empty text, since a null buffer would
    // leave the size untouched.
    std::vector<uint8_t> bytes(static_cast<size_t>(bound) + 1);
    unsigned char* buffer = bytes.data();
    int size = -1;
    KyvBase_DecodeBinary(text.c_str(), &buffer, &size);
    EXPECT_LE(size, bound);
    bytes.resize(static_cast<size_t>(size));
    return bytes;
}

// The system's coder on the same bytes.
std::string SystemBase64(const std::string& folder, const std::vector<uint8_t>& data) {
    std::string path = folder + "/data.bin";
    {
        // The inner block closes the stream, so the bytes are on disk before the program reads the
        // file.
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    }
    std::string output;
    // "-w 0" turns off line wrapping, so the output can be compared with the library's unbroken
    // text.
    EXPECT_EQ(kyvtest::RunProgram("/usr/bin/base64", {"-w", "0", path}, 10000, &output), 0);
    return output;
}

} // namespace

TEST(KyvBaseBase64Library, AgreesWithTheSystemCoder) {
    std::string folder = kyvtest::MakeTempFolder("kyvb64.");
    // A fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937 random(20240611);
    std::vector<std::vector<uint8_t>> inputs;
    // Lengths 0 to 70 meet each remainder of a division by 3 many times, and so each form of
    // padding.
    for (size_t length = 0; length <= 70; ++length) {
        std::vector<uint8_t> data(length);
        for (size_t i = 0; i < length; ++i) {
            // The values run from 'A' (65) to 'z' (122), as the remainder is at most 57.
            data[i] = static_cast<uint8_t>('A' + (i * 7) % 58);
        }
        inputs.push_back(data);
    }
    std::vector<uint8_t> binary(4099);
    for (auto& b : binary) {
        b = static_cast<uint8_t>(random());
    }
    binary[0] = 0;
    binary[1] = 0xFF;
    inputs.push_back(binary);
    std::vector<uint8_t> every(256);
    for (int i = 0; i < 256; ++i) {
        every[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    }
    inputs.push_back(every);

    for (const auto& data : inputs) {
        std::string ours = Encode(data);
        EXPECT_EQ(ours, SystemBase64(folder, data)) << "length " << data.size();
        EXPECT_EQ(Decode(ours), data) << "length " << data.size();
    }
    kyvtest::RemoveTree(folder);
}

TEST(KyvBaseBase64Library, SizeQueriesAndEdges) {
    // Each expected size is four characters for every started group of three bytes, plus the
    // terminator: 4 bytes give 8 + 1 = 9.
    const std::pair<unsigned, int> queries[] = {{0, 1}, {1, 5}, {2, 5}, {3, 5}, {4, 9}};
    for (const auto& q : queries) {
        int size = 0;
        KyvBase_EncodeBinary(reinterpret_cast<const unsigned char*>("abcd"), q.first, nullptr, &size);
        EXPECT_EQ(size, q.second) << q.first;
    }

    // Length 0 with a buffer: the empty text and size 1.
    char text[4] = {'#', '#', '#', '#'};
    char* buffer = text;
    int size = 0;
    KyvBase_EncodeBinary(reinterpret_cast<const unsigned char*>(""), 0, &buffer, &size);
    EXPECT_EQ(size, 1);
    EXPECT_EQ(text[0], '\0');

    // A null buffer pointer copies nothing and leaves the size.
    char* none = nullptr;
    // 77 is a marker that no result here would produce, so finding it again proves that the size
    // was not written.
    size = 77;
    KyvBase_EncodeBinary(reinterpret_cast<const unsigned char*>("abc"), 3, &none, &size);
    EXPECT_EQ(size, 77);
    unsigned char* noBytes = nullptr;
    KyvBase_DecodeBinary("QUJD", &noBytes, &size);
    EXPECT_EQ(size, 77);

    // Null size or text do nothing harmful.
    KyvBase_EncodeBinary(reinterpret_cast<const unsigned char*>("abc"), 3, &buffer, nullptr);
    KyvBase_DecodeBinary(nullptr, nullptr, &size);
    EXPECT_EQ(size, 0);

    // Decode: a 4-character text gives the bound 3 whatever its padding; "==" gives one byte.
    for (const char* four : {"QUJD", "QUI=", "QQ=="}) {
        KyvBase_DecodeBinary(four, nullptr, &size);
        EXPECT_EQ(size, 3) << four;
    }
    EXPECT_EQ(Decode("QQ=="), std::vector<uint8_t>{'A'});
    // A character outside the alphabet ends decoding and is not skipped. The bound still counts
    // the whole text: 9 characters give 7, while 3 bytes come out.
    EXPECT_EQ(Decode("QUJD\nREVG"), (std::vector<uint8_t>{'A', 'B', 'C'}));
    EXPECT_EQ(Decode("QUJD*REVG"), (std::vector<uint8_t>{'A', 'B', 'C'}));
    EXPECT_TRUE(Decode("").empty());
}
