// The printer connectors through a scripted printer link: the commands they send for settings, the
// error-management wrap of a direct link, and what a failing exchange leaves.
#include "TestPaths.h"
#include "KyvBase.h"
#include "LogCapture.h"
#include "Reader/ConcreteReader/PrinterSettingReader.h"
#include "ScriptedDevice.h"
#include "ValueFormattor/FactoryValueFormattor.h"
#include "Writer/ConcreteWriter/PrinterSettingWriter.h"
#include "platform/Text.h"

#include <gtest/gtest.h>

using namespace KyvSettingInternal;
using kyvsettingtest::LogCapture;
using kyvsettingtest::ScriptedDevice;

namespace {

const std::u16string kFolder = platform::Utf8ToUtf16(kyvtest::TestPath("KYVSETTING_FIXTURES") + "/models/CardModel");

// Expected sends and the keys of the scripted answers must carry the framing the connectors put on
// each command; a batch is several framed commands joined in one string.
std::string F(const std::string& text) {
    return ScriptedDevice::Framed(text);
}

// PRN in the compatibility list makes the printer connectors take the setting; the last test
// builds one with DRV alone to see it passed over.
SettingData Setting(const std::string& value, bool bound = true) {
    return SettingData(std::make_unique<SettingType>("PRN;DRV", "TEXT", true), value, bound);
}

class KyvSettingPrinterTest : public ::testing::Test {
protected:
    // The printer's own mode is 3 here, so an exchange that completes ends by putting it back with
    // Pem;3;V.
    KyvSettingPrinterTest() { device_.answers[F("Rem;1")] = "3"; }

    ScriptedDevice device_;
    PrinterSettingWriter writer_{&device_, false,
                                 FactoryValueFormattor::Build(kFolder, ConnectorDescriptor::kPrinter, false)};
    PrinterSettingReader reader_{&device_, false,
                                 FactoryValueFormattor::Build(kFolder, ConnectorDescriptor::kPrinter, true)};
};

} // namespace

TEST_F(KyvSettingPrinterTest, SettingsGoOutAsOneWrappedBatch) {
    SettingData duplex = Setting("2");
    SettingData standby = Setting("900");
    SettingData unbound = Setting("5", false);
    SettingData unformatted = Setting("");
    ASSERT_TRUE(writer_.Set("GDuplexType", &duplex));
    ASSERT_TRUE(writer_.Set("PStandby", &standby));
    ASSERT_TRUE(writer_.Set("IContrast", &unbound));
    ASSERT_TRUE(writer_.Set("IComment", &unformatted)) << "an empty formatted value queues nothing";
    EXPECT_TRUE(device_.sent.empty()) << "nothing is sent before the push";
    // The push first asks for the mode, then puts Pem;2 before the queued commands and sends them
    // as one string in the order of the Set calls, then restores the answered mode. The unbound
    // and the empty setting add no command, so two of the four reach the batch.
    ASSERT_TRUE(writer_.Push(nullptr));
    EXPECT_EQ(device_.sent,
              (std::vector<std::string>{F("Rem;1"), F("Pem;2") + F("Pdx;2") + F("Psdt;900"), F("Pem;3;V")}));
    EXPECT_EQ(device_.opens, 1);
    EXPECT_EQ(device_.closes, 1);
    // The configuration's defaults: a 1024-byte answer and 5 s a command.
    EXPECT_EQ(device_.answerSizes[0], 1024);
    EXPECT_EQ(device_.timeouts[0], 5000);
    EXPECT_TRUE(writer_.PendingCommands().empty());

    // An empty push still wraps its (empty) batch.
    device_.sent.clear();
    ASSERT_TRUE(writer_.Push(nullptr));
    EXPECT_EQ(device_.sent, (std::vector<std::string>{F("Rem;1"), F("Pem;2"), F("Pem;3;V")}));
}

TEST_F(KyvSettingPrinterTest, ThroughTheCentreServiceCommandsGoAlone) {
    device_.quillon = true;
    SettingData duplex = Setting("1");
    ASSERT_TRUE(writer_.Set("GDuplexType", &duplex));
    ASSERT_TRUE(writer_.Push(nullptr));
    // The second push finds an empty queue and still sends: an empty string, with no frame and no
    // bracket.
    ASSERT_TRUE(writer_.Push(nullptr));
    EXPECT_EQ(device_.sent, (std::vector<std::string>{F("Pdx;1"), ""}));

    device_.sent.clear();
    device_.answers[F("Rsdt")] = "1200";
    SettingData standby = Setting("600");
    ASSERT_TRUE(reader_.Get("PStandby", &standby));
    EXPECT_EQ(standby.GetValue(), "1200");
    EXPECT_EQ(device_.sent, (std::vector<std::string>{F("Rsdt")}));
}

