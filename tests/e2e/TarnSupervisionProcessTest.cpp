// "SUPERVISION" end to end: TarnSvc in the console follows the centre service's notification pipe while the
// centre supervises one emulated printer: the printer list with its state, an open cover, and an alert during a
// job answered with one of its buttons.
#include "TarnWithCentre.h"
#include "ScopedEnv.h"
#include "process_support/CentreProcess.h"

#include "TempMachineRoot.h"

#include "platform/Event.h"
#include "platform/Spooler.h"
#include "platform/WinError.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

namespace spl = platform::spooler;
using centrefake::TarnWithCentre;

// The entries are numbered from 1 up to devicetypenb. The driver name given here is what the
// SUPERVISION.List calls pass as "device".
const std::map<std::string, std::string> kDeviceTypes = {
    {"ServiceSupervisionManager.devicetypenb", "1"},
    {"ServiceSupervisionManager.devicetype1drvname", centretest::kSuiteDriver},
    {"ServiceSupervisionManager.devicetype1drvid", "1"},
};

// The JSON-RPC result text of an answer, "" for an error.
std::string ResultOf(const std::string& answer) {
    // Cuts the result out by the lengths of head and tail: an answer with the result "NONE" gives
    // NONE. The tail's text is not compared, so it only fits answers whose id is "1". An empty
    // result also gives "", so callers can't tell it from an error.
    const std::string head = R"({"jsonrpc":"2.0","result":")";
    const std::string tail = R"(","id":"1"})";
    // The size test rejects an answer too short to hold both parts, whose length would otherwise
    // wrap below zero in the substr.
    if (answer.compare(0, head.size(), head) != 0 || answer.size() < head.size() + tail.size()) {
        return "";
    }
    return answer.substr(head.size(), answer.size() - head.size() - tail.size());
}

// Every change made at the printer or the centre reaches the service later, through notifications,
// so each one is polled for with a time limit instead of being checked once.
TEST(SupervisionProcessTest, ListsThePrinterAndShowsAnOpenCover) {
    centrefake::CentreWithPrinter setup("Sup Duvo");
    ASSERT_TRUE(setup.Start());
    centretest::EmulatedPrinter& printer = setup.Printer();
    centretest::CentreService& centre = setup.Centre();
    TarnWithCentre tarn(centre.UniqueId(), kDeviceTypes);
    ASSERT_TRUE(tarn.Connect());

    // Level 2 adds the state to each name, as in "Sup Duvo,READY,PRINTER_READY"; without a level
    // the same call gives the name alone.
    const std::string list = R"({"device":")" + std::string(centretest::kSuiteDriver) + R"(","level":"2"})";
    std::string listed;
    ASSERT_TRUE(tarntest::WaitUntil(
        [&] {
            listed = ResultOf(tarn.Call("SUPERVISION.List", list));
            // Compares the 9 characters of "Sup Duvo," only, so the wait ends as soon as the
            // printer is listed; the exact state is checked after it.
            return listed.compare(0, 9, "Sup Duvo,") == 0;
        },
        20000))
        << listed;
    EXPECT_EQ("Sup Duvo,READY,PRINTER_READY", listed);
    EXPECT_EQ(TarnWithCentre::Result("Sup Duvo"),
              tarn.Call("SUPERVISION.List", R"({"device":")" + std::string(centretest::kSuiteDriver) + R"("})"));
    EXPECT_EQ(TarnWithCentre::Result(""), tarn.Call("SUPERVISION.List", R"({"device":"Another driver"})"));
    EXPECT_EQ(TarnWithCentre::Result("NONE"), tarn.Call("SUPERVISION.GetEvent", R"({"device":"Sup Duvo"})"));
    // The centre already supervises this printer, so adding it again must be refused and not start
    // a second supervision.
    EXPECT_EQ(TarnWithCentre::Error(1101, "(W) Device already supervised"),
              tarn.Call("SUPERVISION.AddDevice", R"({"device":"Sup Duvo"})"));

    ASSERT_TRUE(printer.Control().SetFlag("cover_open", true));
    std::string state;
    EXPECT_TRUE(tarntest::WaitUntil(
        [&] {
            state = tarn.Call("SUPERVISION.GetState", R"({"device":"Sup Duvo"})");
            return state == TarnWithCentre::Result("WARNING,DEF_COVER_OPEN");
        },
        20000))
        << state;
    ASSERT_TRUE(printer.Control().SetFlag("cover_open", false));
    EXPECT_TRUE(tarntest::WaitUntil(
        [&] {
            state = tarn.Call("SUPERVISION.GetState", R"({"device":"Sup Duvo"})");
            return state == TarnWithCentre::Result("READY,PRINTER_READY");
        },
        20000))
        << state;

    // Switched off through the centre: the printer leaves the list.
    EXPECT_EQ(TarnWithCentre::Result("OK"), tarn.Call("SUPERVISION.RemoveDevice", R"({"device":"Sup Duvo"})"));
    EXPECT_TRUE(
        tarntest::WaitUntil([&] { return tarn.Call("SUPERVISION.List", list) == TarnWithCentre::Result(""); }, 20000));
    // The service is stopped before the centre it is connected to, and each must end with exit
    // code 0.
    EXPECT_EQ(0, tarn.Stop());
    EXPECT_EQ(0, centre.Stop());
}

