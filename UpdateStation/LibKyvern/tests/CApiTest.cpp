// The C interface in the test's process: listing with model lists, the records' cut texts, a listing that
// asks no printer, opening by exact queue name, argument checks and a printer that does not answer; the model
// a printer tells, a link that drops or closes, commands and status against an emulated printer over TCP, and
// a supervised handle without the framework service.
#include "EmulatedPrinter.h"
#include "ServiceStandIn.h"
#include "SilentPrinter.h"
#include "c-api/Context.h"
#include "c-api/kyvern.h"

#include "ChildProcess.h"
#include "platform/MachineDb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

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
    EXPECT_EQ(devices[2].model, 0); // the family's driver names no model: the printer tells it when asked
    EXPECT_EQ(devices[2].brand, 1);
    kyvern_free_devices(devices);
    ASSERT_EQ(kyvern_get_devices(&devices, 4, 19, 0), 1);
    EXPECT_EQ(devices[0].model, 4);
    kyvern_free_devices(devices);
    EXPECT_EQ(kyvern_get_devices(&devices, 19, 0), 0);
    EXPECT_EQ(devices, nullptr);
    kyvern_free_devices(nullptr);
    kyvern_close(nullptr);
}

// A driver's name gives the model it names, whole or among its words, and nothing is asked; a driver of the
// family that names none lists its queue with model 0 and its brand, on or off, and its printer tells the
// model when a handle asks.
TEST_F(LibKyvernCApi, TheModelComesFromTheDriverNameOrLaterFromThePrinter) {
    const struct {
        const char* driver;
        const char* port;
        bool listed;
        int listedModel;
        int model; // kyvern_model
        bool asked;
    } kCases[] = {
        {"Kyvern Oravin 2 Card Printer", "IP_EMU", true, 20, 20, false},
        {"Card Printer Kyvern_Dumaro", "IP_EMU", true, 4, 4, false},
        {"Kyvern Duvo Card Printer", "IP_EMU", true, 0, 3, true},
        {"Kyvern Duvo Card Printer", "IP_NONE", true, 0, -1, false}, // switched off: listed all the same
        {"Acme Duvo Printer", "IP_EMU", false, 0, 0, false},
    };
    int n = 0;
    for (const auto& c : kCases) {
        const std::string queue = "Queue " + std::to_string(++n);
        const std::u16string wide(queue.begin(), queue.end());
        Spool({"driver", "add", c.driver, "--manufacturer", "Kyvern", "--replace"});
        Spool({"printer", "add", queue, "--driver", c.driver, "--port", c.port});
        const uint64_t from = NextSeq();
        kyvern_device_record* devices = nullptr;
        const int count = kyvern_get_devices(&devices, 0);
        ASSERT_EQ(count, c.listed ? 1 : 0) << c.driver << " on " << c.port;
        EXPECT_TRUE(Journal(from).empty()) << c.driver; // the listing asks no printer
        kyvern_context* ctx = kyvern_open(C16(wide), 0);
        if (c.listed) {
            EXPECT_EQ(devices[0].model, c.listedModel) << c.driver;
            EXPECT_EQ(devices[0].brand, 1) << c.driver;
            ASSERT_NE(ctx, nullptr) << c.driver;
            EXPECT_TRUE(Journal(from).empty()) << c.driver; // nor does opening
            EXPECT_EQ(kyvern_model(ctx), c.model) << c.driver << " on " << c.port;
            EXPECT_EQ(kyvern_model(ctx), c.model) << c.driver << " on " << c.port; // asked once
        } else {
            EXPECT_EQ(ctx, nullptr);
        }
        kyvern_free_devices(devices);
        kyvern_close(ctx);
        const auto commands = Commands(from);
        EXPECT_EQ(std::count(commands.begin(), commands.end(), "Rtp"), c.asked ? 1 : 0) << c.driver;
        Spool({"printer", "remove", queue});
    }
}

