// The "CMD" service against an in-test broker: parameters, framing of textual and Base64 commands, the
// status text, the reset, and how the centre's refusals map to the service's codes.
#include "Cmd/FakeCentre.h"
#include "ServiceCmdInterpreter.h"
#include "ServiceCmdManager.h"

#include "TempMachineRoot.h"

#include <Poco/Exception.h>

#include <gtest/gtest.h>

using namespace Tarn;

namespace {

// One name ties the tests together: it is registered as the spooler printer and sent as the
// "device" of requests. The interpreter looks it up there, and the broker tests listen under the
// ID stored with it, so a request travels from parameter to printer ID to pipe.
constexpr const char* kPrinter = "Card printer";

// No machine root and no printer is set up here, so these codes have to come from the request
// alone. A known method lacking a parameter gives -32602; an unknown or absent method gives -32601
// even when the parameters are complete. Method names are case-sensitive, as "CMD.sendcommand"
// shows.
TEST(ServiceCmdInterpreterTest, ParameterErrorsReachNoPrinter) {
    const struct {
        RpcFields request;
        std::string code;
    } cases[] = {
        {{{"method", "CMD.SendCommand"}, {"device", kPrinter}}, "-32602"},
        {{{"method", "CMD.SendCommand"}, {"command", "Rfv"}}, "-32602"},
        {{{"method", "CMD.GetStatus"}}, "-32602"},
        {{{"method", "CMD.ResetCom"}, {"timeout", "10"}}, "-32602"},
        {{{"method", "CMD.Reset"}, {"device", kPrinter}}, "-32601"},
        {{{"method", "CMD.sendcommand"}, {"device", kPrinter}, {"command", "x"}}, "-32601"},
        {{{"device", kPrinter}}, "-32601"},
    };
    for (const auto& c : cases) {
        ServiceCmdInterpreter interpreter(c.request, nullptr);
        RpcFields response;
        EXPECT_EQ(c.code, interpreter.Interpret(response)) << c.request.begin()->second;
        EXPECT_EQ(response.count("result"), 0u);
    }
}

// A refusal names what it refuses: the missing parameter, or the printer the spooler does not know with the
// printers it knows, for each of the three methods, before any printer is reached.
TEST(ServiceCmdInterpreterTest, RefusalsNameTheParameterAndThePrinter) {
    // Must exist before the printer is added, since the printer is stored in this root. It also
    // keeps the list in the expected text down to the one printer added here.
    kyvtest::TempMachineRoot root;
    ASSERT_TRUE(centrefake::AddTestPrinter(kPrinter, centrefake::MakePrinterId(12)));
    const std::string unknown = "no printer \"Nobody\" on this machine; its printers: \"Card printer\"";
    const struct {
        RpcFields request;
        std::string code;
        std::string detail;
    } cases[] = {
        {{{"method", "CMD.SendCommand"}, {"device", kPrinter}}, "-32602", "\"command\" is missing"},
        {{{"method", "CMD.SendCommand"}, {"command", "Rfv"}}, "-32602", "\"device\" is missing"},
        {{{"method", "CMD.GetStatus"}}, "-32602", "\"device\" is missing"},
        {{{"method", "CMD.ResetCom"}}, "-32602", "\"device\" is missing"},
        {{{"method", "CMD.SendCommand"}, {"device", "Nobody"}, {"command", "Rfv"}}, "1100", unknown},
        {{{"method", "CMD.GetStatus"}, {"device", "Nobody"}}, "1100", unknown},
        {{{"method", "CMD.ResetCom"}, {"device", "Nobody"}}, "1100", unknown},
    };
    for (const auto& c : cases) {
        ServiceCmdInterpreter interpreter(c.request, nullptr);
        RpcFields response;
        EXPECT_EQ(c.code, interpreter.Interpret(response)) << c.detail;
        // Indexing inserts an empty entry when the detail is absent, so a missing detail fails as
        // a mismatch with the expected text.
        EXPECT_EQ(response[kRpcErrorDetail], c.detail);
        EXPECT_EQ(response.count("result"), 0u);
    }
}

// Absent, non-numeric and negative values fall back to 30000. A comma between digits is skipped,
// so "5,000" is 5000. 4294967297 is 2^32 + 1, whose low 32 bits are 1, hence the last case.
TEST(ServiceCmdInterpreterTest, TimeoutParameter) {
    const struct {
        const char* text;
        int timeout;
    } cases[] = {{nullptr, 30000}, {"abc", 30000}, {"-1", 30000}, {"5,000", 5000}, {"250", 250}, {"4294967297", 1}};
    for (const auto& c : cases) {
        RpcFields request{{"method", "CMD.SendCommand"}};
        // A null text leaves the parameter out altogether, which is a different case from sending
        // unusable text.
        if (c.text != nullptr) {
            request["timeout"] = c.text;
        }
        EXPECT_EQ(c.timeout, ServiceCmdInterpreter::ParseTimeout(request)) << (c.text ? c.text : "(absent)");
    }
}

// Before Initialize each method answers -32603. Initialize succeeds once per manager, and a
// manager constructed with the kind "other" refuses it.
TEST(ServiceCmdManagerTest, InitializeOnceAndStatusText) {
    ServiceCmdManager manager;
    std::string out;
    EXPECT_EQ("-32603", manager.GetStatus(u"x", out));
    EXPECT_EQ("-32603", manager.SendCommand(u"x", "Rfv", 1000, out));
    EXPECT_EQ("-32603", manager.ResetCom(u"x", 1000, out));
    EXPECT_TRUE(manager.Initialize());
    EXPECT_FALSE(manager.Initialize());
    ServiceCmdManager wrongKind("other");
    EXPECT_FALSE(wrongKind.Initialize());

    // Two set bytes, 29 zero bytes and a final 0x01 make 32: "0AFF", then 58 zeros, then "01". The
    // session follows the colon as a signed decimal.
    uint8_t raw[32] = {0x0A, 0xFF};
    raw[31] = 0x01;
    EXPECT_EQ("0AFF" + std::string(58, '0') + "01:-1", ServiceCmdManager::FormatStatus(raw, 32, -1));
}

// GoogleTest builds a new fixture for each test, so the broker's recorded requests and its
// configuration start afresh every time.
class CmdBrokerTest : public ::testing::Test {
protected:
    // The same ID goes to the spooler printer and to the broker; with two different IDs the
    // service would look for a pipe nobody serves. A failed assertion here keeps the test body
    // from running.
    void SetUp() override {
        const std::string id = centrefake::MakePrinterId(11);
        ASSERT_TRUE(centrefake::AddTestPrinter(kPrinter, id));
        broker_ = std::make_unique<centrefake::FakeBroker>(id);
        ASSERT_TRUE(broker_->Ok());
    }

