// The laminator and standby services against an emulated printer with two laminators: the commands on the
// wire (prefixes, order, the error-management bracket on every path), the answers they give, and, supervised
// by the centre service in the console, the refreshes the centre is asked for.
#include "TestPaths.h"
#include "IServiceManagerFactory.h"
#include "Lamination01ServiceManager.h"
#include "LaminationTestSupport.h"
#include "PrinterTestSupport.h"
#include "Standby01ServiceManager.h"
#include "TestLogger.h"

#include "WaitUntil.h"

#include "platform/MachineRoot.h"

#include <QDir>
#include <QFile>
#include <QPluginLoader>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <iterator>
#include <memory>

using coreservices::Lamination01ServiceManager;
using coreservicestest::Exchange;
using coreservicestest::Function;
using coreservicestest::Items;

namespace {

const QStringList kNoDefaults = {"", "", "", "0", "", "", "", "", "", "", "", ""};
const QStringList kRepss = {"12", "15", "11", "14", "13"};

QStringList Refresh(const QString& printer, const QString& laminator, const QString& standAlone) {
    return {"printerName", printer, "laminatorID", laminator, "standAlone", standAlone};
}

class LaminationPrinter : public coreservicestest::EmulatedPrinterTest {
protected:
    void SetUp() override { Start(false); }

    void Start(bool supervised) {
        StartPrinter(supervised ? "Supervised Laminator" : "Laminator Duvo", supervised);
        ASSERT_TRUE(printer_->Control().SetFlag("laminator", true));
        ASSERT_TRUE(printer_->Control().SetFlag("laminator2", true));
        program_ = QString::fromStdString(root_.Path() + "/program");
        const QString model = program_ + "/Models/CardModel";
        ASSERT_TRUE(QDir().mkpath(model));
        for (const char* file : {"settings.xml", "formats.xml", "registry_map.xml"}) {
            ASSERT_TRUE(
                QFile::copy(QString::fromStdString(kyvtest::TestPath("KYVSETTING_MODELS")) + "/CardModel/" + file,
                            model + "/" + file));
        }
        QFile matrix(program_ + "/LaminationMatrix.csv");
        ASSERT_TRUE(matrix.open(QIODevice::WriteOnly));
        matrix.write("a,b,c,1,2,3,4\n");
        matrix.close();
        host_ = std::make_unique<coreservicestest::LaminationHost>(&logger_, program_);
        host_->RegisterHelper("SettingsTranslationHelper", &translation_);
        QStringList names;
        QStringList values;
        coreservicestest::LaminationParameters(&names, &values, supervised ? "true" : "false");
        lamination_ = std::make_unique<Lamination01ServiceManager>(host_.get(), names, values, nullptr);
        ASSERT_TRUE(lamination_->Initialize());
        ASSERT_TRUE(
            coreservicestest::Execute(*lamination_, {}, {}, 13, {Name(), "Models\\", "CardModel", "x", "y"}).handled);
        standby_ = std::make_unique<coreservices::Standby01ServiceManager>(
            host_.get(), QStringList{"isInSupervisedMode"}, QStringList{supervised ? "true" : "false"}, nullptr);
        ASSERT_TRUE(standby_->Initialize());
        ClearCommands();
    }