TEST_F(KyvSettingPrinterTest, AnErrorModeThatIsNotANumberStopsTheExchange) {
    LogCapture log;
    // The whole answer must be a number: 3a is refused although it starts with a digit.
    for (const char* answer : {"ERROR CDE", "", "3a", " "}) {
        SCOPED_TRACE(answer);
        device_.sent.clear();
        device_.answers[F("Rem;1")] = answer;
        SettingData duplex = Setting("2");
        // Set appends and a failed push keeps the queue, so each of the four rounds adds another
        // Pdx;2 for the push after the loop.
        ASSERT_TRUE(writer_.Set("GDuplexType", &duplex));
        EXPECT_FALSE(writer_.Push(nullptr));
        EXPECT_EQ(device_.sent, (std::vector<std::string>{F("Rem;1")})) << "nothing after the read";
        SettingData standby = Setting("600");
        device_.sent.clear();
        EXPECT_FALSE(reader_.Get("PStandby", &standby));
        EXPECT_EQ(device_.sent, (std::vector<std::string>{F("Rem;1")}));
        EXPECT_EQ(standby.GetValue(), "600");
    }
    EXPECT_TRUE(
        log.Contains(KYVBASE_LOG_WARNING, "PrinterSettingWriter::Get failed : DeviceManager_SendCommand failed"));
    EXPECT_TRUE(
        log.Contains(KYVBASE_LOG_WARNING, "PrinterSettingReader::Get failed : DeviceManager_SendCommand failed"));
    // The queued commands waited, without the exchange prefix; blanks around a number are no fault.
    device_.sent.clear();
    device_.answers[F("Rem;1")] = " 4\r\n";
    ASSERT_TRUE(writer_.Push(nullptr));
    // Equal commands are not merged by key, hence four of them. One Pem;2 stands in front because
    // the failed pushes stopped before adding it.
    EXPECT_EQ(device_.sent[1], F("Pem;2") + F("Pdx;2") + F("Pdx;2") + F("Pdx;2") + F("Pdx;2"));
    EXPECT_EQ(device_.sent[2], F("Pem;4;V"));
}

TEST_F(KyvSettingPrinterTest, AFailedBatchKeepsItsCommandsForTheNextPush) {
    SettingData duplex = Setting("0");
    ASSERT_TRUE(writer_.Set("GDuplexType", &duplex));
    // Sends count from zero, so 1 is the batch: the mode query passes and Pem;2 is already in the
    // queue when the sending fails. Setting -1 switches the failure off.
    device_.failSendNumber = 1;
    EXPECT_FALSE(writer_.Push(nullptr));
    EXPECT_EQ(device_.closes, 1);
    device_.failSendNumber = -1;
    device_.sent.clear();
    ASSERT_TRUE(writer_.Push(nullptr));
    // The prefix of the failed push stays in front of the commands.
    EXPECT_EQ(device_.sent[1], F("Pem;2") + F("Pem;2") + F("Pdx;0"));

    // A link that does not open: nothing sent, nothing closed.
    device_.openFails = true;
    device_.sent.clear();
    ASSERT_TRUE(writer_.Set("GDuplexType", &duplex));
    EXPECT_FALSE(writer_.Push(nullptr));
    EXPECT_TRUE(device_.sent.empty());
    // The failed push and its repeat closed the link once each; an open that fails adds no close.
    EXPECT_EQ(device_.closes, 2);
}

TEST_F(KyvSettingPrinterTest, ReaderAsksOneSettingAWrappedCommand) {
    device_.answers[F("Rdx")] = "1";
    SettingData duplex = Setting("0");
    ASSERT_TRUE(reader_.Get("GDuplexType", &duplex));
    EXPECT_EQ(duplex.GetValue(), "1");
    // "Pem;2" on its own: each command has its own reply, and the value is the query's.
    EXPECT_EQ(device_.sent, (std::vector<std::string>{F("Rem;1"), F("Pem;2"), F("Rdx"), F("Pem;3;V")}));

    // A key without a command is not asked: unbound, and no failure.
    device_.sent.clear();
    SettingData noQuery = Setting("x");
    ASSERT_TRUE(reader_.Get("PNoQuery", &noQuery));
    EXPECT_FALSE(noQuery.IsBound());
    EXPECT_TRUE(device_.sent.empty());

    // A failed restore fails the read and leaves the setting as it was.
    device_.failSendNumber = 3;
    // Send 3 is the restore, after the answer to Rdx has come. The setting is filled only once the
    // restore succeeds, so the value already received is dropped.
    SettingData again = Setting("0");
    EXPECT_FALSE(reader_.Get("GDuplexType", &again));
    EXPECT_EQ(again.GetValue(), "0");
    EXPECT_TRUE(again.IsBound());
}

TEST_F(KyvSettingPrinterTest, WithoutADeviceEveryRequestFails) {
    LogCapture log;
    PrinterSettingWriter writer(nullptr, false,
                                FactoryValueFormattor::Build(kFolder, ConnectorDescriptor::kPrinter, false));
    PrinterSettingReader reader(nullptr, false,
                                FactoryValueFormattor::Build(kFolder, ConnectorDescriptor::kPrinter, true));
    SettingData duplex = Setting("1");
    // Set only queues and needs no device, so the lack of one shows at the push.
    EXPECT_TRUE(writer.Set("GDuplexType", &duplex));
    EXPECT_FALSE(writer.Push(nullptr));
    EXPECT_FALSE(reader.Get("GDuplexType", &duplex));
    EXPECT_TRUE(log.Contains(KYVBASE_LOG_ERROR, "PrinterSettingWriter::Push failed : no device interface"));
    EXPECT_TRUE(log.Contains(KYVBASE_LOG_ERROR, "PrinterSettingReader::Get failed : no device interface"));
    // Settings of other connectors are not the printer's.
    SettingData other(std::make_unique<SettingType>("DRV", "TEXT", true), "x", true);
    // Both calls return true even without a device, so the compatibility check comes before the
    // device check, and a setting meant for DRV alone is skipped as a success.
    EXPECT_TRUE(writer.Push(&other));
    EXPECT_TRUE(reader.Get("GDuplexType", &other));
}
