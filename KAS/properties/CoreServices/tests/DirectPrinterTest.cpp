// The direct printer connection ("kyvsdk") against an emulated spooler printer: the session's claim, its
// commands, the status read beside it, and stop events set by another process.
#include "TestPaths.h"
#include "properties/CoreServices/IDeviceCommunicationManager.h"
#include "properties/CoreServices/KyvMclInterface.h"
#include "PrinterIdLookup.h"
#include "PrinterTestSupport.h"
#include "TestLogger.h"

#include "KyvSetting.h"

#include "ChildProcess.h"

#include "platform/Event.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>

using namespace coreservices;
using coreservicestest::Framed;

namespace {

// Runs device communication managers, and the printer link and settings library that work over
// them, against an emulated printer that the fixture starts before each test. The tests look at
// both ends: results and log lines on the caller's side, and on the printer's side whether a
// session claims it and which commands it received. A manager is created initialized but closed,
// so a test opens it before sending, and the claim is expected to go when the manager or link is
// closed or deleted.
class DirectPrinter : public coreservicestest::EmulatedPrinterTest {
protected:
    void SetUp() override { StartPrinter("Direct Duvo", false); }

    // Gives the caller an initialized manager that is not yet open. The check is an EXPECT because
    // ASSERT returns without a value and so cannot stand in a function that returns one.
    std::unique_ptr<IDeviceCommunicationManager> Connection() {
        std::unique_ptr<IDeviceCommunicationManager> connection(CreateDeviceCommunicationManager(&logger_, u"kyvsdk"));
        EXPECT_TRUE(connection->Initialize());
        return connection;
    }

    // Outlives the managers and links that get its address, since those are locals of the test
    // bodies.
    coreservicestest::TestLogger logger_;
};

// Frames the text, sends it and returns the answer up to its first zero byte. The buffer starts
// zeroed, so a command that writes no answer yields an empty string; success is told by sent
// alone.
std::string Send(IDeviceCommunicationManager& connection, const std::string& text, bool* sent) {
    std::string command = Framed(text);
    char answer[1024] = {};
    int length = 0;
    *sent = connection.SendCommand(command.data(), static_cast<int>(command.size()), answer, sizeof(answer), &length);
    return std::string(answer);
}

} // namespace

TEST_F(DirectPrinter, SessionClaimsSendsAndReadsStatusBesideIt) {
    std::unique_ptr<IDeviceCommunicationManager> connection = Connection();
    ASSERT_TRUE(connection->Open(Name16().c_str(), nullptr, 1));
    EXPECT_NE(PrinterSession(), 0);
    // A second Open of the same manager fails and the session keeps working.
    EXPECT_FALSE(connection->Open(Name16().c_str(), nullptr, 1));
    bool sent = false;
    EXPECT_EQ(Send(*connection, "Rfv", &sent), "F1301");
    EXPECT_TRUE(sent);

    // The status is read on a device of its own, unclaimed, while the session holds the printer; it needs
    // exactly 32 bytes.
    std::unique_ptr<IDeviceCommunicationManager> other = Connection();
    uint8_t status[32] = {};
    EXPECT_TRUE(other->GetRawStatus(Name16().c_str(), status, 32));
    EXPECT_FALSE(other->GetRawStatus(Name16().c_str(), status, 31));
    EXPECT_EQ(connection->GetRawStatusBufferSize(), 32);

    EXPECT_TRUE(connection->Close());
    EXPECT_TRUE(WaitUnclaimed());
    // With no session left, a second Close reports failure, and so does a command.
    EXPECT_FALSE(connection->Close());
    Send(*connection, "Rfv", &sent);
    EXPECT_FALSE(sent);
    // Opened again after Close; deleting an open manager closes it.
    ASSERT_TRUE(connection->Open(Name16().c_str(), nullptr, 1));
    connection.reset();
    EXPECT_TRUE(WaitUnclaimed());
    EXPECT_TRUE(logger_.Has("[INFO   ] [DeviceCommunicationKyvSDKManager] [Open] [device: Direct Duvo] [stopevent: ] "
                            "[pass] {DeviceCommunicationKyvSDKManager::Open}"));
}

TEST_F(DirectPrinter, StopEventNamesBelow32CharactersOnly) {
    const struct {
        size_t length;
        bool opens;
    } cases[] = {{31, true}, {32, false}, {0, true}};
    for (const auto& c : cases) {
        std::unique_ptr<IDeviceCommunicationManager> connection = Connection();
        std::u16string name(c.length, u's');
        EXPECT_EQ(connection->Open(Name16().c_str(), name.c_str(), 1), c.opens) << c.length;
        if (!c.opens) {
            // The refused Open left the printer unclaimed.
            EXPECT_EQ(PrinterSession(), 0);
        }
        // The claim must be gone before the next round: after the 31-character case has opened,
        // the 32-character case expects session 0 right after its refused Open.
        connection.reset();
        EXPECT_TRUE(WaitUnclaimed());
    }
}

