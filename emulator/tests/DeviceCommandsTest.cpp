// The commands of the device access library: card modes, moves, the magnetic encoder, the restart after
// "Srs" and after a download that takes effect, the LCD panel's reads, answers in pieces, and the bare status
// answer.
#include "EmulatorFixture.h"
#include "TestLink.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using emutest::ReplyText;

class EmulatorDeviceCommands : public emutest::EmulatorFixture {
protected:
    void Request(const std::string& json) {
        std::string answer;
        ASSERT_TRUE(control_.Request(json, &answer)) << control_.LastError();
    }
};

TEST_F(EmulatorDeviceCommands, ModesMovesAndTracks) {
    const struct {
        const char* command;
        const char* reply;
    } kSteps[] = {
        {"Rcim", "(F)"},
        {"Pcim;I", "OK"},
        {"Rcim", "(I)"},
        {"Pcim;X", "ERROR PARAMETRES"},
        {"Pcrm;K", "OK"},
        {"Rcrm", "(K)"},
        {"Pcem;N", "OK"},
        {"Rcem", "(N)"},
        {"Pcrm;N", "ERROR PARAMETRES"},
        {"Si", "OK"},
        {"Siscan", "OK"},
        {"Pmc;I", "OK"},
        {"Pmt;1;7", "OK"},
        {"Pmt;4;1", "ERROR PARAMETRES"},
        {"Dm;1;%AB;C?", "OK"},
        {"Dm;2;", "OK"},
        {"Smw", "OK"},
        {"Rmb;1", "ERROR BLANK TRACK"}, // not read yet
        {"Smr", "OK"},
        {"Rmb;1", "%AB;C?"},
        {"Rmb;2", "ERROR BLANK TRACK"},
        {"Rco;s;1", "4990 6000 "},
        {"Rco;r", "5000 "},
        {"Rsdt", "0"},
        {"Psdt;900", "OK"},
        {"Rsdt", "900"},
        {"Psdt;3601", "ERROR PARAMETRES"},
        {"Psdt;-1", "ERROR PARAMETRES"},
        {"Psdt;", "ERROR PARAMETRES"},
        {"Rsdt", "900"},
        {"Pdx;2", "OK"},
        {"Rdx", "2"},
        {"Pdx;3", "ERROR PARAMETRES"},
    };
    for (const auto& step : kSteps) {
        SCOPED_TRACE(step.command);
        EXPECT_EQ(ReplyText(Exchange(step.command)), step.reply);
    }
    EXPECT_NE(ReplyText(Exchange("Rrt;all")).find("count 212\r\n"), std::string::npos);
}

TEST_F(EmulatorDeviceCommands, AResetRefusesConnectionsForItsTime) {
    Request("{\"op\":\"set_restart\",\"reset_off_ms\":800}");
    EXPECT_EQ(ReplyText(Exchange("Srs")), "OK");
    // Switched off once the answer is out, on again after the set time.
    kyvemu::EmulatorState state;
    bool wentOff = false;
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) {
        ASSERT_TRUE(control_.State(&state));
        if (!state.powered) {
            wentOff = true;
        } else if (wentOff) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(wentOff);
    EXPECT_TRUE(state.powered);
}

// A reset whose answer is held back restarts once that answer is out, not at another link's answer meanwhile.
TEST_F(EmulatorDeviceCommands, AHeldBackResetRestartsAfterItsOwnAnswer) {
    Request("{\"op\":\"set_restart\",\"reset_off_ms\":300}");
    Request("{\"op\":\"set_delay\",\"command\":\"Srs\",\"ms\":1500}");
    auto resetting = Link();
    ASSERT_TRUE(resetting->SendCommand("Srs"));
    // The reset taken, its answer held back; another link is served meanwhile.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(ReplyText(Exchange("Rfv")).empty());
    EXPECT_EQ(ReplyText(resetting->ReadAnswer()), "OK");
    EXPECT_TRUE(resetting->WaitClosed(10000));
}

TEST_F(EmulatorDeviceCommands, ARestartEndsSessionAndClaimAndTakesTheKeptErrorManagement) {
    Request("{\"op\":\"set_restart\",\"reset_off_ms\":100}");
    // The session and the claim end with the restart; "Pem;n;V" holds until it, "Pem;n" across it.
    const struct {
        const char* set;
        const char* before;
        const char* after;
    } kCases[] = {{"Pem;2;V", "2", "0"}, {"Pem;38", "38", "38"}, {"Pem;2;V", "2", "38"}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.set);
        EXPECT_EQ(ReplyText(Exchange(c.set)), "OK");
        EXPECT_EQ(ReplyText(Exchange("Rem;1")), c.before);
        EXPECT_EQ(ReplyText(Exchange("Psid;9")), "OK");
        EXPECT_EQ(ReplyText(Exchange("Pcla;1")), "OK");
        auto link = Link();
        ASSERT_TRUE(link->SendCommand("Srs"));
        EXPECT_EQ(ReplyText(link->ReadAnswer()), "OK");
        EXPECT_TRUE(link->WaitClosed(10000)); // switched off once the answer is out
        // Connections are refused until the printer is on again.
        std::string reply;
        const auto start = std::chrono::steady_clock::now();
        while (reply.empty() && std::chrono::steady_clock::now() - start < std::chrono::seconds(30)) {
            emutest::TestLink again;
            if (again.Connect(emulator_->Host(), emulator_->Port()) && again.SendCommand("Rem;1")) {
                reply = ReplyText(again.ReadAnswer());
            }
        }
        EXPECT_EQ(reply, c.after);
        kyvemu::EmulatorState state;
        ASSERT_TRUE(control_.State(&state));
        EXPECT_EQ(state.session, 0);
        EXPECT_FALSE(state.Flag("claimed"));
    }
}

