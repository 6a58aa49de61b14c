// The C interface in the test's process: listing with model lists, the records' cut texts, opening by exact
// queue name, argument checks and a printer that does not answer or closes the link; commands and status
// against an emulated printer over TCP.
#include "EmulatedPrinter.h"
#include "c-api/Context.h"
#include "c-api/kyvern.h"

#include "ChildProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

const kyvern_char16* C16(const std::u16string& text) {
    return reinterpret_cast<const kyvern_char16*>(text.c_str());
}

class LibKyvernCApi : public kyvtest::EmulatedPrinter {
protected:
    void Spool(const std::vector<std::string>& args) {
        std::string output;
        ASSERT_EQ(kyvtest::RunProgram(kyvtest::BinDir() + "/kyvspool", args, 20000, &output), 0) << output;
    }
    void SetUp() override {
        EmulatedPrinter::SetUp();
        Spool({"driver", "add", "Kyvern Oravin", "--manufacturer", "Kyvern"});
        Spool({"driver", "add", "Kyvern_Dumaro", "--manufacturer", "Kyvern"});
        Spool({"driver", "add", "Kyvern Duvo Card Printer", "--manufacturer", "Kyvern"});
        Spool({"port", "add", "IP_EMU", "--monitor", "TCPMON.DLL", "--address", emulator_->Host()});
        Spool({"port", "add", "IP_NONE", "--monitor", "TCPMON.DLL", "--address", "127.0.0.0:1"});
        Spool({"port", "add", "COM1:", "--monitor", "Local Monitor", "--address", "/dev/null"});
    }
};

TEST_F(LibKyvernCApi, DevicesAreListedByModelAndCutToTheirFields) {
    kyvern_device_record* devices = reinterpret_cast<kyvern_device_record*>(1);
    EXPECT_EQ(kyvern_get_devices(&devices, 0), 0);
    EXPECT_EQ(devices, nullptr);
    EXPECT_EQ(kyvern_get_devices(nullptr, 0), -1);
    Spool({"printer", "add", "Oravin", "--driver", "Kyvern Oravin", "--port", "IP_EMU"});
    Spool({"printer", "add", "Dumaro", "--driver", "Kyvern_Dumaro", "--port", "COM1:"});
    Spool({"printer", "add", "Duvo", "--driver", "Kyvern Duvo Card Printer", "--port", "IP_EMU"});
    Spool({"data", "set", "Dumaro", "DsUser", "PrinterID", "sz", std::string(40, 'B')});
    Spool({"data", "set", "Dumaro", "DsUser", "PrinterIsManaged", "dword", "0"});
    ASSERT_EQ(kyvern_get_devices(&devices, 0), 3);
    EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(devices[0].name)), u"Oravin");
    EXPECT_EQ(std::string(devices[0].address), "IP_EMU");
    EXPECT_EQ(devices[0].model, 3);
    EXPECT_EQ(devices[0].portType, 1);
    EXPECT_EQ(devices[0].managed, 1);
    EXPECT_EQ(std::string(devices[0].id).size(), 40u);
    EXPECT_EQ(std::string(devices[1].id), std::string(40, 'B'));
    EXPECT_EQ(devices[1].managed, 0);
    EXPECT_EQ(devices[1].portType, 3);
    EXPECT_EQ(devices[2].model, 3); // the printer behind the family's driver names its model
    kyvern_free_devices(devices);
    ASSERT_EQ(kyvern_get_devices(&devices, 4, 19, 0), 1);
    EXPECT_EQ(devices[0].model, 4);
    kyvern_free_devices(devices);
    EXPECT_EQ(kyvern_get_devices(&devices, 19, 0), 0);
    EXPECT_EQ(devices, nullptr);
    kyvern_free_devices(nullptr);
    kyvern_close(nullptr);
}

// A driver's name gives the model it names, whole or among its words; a driver of the family that names
// none lists its printer with the model the printer reports, and only when it answers.
TEST_F(LibKyvernCApi, TheModelComesFromTheDriverNameOrThePrinter) {
    const struct {
        const char* driver;
        const char* port;
        int model; // 0: not listed
        bool asked;
    } kCases[] = {
        {"Kyvern Oravin 2 Card Printer", "COM1:", 20, false},
        {"Card Printer Kyvern_Dumaro", "COM1:", 4, false},
        {"Kyvern Duvo Card Printer", "IP_EMU", 3, true},
        {"Kyvern Duvo Card Printer", "IP_NONE", 0, false},
        {"Acme Duvo Printer", "IP_EMU", 0, false},
    };
    int n = 0;
    for (const auto& c : kCases) {
        const std::string queue = "Queue " + std::to_string(++n);
        Spool({"driver", "add", c.driver, "--manufacturer", "Kyvern", "--replace"});
        Spool({"printer", "add", queue, "--driver", c.driver, "--port", c.port});
        const uint64_t from = NextSeq();
        kyvern_device_record* devices = nullptr;
        const int count = kyvern_get_devices(&devices, 0);
        EXPECT_EQ(count, c.model != 0 ? 1 : 0) << c.driver << " on " << c.port;
        if (count == 1) {
            EXPECT_EQ(devices[0].model, c.model) << c.driver;
        }
        kyvern_free_devices(devices);
        const auto commands = Commands(from);
        EXPECT_EQ(std::find(commands.begin(), commands.end(), "Rtp") != commands.end(), c.asked) << c.driver;
        Spool({"printer", "remove", queue});
    }
}

