// The virtual language monitor against a fake broker of the printer: the checkpoints reach the centre after
// the pieces that end with their tags, every byte reaches the printer, and a cancel or a write failure stops
// the job.
#include "FakeJobBroker.h"
#include "VirtualLMManager.h"

#include "../../Include/PrintLog.h"
#include "TempMachineRoot.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace Tarn;

namespace {

const std::string kPrinter = "Card printer";

// One card: a two-sided document, a high-resolution option, a panel of zeros (neither ESC nor CR), a magnetic
// block, the end. Printer commands stand between the tags.
std::string CardStream() {
    // The six zero bytes are added as a string of their own, because a literal would end at the
    // first zero. Each Size value must equal the number of bytes that follow its tag. The whole
    // stream is 179 bytes long.
    return std::string("\x1bPsync;1;0\r<HEADER>\x1bPps;0\r</HEADER><DOC Duplex=1>\x1bPsync;3;1\r") +
           "<OPTION Dpi=600x300><DUVO><FACE><BINARY Size=6>" + std::string(6, '\0') + "</BINARY></FACE>" +
           "<MAG Size=3>abc</MAG></DUVO></DOC><END>\x1bPsync;1;1\r";
}

class VirtualLMManagerTest : public ::testing::Test {
protected:
    // The broker is a member and so already exists here; the printer is registered under the same
    // id so that the monitor can find it. If either check fails, GoogleTest skips the test body.
    void SetUp() override {
        ASSERT_TRUE(printtest::AddTestPrinter(kPrinter, printerId));
        ASSERT_TRUE(broker.Ok());
    }
    // The time-out is passed as text, the way the configuration holds it, so a test can also hand
    // over a malformed one.
    std::unique_ptr<VirtualLMManager> Monitor(const std::string& timeout = "90000") {
        std::unique_ptr<IVirtualLMManager> created = VirtualLMManager::Create({kKeyLMPrintingTimeout}, {timeout});
        return std::unique_ptr<VirtualLMManager>(static_cast<VirtualLMManager*>(created.release()));
    }

    kyvtest::TempMachineRoot root;
    // Must stay ahead of the broker: members are built in the order they are declared, and the
    // broker takes this id as its argument.
    std::string printerId = printtest::MakePrinterId(51);
    printtest::FakeJobBroker broker{printerId};
};

} // namespace

TEST_F(VirtualLMManagerTest, SendsCheckpointsInStreamOrderAndEveryByte) {
    const std::string stream = CardStream();
    std::unique_ptr<VirtualLMManager> monitor = Monitor();
    ASSERT_TRUE(monitor->Initialize(kPrinter));
    ASSERT_TRUE(monitor->StartDoc());
    EXPECT_TRUE(monitor->IsConnected());
    // The same number is expected in each request after the opening one, which carries -1 because
    // there is no session yet.
    EXPECT_EQ(monitor->GetSessionId(), 2);
    uint32_t written = 99;
    EXPECT_TRUE(monitor->WriteDoc(reinterpret_cast<const uint8_t*>(stream.data()), uint32_t(stream.size()), &written));
    EXPECT_EQ(written, stream.size());
    EXPECT_TRUE(monitor->EndDoc());

    const std::vector<std::string> checkpoints = {"open", "cp6", "cp8", "cp1", "cp4", "cp2", "cp5", "cp7", "close"};
    EXPECT_EQ(broker.MonitorEvents(), checkpoints);
    EXPECT_EQ(broker.Written(), stream);
    const std::vector<std::string> events = broker.Events();
    EXPECT_NE(std::find(events.begin(), events.end(), "write6"), events.end()) << "the blank panel went out alone";
    EXPECT_EQ(events.front(), "open");
    // The centre's session comes first and the port second; at the end the port is the last to
    // close.
    EXPECT_EQ(events[1], "port-open");
    EXPECT_EQ(events.back(), "port-close");
    // The card checkpoint follows the piece that ends with its tag.
    const auto ss = std::find(events.begin(), events.end(), "cp1");
    // Guards the step back on the next line. If cp1 were missing, ss would be the end of the list
    // and the event before it would be port-close, so the comparison would still fail.
    ASSERT_NE(ss, events.begin());
    // The tag is six characters long, hence write6.
    EXPECT_EQ(*(ss - 1), "write6") << "<DUVO> is the last tag of the piece before the checkpoint";
    for (const centrepipes::LMComMessage& request : broker.MonitorRequests()) {
        EXPECT_EQ(request.jobId, 0);
        EXPECT_EQ(request.session, request.command == centrepipes::kLmCommandOpenSession ? -1 : 2);
    }
}