TEST_F(EmulatorDeviceCommands, LcdReadsOnlyWithThePanel) {
    const char* const kReads[] = {"Clcd;Rfv", "Clcd;Rck", "Clcd;Rbmp"};
    for (const char* read : kReads) {
        EXPECT_EQ(ReplyText(Exchange(read)), "OPT NOT AVAILABLE.") << read;
    }
    ASSERT_TRUE(control_.SetFlag("lcd", true));
    const struct {
        const char* command;
        const char* reply;
    } kCases[] = {
        {"Clcd;Rfv", "1950"},      {"Clcd;Rck", "E0A1"},  {"Clcd;Rbmp", "B0100"},
        {"Clcd;Rxx", "ERROR CDE"}, {"Clcd", "ERROR CDE"}, {"Clcd;Rfv;1", "ERROR CDE"},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(ReplyText(Exchange(c.command)), c.reply) << c.command;
    }
    // A fixed reply still comes first.
    ASSERT_TRUE(control_.SetReply("Clcd;Rbmp", "B9"));
    EXPECT_EQ(ReplyText(Exchange("Clcd;Rbmp")), "B9");
    ASSERT_TRUE(control_.SetFlag("lcd", false));
    EXPECT_EQ(ReplyText(Exchange("Clcd;Rfv")), "OPT NOT AVAILABLE.");
}

TEST_F(EmulatorDeviceCommands, ADownloadThatTakesEffect) {
    Request("{\"op\":\"set_restart\",\"download_effect\":true,\"update_ms\":300,\"restart_ms\":300}");
    ASSERT_TRUE(control_.SetFlag("lcd", true));
    // A version set before the download gives way to the image's.
    ASSERT_TRUE(control_.SetReply("Clcd;Rfv", "L0100"));
    const std::string image = "target=lcd version=L0200 checksum=00C0FFEE\nrest of the image";
    std::string header = "Df;" + std::to_string(image.size()) + ";";
    uint8_t x = 0;
    for (char c : image) {
        x ^= static_cast<uint8_t>(c);
    }
    auto link = Link();
    ASSERT_TRUE(link->Send("\x1b" + header + image + ";" + std::string(1, static_cast<char>(x)) + "\r"));
    EXPECT_EQ(ReplyText(link->ReadAnswer()), "OK");
    // The firmware-update bit, then the restart, then the named versions.
    bool sawUpdating = false;
    bool sawOff = false;
    kyvemu::EmulatorState state;
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) {
        ASSERT_TRUE(control_.State(&state));
        sawUpdating = sawUpdating || state.Flag("firmware_updating");
        sawOff = sawOff || !state.powered;
        if (sawOff && state.powered) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(sawUpdating);
    EXPECT_TRUE(sawOff);
    EXPECT_FALSE(state.Flag("firmware_updating"));
    EXPECT_EQ(ReplyText(Exchange("Clcd;Rfv")), "L0200");
    EXPECT_EQ(ReplyText(Exchange("Clcd;Rck")), "00C0FFEE");
    EXPECT_EQ(ReplyText(Exchange("Clcd;Rbmp")), "B0100");
    EXPECT_EQ(ReplyText(Exchange("Rfv")), "F1301"); // an LCD image leaves the printer's own firmware
    ASSERT_TRUE(control_.SetFlag("lcd", false));
    EXPECT_EQ(ReplyText(Exchange("Clcd;Rfv")), "OPT NOT AVAILABLE.");
}

TEST_F(EmulatorDeviceCommands, AnswersInPiecesAndTheBareStatus) {
    Request("{\"op\":\"set_answer_pieces\",\"size\":2,\"pause_ms\":10}");
    EXPECT_EQ(ReplyText(Exchange("Rfv")), "F1301");
    ASSERT_TRUE(control_.SetFrames(false));
    Request("{\"op\":\"set_bare_status\",\"on\":true}");
    auto link = Link();
    link->HalfClose();
    std::string rest;
    EXPECT_TRUE(link->WaitClosed(5000, &rest));
    EXPECT_EQ(rest, std::string(1, '\0'));
}

} // namespace
