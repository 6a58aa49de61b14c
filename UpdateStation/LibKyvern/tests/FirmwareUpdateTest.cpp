#include "KyvConnection.h"

#include "Clock.h"
#include "EmulatedPrinter.h"
#include "private/KyvIpConnectionIo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

class LibKyvernFirmware : public kyvtest::EmulatedPrinter {
protected:
    void SetUp() override {
        EmulatedPrinter::SetUp();
        // The printer updates for a while, restarts, and answers again.
        Control("{\"op\":\"set_restart\",\"download_effect\":true,\"update_ms\":600,\"restart_ms\":600}");
    }

    std::unique_ptr<kyvio::KyvConnection> Connect() {
        return std::make_unique<kyvio::KyvConnection>(std::make_unique<kyvio::KyvIpConnectionIo>(Uri()));
    }

    // An image of size bytes whose first line names the new version; its last byte makes the checksum
    // (XOR of header and data) come out as wanted.
    static std::vector<uint8_t> Image(size_t size, uint8_t checksum) {
        const std::string line = "target=printer version=F1400 checksum=5A3C0001\n";
        std::vector<uint8_t> image(size);
        for (size_t i = 0; i < size; ++i) {
            image[i] = i < line.size() ? static_cast<uint8_t>(line[i]) : static_cast<uint8_t>(i * 7 + 3);
        }
        const std::string header = "Df;" + std::to_string(size) + ";";
        uint8_t x = 0;
        for (char c : header) {
            x ^= static_cast<uint8_t>(c);
        }
        for (size_t i = 0; i + 1 < size; ++i) {
            x ^= image[i];
        }
        image[size - 1] = static_cast<uint8_t>(x ^ checksum);
        return image;
    }
};

} // namespace

TEST_F(LibKyvernFirmware, ImagesArriveWholeWhateverTheirChecksumByte) {
    Control("{\"op\":\"set_restart\",\"download_effect\":false}");
    const size_t kSize = size_t(1) << 20;
    // With no effect the printer never restarts: the wait would run its full time. Only the transfer is
    // checked here, through the reply of each download on its own connection.
    for (uint8_t checksum : {uint8_t(0x0D), uint8_t(0x1B), uint8_t(0x00)}) {
        kyvio::KyvIpConnectionIo io(Uri());
        const std::vector<uint8_t> image = Image(kSize, checksum);
        std::vector<uint8_t> command;
        const std::string header = "Df;" + std::to_string(kSize) + ";";
        command.insert(command.end(), header.begin(), header.end());
        command.insert(command.end(), image.begin(), image.end());
        command.push_back(';');
        command.push_back(checksum);
        char reply[16];
        EXPECT_EQ(io.sendCommand(command.data(), static_cast<int>(command.size()), reply, sizeof reply, 30000), 2)
            << int(checksum);
        EXPECT_STREQ(reply, "OK");
    }
    const auto blocks = JournalOf("data");
    ASSERT_EQ(blocks.size(), 3u);
    for (const auto& block : blocks) {
        EXPECT_EQ(block.dataLength, kSize);
        EXPECT_TRUE(block.complete);
        EXPECT_EQ(block.note, "checksum header+data");
    }
}

TEST_F(LibKyvernFirmware, TheUpdateRunsThroughItsPhases) {
    auto connection = Connect();
    const std::vector<uint8_t> image = Image(size_t(1) << 20, 0x0D);
    const uint64_t start = kyvio::nowMs();
    EXPECT_EQ(connection->firmwareUpdate(image.data(), image.size()), 0);
    EXPECT_GE(kyvio::nowMs() - start, 1000u);
    const auto blocks = JournalOf("data");
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].note, "checksum header+data");
    EXPECT_EQ(blocks[0].dataLength, image.size());
    // The download ran inside the session; the restarted printer holds none.
    const auto commands = Commands();
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.front(), "Psid;9;45");
    char reply[32];
    EXPECT_EQ(connection->sendCommand("Rfv", reply, sizeof reply, 5000), 5);
    EXPECT_STREQ(reply, "F1400");
    EXPECT_EQ(connection->sendCommand("Rck", reply, sizeof reply, 5000), 8);
    EXPECT_STREQ(reply, "5A3C0001");
    EXPECT_TRUE(dynamic_cast<kyvio::KyvConnectionIo*>(connection->io())->status().isFree());
}