TEST_F(DirectPrinter, StopEventSetByAnotherProcessEndsADelayedCommand) {
    std::unique_ptr<IDeviceCommunicationManager> connection = Connection();
    ASSERT_TRUE(connection->Open(Name16().c_str(), u"h7stop", 1));
    // The printer takes 20 s to answer; the command would wait its 30 s time-out.
    ASSERT_TRUE(printer_->Control().Delay(20000));
    auto go = platform::Event::Create("Global\\KyvCoreServicesTestGo", true, false);
    ASSERT_NE(go, nullptr);
    // The manager was opened with h7stop, but the event it reacts to carries that name behind the
    // prefix KyvDeviceCommunication in the Global namespace, so the child is given the full name.
    kyvtest::ChildProcess setter(kyvtest::TestsDir() + "/portmem_set_event",
                                 {"Global\\KyvCoreServicesTestGo", "Global\\KyvDeviceCommunicationh7stop", "300"});
    go->Set();
    auto start = std::chrono::steady_clock::now();
    bool sent = true;
    Send(*connection, "Rfv", &sent);
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_FALSE(sent);
    // Ten seconds is below both the printer's 20 s delay and the 30 s time-out, so neither of them
    // can have ended the command.
    EXPECT_LT(took, std::chrono::seconds(10));
    int code = -1;
    EXPECT_TRUE(setter.Wait(10000, &code));
    EXPECT_EQ(code, 0);
    printer_->Control().Delay(0);
}

TEST_F(DirectPrinter, DeviceLinkOpensSendsWithItsTimeOutAndClosesWhenDeleted) {
    std::unique_ptr<IKyvMclInterface> link(CreateKyvMclInterface(&logger_, "kyvsdk", Name()));
    ASSERT_NE(link, nullptr);
    EXPECT_FALSE(link->IsQuillonConnection());
    ASSERT_TRUE(link->Open());
    std::string command = Framed("Rfv");
    char answer[1024] = {};
    int length = 0;
    // The link hands its last argument to the manager as the command time-out, which the
    // SetCommandTimeout line with 10000 below confirms.
    EXPECT_TRUE(
        link->SendCommand(command.data(), static_cast<int>(command.size()), answer, sizeof(answer), &length, 10000));
    EXPECT_STREQ(answer, "F1301");
    EXPECT_TRUE(logger_.Has("[INFO   ] [DeviceCommunicationKyvSDKManager] [SetCommandTimeout] [10000] "
                            "{DeviceCommunicationKyvSDKManager::SetCommandTimeout}"));
    EXPECT_NE(PrinterSession(), 0);
    link.reset();
    EXPECT_TRUE(WaitUnclaimed());

    std::unique_ptr<IKyvMclInterface> nowhere(CreateKyvMclInterface(nullptr, "kyvsdk", "No Such Printer"));
    EXPECT_FALSE(nowhere->Open());
    EXPECT_FALSE(nowhere->Close());
}

TEST_F(DirectPrinter, SettingsLibraryWritesThroughTheLinkInsideTheBracket) {
    std::unique_ptr<IKyvMclInterface> link(CreateKyvMclInterface(&logger_, "kyvsdk", Name()));
    ASSERT_NE(link, nullptr);
    const std::u16string models = QString::fromStdString(kyvtest::TestPath("KYVSETTING_MODELS")).toStdU16String();
    KyvSettingHandle handle = KyvSetting_Create("PRN,RW", Name16().c_str(), u"CardModel", models.c_str(), link.get());
    ASSERT_NE(handle, nullptr);
    // Forgets what creating the handle sent, so the list read later holds the commands of the
    // write and the delete.
    ClearCommands();
    ASSERT_EQ(KyvSetting_SetValue(handle, "PStandby", "900"), 1);
    ASSERT_EQ(KyvSetting_PushValue(handle, "PStandby"), 1);
    KyvSetting_Delete(handle);
    std::vector<std::string> received = Commands();
    // Gives the end iterator for a command that was not received. The end compares after each
    // found position, so the three ASSERTs must come before the order is compared.
    auto at = [&](const std::string& text) { return std::find(received.begin(), received.end(), text); };
    // A direct link: the settings library brackets its write itself, restoring the printer's value.
    ASSERT_NE(at("Rem;1"), received.end());
    ASSERT_NE(at("Psdt;900"), received.end());
    ASSERT_NE(at("Pem;0;V"), received.end());
    EXPECT_LT(at("Rem;1"), at("Psdt;900"));
    EXPECT_LT(at("Psdt;900"), at("Pem;0;V"));
    EXPECT_TRUE(logger_.Has("[INFO   ] [DeviceCommunicationKyvSDKManager] [Open] [device: Direct Duvo] [stopevent: ] "
                            "[pass] {DeviceCommunicationKyvSDKManager::Open}"));
    // The link still exists here and the test never opened or closed it, so the claim was taken
    // and released during the settings calls.
    EXPECT_TRUE(WaitUnclaimed());
}