// The shipped TarnSvc.properties (as laid beside the program), with only what places this run elsewhere: its
// own request pipe, the centre's notification pipe and no TCP server. Its device types list the printer.
TEST(SupervisionProcessTest, TheShippedSettingsListTheSuitesPrinter) {
    std::map<std::string, std::string> shipped;
    std::ifstream file(kyvtest::BinDir() + "/TarnSvc.properties");
    ASSERT_TRUE(file.is_open());
    for (std::string line; std::getline(file, line);) {
        // The line is split at its first '=', so a value may itself contain one. Blank lines,
        // comments and lines without '=' are skipped.
        const size_t equals = line.find('=');
        if (line.empty() || line[0] == '#' || equals == std::string::npos) {
            continue;
        }
        // Trailing carriage returns are stripped too, so a file with Windows line ends gives the
        // same values: " b \r" becomes "b". Text of blanks only becomes "".
        auto trim = [](std::string text) {
            const size_t first = text.find_first_not_of(" \t");
            const size_t last = text.find_last_not_of(" \t\r");
            return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
        };
        shipped[trim(line.substr(0, equals))] = trim(line.substr(equals + 1));
    }
    for (const char* own : {"TarnServerManager.serveraddress", "TarnServerManager.uniqueid",
                            "ServiceSupervisionManager.serveraddress", "ServiceSupervisionManager.uniqueid",
                            "DeviceNotificationManager.serveraddress", "DeviceNotificationManager.uniqueid"}) {
        shipped.erase(own);
    }
    // Set after the file has been read, so that it replaces whatever the shipped file says.
    shipped["TarnServerManager.enabletcpatstart"] = "false";

    centrefake::CentreWithPrinter setup("Shipped Duvo");
    ASSERT_TRUE(setup.Start());
    centretest::CentreService& centre = setup.Centre();
    TarnWithCentre tarn(centre.UniqueId(), shipped);
    ASSERT_TRUE(tarn.Connect());
    const std::string list = R"({"device":")" + std::string(centretest::kSuiteDriver) + R"("})";
    std::string listed;
    EXPECT_TRUE(tarntest::WaitUntil(
        [&] {
            listed = tarn.Call("SUPERVISION.List", list);
            return listed == TarnWithCentre::Result("Shipped Duvo");
        },
        20000))
        << listed;
    EXPECT_EQ(0, tarn.Stop());
    EXPECT_EQ(0, centre.Stop());
}