TEST_F(LibKyvernFirmware, AnEmptyImageSendsTheHeaderAlone) {
    auto connection = Connect();
    EXPECT_EQ(connection->firmwareUpdate(nullptr, 0), 0);
    const auto blocks = JournalOf("data");
    ASSERT_EQ(blocks.size(), 1u);
    const std::string header = "Df;0;";
    uint8_t x = 0;
    for (char c : header) {
        x ^= static_cast<uint8_t>(c);
    }
    EXPECT_EQ(blocks[0].bytes, std::string("\x1b") + header + ";" + std::string(1, static_cast<char>(x)) + "\r");
    EXPECT_EQ(blocks[0].dataLength, 0u);
}

TEST_F(LibKyvernFirmware, RefusalsAndSilence) {
    auto connection = Connect();
    const std::vector<uint8_t> image = Image(4096, 0x55);
    Control("{\"op\":\"set_reply\",\"command\":\"Df\",\"reply\":\"ERROR CDE\"}");
    EXPECT_EQ(connection->firmwareUpdate(image.data(), image.size()), 9);
    // Silence: the download's answer is swallowed (the session is taken first, so that the drop meets the
    // download itself) and the printer goes on to restart; no reply is a failure, never the success value 0.
    Control("{\"op\":\"clear_reply\",\"command\":\"Df\"}");
    ASSERT_EQ(connection->io()->reserve(9, false), 9);
    Control("{\"op\":\"drop\",\"count\":1}");
    const int silent = connection->firmwareUpdate(image.data(), image.size());
    EXPECT_LT(silent, 0);
    const auto blocks = JournalOf("data");
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_NE(blocks[1].note.find("dropped"), std::string::npos) << blocks[1].note;
}

TEST_F(LibKyvernFirmware, AHeldPrinterGetsNothing) {
    ASSERT_TRUE(control_.SetSession(300));
    auto connection = Connect();
    const std::vector<uint8_t> image = Image(4096, 0x55);
    EXPECT_EQ(connection->firmwareUpdate(image.data(), image.size()), -11);
    EXPECT_TRUE(JournalOf("data").empty());
    EXPECT_TRUE(Commands().empty());
}

TEST_F(LibKyvernFirmware, AFileThatCannotBeReadSendsNothing) {
    auto connection = Connect();
    // A folder, and a sparse file one byte larger than a download carries: refused from their size alone,
    // before anything is read.
    const std::string folder = root_.Path() + "/Printer.firm.d";
    std::filesystem::create_directory(folder);
    const std::string oversized = root_.Path() + "/Oversized.firm";
    std::ofstream(oversized, std::ios::binary).put('x');
    std::filesystem::resize_file(oversized, kyvio::Connection::kMaxFirmwareSize + 1);
    for (const std::string& path : {root_.Path() + "/no-such.firm", folder, oversized}) {
        EXPECT_EQ(connection->firmwareUpdate(path), -1) << path;
    }
    const uint8_t byte = 0;
    EXPECT_EQ(connection->firmwareUpdate(&byte, kyvio::Connection::kMaxFirmwareSize + 1), -1);
    EXPECT_TRUE(Journal().empty());
    const std::string path = root_.Path() + "/Printer.firm";
    const std::vector<uint8_t> image = Image(10000, 0x1B);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), image.size());
    EXPECT_EQ(connection->firmwareUpdate(path), 0);
    const auto blocks = JournalOf("data");
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].dataLength, 10000u);
}