// A printer that closes the link without answering fails the command at once, long before its 30 s time-out,
// and the next command is answered.
TEST_F(LibKyvernCApi, AClosedLinkFailsADirectCallAtOnce) {
    // The oldest model reads no status before a command: the command's own answer is the one that is lost.
    Spool({"driver", "add", "Kyvern Velquin2", "--manufacturer", "Kyvern"});
    Spool({"printer", "add", "Velquin", "--driver", "Kyvern Velquin2", "--port", "IP_EMU"});
    kyvern_context* ctx = kyvern_open(C16(u"Velquin"), 0);
    ASSERT_NE(ctx, nullptr);
    ASSERT_EQ(ctx->timeout(), 30000);
    Control("{\"op\":\"drop\",\"count\":1}");
    char reply[32] = "stale";
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(kyvern_send_command(ctx, reinterpret_cast<const uint8_t*>("Rfv"), 3, reply, sizeof reply), -1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
    const auto entries = JournalOf("command");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_NE(entries[0].note.find("dropped"), std::string::npos) << entries[0].note;
    EXPECT_EQ(kyvern_send_command(ctx, reinterpret_cast<const uint8_t*>("Rfv"), 3, reply, sizeof reply), 5);
    kyvern_close(ctx);
}

TEST_F(LibKyvernCApi, ARecordsTextsEndInAZero) {
    Spool({"printer", "add", std::string(220, 'Q'), "--driver", "Kyvern Oravin", "--port", "IP_EMU"});
    Spool({"data", "set", std::string(220, 'Q'), "DsUser", "PrinterID", "sz", std::string(40, 'C')});
    kyvern_device_record* devices = nullptr;
    ASSERT_EQ(kyvern_get_devices(&devices, 0), 1);
    EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(devices[0].name)).size(), 220u);
    EXPECT_EQ(devices[0].name[255], 0);
    kyvern_free_devices(devices);
}

TEST_F(LibKyvernCApi, OpeningTakesTheExactNameOfAKnownModel) {
    Spool({"printer", "add", "Oravin", "--driver", "Kyvern Oravin", "--port", "IP_EMU"});
    Spool({"printer", "add", "Serial", "--driver", "Kyvern Oravin", "--port", "COM1:"});
    EXPECT_EQ(kyvern_open(nullptr, 0), nullptr);
    EXPECT_EQ(kyvern_open(C16(u"oravin"), 0), nullptr);
    EXPECT_EQ(kyvern_open(C16(u"Duvo"), 0), nullptr);
    EXPECT_EQ(kyvern_open(C16(u"Serial"), 0), nullptr); // no transport reaches a serial port
    kyvern_context* ctx = kyvern_open(C16(u"Oravin"), 0);
    ASSERT_NE(ctx, nullptr);
    EXPECT_FALSE(ctx->open(u"Oravin", false));
    EXPECT_NE(ctx->connection(), nullptr);
    EXPECT_TRUE(Commands().empty()); // opening sends nothing
    char reply[32];
    const uint8_t rfv[] = {'R', 'f', 'v'};
    EXPECT_EQ(kyvern_send_command(ctx, rfv, 3, reply, 0), -1);
    EXPECT_EQ(kyvern_send_command(ctx, rfv, 0, reply, sizeof reply), -1);
    EXPECT_EQ(kyvern_send_command(nullptr, rfv, 3, reply, sizeof reply), -1);
    EXPECT_TRUE(Commands().empty());
    EXPECT_EQ(kyvern_send_command(ctx, rfv, 3, reply, sizeof reply), 5);
    EXPECT_STREQ(reply, "F1301");
    kyvern_status_record status{};
    EXPECT_EQ(kyvern_status(ctx, nullptr), -1);
    EXPECT_EQ(kyvern_status(nullptr, &status), -1);
    ASSERT_EQ(kyvern_status(ctx, &status), 0);
    EXPECT_EQ(status.sessionId, 0);
    EXPECT_EQ(kyvern_firmware_update(nullptr, "/x"), -1);
    EXPECT_EQ(kyvern_firmware_update(ctx, (root_.Path() + "/none.firm").c_str()), -1);
    kyvern_close(ctx);
}

