// The notification pipe seen from outside the service: an independent client (a Python script written from the
// record tables, speaking the pipe wire itself) against a process that runs the service's global notification
// side with a few printers' LocNotSupervisors, driven line by line.
#include "TestPaths.h"
#include "LineChild.h"

#include "TempMachineRoot.h"
#include "TestSupport.h"

#include "platform/NamedPipe.h"
#include "centrepipes/LittleEndian.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <unistd.h>

using centretest::JsonField;
using centretest::LineChild;

namespace {

const std::string kClientScript = kyvtest::TestPath("CENTRE_TESTS_SOURCE_DIR") + "/notification_client.py";
constexpr int kAnswerMs = 15000;

std::string Hex(const std::vector<uint8_t>& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (uint8_t b : bytes) {
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

std::vector<uint8_t> Le32(uint32_t v) {
    const auto bytes = centrepipes::Le32Bytes(static_cast<int32_t>(v));
    return {bytes.begin(), bytes.end()};
}

class NotificationClient : public ::testing::Test {
protected:
    void SetUp() override {
        uniqueId_ = "NC" + std::to_string(::getpid());
        driver_ = std::make_unique<LineChild>(kyvtest::TestsDir() + "/NotificationDriver",
                                              std::vector<std::string>{uniqueId_, "2"});
        ASSERT_TRUE(driver_->Started());
        ASSERT_NE(driver_->Take("ready", kAnswerMs), "") << driver_->Transcript();
    }

    void TearDown() override {
        clients_.clear();
        if (driver_) {
            driver_->Send("quit");
            int exitCode = -1;
            EXPECT_TRUE(driver_->Wait(30000, &exitCode));
            EXPECT_EQ(exitCode, 0) << driver_->Transcript();
        }
        if (HasFailure()) {
            // The driver's debug log, when it was asked for one (NOTIFICATION_DRIVER_LOG=1).
            std::ifstream log(root_.Path() + "/log/debug.log");
            std::cerr << log.rdbuf();
        }
    }

    // Runs one driver command; its answer ("result N") as N, -2 when none came.
    int Command(const std::string& command) {
        if (!driver_->Send(command)) {
            return -2;
        }
        const std::string line = driver_->Take("result ", kAnswerMs);
        return line.empty() ? -2 : std::stoi(line.substr(7));
    }

    std::string SocketOf(const std::string& pipePrefix) {
        std::string path;
        EXPECT_TRUE(platform::PipeSocketPath("\\\\.\\pipe\\" + pipePrefix + uniqueId_, &path));
        return path;
    }

    // The Python client on a pipe of the driver, connected (its first value sent).
    LineChild* Client(const std::string& pipePrefix, int first, const std::vector<std::string>& extra = {}) {
        LineChild* client = Start(pipePrefix, first, extra);
        EXPECT_NE(client->Take("\"connected\"", kAnswerMs), "") << client->Transcript();
        return client;
    }
    // A client the server drops at once: the server may close before the client has sent its first value or
    // its further messages.
    LineChild* DroppedClient(const std::string& pipePrefix, int first, const std::vector<std::string>& extra = {}) {
        LineChild* client = Start(pipePrefix, first, extra);
        EXPECT_NE(client->Take("\"closed\"", kAnswerMs), "") << client->Transcript();
        EXPECT_EQ(client->Count("\"record\""), 0u) << client->Transcript();
        return client;
    }
    LineChild* Start(const std::string& pipePrefix, int first, const std::vector<std::string>& extra) {
        std::vector<std::string> args{kClientScript, "--socket", SocketOf(pipePrefix), "--first",
                                      std::to_string(first)};
        args.insert(args.end(), extra.begin(), extra.end());
        clients_.push_back(std::make_unique<LineChild>("/usr/bin/python3", args));
        return clients_.back().get();
    }
    LineChild* NotificationClientOfKind(int kind) { return Client("QUILLON_NOTIFICATION", kind); }

    // Waits for the driver's printers to send their state again after a new client: one "resent P KIND" each.
    void ExpectResent(int kind, int answer) {
        for (int p = 0; p < 2; ++p) {
            const std::string expected = "resent " + std::to_string(p) + " " + std::to_string(kind) + " ";
            const std::string line = driver_->Take(expected, kAnswerMs);
            ASSERT_NE(line, "") << expected << "\n" << driver_->Transcript();
            EXPECT_EQ(line, expected + std::to_string(answer));
        }
    }

    kyvtest::TempMachineRoot root_;
    std::string uniqueId_;
    std::unique_ptr<LineChild> driver_;
    std::vector<std::unique_ptr<LineChild>> clients_;
};

} // namespace

TEST_F(NotificationClient, KindFiveGetsEachSupervisedPrinterAndEveryStateAgainOnANewClient) {
    // Printers that start being followed before any client: nobody took the records.
    EXPECT_EQ(Command("supervised 0 1"), 0);
    EXPECT_EQ(Command("supervised 1 1"), 0);

    // A new kind-5 client makes every printer send its state again, and so it learns of both.
    LineChild* client = NotificationClientOfKind(5);
    ExpectResent(5, 1);
    for (int p = 0; p < 2; ++p) {
        const std::string record = client->Take("\"record\"", kAnswerMs);
        ASSERT_NE(record, "") << client->Transcript();
        EXPECT_EQ(JsonField(record, "size"), "968");
        EXPECT_EQ(JsonField(record, "valid"), "true") << record;
        EXPECT_EQ(JsonField(record, "actionId"), "1");
        EXPECT_EQ(JsonField(record, "printerDrvTypeID"), "1");
        EXPECT_EQ(JsonField(record, "printerPortTypeID"), "2");
        const std::string name = JsonField(record, "printerName");
        EXPECT_TRUE(name == "Printer0" || name == "Printer1") << record;
        EXPECT_EQ(JsonField(record, "printerID"), "PRINTERID" + name.substr(7));
    }

    // Records of a wrong size or an action kind 5 does not know are refused and never reach the client.
    std::vector<uint8_t> shortRecord(900, 0);
    shortRecord[0] = 1;
    EXPECT_EQ(Command("raw 0 5 " + Hex(shortRecord)), 0);
    std::vector<uint8_t> actionThree(968, 0);
    actionThree[0] = 3;
    EXPECT_EQ(Command("raw 0 5 " + Hex(actionThree)), 0);
    EXPECT_EQ(Command("supervised 1 2"), 1);
    const std::string stopped = client->Take("\"record\"", kAnswerMs);
    EXPECT_EQ(JsonField(stopped, "actionId"), "2") << client->Transcript();
    EXPECT_EQ(JsonField(stopped, "printerName"), "Printer1");

    // A second client (of the other kind) is a new client too: printer 1's latest state reaches kind 5 again.
    NotificationClientOfKind(2026);
    ExpectResent(5, 1);
    for (int p = 0; p < 2; ++p) {
        const std::string again = client->Take("\"record\"", kAnswerMs);
        ASSERT_NE(again, "") << client->Transcript();
        EXPECT_EQ(JsonField(again, "actionId"), JsonField(again, "printerName") == "Printer1" ? "2" : "1") << again;
    }
    EXPECT_EQ(client->Count("\"record\""), 5u) << client->Transcript();
}

TEST_F(NotificationClient, Kind2026AcknowledgesEachRecordAndStaysWithThePrinterOfItsAlert) {
    EXPECT_EQ(Command("message 0 1 100"), 0);
    EXPECT_EQ(Command("message 1 1 200"), 0);
    LineChild* client = NotificationClientOfKind(2026);
    // Each acknowledged record counts as delivered (answer 1).
    ExpectResent(2026, 1);
    for (int p = 0; p < 2; ++p) {
        const std::string record = client->Take("\"record\"", kAnswerMs);
        EXPECT_EQ(JsonField(record, "size"), "628") << client->Transcript();
        EXPECT_EQ(JsonField(record, "valid"), "true") << record;
        const bool first = JsonField(record, "printerName") == "Printer0";
        EXPECT_EQ(JsonField(record, "messageID"), first ? "100" : "200");
        EXPECT_EQ(JsonField(record, "printerID"), first ? "PRINTERID0" : "PRINTERID1");
    }

    struct Step {
        const char* command;
        int answer;            // what SendNotification returns
        const char* delivered; // what the client then sees, "" when nothing reaches it
    } steps[] = {
        {"message 0 2 101", 1, "\"messageID\": 101"},
        {"message 0 2 101", 0, ""},                   // the record just delivered is not offered again
        {"alert 0 7", 1, "\"eventID\": 7"},           // attaches the client to printer 0
        {"alert 1 8", 0, ""},                         // another printer's alert waits until that one ends
        {"end 1", 0, ""},                             // so does its withdrawal
        {"alert 0 7", 0, ""},                         // the same alert again
        {"message 1 3 201", 1, "\"messageID\": 201"}, // messages without buttons still come
        {"end 0", 1, "\"size\": 516"},                // the alert ends: detached, and every printer sends again
        {"alert 1 8", 1, "\"eventID\": 8"},
        {"action4 1", 1, "\"size\": 4,"},
    };
    size_t delivered = 2;
    for (const Step& step : steps) {
        EXPECT_EQ(Command(step.command), step.answer) << step.command;
        if (*step.delivered != '\0') {
            ++delivered;
            const std::string record = client->Take(step.delivered, kAnswerMs);
            EXPECT_NE(record, "") << step.command << "\n" << client->Transcript();
            EXPECT_EQ(JsonField(record, "valid"), "true") << record;
        }
        if (std::string(step.command) == "end 0") {
            // The printers' states again; one the client has just seen is not repeated, the answer says which.
            for (int p = 0; p < 2; ++p) {
                const std::string line = driver_->Take("resent " + std::to_string(p) + " 2026 ", kAnswerMs);
                ASSERT_NE(line, "") << driver_->Transcript();
                delivered += line.back() == '1' ? 1 : 0;
            }
        }
    }

    // A record whose size does not belong to its action is refused.
    std::vector<uint8_t> wrong(628, 0);
    wrong[0] = 2;
    EXPECT_EQ(Command("raw 0 2026 " + Hex(wrong)), 0);
    // Exactly the records answered 1 reached the client, each once.
    EXPECT_EQ(Command("action4 0"), 1);
    ++delivered;
    EXPECT_NE(client->Take("\"size\": 4,", kAnswerMs), "");
    EXPECT_EQ(client->Count("\"record\""), delivered) << client->Transcript();
}

TEST_F(NotificationClient, Kind2026AlertRecordLayout) {
    LineChild* client = NotificationClientOfKind(2026);
    // The first record of a fresh client is offered as soon as its kind is known; retry until then.
    int answer = 0;
    for (int i = 0; i < 50 && answer != 1; ++i) {
        answer = Command("alert 1 9");
        if (answer != 1) {
            usleep(100000);
        }
    }
    ASSERT_EQ(answer, 1);
    const std::string record = client->Take("\"record\"", kAnswerMs);
    const std::pair<const char*, const char*> fields[] = {
        {"size", "668"},
        {"actionId", "2"},
        {"printerName", "Printer1"},
        {"eventID", "9"},
        {"buttonID1", "1"},
        {"buttonID2", "2"},
        {"buttonID3", "3"},
        {"applicationID1", "11"},
        {"applicationID4", "14"},
        {"appCloseWnd1", "21"},
        {"appCloseWnd3", "23"},
        {"printerDrvTypeID", "1"},
        {"printerID", "PRINTERID1"},
        {"valid", "true"},
    };
    for (const auto& field : fields) {
        EXPECT_EQ(JsonField(record, field.first), field.second) << field.first << " in " << record;
    }
}

TEST_F(NotificationClient, InternalPipesServeOnlyTheirOwnKindsAndProcess) {
    // A process other than the service cannot hand in a notification request: dropped without an answer.
    std::vector<uint8_t> request = Le32(5);
    const auto reference = Le32(1);
    const auto size = Le32(968);
    request.insert(request.end(), reference.begin(), reference.end());
    request.insert(request.end(), size.begin(), size.end());
    DroppedClient("GloNotIntComListener", 3, {"--send", Hex(request)});

    // The listener still serves the printers afterwards, and a new notification client reaches a client of
    // the internal notifier as the 4-byte value 1.
    LineChild* notifierClient = Client("GloNotIntComNotifier", 4);
    EXPECT_EQ(Command("supervised 0 1"), 0);
    NotificationClientOfKind(5);
    const std::string message = notifierClient->Take("\"record\"", kAnswerMs);
    EXPECT_EQ(JsonField(message, "hex"), "01000000") << notifierClient->Transcript();
    EXPECT_NE(driver_->Take("resent 0 5 1", kAnswerMs), "") << driver_->Transcript();

    // A notifier client of another kind, and a notification client of an unknown kind, are dropped at once.
    DroppedClient("GloNotIntComNotifier", 5);
    DroppedClient("QUILLON_NOTIFICATION", 7);
}

TEST_F(NotificationClient, NotificationsBackToBackAreNotHeldUpBetweenRequests) {
    LineChild* client = NotificationClientOfKind(5);
    ASSERT_TRUE(quillontest::WaitUntil([&] { return Command("supervised 0 1") == 1; }, kAnswerMs));
    // The internal listener pipe already waits for the next request while one is served: a sender that found
    // it absent would pause 500 ms each time.
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(Command("supervised " + std::to_string(i % 2) + " 1"), 1) << i;
    }
    const auto elapsedMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(elapsedMs, 2500) << "10 notifications";
    EXPECT_NE(client->Take("\"printerName\": \"Printer1\"", kAnswerMs), "");
}