TEST_F(VirtualLMManagerTest, FollowsTheStreamOverManyBuffers) {
    const std::string stream = CardStream();
    std::unique_ptr<VirtualLMManager> monitor = Monitor();
    ASSERT_TRUE(monitor->Initialize(kPrinter));
    ASSERT_TRUE(monitor->StartDoc());
    // Every cut position, three bytes at a time.
    for (size_t at = 0; at < stream.size(); at += 3) {
        // The last call gets what is left: 179 bytes make 59 calls of three and one of two. The
        // call at offset 9 ends with the "<" of the first tag, whose name arrives only with the
        // following calls, so the monitor has to keep its place in the stream between calls.
        const size_t size = std::min<size_t>(3, stream.size() - at);
        uint32_t written = 0;
        ASSERT_TRUE(monitor->WriteDoc(reinterpret_cast<const uint8_t*>(stream.data() + at), uint32_t(size), &written));
        // Each call must report all its bytes as taken, even when it ends in the middle of a tag.
        ASSERT_EQ(written, size);
    }
    monitor->EndDoc();
    EXPECT_EQ(broker.Written(), stream);
    const std::vector<std::string> checkpoints = {"open", "cp6", "cp8", "cp1", "cp4", "cp2", "cp5", "cp7", "close"};
    EXPECT_EQ(broker.MonitorEvents(), checkpoints);
}

TEST_F(VirtualLMManagerTest, CheckpointsOnlyForTheirConditions) {
    // Near misses of the tags in CardStream, such as Duplex=0, an option other than Dpi and a
    // panel of size zero, along with an unknown tag. Only two checkpoints may result, yet every
    // byte must still reach the printer.
    const std::string stream = "<DOC Duplex=0><OPTION Dpi=300x300><OPTION Res=600x300><OPTION Dpi=1200x300>"
                               "<HEADER><FACE><BINARY Size=0></BINARY><FOO></DOC>";
    std::unique_ptr<VirtualLMManager> monitor = Monitor();
    ASSERT_TRUE(monitor->Initialize(kPrinter));
    ASSERT_TRUE(monitor->StartDoc());
    uint32_t written = 0;
    EXPECT_TRUE(monitor->WriteDoc(reinterpret_cast<const uint8_t*>(stream.data()), uint32_t(stream.size()), &written));
    monitor->EndDoc();
    EXPECT_EQ(broker.MonitorEvents(), (std::vector<std::string>{"open", "cp8", "cp5", "close"}));
    EXPECT_EQ(broker.Written(), stream);
}

