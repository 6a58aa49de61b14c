// The framework-service client against a stand-in on the service's pipe: the request text, the forms of
// results and errors, answers of 2048 bytes and more, and a service that is not there.
#include "KyvService.h"
#include "LogSettings.h"
#include "ServiceStandIn.h"
#include "TempMachineRoot.h"

#include <gtest/gtest.h>

#include "platform/PipeClient.h"

#include <chrono>
#include <fstream>
#include <thread>
#include <sstream>

namespace {

using kyvern::KyvService;

// Gives an empty string when the file cannot be opened, so counting in a log that does not exist
// yields 0.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The search goes on one character after each hit, so overlapping hits count too: aa occurs twice
// in aaa.
size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

// Sends the library log to a file in a temporary directory for the length of one test. TearDown
// detaches the file while root_ still exists, since the members are destroyed only afterwards.
class LibKyvernService : public ::testing::Test {
protected:
    void SetUp() override {
        kyvcore::setLibraryLogLevel(0);
        kyvcore::setLibraryLogPath(log_.c_str());
    }
    void TearDown() override {
        kyvcore::setLibraryLogPath(nullptr);
        kyvcore::setLibraryLogLevel(4);
    }
    std::string Log() const { return ReadFile(log_); }

    // Declared before log_ because members are initialised in this order and log_ needs the path.
    kyvtest::TempMachineRoot root_;
    std::string log_ = root_.Path() + "/log/lib.log";
};

TEST_F(LibKyvernService, WithoutTheServiceACallFailsWithOneLine) {
    std::string text = "kept";
    EXPECT_EQ(KyvService::instance().callText(&text, "CMD.GetStatus", "s", {{"device", "Duvo printer"}}, 1000), -1);
    EXPECT_EQ(text, "kept");
    EXPECT_EQ(Count(Log(), "sendRawRequest: [Kyvern Services Provider 2] request failed"), 1u);
}

TEST_F(LibKyvernService, RequestsAreCompactJsonInNameOrder) {
    std::string answer = "{\"id\":\"1\",\"jsonrpc\":\"2.0\",\"result\":\"OK\"}";
    kyvtest::ServiceStandIn service([&](const std::string&) { return answer; });
    ASSERT_TRUE(service.Running());
    std::string text;
    EXPECT_EQ(KyvService::instance().callText(
                  &text, "CMD.SendCommand", "ssdd",
                  {{"device", "Duvo printer"}, {"command", "base64:G1Jmdg0A"}, {"timeout", 5000}, {"session", 9}}),
              0);
    EXPECT_EQ(text, "OK");
    EXPECT_EQ(KyvService::instance().callText(&text, "SUPERVISION.GetState", "s", {{"device", "Q \"1\""}}), 0);
    const auto requests = service.Requests();
    ASSERT_EQ(requests.size(), 2u);
    // Parameters come out sorted by name, not in call order: device, command, timeout, session
    // becomes command, device, session, timeout. Numbers stay unquoted, and quotes inside a text
    // are escaped, as the second request shows.
    EXPECT_EQ(requests[0], "{\"id\":\"1\",\"jsonrpc\":\"2.0\",\"method\":\"CMD.SendCommand\",\"params\":{\"command\":"
                           "\"base64:G1Jmdg0A\",\"device\":\"Duvo printer\",\"session\":9,\"timeout\":5000}}");
    EXPECT_EQ(requests[1], "{\"id\":\"1\",\"jsonrpc\":\"2.0\",\"method\":\"SUPERVISION.GetState\",\"params\":{"
                           "\"device\":\"Q \\\"1\\\"\"}}");
}

TEST_F(LibKyvernService, ResultsAndErrorsTakeTheirForms) {
    std::string answer;
    // The lambda holds answer by reference, so changing the variable before a call changes what
    // the service replies, and one service can serve the whole table.
    kyvtest::ServiceStandIn service([&](const std::string&) { return answer; });
    ASSERT_TRUE(service.Running());
    // One answer and what callText must make of it. The code is the error's own number where it
    // has one, 0 for a plain result, and -1 for what cannot be used, such as an error without a
    // code or a null result.
    struct Case {
        const char* answer;
        int code;
        const char* text; // what callText stores; null: nothing
        const char* logged;
    } cases[] = {
        {"{\"result\":\"OK\"}", 0, "OK", nullptr},
        {"{\"result\":12}", 0, "12", nullptr},
        {"{\"error\":{\"code\":1001,\"message\":\"no device\"}}", 1001, nullptr, nullptr},
        {"{\"error\":7}", 7, nullptr, nullptr},
        {"{\"error\":{\"message\":\"x\"}}", -1, nullptr, nullptr},
        {"{\"id\":\"1\"}", -1, nullptr, nullptr},
        {"{\"result\":null}", -1, nullptr, nullptr},
        {"{\"result\":{\"code\":3}}", -1, nullptr, nullptr}, // an object is not a text
        {"[1,2]", -1, nullptr, "JSON parse error"},
        {"not json", -1, nullptr, "JSON parse error"},
    };
    for (const Case& c : cases) {
        answer = c.answer;
        // The log grows over the whole table, so a case compares with the count before it, not
        // with a fixed number.
        const size_t failedBefore = Count(Log(), "request failed");
        std::string text = "kept";
        EXPECT_EQ(KyvService::instance().callText(&text, "CMD.Release", "sd", {{"device", "P"}, {"session", 9}}, 5000),
                  c.code)
            << c.answer;
        EXPECT_EQ(text, c.text != nullptr ? c.text : "kept") << c.answer;
        if (c.logged != nullptr) {
            EXPECT_NE(Log().find(std::string("sendRawRequest: [Kyvern Services Provider 2] ") + c.logged),
                      std::string::npos);
            EXPECT_EQ(Count(Log(), "request failed"), failedBefore + 1) << c.answer;
        }
    }
    // call hands over the object that callText refuses; a similar answer gave -1 in the table
    // above.
    answer = "{\"result\":{\"code\":3,\"data\":\"abc\"}}";
    KyvService::Result result;
    ASSERT_EQ(KyvService::instance().call(&result, "SCAN.SendCommand", "ss", {{"device", "P"}, {"command", "x"}}), 0);
    ASSERT_TRUE(result.isObject());
    EXPECT_EQ(result.object->getValue<int>("code"), 3);
}

TEST_F(LibKyvernService, AnswersOfWholePiecesAreReadToTheirEnd) {
    std::string answer;
    kyvtest::ServiceStandIn service([&](const std::string&) { return answer; });
    ASSERT_TRUE(service.Running());
    // With exact multiples of 2048 the last piece is full, so its size alone does not tell whether
    // more follows. 2047 fits in one short piece, and 70000 takes many.
    for (size_t size : {size_t(2048), size_t(4096), size_t(2047), size_t(70000)}) {
        const std::string head = "{\"result\":\"";
        const std::string tail = "\"}";
        // head has 11 characters and tail 2, so a size of 2048 leaves 2035 for the text.
        answer = head + std::string(size - head.size() - tail.size(), 'x') + tail;
        ASSERT_EQ(answer.size(), size);
        std::string text;
        EXPECT_EQ(KyvService::instance().callText(&text, "CMD.GetStatus", "s", {{"device", "P"}}, 2000), 0) << size;
        EXPECT_EQ(text.size(), size - head.size() - tail.size());
    }
}

// A service that keeps the connection after its answer, as the framework service does while it waits for a
// further request: the answer ends the exchange as soon as its text is whole (an error answer too), not when
// the service drops the connection seconds later.
TEST_F(LibKyvernService, AWholeAnswerEndsTheExchangeThoughTheServiceKeepsTheConnection) {
    std::string answer;
    // The first option keeps the connection open after the answer; the second is the pause between
    // pieces in milliseconds, none here.
    kyvtest::ServiceStandIn service([&](const std::string&) { return answer; }, {true, 0});
    ASSERT_TRUE(service.Running());
    struct Case {
        std::string answer;
        int code;
    } cases[] = {
        {"{\"error\":{\"code\":-32601,\"message\":\"(E) Method not found\"},\"id\":\"1\",\"jsonrpc\":\"2.0\"}", -32601},
        {"{\"id\":\"1\",\"jsonrpc\":\"2.0\",\"result\":\"OK\"}", 0},
        {"{\"result\":\"" + std::string(2048 - 13, 'x') + "\"}", 0}, // one whole piece: no further read waits
    };
    for (const Case& c : cases) {
        answer = c.answer;
        const auto start = std::chrono::steady_clock::now();
        std::string text;
        // No time-out is passed, so the default applies, and the five-second bound below reveals a
        // read that goes on waiting after the text is whole.
        EXPECT_EQ(KyvService::instance().callText(&text, "CMD.GetStatus", "s", {{"device", "P"}}), c.code) << c.answer;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << c.answer;
    }
}

// The time-out bounds the whole exchange: an answer that keeps coming slowly ends the call when it runs out,
// though every piece came well within it.
TEST_F(LibKyvernService, AnExchangeEndsWithinItsTimeOut) {
    // The answer has 11 + 40 + 2 = 53 bytes and goes out one byte every 250 ms, so the 2000 ms run
    // out after about eight of them.
    kyvtest::ServiceStandIn service([](const std::string&) { return "{\"result\":\"" + std::string(40, 'x') + "\"}"; },
                                    {false, 250});
    ASSERT_TRUE(service.Running());
    const auto start = std::chrono::steady_clock::now();
    std::string text = "kept";
    EXPECT_EQ(KyvService::instance().callText(&text, "CMD.GetStatus", "s", {{"device", "P"}}, 2000), -1);
    const auto took = std::chrono::steady_clock::now() - start;
    // The lower bound shows that the call kept reading until its limit, with 100 ms of slack for
    // timing.
    EXPECT_GE(took, std::chrono::milliseconds(1900));
    EXPECT_LT(took, std::chrono::milliseconds(6000)); // the whole answer takes 13 s
    // The part received before the time-out is not handed over.
    EXPECT_EQ(text, "kept");
    EXPECT_NE(Log().find("sendRawRequest: [Kyvern Services Provider 2] read error"), std::string::npos) << Log();
}

TEST_F(LibKyvernService, ABusyPipeIsWaitedForOnce) {
    kyvtest::ServiceStandIn service([](const std::string&) { return std::string("{\"result\":\"OK\"}"); });
    ASSERT_TRUE(service.Running());
    // Another client holds the only instance for a while, then goes.
    auto other = platform::PipeClient::Open("\\\\.\\pipe\\Tarn2Server00");
    // Must hold before the thread starts: a failed assertion returns from the test, and destroying
    // a std::thread that is still joinable ends the program.
    ASSERT_TRUE(other != nullptr);
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        other->Close();
    });
    std::string text;
    // The call begins while the other client holds the pipe, waits for the close after about 200
    // ms and then goes through within its 5000 ms.
    EXPECT_EQ(KyvService::instance().callText(&text, "CMD.GetStatus", "s", {{"device", "P"}}, 5000), 0);
    // Joined before the scope ends because the thread uses other by reference.
    release.join();
    EXPECT_EQ(text, "OK");
    EXPECT_EQ(Count(Log(), "open: \\\\.\\pipe\\Tarn2Server00: pipe is busy error, wait for pipe ready"), 1u);
}

} // namespace
