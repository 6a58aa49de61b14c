// "CMD" end to end: TarnSvc in the console, the centre service supervising one emulated printer, and the
// printer commands and status readings that travel through the centre's broker to the emulator.
#include "TarnWithCentre.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

using centrefake::TarnWithCentre;

std::string Hex(const std::array<uint8_t, 32>& raw) {
    std::string text;
    char digits[3];
    for (uint8_t byte : raw) {
        std::snprintf(digits, sizeof(digits), "%02X", byte);
        text += digits;
    }
    return text;
}

TEST(CmdProcessTest, CommandsAndStatusReachTheEmulatorThroughTheCentre) {
    centrefake::CentreWithPrinter setup("Cmd Duvo");
    ASSERT_TRUE(setup.Start());
    centretest::EmulatedPrinter& printer = setup.Printer();
    centretest::CentreService& centre = setup.Centre();
    // The centre takes printer sessions once its status manager has set the printer up.
    ASSERT_TRUE(setup.WaitForSetUp());
    // Its debug lines join the centre's in the machine's debug log, which a failure prints.
    TarnWithCentre tarn(centre.UniqueId(), {{"TarnService.log", "true"}});
    ASSERT_TRUE(tarn.Connect());

    const std::string device = R"("device":"Cmd Duvo")";
    // The centre takes the printer's session for its own work now and then (its set-up right after the
    // supervision starts, its printer events, each for at most its session time-out of 15 to 30 s); a client
    // is told so ("1300") and asks again later. While the centre sets the printer up it may also break off an
    // open ("1201"): the first command is asked again until the set-up is over.
    const std::string reserved = TarnWithCentre::Error(1300, "(W) Communication session already reserved");
    const std::string failed = TarnWithCentre::Error(1201, "(E) Send command error");
    auto callWhenFree = [&](const std::string& method, const std::string& params, bool settling = false) {
        std::string answer;
        tarntest::WaitUntil(
            [&] {
                answer = tarn.Call(method, params);
                return answer != reserved && (!settling || answer != failed);
            },
            35000);
        return answer;
    };
    EXPECT_EQ(TarnWithCentre::Result("F1301"),
              callWhenFree("CMD.SendCommand", "{" + device + R"(,"command":"Rfv"})", true))
        << centre.DebugLog();

    // 1025 bytes on the wire (ESC, 1023 bytes of text, CR) go to the centre in two pieces and reach the
    // printer whole.
    const std::string text = "Echo;" + std::string(1018, 'k');
    EXPECT_EQ(TarnWithCentre::Result(std::string(1018, 'k')),
              callWhenFree("CMD.SendCommand", "{" + device + R"(,"command":")" + text + R"(","timeout":"10000"})"));
    std::vector<kyvemu::EmulatorJournalEntry> journal;
    ASSERT_TRUE(printer.Control().Journal(&journal));
    bool whole = false;
    for (const auto& entry : journal) {
        whole = whole || (entry.kind == "command" && entry.bytes == "\x1B" + text + "\r");
    }
    EXPECT_TRUE(whole);

    // The raw status as the printer reports it, then ":" and the printer's current session.
    kyvemu::EmulatorState state;
    ASSERT_TRUE(printer.Control().State(&state));
    const std::string status = tarn.Call("CMD.GetStatus", "{" + device + "}");
    EXPECT_EQ(0u, status.find(R"({"jsonrpc":"2.0","result":")" + Hex(state.raw) + ":")) << status;

    // The reset frees the session whoever holds it.
    // (The centre's own work on the printer may make one reset fail: "1202", asked again.)
    std::string reset;
    tarntest::WaitUntil(
        [&] {
            reset = tarn.Call("CMD.ResetCom", "{" + device + "}");
            return reset != TarnWithCentre::Error(1202, "(E) Reset communication error");
        },
        45000);
    EXPECT_EQ(TarnWithCentre::Result("OK"), reset) << centre.DebugLog();
    EXPECT_EQ(TarnWithCentre::Error(-32602, "(E) Invalid params: \\\"command\\\" is missing"),
              tarn.Call("CMD.SendCommand", "{" + device + "}"));
    // A printer the spooler does not know is refused where it is named, with the printers there are.
    EXPECT_EQ(TarnWithCentre::Error(1100, "(W) Device not found: no printer \\\"Nobody\\\" on this machine; its "
                                          "printers: \\\"Cmd Duvo\\\""),
              tarn.Call("CMD.SendCommand", R"({"device":"Nobody","command":"Rfv"})"));
    EXPECT_EQ(0, tarn.Stop());
    EXPECT_EQ(0, centre.Stop());
}

} // namespace