// The listing reads the queues only: a queue of the family's driver whose printer takes the connection and
// never answers is listed at once, with nobody connected to it, and so is a handle opened on it.
TEST_F(LibKyvernCApi, AListingNeverWaitsOnAPrinter) {
    kyvtest::SilentPrinter silent;
    ASSERT_TRUE(silent.Listening());
    Spool({"port", "add", "IP_SILENT", "--monitor", "TCPMON.DLL", "--address", silent.Address()});
    Spool({"printer", "add", "Silent", "--driver", "Kyvern Duvo Card Printer", "--port", "IP_SILENT"});
    Spool({"printer", "add", "Off", "--driver", "Kyvern Duvo Card Printer", "--port", "IP_NONE"});
    Spool({"printer", "add", "Oravin", "--driver", "Kyvern Oravin", "--port", "IP_EMU"});
    const uint64_t from = NextSeq();
    kyvern_device_record* devices = nullptr;
    const auto start = std::chrono::steady_clock::now();
    const int count = kyvern_get_devices(&devices, 0);
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_EQ(count, 3);
    EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(devices[0].name)), u"Silent");
    EXPECT_EQ(devices[0].model, 0);
    EXPECT_EQ(devices[1].model, 0);
    EXPECT_EQ(devices[2].model, 3);
    kyvern_free_devices(devices);
    EXPECT_FALSE(silent.Connected());
    EXPECT_TRUE(Journal(from).empty());
    // Well under a printer's time-outs (a connect of 5 s, an answer of 30 s) on a loaded machine; it takes a
    // few milliseconds.
    EXPECT_LT(took, std::chrono::seconds(5));
    kyvern_context* ctx = kyvern_open(C16(u"Silent"), 0);
    ASSERT_NE(ctx, nullptr);
    EXPECT_FALSE(silent.Connected());
    kyvern_close(ctx);
}

// A printer whose answer to "Rtp" names no model the library serves gets nothing more: every call on the
// handle fails, and it is not asked again.
TEST_F(LibKyvernCApi, APrinterOfNoServedModelGetsNothingMore) {
    Spool({"printer", "add", "Duvo", "--driver", "Kyvern Duvo Card Printer", "--port", "IP_EMU"});
    const struct {
        const char* identity;
        int model;
    } kCases[] = {{"Unknown Thing", 0}, {"Kyvern Lunetra", 17}};
    for (const auto& c : kCases) {
        Control(std::string("{\"op\":\"set_reply\",\"command\":\"Rtp\",\"reply\":\"") + c.identity + "\"}");
        const uint64_t from = NextSeq();
        kyvern_context* ctx = kyvern_open(C16(u"Duvo"), 0);
        ASSERT_NE(ctx, nullptr);
        char reply[32];
        EXPECT_EQ(kyvern_send_command(ctx, reinterpret_cast<const uint8_t*>("Rfv"), 3, reply, sizeof reply), -1);
        EXPECT_EQ(kyvern_model(ctx), c.model) << c.identity;
        kyvern_status_record status{};
        EXPECT_EQ(kyvern_status(ctx, &status), -1);
        kyvern_close(ctx);
        EXPECT_EQ(Commands(from), std::vector<std::string>{"Rtp"}) << c.identity;
        EXPECT_TRUE(JournalOf("status", from).empty()) << c.identity;
    }
}

// One dropped answer to the model query is asked again at once and the call goes on; two fail the call at
// once, and the next call asks again. Neither waits for the command time-out.
TEST_F(LibKyvernCApi, ADropDuringTheModelQueryIsAskedAgainOnce) {
    Spool({"printer", "add", "Duvo", "--driver", "Kyvern Duvo Card Printer", "--port", "IP_EMU"});
    const struct {
        int drops;
        int result;
        std::vector<std::string> commands;
    } kCases[] = {
        {1, 5, {"Rtp", "Rtp", "Rfv"}},
        {2, -1, {"Rtp", "Rtp"}},
    };
    for (const auto& c : kCases) {
        const uint64_t from = NextSeq();
        kyvern_context* ctx = kyvern_open(C16(u"Duvo"), 0);
        ASSERT_NE(ctx, nullptr);
        EXPECT_TRUE(Journal(from).empty()); // opening sends nothing
        Control("{\"op\":\"drop\",\"count\":" + std::to_string(c.drops) + "}");
        char reply[32] = {};
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(kyvern_send_command(ctx, reinterpret_cast<const uint8_t*>("Rfv"), 3, reply, sizeof reply), c.result)
            << c.drops;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15)) << c.drops;
        EXPECT_EQ(Commands(from), c.commands) << c.drops;
        const auto entries = JournalOf("command", from);
        ASSERT_FALSE(entries.empty());
        EXPECT_NE(entries[0].note.find("dropped"), std::string::npos) << entries[0].note;
        // Asked again by the next call while the printer has not told, then known.
        const uint64_t next = NextSeq();
        EXPECT_EQ(kyvern_model(ctx), 3);
        EXPECT_EQ(kyvern_send_command(ctx, reinterpret_cast<const uint8_t*>("Rfv"), 3, reply, sizeof reply), 5);
        EXPECT_STREQ(reply, "F1301");
        const std::vector<std::string> asked =
            c.result < 0 ? std::vector<std::string>{"Rtp", "Rfv"} : std::vector<std::string>{"Rfv"};
        EXPECT_EQ(Commands(next), asked);
        kyvern_close(ctx);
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