// The job is sent with the cover open, the alert it causes is read through the service, wrong
// answers are tried, and then one of the alert's own buttons is pressed. The press is seen on the
// named event the centre waits for.
TEST(SupervisionProcessTest, AlertDuringAJobIsAnsweredWithItsButton) {
    // Set before anything is started or submitted and, being declared first, restored last, so it
    // covers the whole life of the job.
    kyvtest::ScopedEnv delivery(spl::kDeliveryProgramVariable, kyvtest::BinDir() + "/kyvdeliver");
    centrefake::CentreWithPrinter setup("Alert Duvo");
    ASSERT_TRUE(setup.Start());
    centretest::EmulatedPrinter& printer = setup.Printer();
    centretest::CentreService& centre = setup.Centre();
    const std::string& id = setup.PrinterId();
    ASSERT_TRUE(setup.WaitForSetUp());
    TarnWithCentre tarn(centre.UniqueId(), kDeviceTypes);
    ASSERT_TRUE(tarn.Connect());
    // Waits until the service reports no event, so that the alert found later can only come from
    // this job.
    ASSERT_TRUE(tarntest::WaitUntil(
        [&] {
            return tarn.Call("SUPERVISION.GetEvent", R"({"device":"Alert Duvo"})") == TarnWithCentre::Result("NONE");
        },
        20000));

    // A job that finds the cover open at its first checkpoint: the centre raises an alert with buttons and
    // waits for one of them.
    ASSERT_TRUE(printer.Control().SetFlag("cover_open", true));
    // The literal is split after \x1b because E is a hexadecimal digit: written together, the
    // escape would swallow it and the ESC byte would be lost.
    const std::string text = "\x1b"
                             "Echo;job\r<HEADER><DOC Duplex=0><DUVO><BINARY Size=4>abcd</BINARY></DUVO></DOC>"
                             "<END>\x1b"
                             "Echo;done\r";
    uint32_t job = 0;
    ASSERT_EQ(platform::kErrorSuccess,
              spl::SubmitRawJob(printer.Name(), "card.prn", std::vector<uint8_t>(text.begin(), text.end()), &job));
    std::string event;
    ASSERT_TRUE(tarntest::WaitUntil(
        [&] {
            // ResultOf turns an error into "", so the wait goes on over errors as well as over
            // "NONE".
            event = ResultOf(tarn.Call("SUPERVISION.GetEvent", R"({"device":"Alert Duvo"})"));
            return !event.empty() && event != "NONE";
        },
        30000))
        << event << centre.DebugLog();
    // An event reads as its name, a colon and its buttons separated by commas: "X:RETRY,CANCEL"
    // gives the name X and the first button RETRY. With a single button there is no comma, and
    // substr takes the whole text.
    const size_t colon = event.find(':');
    ASSERT_NE(std::string::npos, colon) << event;
    const std::string name = event.substr(0, colon);
    const std::string buttons = event.substr(colon + 1);
    ASSERT_FALSE(buttons.empty()) << event;
    const std::string button = buttons.substr(0, buttons.find(','));
    const std::map<std::string, std::string> events = {
        {"OK", "Global\\SMB1"}, {"CANCEL", "Global\\SMB2"}, {"RETRY", "Global\\SMB3"}};
    // Has to be fatal, because events.at(button) below throws for a button without an entry.
    ASSERT_EQ(1u, events.count(button)) << event;
    // Held open here too, so that the press can be seen whatever the centre does with it.
    std::unique_ptr<platform::Event> pressed = platform::Event::Create(events.at(button) + id, true, false);
    ASSERT_TRUE(pressed);

    // A button the service doesn't know and a name other than the waiting event's are each refused
    // with their own error. The alert must survive both, since the right answer is accepted after
    // them.
    EXPECT_EQ(TarnWithCentre::Error(-32602, "(E) Invalid params: \\\"action\\\" is \\\"" + name +
                                                ":NONE\\\": it takes EVENT:OK, EVENT:RETRY or EVENT:CANCEL"),
              tarn.Call("SUPERVISION.SetEvent", R"({"device":"Alert Duvo","action":")" + name + R"(:NONE"})"));
    EXPECT_EQ(TarnWithCentre::Error(1105, "(W) Different event waiting for an action"),
              tarn.Call("SUPERVISION.SetEvent", R"({"device":"Alert Duvo","action":"NO_SUCH_EVENT:)" + button + "\"}"));
    EXPECT_EQ(TarnWithCentre::Result("OK"),
              tarn.Call("SUPERVISION.SetEvent", R"({"device":"Alert Duvo","action":")" + name + ":" + button + "\"}"));
    // Checked without waiting: the event must already be set when SetEvent answers OK.
    EXPECT_TRUE(pressed->IsSignalled());
    // The cover is closed only after the press, so the alert can't have gone away by itself before
    // it was answered.
    ASSERT_TRUE(printer.Control().SetFlag("cover_open", false));
    // The centre takes the answer and withdraws the alert.
    EXPECT_TRUE(tarntest::WaitUntil(
        [&] {
            return tarn.Call("SUPERVISION.GetEvent", R"({"device":"Alert Duvo"})") == TarnWithCentre::Result("NONE");
        },
        30000))
        << centre.DebugLog();
    spl::JobRecord record;
    // The outcome is not checked, and a job that failed or whose record is gone ends the wait too.
    // This and the next wait only give the job and its delivery time to finish before the service
    // and the centre are stopped.
    tarntest::WaitUntil(
        [&] {
            return spl::GetJobRecord(job, &record) != platform::kErrorSuccess ||
                   record.state == spl::JobState::Printed || record.state == spl::JobState::Error;
        },
        30000);
    tarntest::WaitUntil([&] { return !spl::IsDeliveryRunning(printer.Name()); }, 5000);
    EXPECT_EQ(0, tarn.Stop());
    EXPECT_EQ(0, centre.Stop());
}

} // namespace
