// The device-communication and information services of a printer that the centre service supervises
// ("QuillonSvc -csl" in the console, its emulated printer): commands through the broker without the
// error-management bracket, and the information the centre publishes.
#include "TestPaths.h"
#include "DeviceCom01ServiceManager.h"
#include "Info01ServiceManager.h"
#include "PrinterTestSupport.h"
#include "ServiceExchange.h"
#include "TestHostContext.h"
#include "TestLogger.h"

#include "WaitUntil.h"

#include "centrepipes/SDKComMessage.h"

#include <algorithm>
#include <map>
#include <memory>
#include <sstream>

using namespace coreservices;
using coreservicestest::Exchange;
using coreservicestest::Execute;
using coreservicestest::FunctionText;

namespace {

class SupervisedServices : public coreservicestest::EmulatedPrinterTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(context_.Initialize());
        StartPrinter("Supervised Duvo", true);
        centretest::CentreService::EnableDebugLog();
        ASSERT_TRUE(centre_.Start());
        ASSERT_FALSE(centre_.WaitForSupervision(printer_->Name(), 30000).empty()) << centre_.DebugLog();
    }
    void TearDown() override { EXPECT_EQ(centre_.Stop(), 0); }

    // The device-communication service in supervised mode on the printer's connectors, initialised; null if it
    // does not initialise.
    std::unique_ptr<DeviceCom01ServiceManager> SupervisedDevice() {
        auto device =
            std::make_unique<DeviceCom01ServiceManager>(&context_,
                                                        QStringList{"ConnectorsDescription", "SelectWriterDescription",
                                                                    "SelectReaderDescription", "isInSupervisedMode"},
                                                        QStringList{"PRN,RW", "PRN", "PRN", "true"}, nullptr);
        return device->Initialize() ? std::move(device) : nullptr;
    }

    // The selectors of the refresh requests (action 9) the centre received, in order, from its debug log.
    std::vector<int> RefreshSelectors() const {
        const std::string tag = "[Receive] [request the refreshing of information] [";
        const std::map<std::string, int> kSelectors = {{"cleaning", centrepipes::kSdkRefreshCleaning},
                                                       {"printer", centrepipes::kSdkRefreshPrinter},
                                                       {"ribbon", centrepipes::kSdkRefreshRibbon},
                                                       {"standby", centrepipes::kSdkRefreshStandby}};
        std::vector<int> selectors;
        std::istringstream lines(centre_.DebugLog());
        for (std::string line; std::getline(lines, line);) {
            const size_t at = line.find(tag);
            if (at != std::string::npos) {
                const size_t from = at + tag.size();
                auto known = kSelectors.find(line.substr(from, line.find(']', from) - from));
                if (known != kSelectors.end()) {
                    selectors.push_back(known->second);
                }
            }
        }
        return selectors;
    }

    coreservicestest::TestLogger logger_;
    coreservicestest::TestHostContext context_{&logger_};
    centretest::CentreService centre_;
};