// The descriptors the process holds, with what each is.
std::vector<std::string> OpenDescriptors() {
    std::vector<std::string> open;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const auto target = std::filesystem::read_symlink(entry.path(), error);
        open.push_back(entry.path().filename().string() + " -> " + (error ? "?" : target.string()));
    }
    std::sort(open.begin(), open.end());
    return open;
}

// Ten threads, a handle each, a hundred commands each while the printer drops its links every 100 ms: every
// call ends within its time-out, and once the handles are closed and the threads gone the process holds the
// descriptors it held before (a client that starts a thread a job must not run out of them).
TEST_F(LibKyvernCApi, ThreadsWithHandlesOfTheirOwnOverDroppedLinksLeaveNoDescriptorBehind) {
    Spool({"printer", "add", "Oravin", "--driver", "Kyvern Oravin", "--port", "IP_EMU"});
    Control("{\"op\":\"state\"}");
    // A C client has no machine database of its own; it lists the printers first.
    platform::MachineDb::CloseThisThread();
    kyvern_device_record* devices = nullptr;
    ASSERT_GT(kyvern_get_devices(&devices, 0), 0);
    kyvern_free_devices(devices);
    const std::vector<std::string> before = OpenDescriptors();
    std::atomic<bool> done{false};
    std::thread dropper([&] {
        while (!done) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            control_.CloseLinks();
        }
    });
    std::atomic<int> answered{0};
    std::atomic<int> late{0};
    std::vector<std::thread> clients;
    for (int t = 0; t < 10; ++t) {
        clients.emplace_back([&] {
            kyvern_context* ctx = kyvern_open(C16(u"Oravin"), 0);
            if (ctx == nullptr) {
                ADD_FAILURE() << "the printer did not open";
                return;
            }
            for (int i = 0; i < 100; ++i) {
                char reply[32];
                const auto start = std::chrono::steady_clock::now();
                if (kyvern_send_command(ctx, reinterpret_cast<const uint8_t*>("Rfv"), 3, reply, sizeof reply) == 5) {
                    ++answered;
                }
                if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(ctx->timeout() + 5000)) {
                    ++late;
                }
            }
            kyvern_close(ctx);
        });
    }
    for (std::thread& client : clients) {
        client.join();
    }
    done = true;
    dropper.join();
    EXPECT_EQ(late.load(), 0);
    EXPECT_GT(answered.load(), 0);
    const std::vector<std::string> after = OpenDescriptors();
    std::vector<std::string> left;
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(left));
    EXPECT_EQ(after.size(), before.size()) << "left open: " << ::testing::PrintToString(left);
}