    // The exact bytes of the commands received since the last ClearCommands (claims and sessions left out).
    std::vector<std::string> CommandBytes() {
        std::vector<kyvemu::EmulatorJournalEntry> entries;
        std::vector<std::string> bytes;
        EXPECT_TRUE(printer_->Control().Journal(&entries));
        for (const auto& entry : entries) {
            bool claim = entry.text.compare(0, 5, "Pcla;") == 0 || entry.text.compare(0, 5, "Psid;") == 0;
            if (entry.kind == "command" && !claim) {
                bytes.push_back(entry.bytes);
            }
        }
        return bytes;
    }
    // The commands inside the last error-management bracket (the settings synchronisation of an apply has
    // one of its own before); fails the test when the bracket is not whole.
    std::vector<std::string> Bracketed() {
        std::vector<std::string> commands = Commands();
        auto last = std::find(commands.rbegin(), commands.rend(), "Rem;1");
        EXPECT_NE(last, commands.rend());
        auto read = last == commands.rend() ? commands.end() : std::prev(last.base());
        EXPECT_GE(commands.end() - read, 3);
        if (commands.end() - read < 3) {
            return {};
        }
        EXPECT_EQ(*(read + 1), "Pem;2;V");
        EXPECT_EQ(commands.back(), "Pem;0;V");
        return std::vector<std::string>(read + 2, commands.end() - 1);
    }
    // Values the laminator takes: a mode code, the notification and alternate codes, five coefficients.
    QStringList Apply(const QString& laminator, const QString& standAlone, const QString& mode = "RV",
                      const QString& firstSpeed = "8") {
        return {"printerName", Name(), "laminatorID", laminator, "1",  mode, "2",  "S", "3", firstSpeed,   "4",
                "16",          "5",    "9",           "6",       "17", "7",  "10", "8", "I", "standAlone", standAlone};
    }
    static QStringList StandbyRefresh(const QString& printer, const QString& isAtStart) {
        return {"printerName",           printer, "isAtStart",           isAtStart, "sleepModeDefaultState", "1",
                "sleepModeDefaultValue", "600",   "standbyDefaultState", "1",       "standbyDefaultValue",   "1800"};
    }