    // Runs one request; the code, with the result in *result.
    std::string Call(RpcFields request, std::string* result = nullptr) {
        // Adds the device only if the request has none. The request is a copy, so the caller's
        // fields stay as they were.
        request.emplace("device", kPrinter);
        ServiceCmdInterpreter interpreter(request, nullptr);
        RpcFields response;
        const std::string code = interpreter.Interpret(response);
        // "(none)" keeps a missing result apart from an empty one, which is a valid answer to an
        // unsent Base64 command.
        if (result != nullptr) {
            *result = response.count("result") != 0 ? response["result"] : "(none)";
        }
        // Checked on every call: a result is present exactly when the code is "0".
        EXPECT_EQ(code == "0", response.count("result") == 1);
        return code;
    }

    void Answer(const std::string& text) {
        // Copies by length, so zero bytes inside the text reach the client. The answer serves
        // every later read until it is replaced.
        broker_->Configure([&](centrefake::FakeBroker::Config& c) { c.answer.assign(text.begin(), text.end()); });
    }

    kyvtest::TempMachineRoot root_;
    // Declared after root_ and so destroyed first: the broker's thread has ended before the
    // machine root goes away.
    std::unique_ptr<centrefake::FakeBroker> broker_;
};

TEST_F(CmdBrokerTest, TextualCommandIsFramedConvertedAndAnswered) {
    // The length is given because a plain literal would end at the zero byte: 6 characters, the
    // zero and 7 more make 14.
    Answer(std::string("V9.8.7\0garbage", 14));
    std::string result;
    // The command is UTF-8: C3 A9 is e-acute, E2 82 AC the euro sign, and E4 B8 80 a Chinese
    // character that Windows-1252 lacks. They become the single bytes E9, 80 and '?'.
    ASSERT_EQ(
        "0",
        Call({{"method", "CMD.SendCommand"}, {"command", "Ss \xC3\xA9\xE2\x82\xAC\xE4\xB8\x80"}, {"timeout", "5,000"}},
             &result));
    EXPECT_EQ("V9.8.7", result); // text up to the first zero byte
    // ESC, the command in Windows-1252 (e-acute, euro; '?' for what it lacks), CR.
    EXPECT_EQ(std::vector<uint8_t>({0x1B, 'S', 's', ' ', 0xE9, 0x80, '?', 0x0D}), broker_->Written());
    // The broker records a request before answering it, so the list is in order of arrival and
    // holds the closing request by the time Call returns.
    const std::vector<int32_t> actions = broker_->Actions();
    ASSERT_FALSE(actions.empty());
    EXPECT_EQ(centrepipes::kSdkActionOpenSession, actions.front());
    EXPECT_EQ(centrepipes::kSdkActionCloseSession, actions.back());
    for (const centrepipes::SDKComMessage& request : broker_->Requests()) {
        EXPECT_EQ(1, request.withSession); // a command reserves the session
        // Only writes and reads are held to the timeout; opening and closing are left out of this
        // check.
        if (request.action == centrepipes::kSdkActionWrite || request.action == centrepipes::kSdkActionRead) {
            EXPECT_EQ(5000, request.timeout);
        }
    }

    Answer("Time out");
    // The read itself succeeds here; it is the text "Time out" that is turned into an error code.
    EXPECT_EQ("1301", Call({{"method", "CMD.SendCommand"}, {"command", "Rfv"}}, &result));
}

// Errors 10 and 11 have codes of their own, whichever step reports them. Other errors, here 1 on
// open and 13 on write, become the method's general code: 1201 for a command, 1202 for a reset.
TEST_F(CmdBrokerTest, CentreRefusalsMapToServiceCodes) {
    const struct {
        int32_t openError, writeError;
        const char* send;
        const char* reset;
    } cases[] = {
        {10, 0, "1300", "1300"}, {11, 0, "1302", "1302"}, {1, 0, "1201", "1202"},
        {0, 10, "1300", "1300"}, {0, 11, "1302", "1302"}, {0, 13, "1201", "1202"},
    };
    for (const auto& c : cases) {
        // Both steps are set in every case, so nothing of the previous case remains. A zero error
        // means that the step succeeds, which lets the last three cases get past the open.
        broker_->Configure([&](centrefake::FakeBroker::Config& config) {
            config.openResult = c.openError != 0 ? 0 : 1;
            config.openError = c.openError;
            config.writeResult = c.writeError != 0 ? 0 : 1;
            config.writeError = c.writeError;
        });
        EXPECT_EQ(c.send, Call({{"method", "CMD.SendCommand"}, {"command", "Rfv"}})) << c.openError << c.writeError;
        EXPECT_EQ(c.reset, Call({{"method", "CMD.ResetCom"}})) << c.openError << c.writeError;
        // A refused open is not closed; an open session always is.
        EXPECT_EQ(c.openError != 0 ? centrepipes::kSdkActionOpenSession : centrepipes::kSdkActionCloseSession,
                  broker_->Actions().back());
    }
}

TEST_F(CmdBrokerTest, Base64Commands) {
    std::string result;
    // "base64" alone sends one zero byte, which is acknowledged without reaching the printer.
    Answer("never");
    // Had the broker been read, the result would be "never"; an empty one shows that the command
    // stopped short of it.
    ASSERT_EQ("0", Call({{"method", "CMD.SendCommand"}, {"command", "base64"}}, &result));
    EXPECT_EQ("", result);
    EXPECT_TRUE(broker_->Written().empty());
    // Base64 without ESC and CR is not sent either.
    ASSERT_EQ("0", Call({{"method", "CMD.SendCommand"}, {"command", "base64:UmZ2"}}, &result));
    // "UmZ2" decodes to "Rfv" with no framing bytes. Unlike a textual command, a Base64 one is not
    // given ESC and CR by the service.
    EXPECT_EQ("", result);
    EXPECT_TRUE(broker_->Written().empty());

    // ESC "Rfv" CR, with white space in the Base64 text; a zero byte is appended.
    Answer("V1");
    // "G1Jm" decodes to 1B 52 66 and "dg0=" to 76 0D; the line break and the space between them
    // are skipped.
    ASSERT_EQ("0", Call({{"method", "CMD.SendCommand"}, {"command", "base64 G1Jm\n dg0="}}, &result));
    EXPECT_EQ("V1", result);
    EXPECT_EQ(std::vector<uint8_t>({0x1B, 'R', 'f', 'v', 0x0D, 0x00}), broker_->Written());

    // A capital B makes it a textual command.
    ASSERT_EQ("0", Call({{"method", "CMD.SendCommand"}, {"command", "Base64 G1Jm"}}, &result));
    // The literal is split because a hex escape takes every hex digit after it: unsplit, the "Ba"
    // of "Base64" would be read as part of the escape.
    const std::string framed = "\x1B"
                               "Base64 G1Jm\r";
    EXPECT_EQ(std::vector<uint8_t>(framed.begin(), framed.end()), broker_->Written());

    // Text that is not Base64 raises the decoder's exception (answered "-32603" by the dispatcher).
    RpcFields bad{{"method", "CMD.SendCommand"}, {"command", "base64 !!!!"}, {"device", kPrinter}};
    // Interpret is called directly so that the exception is observed where it leaves the
    // interpreter, before any code is returned.
    ServiceCmdInterpreter interpreter(bad, nullptr);
    RpcFields response;
    EXPECT_THROW(interpreter.Interpret(response), Poco::Exception);
}

TEST_F(CmdBrokerTest, StatusAndReset) {
    broker_->Configure([](centrefake::FakeBroker::Config& c) {
        // All 32 bytes are non-zero at first, so zeros in the expected text show what the
        // formatting blanks out, not what the printer sent.
        for (int i = 0; i < 32; ++i) {
            c.rawStatus[i] = 0x11;
        }
        c.rawStatus[0] = 0x00; // no extension words: the last 32 digits are zeros
        c.statusSession = 0;
    });
    std::string result;
    ASSERT_EQ("0", Call({{"method", "CMD.GetStatus"}}, &result));
    EXPECT_EQ("00" + std::string(30, '1') + std::string(32, '0') + ":0", result);

    // The other bytes keep their 0x11. With 0x08 in the first byte, one extension word of four
    // bytes is shown, bytes 16 to 19 as "00111111"; the remaining twelve bytes still appear as 24
    // zeros.
    broker_->Configure([](centrefake::FakeBroker::Config& c) {
        c.rawStatus[0] = 0x08;
        c.rawStatus[16] = 0x00;
        c.statusSession = -1;
    });
    ASSERT_EQ("0", Call({{"method", "CMD.GetStatus"}}, &result));
    EXPECT_EQ("08" + std::string(30, '1') + "00111111" + std::string(24, '0') + ":-1", result);

    // Errors 10 and 11 map as they do for commands, 12 gives 1303, and any other, here 1, gives
    // the general status code 1200.
    const struct {
        int32_t error;
        const char* code;
    } refusals[] = {{12, "1303"}, {11, "1302"}, {10, "1300"}, {1, "1200"}};
    for (const auto& r : refusals) {
        broker_->Configure([&](centrefake::FakeBroker::Config& c) {
            c.statusResult = 0;
            c.statusError = r.error;
        });
        EXPECT_EQ(r.code, Call({{"method", "CMD.GetStatus"}}));
    }

    Answer("OK");
    ASSERT_EQ("0", Call({{"method", "CMD.ResetCom"}}, &result));
    EXPECT_EQ("OK", result);
    const std::string reset = "\x1BPsid;0\r";
    EXPECT_EQ(std::vector<uint8_t>(reset.begin(), reset.end()), broker_->Written());
    // The list covers the whole test so far, so this loop has to stay ahead of the SendCommand
    // below, whose open does reserve the session.
    for (const centrepipes::SDKComMessage& request : broker_->Requests()) {
        if (request.action == centrepipes::kSdkActionOpenSession) {
            EXPECT_EQ(0, request.withSession); // the reset does not reserve the session
        }
    }
    // A session held by another client refuses commands, but not the reset that frees it.
    broker_->Configure([](centrefake::FakeBroker::Config& c) { c.heldByOther = true; });
    // The broker refuses an open that reserves the session with error 10, hence 1300, and accepts
    // the reset's open, which does not.
    EXPECT_EQ("1300", Call({{"method", "CMD.SendCommand"}, {"command", "Rfv"}}));
    ASSERT_EQ("0", Call({{"method", "CMD.ResetCom"}}, &result));
    broker_->Configure([](centrefake::FakeBroker::Config& c) { c.heldByOther = false; });

    Answer("ERROR CDE");
    // The exchange succeeds in both of these calls; the printer's text decides the code, "ERROR
    // CDE" giving the general reset failure and "Time out" its own code.
    EXPECT_EQ("1202", Call({{"method", "CMD.ResetCom"}}));
    Answer("Time out");
    EXPECT_EQ("1301", Call({{"method", "CMD.ResetCom"}}));
}

} // namespace