TEST_F(SupervisedServices, CommandsGoThroughTheBrokerWithoutTheBracketAndInformationIsPublished) {
    std::unique_ptr<DeviceCom01ServiceManager> supervised = SupervisedDevice();
    ASSERT_TRUE(supervised);
    DeviceCom01ServiceManager& device = *supervised;
    ClearCommands();
    // The centre serves a client again once it has taken the printer back after the previous one.
    Exchange prompted;
    ASSERT_TRUE(kyvtest::WaitUntil(
        [&] {
            prompted = Execute(device, {}, {}, 3, {FunctionText(2100, {"printerName", Name(), "cmd", "Rfv"})});
            return prompted.handled;
        },
        90000)); // the centre takes the printer back between clients for its own readings
    EXPECT_EQ(prompted.Parameters(), QStringList{"F1301"});
    ASSERT_TRUE(kyvtest::WaitUntil(
        [&] {
            return Execute(device, {}, {}, 3, {FunctionText(2101, {"printerName", Name()})}).handled;
        },
        90000));
    const std::vector<std::string> sent = Commands();
    EXPECT_NE(std::find(sent.begin(), sent.end(), "Rfv"), sent.end());
    EXPECT_NE(std::find(sent.begin(), sent.end(), "Sce"), sent.end());
    EXPECT_EQ(std::find(sent.begin(), sent.end(), "Pem;2;V"), sent.end()) << ::testing::PrintToString(sent);

    // The information service takes over what the centre published at the change of printer.
    QStringList names{"isInSupervisedMode", "ConnectorsDescription", "SelectReaderDescription",
                      "UIRibbonModeSettingKey", "textID1"};
    QStringList values{"true", "PRN,R", "PRN", "UIRibbonMode", "T"};
    for (int i = 1; i <= 50; ++i)
        names << QString("printerIdtTextID%1").arg(i), values << "T";
    for (int i = 1; i <= 17; ++i)
        names << QString("ribbonTextID%1").arg(i), values << "T";
    for (int i = 1; i <= 4; ++i)
        names << QString("appTextID%1").arg(i), values << "T";
    for (int i = 1; i <= 3; ++i)
        names << QString("cleaningTextID%1").arg(i), values << "T";
    names << "optionTextID1"
          << "optionTextID2";
    values << "T"
           << "T";
    Info01ServiceManager info(&context_, names, values, nullptr);
    ASSERT_TRUE(info.Initialize());
    ASSERT_TRUE(
        Execute(info, {}, {}, 13,
                {Name(), QString::fromStdString(kyvtest::TestPath("KYV_SAMPLE_MODEL_DIR")), "", "1", "ribbon_list.xml"})
            .handled);
    Exchange identity = Execute(info, {}, {}, 3, {FunctionText(3002, {"groupIDList", "2"})});
    ASSERT_TRUE(identity.handled);
    const QStringList items =
        QString::fromUtf8(QByteArray::fromBase64(identity.Parameters().value(0).toLatin1())).split(";#SEP1#;");
    ASSERT_EQ(items.size(), 37);
    for (int n = 1; n <= 37; ++n) {
        EXPECT_TRUE(items[n - 1].startsWith(QString("2_%1;#SEP2#;").arg(n))) << items[n - 1].toStdString();
    }
    // A supervised refresh asks the centre to read the printer again.
    ASSERT_TRUE(kyvtest::WaitUntil(
        [&] {
            return Execute(info, {}, {}, 3,
                           {FunctionText(3000, {"printerName", Name(), "groupIDList", "1;#SEP3#;2;#SEP3#;3;#SEP3#;5"})})
                .handled;
        },
        90000));
    EXPECT_TRUE(logger_.Has("[DEBUG  ] [Info01ServiceManager] [ExecuteRequest] [Info01Behavior] [M_SETVALUE] "
                            "[M_REFRESH] [GI_CLEANING] {Info01ServiceManager::ExecuteRequest}"));
    EXPECT_EQ(info.DisplayText(5), "F1301");
    EXPECT_EQ(info.DisplayText(38), "R5F008E1");
    // Ribbon, identity and cleaning each asked the centre, in the list's order; the option group only reads
    // what the centre published. The last try is the one that succeeded.
    std::vector<int> selectors;
    EXPECT_TRUE(kyvtest::WaitUntil(
        [&] {
            selectors = RefreshSelectors();
            return selectors.size() >= 3 &&
                   std::vector<int>(selectors.end() - 3, selectors.end()) == std::vector<int>{3, 2, 1};
        },
        5000))
        << ::testing::PrintToString(selectors);
}

// The printer restarts as soon as it has answered its reset, ending the client's session at the centre: the
// reset is done all the same, and once the printer is back the centre serves the next command.
TEST_F(SupervisedServices, AResetThePrinterAnsweredIsDoneAndThePrinterIsServedAgain) {
    std::unique_ptr<DeviceCom01ServiceManager> supervised = SupervisedDevice();
    ASSERT_TRUE(supervised);
    DeviceCom01ServiceManager& device = *supervised;
    ClearCommands();
    const auto resets = [this] {
        const std::vector<std::string> sent = Commands();
        return std::count(sent.begin(), sent.end(), "Srs");
    };
    // A try that the centre refuses before the printer took the reset is tried again; the reset that reached
    // the printer is the one that succeeds.
    Exchange reset;
    ASSERT_TRUE(kyvtest::WaitUntil(
        [&] {
            reset = Execute(device, {}, {}, 3, {FunctionText(2100, {"printerName", Name(), "cmd", "Srs"})});
            return reset.handled || resets() > 0;
        },
        90000));
    EXPECT_TRUE(reset.handled) << centre_.DebugLog();
    EXPECT_EQ(reset.Parameters(), QStringList{"OK"});
    EXPECT_EQ(resets(), 1);

    Exchange prompted;
    ASSERT_TRUE(kyvtest::WaitUntil(
        [&] {
            prompted = Execute(device, {}, {}, 3, {FunctionText(2100, {"printerName", Name(), "cmd", "Rfv"})});
            return prompted.handled;
        },
        90000));
    EXPECT_EQ(prompted.Parameters(), QStringList{"F1301"});
}

} // namespace