    coreservicestest::TestLogger logger_;
    coreservicestest::NamingTranslation translation_;
    QString program_;
    std::unique_ptr<coreservicestest::LaminationHost> host_;
    std::unique_ptr<Lamination01ServiceManager> lamination_;
    std::unique_ptr<coreservices::Standby01ServiceManager> standby_;
};

TEST_F(LaminationPrinter, PluginServicesSendPrefixedLaminatorCommandsAndTheStandbyBytes) {
    QPluginLoader loader(QString::fromStdString(kyvtest::BinDir() + "/libCoreServices.so"));
    auto* factory = qobject_cast<IServiceManagerFactory*>(loader.instance());
    ASSERT_NE(factory, nullptr);
    QStringList names;
    QStringList values;
    coreservicestest::LaminationParameters(&names, &values);
    std::unique_ptr<IServiceManager> lamination(
        factory->create(host_.get(), "Lamination01", "SvcLamination01", names, values));
    std::unique_ptr<IServiceManager> standby(factory->create(host_.get(), "Standby01", "SvcStandby01", {}, {}));
    ASSERT_NE(lamination, nullptr);
    ASSERT_NE(standby, nullptr);
    ASSERT_TRUE(lamination->Initialize());
    ASSERT_TRUE(standby->Initialize());

    // Attached laminator 2: every laminator command behind ESC "Clamt;2;5000;", the notification mode bare.
    Exchange attached = Function(*lamination, 5000, Refresh(Name(), "2", "0"));
    ASSERT_TRUE(attached.handled);
    EXPECT_EQ(Items(attached), (QStringList{"2", "R", "A", "1", "1", "Clear patch"} + kRepss + QStringList{"D"}));
    EXPECT_EQ(Bracketed(),
              (std::vector<std::string>{"Clamt;2;5000;Rr", "Clamt;2;5000;Rslam;1", "Rlpm", "Clamt;2;5000;Ralt",
                                        "Clamt;2;5000;Rrt;label", "Clamt;2;5000;Repss;ss1", "Clamt;2;5000;Repss;st1",
                                        "Clamt;2;5000;Repss;ss2", "Clamt;2;5000;Repss;st2", "Clamt;2;5000;Repss;slp"}));
    std::vector<std::string> bytes = CommandBytes();
    EXPECT_NE(std::find(bytes.begin(), bytes.end(),
                        "\x1b"
                        "Clamt;2;5000;Rr\r"),
              bytes.end());
    EXPECT_NE(std::find(bytes.begin(), bytes.end(), "\x1bRlpm\r"), bytes.end());

    // Stand-alone: the start, then ESC "Rr" CR; no notification-mode read, which the answer gives as "S".
    ClearCommands();
    Exchange alone = Function(*lamination, 5000, Refresh(Name(), "1", "1"));
    ASSERT_TRUE(alone.handled);
    EXPECT_EQ(Items(alone).mid(0, 5), (QStringList{"2", "R", "S", "1", "1"}));
    std::vector<std::string> inside = Bracketed();
    ASSERT_GE(inside.size(), 2u);
    EXPECT_EQ(inside[0], "Psa;1");
    EXPECT_EQ(inside[1], "Rr");
    EXPECT_EQ(std::count(inside.begin(), inside.end(), "Rlpm"), 0);
    bytes = CommandBytes();
    EXPECT_NE(std::find(bytes.begin(), bytes.end(), "\x1bPsa;1\r"), bytes.end());
    EXPECT_NE(std::find(bytes.begin(), bytes.end(), "\x1bRr\r"), bytes.end());

    // Standby on after 300 s, sleep mode off.
    ClearCommands();
    Exchange applied =
        Function(*standby, 4001, {"printerName", Name(), "1", "1", "2", "300", "3", "0", "4", "900", "5", "0"});
    EXPECT_TRUE(applied.handled);
    EXPECT_EQ(applied.Type(), 2);
    EXPECT_EQ(applied.Parameters(), QStringList{""});
    EXPECT_EQ(Bracketed(), (std::vector<std::string>{"Pst;300", "Psdc;d"}));
    bytes = CommandBytes();
    EXPECT_NE(std::find(bytes.begin(), bytes.end(), std::string("\x1b\x50\x73\x74\x3b\x33\x30\x30\x0d")), bytes.end());
    EXPECT_NE(std::find(bytes.begin(), bytes.end(), "\x1bPsdc;d\r"), bytes.end());
}

TEST_F(LaminationPrinter, ErrorManagementValueIsRestoredOnEveryPath) {
    auto& control = printer_->Control();
    // Refused stand-alone start.
    ASSERT_TRUE(control.SetReply("Psa;1", "ERROR CDE"));
    Exchange refused = Function(*lamination_, 5000, Refresh(Name(), "1", "1"));
    EXPECT_TRUE(refused.handled);
    EXPECT_EQ(Items(refused).value(0), "0");
    EXPECT_EQ(Bracketed(), std::vector<std::string>{"Psa;1"});

    // Absent laminator, for refresh, information and apply alike.
    ASSERT_TRUE(control.SetFlag("laminator2", false));
    for (int code : {5000, 5004, 5001}) {
        ClearCommands();
        Exchange absent = Function(*lamination_, code, code == 5001 ? Apply("2", "1") : Refresh(Name(), "2", "0"));
        EXPECT_TRUE(absent.handled) << code;
        EXPECT_EQ(Items(absent).value(0), "0") << code;
        EXPECT_EQ(Bracketed(), std::vector<std::string>{}) << code;
    }

    // A refused write: the alternate mode; the values are not written, the apply answers "0".
    ASSERT_TRUE(control.SetReply("Clamt;1;5000;Palt;I", "ERROR CDE"));
    ClearCommands();
    Exchange write = Function(*lamination_, 5001, Apply("1", "0"));
    EXPECT_TRUE(write.handled);
    EXPECT_EQ(Items(write), QStringList{"0"});
    EXPECT_EQ(Bracketed(), (std::vector<std::string>{"Clamt;1;5000;Pslam;RV;1", "Plpm;S", "Clamt;1;5000;Palt;I"}));

    // The standby's bracket: a refused standby delay sends no sleep-mode command and fails.
    ASSERT_TRUE(control.SetReply("Pst", "ERROR CDE"));
    ClearCommands();
    Exchange standby =
        Function(*standby_, 4001, {"printerName", Name(), "1", "1", "2", "300", "3", "1", "4", "900", "5", "0"});
    EXPECT_FALSE(standby.handled);
    EXPECT_EQ(standby.Type(), 3);
    EXPECT_EQ(Bracketed(), std::vector<std::string>{"Pst;300"});
}

TEST_F(LaminationPrinter, ApplyWritesTheEightValuesAndRefusesValuesThatBreakCommands) {
    Exchange attached = Function(*lamination_, 5001, Apply("1", "0"));
    ASSERT_TRUE(attached.handled);
    EXPECT_EQ(Items(attached), QStringList{"2"});
    std::vector<std::string> inside = Bracketed();
    EXPECT_EQ(inside, (std::vector<std::string>{"Clamt;1;5000;Pslam;RV;1", "Plpm;S", "Clamt;1;5000;Palt;I",
                                                "Clamt;1;5000;Pepss;ss1;8", "Clamt;1;5000;Pepss;st1;16",
                                                "Clamt;1;5000;Pepss;ss2;9", "Clamt;1;5000;Pepss;st2;17",
                                                "Clamt;1;5000;Pepss;slp;10"}));
    Exchange read = Function(*lamination_, 5000, Refresh(Name(), "1", "0"));
    EXPECT_EQ(Items(read), (QStringList{"2", "RV", "S", "1", "1", "Clear patch", "8", "16", "9", "17", "10", "I"}));

    // A coefficient the laminator refuses: the writes stop there and the apply answers "0".
    ClearCommands();
    EXPECT_EQ(Items(Function(*lamination_, 5001, Apply("1", "0", "RV", "21"))), QStringList{"0"});
    EXPECT_EQ(Bracketed().back(), "Clamt;1;5000;Pepss;ss1;21");
    EXPECT_EQ(Items(Function(*lamination_, 5000, Refresh(Name(), "1", "0"))).value(6), "8");

    // The settings synchronised are those of the request's printer, not of the last printer change.
    ASSERT_TRUE(
        coreservicestest::Execute(*lamination_, {}, {}, 13, {"No Such Printer", "Models\\", "CardModel", "x", "y"})
            .handled);
    EXPECT_EQ(Items(Function(*lamination_, 5001, Apply("1", "0"))), QStringList{"2"});

    // Stand-alone: no settings synchronisation, no notification-mode write, ESC then the first write.
    ClearCommands();
    Exchange alone = Function(*lamination_, 5001, Apply("1", "1", "VR"));
    ASSERT_TRUE(alone.handled);
    std::vector<std::string> commands = Commands();
    ASSERT_GE(commands.size(), 3u);
    EXPECT_EQ(commands[0], "Rem;1");
    EXPECT_EQ(commands[2], "Pslam;VR;1");
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "Plpm;S"), 0);
    std::vector<std::string> bytes = CommandBytes();
    EXPECT_EQ(bytes[2], "\x1bPslam;VR;1\r");

    // A value that would end the command, or a parameter missing: nothing is sent.
    const QStringList broken[] = {Apply("1", "0", "2;1\r\x1bPsdc;d"), Apply("1;1", "0"), Apply("1", "0").mid(0, 20)};
    for (const QStringList& request : broken) {
        ClearCommands();
        Exchange refused = Function(*lamination_, 5001, request);
        EXPECT_FALSE(refused.handled);
        EXPECT_EQ(refused.Type(), 3);
        EXPECT_EQ(Commands(), std::vector<std::string>{});
    }
    ClearCommands();
    EXPECT_FALSE(Function(*lamination_, 5000, Refresh(Name(), "1\r", "0")).handled);
    EXPECT_FALSE(Function(*lamination_, 5000, Refresh(Name(), "1", "0") + QStringList{"unit", "1"}).handled);
    EXPECT_EQ(Commands(), std::vector<std::string>{});
}