TEST_F(VirtualLMManagerTest, CancelAtACardStopsTheJob) {
    // A result of 0 for the card checkpoint is how the centre cancels the job.
    broker.Configure(
        [](printtest::FakeJobBroker::Config& c) { c.checkpointResults[centrepipes::kLmCheckpointSs] = 0; });
    const std::string stream = CardStream();
    std::unique_ptr<VirtualLMManager> monitor = Monitor();
    ASSERT_TRUE(monitor->Initialize(kPrinter));
    ASSERT_TRUE(monitor->StartDoc());
    uint32_t written = 99;
    // A cancel is not a write failure: the call succeeds but reports zero bytes, even though the
    // pieces up to the card tag have already gone out. ServicePrintManager turns this pair into
    // 1705, and a failed write into 1600.
    EXPECT_TRUE(monitor->WriteDoc(reinterpret_cast<const uint8_t*>(stream.data()), uint32_t(stream.size()), &written));
    EXPECT_EQ(written, 0u);
    const std::string sent = broker.Written();
    // The tag itself was sent, since its checkpoint follows the piece. That makes 80 bytes before
    // it and 6 for the tag.
    EXPECT_EQ(sent, stream.substr(0, stream.find("<DUVO>") + 6));
    written = 99;
    EXPECT_TRUE(monitor->WriteDoc(reinterpret_cast<const uint8_t*>("<END>"), 5, &written));
    EXPECT_EQ(written, 0u);
    EXPECT_EQ(broker.Written(), sent) << "nothing more after a cancel";
    monitor->EndDoc();
    // The session is still closed after a cancel, and the <END> handed over later brings no
    // checkpoint.
    EXPECT_EQ(broker.MonitorEvents(), (std::vector<std::string>{"open", "cp6", "cp8", "cp1", "close"}));
}

TEST_F(VirtualLMManagerTest, AFailedWriteAsksForConnectivityAndIsRetried) {
    // The fourth write is the piece that ends with <DUVO>.
    broker.Configure([](printtest::FakeJobBroker::Config& c) { c.writeFailing = 4; });
    const std::string stream = CardStream();
    std::unique_ptr<VirtualLMManager> monitor = Monitor();
    ASSERT_TRUE(monitor->Initialize(kPrinter));
    ASSERT_TRUE(monitor->StartDoc());
    uint32_t written = 0;
    // Fails, but written still counts the pieces that went out before the failure, so the caller
    // knows where to go on.
    EXPECT_FALSE(monitor->WriteDoc(reinterpret_cast<const uint8_t*>(stream.data()), uint32_t(stream.size()), &written));
    const size_t duvoEnd = stream.find("<DUVO>") + 6;
    // The search starts at the character just before <DUVO>, the ">" that closes the option tag.
    // The piece therefore starts at 80 and ends at 86.
    const size_t pieceStart = stream.rfind('>', duvoEnd - 7) + 1;
    EXPECT_EQ(written, pieceStart);
    EXPECT_EQ(broker.Written(), stream.substr(0, pieceStart));
    EXPECT_EQ(broker.MonitorEvents().back(), "cp3") << "Connectivity, and no Ss for the failed piece";

    // The caller hands over the rest: the failed piece goes out first, alone.
    const std::string rest = stream.substr(written);
    // Returns false although the piece went out this time. The call stops after it and reports its
    // 6 bytes, so a caller has to move on by written and not take false to mean that nothing was
    // sent.
    EXPECT_FALSE(monitor->WriteDoc(reinterpret_cast<const uint8_t*>(rest.data()), uint32_t(rest.size()), &written));
    EXPECT_EQ(written, duvoEnd - pieceStart);
    const std::string tail = stream.substr(duvoEnd);
    EXPECT_TRUE(monitor->WriteDoc(reinterpret_cast<const uint8_t*>(tail.data()), uint32_t(tail.size()), &written));
    EXPECT_EQ(written, tail.size());
    monitor->EndDoc();
    EXPECT_EQ(broker.Written(), stream);
    // The piece sent again brings no card checkpoint, so cp3 stands where cp1 would be and cp1
    // does not appear at all.
    EXPECT_EQ(broker.MonitorEvents(),
              (std::vector<std::string>{"open", "cp6", "cp8", "cp3", "cp4", "cp2", "cp5", "cp7", "close"}));
}