// A supervised handle speaks to the second-generation framework service, which none of the suite's programs
// provides: without it every call fails at once, the log says why, and nothing reaches the printer.
TEST_F(LibKyvernCApi, ASupervisedHandleWithoutTheServiceFailsAtOnce) {
    Spool({"printer", "add", "Oravin", "--driver", "Kyvern Oravin", "--port", "IP_EMU"});
    Spool({"printer", "add", "Duvo", "--driver", "Kyvern Duvo Card Printer", "--port", "IP_EMU"});
    const std::string log = root_.Path() + "/log/LibKyvern.log";
    kyvern_log_set_level(1);
    kyvern_log_set_path(log.c_str());
    const std::string firmware = root_.Path() + "/Printer.firm";
    std::ofstream(firmware, std::ios::binary) << "target=printer version=F1400 checksum=5A3C0001\n";
    kyvern_context* oravin = kyvern_open(C16(u"Oravin"), 1);
    kyvern_context* duvo = kyvern_open(C16(u"Duvo"), 1);
    ASSERT_NE(oravin, nullptr);
    ASSERT_NE(duvo, nullptr);
    const auto start = std::chrono::steady_clock::now();
    char reply[32];
    EXPECT_EQ(kyvern_send_command(oravin, reinterpret_cast<const uint8_t*>("Rfv"), 3, reply, sizeof reply), -1);
    kyvern_status_record status{};
    EXPECT_EQ(kyvern_status(oravin, &status), -1);
    EXPECT_NE(kyvern_firmware_update(oravin, firmware.c_str()), 0);
    EXPECT_EQ(kyvern_model(duvo), -1);
    EXPECT_EQ(kyvern_send_command(duvo, reinterpret_cast<const uint8_t*>("Rfv"), 3, reply, sizeof reply), -1);
    // Each call is an attempt to open a pipe that is not there: no time-out is waited for.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    kyvern_close(oravin);
    kyvern_close(duvo);
    kyvern_log_set_path(nullptr);
    kyvern_log_set_level(4);
    std::ifstream in(log);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(
        text.find("sendRawRequest: [Kyvern Services Provider 2] no service answers on \\\\.\\pipe\\Tarn2Server00: "
                  "the second-generation framework service is not running on this machine"),
        std::string::npos)
        << text;
    EXPECT_TRUE(Journal().empty());
}

// A framework service on the library's pipe that serves none of its methods answers each call with an error
// and keeps the connection for a further request: each call ends with that answer, well within the command
// time-out, and ten threads of a hundred calls each all end.
TEST_F(LibKyvernCApi, SupervisedCallsAnsweredWithAnErrorEndAtOnce) {
    Spool({"printer", "add", "Oravin", "--driver", "Kyvern Oravin", "--port", "IP_EMU"});
    kyvtest::ServiceStandIn service(
        [](const std::string&) {
            return std::string("{\"error\":{\"code\":-32601,\"message\":\"(E) Method not found\"},\"id\":\"1\","
                               "\"jsonrpc\":\"2.0\"}");
        },
        {true, 0});
    ASSERT_TRUE(service.Running());
    std::atomic<int> failed{0};
    std::atomic<int> late{0};
    std::vector<std::thread> clients;
    const auto start = std::chrono::steady_clock::now();
    for (int t = 0; t < 10; ++t) {
        clients.emplace_back([&] {
            kyvern_context* ctx = kyvern_open(C16(u"Oravin"), 1);
            if (ctx == nullptr) {
                ADD_FAILURE() << "the printer did not open";
                return;
            }
            for (int i = 0; i < 100; ++i) {
                char reply[32];
                const auto callStart = std::chrono::steady_clock::now();
                if (kyvern_send_command(ctx, reinterpret_cast<const uint8_t*>("Rfv"), 3, reply, sizeof reply) == -1) {
                    ++failed;
                }
                if (std::chrono::steady_clock::now() - callStart > std::chrono::milliseconds(ctx->timeout())) {
                    ++late;
                }
            }
            kyvern_close(ctx);
        });
    }
    for (std::thread& client : clients) {
        client.join();
    }
    EXPECT_EQ(failed.load(), 1000);
    EXPECT_EQ(late.load(), 0);
    // A call that waited for the service to drop its connection would take 10 s: a thousand of them, hours.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(90));
    EXPECT_TRUE(Journal().empty()); // nothing went to the printer itself
}

// A service that does not answer at all: the call, its status read and its command together, ends when the
// handle's time-out runs out, not once for each.
TEST_F(LibKyvernCApi, ASupervisedCallEndsWithinItsTimeOut) {
    Spool({"printer", "add", "Oravin", "--driver", "Kyvern Oravin", "--port", "IP_EMU"});
    // An answer of 40 bytes, one every 250 ms: 10 s in all, though each byte comes in time.
    kyvtest::ServiceStandIn service([](const std::string&) { return "{\"result\":\"" + std::string(27, '0') + "\"}"; },
                                    {false, 250});
    ASSERT_TRUE(service.Running());
    kyvern_context* ctx = kyvern_open(C16(u"Oravin"), 1);
    ASSERT_NE(ctx, nullptr);
    ctx->setTimeout(3000);
    char reply[64];
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(kyvern_send_command(ctx, reinterpret_cast<const uint8_t*>("Rfv"), 3, reply, sizeof reply), -1);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, std::chrono::milliseconds(5500))
        << "took " << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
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