TEST_F(LaminationPrinter, RefreshStatesStopTheChainWhereTheyArise) {
    auto& control = printer_->Control();
    const struct {
        const char* what;
        const char* flag;
        const char* command;
        const char* reply;
        const char* laminator;
        QStringList items;
        size_t sent; // commands inside the bracket
    } kCases[] = {
        {"laminator 3", nullptr, nullptr, nullptr, "3", QStringList{"0"} + kNoDefaults.mid(1), 0},
        {"not available", "laminator_unavailable", nullptr, nullptr, "1", QStringList{"3"} + kNoDefaults.mid(1), 0},
        {"ribbon error", nullptr, "Clamt;1;5000;Rr", "ERROR RIBBON", "1", QStringList{"1"} + kNoDefaults.mid(1), 1},
        {"ribbon option", nullptr, "Clamt;1;5000;Rr", "OPT NOT AVAILABLE.", "1", QStringList{"0"} + kNoDefaults.mid(1),
         1},
        {"alternate option", nullptr, "Clamt;1;5000;Ralt", "OPT NOT AVAILABLE.", "1",
         QStringList{"2", "R", "A", "1", "1", "Clear patch"} + kRepss + QStringList{"OPT NOT AVAILABLE."}, 10},
        {"OK to a read", nullptr, "Clamt;1;5000;Rslam;1", "OK", "1",
         QStringList{"0", "", "", "0", "1"} + kNoDefaults.mid(5), 2},
        {"ribbon unread", "laminator_ribbon_unread", nullptr, nullptr, "1",
         QStringList{"2", "R", "A", "0", "1", ""} + kRepss + QStringList{"D"}, 9},
        {"separators", nullptr, "Clamt;1;5000;Ralt", "a;#SEP1#;b;#SEP2#;c", "1",
         QStringList{"2", "R", "A", "1", "1", "Clear patch"} + kRepss + QStringList{"abc"}, 10},
    };
    for (const auto& each : kCases) {
        if (each.flag != nullptr) {
            ASSERT_TRUE(control.SetFlag(each.flag, true));
        }
        if (each.command != nullptr) {
            ASSERT_TRUE(control.SetReply(each.command, each.reply));
        }
        ClearCommands();
        Exchange exchange = Function(*lamination_, 5000, Refresh(Name(), each.laminator, "0"));
        EXPECT_TRUE(exchange.handled) << each.what;
        EXPECT_EQ(Items(exchange), each.items) << each.what;
        EXPECT_EQ(Bracketed().size(), each.sent) << each.what;
        if (each.flag != nullptr) {
            ASSERT_TRUE(control.SetFlag(each.flag, false));
        }
        if (each.command != nullptr) {
            ASSERT_TRUE(control.ClearReply(each.command));
        }
    }
}