TEST_F(VirtualLMManagerTest, StatesTimeOutAndRefusals) {
    // Commas between digits are ignored, and text that is not a number gives 0.
    EXPECT_EQ(Monitor("90,000")->GetPrintingTimeout(), 90000u);
    EXPECT_EQ(Monitor("soon")->GetPrintingTimeout(), 0u);

    std::unique_ptr<VirtualLMManager> monitor = Monitor();
    // Set to a value other than zero before each refused write, to show that the refusal resets
    // it.
    uint32_t written = 5;
    EXPECT_FALSE(monitor->StartDoc());
    EXPECT_FALSE(monitor->WriteDoc(reinterpret_cast<const uint8_t*>("x"), 1, &written));
    EXPECT_EQ(written, 0u);
    EXPECT_FALSE(monitor->Initialize(std::string(220, 'p'))) << "longer than the printer instance field";
    // The refused name above has not used up the monitor: it can still be initialised once.
    ASSERT_TRUE(monitor->Initialize(kPrinter));
    EXPECT_FALSE(monitor->Initialize(kPrinter));
    written = 5;
    EXPECT_FALSE(monitor->WriteDoc(reinterpret_cast<const uint8_t*>("x"), 1, &written)) << "before StartDoc";
    EXPECT_EQ(written, 0u);
    EXPECT_FALSE(monitor->EndDoc());

    broker.Configure([](printtest::FakeJobBroker::Config& c) { c.openResult = 0; });
    EXPECT_FALSE(monitor->StartDoc()) << "the centre refused the document";
    // The refusal puts the monitor back to where it was before StartDoc. The events show that the
    // port was not opened either.
    EXPECT_EQ(monitor->GetState(), VirtualLMManager::kStateInitialized);
    EXPECT_EQ(broker.Events(), (std::vector<std::string>{"open"}));
}

TEST_F(VirtualLMManagerTest, WithoutTheCentreTheJobIsNotMonitoredNorWritten) {
    // A printer whose broker pipe does not exist: the session request is bypassed, the port is not opened.
    const std::string otherId = printtest::MakePrinterId(52);
    ASSERT_TRUE(printtest::AddTestPrinter("Other printer", otherId));
    // The test reads the monitor's message from the log file, so logging has to be on, and at
    // debug level, before the monitor runs.
    SetLogEnabled(true);
    SetLogLevel(kLogDebug);
    std::unique_ptr<VirtualLMManager> monitor = Monitor();
    ASSERT_TRUE(monitor->Initialize("Other printer"));
    // A centre that cannot be reached does not stop the document from starting, unlike one that
    // answers with a refusal. The write below then fails because there is no open port, while
    // EndDoc still succeeds for the started document.
    EXPECT_TRUE(monitor->StartDoc());
    EXPECT_FALSE(monitor->IsConnected());
    uint32_t written = 5;
    const std::string stream = CardStream();
    EXPECT_FALSE(monitor->WriteDoc(reinterpret_cast<const uint8_t*>(stream.data()), uint32_t(stream.size()), &written));
    EXPECT_EQ(written, 0u);
    EXPECT_TRUE(monitor->EndDoc());
    // The fixture's broker serves the first printer's id, so it must not have seen anything of
    // this job.
    EXPECT_TRUE(broker.Events().empty());
    // The log switch is not part of the fixture, so it is turned off again here to keep it from
    // carrying over into later tests.
    SetLogEnabled(false);

    // The monitor says which open failure it met: the pipe stayed absent (code 1, ERROR_FILE_NOT_FOUND).
    std::ifstream file(root.Path() + "/log/debug.log");
    std::stringstream text;
    text << file.rdbuf();
    // With the C++ escapes resolved, the pipe name is \\.\pipe\ExtCom followed directly by the
    // printer's id.
    const std::string expected = "[VirtualLMManager] [CommunicateWithQL] [Unable to open named pipe code 1 "
                                 "\\\\.\\pipe\\ExtCom" +
                                 otherId + " (0x00000002)] [Printer instance: Other printer]";
    EXPECT_NE(text.str().find(expected), std::string::npos) << text.str();
}