TEST_F(LibKyvernCApi, CallsAreLoggedWithTheirArguments) {
    Spool({"printer", "add", "Oravin", "--driver", "Kyvern Oravin", "--port", "IP_EMU"});
    const std::string log = root_.Path() + "/log/LibKyvern.log";
    kyvern_log_set_level(1);
    kyvern_log_set_path(log.c_str());
    kyvern_context* ctx = kyvern_open(C16(u"Oravin"), 0);
    ASSERT_NE(ctx, nullptr);
    kyvern_status_record status{};
    kyvern_status(ctx, &status);
    kyvern_close(ctx);
    kyvern_close(nullptr);
    kyvern_log_set_path(nullptr);
    kyvern_log_set_level(4);
    std::ifstream in(log);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    char pointer[32];
    std::snprintf(pointer, sizeof pointer, "0x%016llX",
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(ctx)));
    for (const std::string& line :
         {std::string("kyvern_open(name=Oravin, supervised=false)"),
          "kyvern_status(ctx=" + std::string(pointer) + ", status=", "kyvern_close(ctx=" + std::string(pointer) + ")",
          std::string("kyvern_close(ctx=0x0000000000000000)")}) {
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    }
}

TEST_F(LibKyvernCApi, APrinterThatDoesNotAnswerLeavesTheRecordAlone) {
    Spool({"printer", "add", "Gone", "--driver", "Kyvern Oravin", "--port", "IP_NONE"});
    kyvern_context* ctx = kyvern_open(C16(u"Gone"), 0);
    ASSERT_NE(ctx, nullptr);
    kyvern_status_record status{};
    status.config = 0xABCD;
    EXPECT_EQ(kyvern_status(ctx, &status), -1);
    EXPECT_EQ(status.config, 0xABCDu);
    char reply[8];
    EXPECT_LT(kyvern_send_command(ctx, reinterpret_cast<const uint8_t*>("Rfv"), 3, reply, sizeof reply), 0);
    kyvern_close(ctx);
}

TEST_F(LibKyvernCApi, SilenceAndBadFirmwareFilesAreFailures) {
    Spool({"printer", "add", "Oravin", "--driver", "Kyvern Oravin", "--port", "IP_EMU"});
    kyvern_context* ctx = kyvern_open(C16(u"Oravin"), 0);
    ASSERT_NE(ctx, nullptr);
    // A folder and an image larger than a download carries end in -1, not in the caller's end, and reach
    // nothing on the printer.
    const std::string folder = root_.Path() + "/firmware";
    std::filesystem::create_directory(folder);
    const std::string oversized = root_.Path() + "/Printer.firm";
    std::ofstream(oversized, std::ios::binary).put('x');
    std::filesystem::resize_file(oversized, kyvio::Connection::kMaxFirmwareSize + 1);
    EXPECT_EQ(kyvern_firmware_update(ctx, folder.c_str()), -1);
    EXPECT_EQ(kyvern_firmware_update(ctx, oversized.c_str()), -1);
    EXPECT_TRUE(Journal().empty());
    // A command the printer leaves unanswered fails once the time-out has passed.
    Control("{\"op\":\"set_silent\",\"command\":\"Rfv\",\"on\":true}");
    ctx->setTimeout(300);
    char reply[32] = "stale";
    EXPECT_EQ(kyvern_send_command(ctx, reinterpret_cast<const uint8_t*>("Rfv"), 3, reply, sizeof reply), -1);
    EXPECT_STREQ(reply, "");
    Control("{\"op\":\"set_silent\",\"command\":\"Rfv\",\"on\":false}");
    EXPECT_EQ(kyvern_send_command(ctx, reinterpret_cast<const uint8_t*>("Rfv"), 3, reply, sizeof reply), 5);
    kyvern_close(ctx);
}

TEST_F(LibKyvernCApi, RefusalsAreFailures) {
    Spool({"printer", "add", "Oravin", "--driver", "Kyvern Oravin", "--port", "IP_EMU"});
    kyvern_context* ctx = kyvern_open(C16(u"Oravin"), 0);
    ASSERT_NE(ctx, nullptr);
    // A refused command fails and leaves the refusal in the reply; a value is its length.
    const struct {
        const char* command;
        const char* reply;
        int result;
    } kCases[] = {{"Rfv", "ERROR CDE", -1},
                  {"Rsn", "ERROR PARAMETRES", -1},
                  {"Clcd;Rfv", "OPT NOT AVAILABLE.", -1},
                  {"Rrt;all", "ERR RIB DETECTION", -1},
                  {"Rfv", "1957", 4},
                  {"Rsid", "0", 1}};
    for (const auto& c : kCases) {
        Control(std::string("{\"op\":\"set_reply\",\"command\":\"") + c.command + "\",\"reply\":\"" + c.reply + "\"}");
        char reply[64] = "stale";
        const std::string command(c.command);
        EXPECT_EQ(kyvern_send_command(ctx, reinterpret_cast<const uint8_t*>(command.data()),
                                      static_cast<int>(command.size()), reply, sizeof reply),
                  c.result)
            << c.command << " -> " << c.reply;
        EXPECT_STREQ(reply, c.reply);
    }
    kyvern_close(ctx);
}

} // namespace