TEST_F(LaminationPrinter, InformationFillsTheReportAndStatusGivesTextAndIcon) {
    Exchange info = Function(*lamination_, 5004, {"standAlone", "0", "laminatorID", "1", "printerName", Name()});
    ASSERT_TRUE(info.handled);
    EXPECT_EQ(Items(info), (QStringList{"2", "LR0001", "Clear patch", "500", "45 %", "8560", "5398", "16500"}));
    const auto& record = lamination_->GetLaminatorInfo();
    EXPECT_EQ(record.laminatorSelectionText, "<LamSelReport.1>");
    EXPECT_EQ(record.lamModeText, "<LamModeReport.R>");
    EXPECT_EQ(record.lamModeNotifText, "<LamModeNotifReport.A>");
    EXPECT_EQ(record.lamModeAltText, "<LamModeAltReport.D>");
    EXPECT_EQ(record.rtK7, "LK701");
    EXPECT_EQ(record.epssSlp, "13");
    ASSERT_TRUE(Function(*lamination_, 5005, {"unit", "2", "1", "2540", "2", "0", "3", "10000"}).handled);
    const QString report = coreservicestest::AnswerText(Function(*lamination_, 5006));
    const QString pad(34 - 9, ' ');
    for (const QString& line : {pad + "<IDS_LAM_22>: <LamSelReport.1>\n", pad + "<IDS_LAM_34>: 45 %\n",
                                pad + "<IDS_LAM_35>: 1.000 <IDS_LAM_19>\n", pad + "<IDS_LAM_37>: 212 <IDS_LAM_18>\n",
                                pad + "<IDS_LAM_29>: 13\n", pad + "<IDS_LAM_40>: LK701\n"}) {
        EXPECT_TRUE(report.contains(line)) << line.toStdString() << "\n" << report.toStdString();
    }

    // A failed label read leaves items 3 to 8 empty; the modes and values are still read.
    ASSERT_TRUE(printer_->Control().SetReply("Clamt;1;5000;Rrt;label", "ERR RIB DETECTION"));
    ClearCommands();
    Exchange label = Function(*lamination_, 5004, {"printerName", Name(), "laminatorID", "1", "standAlone", "0"});
    EXPECT_EQ(Items(label), (QStringList{"2", "LR0001", "", "", "", "", "", ""}));
    EXPECT_EQ(lamination_->GetLaminatorInfo().epssSs1, "12");
    EXPECT_EQ(lamination_->GetLaminatorInfo().unitValue1, "");

    // Stand-alone: ESC "Rr" CR first; the notification mode is the translation of "S"; no helper, no reads.
    ClearCommands();
    Exchange alone = Function(*lamination_, 5004, {"printerName", Name(), "laminatorID", "1", "standAlone", "1"});
    EXPECT_EQ(Items(alone).value(0), "2");
    EXPECT_EQ(lamination_->GetLaminatorInfo().lamModeNotifText, "<LamModeNotifReport.S>");
    std::vector<std::string> inside = Bracketed();
    ASSERT_FALSE(inside.empty());
    EXPECT_EQ(inside[0], "Rr");
    EXPECT_EQ(std::count(inside.begin(), inside.end(), "Rlpm"), 0);
    host_->UnregisterHelper("SettingsTranslationHelper");
    ClearCommands();
    EXPECT_EQ(Items(Function(*lamination_, 5004, Refresh(Name(), "1", "0"))),
              (QStringList{"0", "", "", "", "", "", "", ""}));
    EXPECT_EQ(Bracketed(), std::vector<std::string>{"Clamt;1;5000;Rr"});
    // Emptied for the new request, but for the laminator text of the last one that had the helper.
    EXPECT_EQ(lamination_->GetLaminatorInfo().laminatorSelectionText, "<LamSelReport.1>");
    EXPECT_EQ(lamination_->GetLaminatorInfo().epssSs1, "");
    EXPECT_EQ(lamination_->GetLaminatorInfo().lamModeNotifText, "");

    // The status: the first table bit that is set, for laminator 1 only; nothing is sent.
    auto& control = printer_->Control();
    ClearCommands();
    ASSERT_TRUE(control.SetFlag("laminator_state_21_08", true));
    EXPECT_EQ(Items(Function(*lamination_, 5003, {"printerName", Name()})),
              (QStringList{"2", "IDI_LAM_CRI1", "IDS_LAM_3"}));
    ASSERT_TRUE(control.SetFlag("laminator_state_23_40", true));
    ASSERT_TRUE(control.SetFlag("feature_error", true));
    EXPECT_EQ(Items(Function(*lamination_, 5003, {"printerName", Name()})),
              (QStringList{"2", "IDI_LAM_CRI3", "IDS_LAM_43"}));
    ASSERT_TRUE(control.SetFlag("laminator", false));
    EXPECT_EQ(Items(Function(*lamination_, 5003, {"printerName", Name()})), (QStringList{"0", "", ""}));
    EXPECT_FALSE(Function(*lamination_, 5003, {"printerName", Name(), "laminatorID", "1"}).handled);
    EXPECT_EQ(Commands(), std::vector<std::string>{});
}

TEST_F(LaminationPrinter, StandbyAppliesAndRefreshesWithTheRequestDefaults) {
    Exchange both =
        Function(*standby_, 4001, {"printerName", Name(), "1", "1", "2", "450", "3", "1", "4", "120", "5", "0"});
    EXPECT_TRUE(both.handled);
    EXPECT_EQ(Bracketed(), (std::vector<std::string>{"Pst;450", "Psdc;e;120"}));
    EXPECT_EQ(Items(Function(*standby_, 4000, StandbyRefresh(Name(), "0"))),
              (QStringList{"1", "120", "1", "450", "0"}));

    ClearCommands();
    EXPECT_TRUE(Function(*standby_, 4001, {"printerName", Name(), "1", "1", "2", "450", "3", "1", "4", "120", "5", "1"})
                    .handled);
    EXPECT_EQ(Bracketed(), (std::vector<std::string>{"Pst;0", "Psdc;d"}));
    // Both off: the defaults stand in for the delays.
    EXPECT_EQ(Items(Function(*standby_, 4000, StandbyRefresh(Name(), "0"))),
              (QStringList{"0", "600", "0", "1800", "1"}));

    ClearCommands();
    EXPECT_TRUE(Function(*standby_, 4004, {"printerName", Name(), "1", "1", "2", "900"}).handled);
    EXPECT_EQ(Bracketed(), std::vector<std::string>{"Pst;900"});
    // The standby-only refresh does not read the sleep mode.
    ClearCommands();
    EXPECT_EQ(Items(Function(*standby_, 4002, StandbyRefresh(Name(), "0"))),
              (QStringList{"0", "600", "1", "900", "0"}));
    EXPECT_EQ(Bracketed(), std::vector<std::string>{"Rst"});

    // No printer: at the sheet's start the defaults answer (beside the refresh's own failure values), later
    // the refresh fails.
    EXPECT_EQ(Items(Function(*standby_, 4000, StandbyRefresh("No Such Printer", "1"))),
              (QStringList{"0", "600", "0", "1800", "1"}));
    Exchange later = Function(*standby_, 4000, StandbyRefresh("No Such Printer", "0"));
    EXPECT_FALSE(later.handled);
    EXPECT_EQ(later.Type(), 3);
}

// Supervised by the centre service in the console: the services leave the error-management value alone,
// a standby refresh asks the centre to read the printer unless the sheet is opening, and an apply is
// followed by one such request.
class SupervisedLamination : public LaminationPrinter {
protected:
    void SetUp() override {}
};

TEST_F(SupervisedLamination, CentreIsAskedForStandbyRefreshesAndNoBracketIsSent) {
    Start(true);
    centretest::CentreService centre;
    ASSERT_TRUE(centre.Start());
    ASSERT_FALSE(centre.WaitForSupervision(printer_->Name(), 30000).empty()) << centre.DebugLog();
    auto count = [&](const std::string& command) {
        std::vector<std::string> commands = Commands();
        return std::count(commands.begin(), commands.end(), command);
    };

    ClearCommands();
    Exchange refresh;
    // The centre takes the printer back between clients for its own readings: each step may wait for it.
    ASSERT_TRUE(kyvtest::WaitUntil(
        [&] {
            return (refresh = Function(*lamination_, 5000, Refresh(Name(), "2", "0"))).handled &&
                   Items(refresh).value(0) == "2";
        },
        90000));
    EXPECT_EQ(count("Clamt;2;5000;Rr"), 1);
    EXPECT_EQ(count("Pem;2;V"), 0);

    ClearCommands();
    Exchange opening = Function(*standby_, 4000, StandbyRefresh(Name(), "1"));
    EXPECT_TRUE(opening.handled);
    EXPECT_EQ(count("Rst"), 0);
    Exchange later;
    ASSERT_TRUE(kyvtest::WaitUntil(
        [&] { return (later = Function(*standby_, 4000, StandbyRefresh(Name(), "0"))).handled; }, 90000));
    EXPECT_GE(count("Rst"), 1);

    // A refresh the loop above gave up on may still be read by the centre: let the printer fall quiet first,
    // so what follows is the apply's own traffic.
    auto quiet = [&] {
        const size_t before = Commands().size();
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        return Commands().size() == before;
    };
    ASSERT_TRUE(kyvtest::WaitUntil(quiet, 30000));
    ClearCommands();
    Exchange applied;
    ASSERT_TRUE(kyvtest::WaitUntil(
        [&] {
            return (applied = Function(*standby_, 4001,
                                       {"printerName", Name(), "1", "1", "2", "700", "3", "0", "4", "900", "5", "0"}))
                .handled;
        },
        90000));
    EXPECT_TRUE(kyvtest::WaitUntil([&] { return count("Rst") >= 1; }, 10000));
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    EXPECT_EQ(count("Rst"), 1);
    std::vector<std::string> commands = Commands();
    auto set = std::find(commands.begin(), commands.end(), "Pst;700");
    ASSERT_NE(set, commands.end());
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "Pst;700"), 1);
    EXPECT_NE(std::find(set, commands.end(), "Rst"), commands.end());
    EXPECT_EQ(count("Pem;2;V"), 0);
    EXPECT_EQ(count("Psdc;d"), 1);
    // What the centre published after the apply; supervised, sleep mode off keeps its published delay.
    EXPECT_EQ(Items(Function(*standby_, 4000, StandbyRefresh(Name(), "1"))),
              (QStringList{"0", "900", "1", "700", "0"}));
    EXPECT_EQ(centre.Stop(), 0);
}

} // namespace
