// The laminator status panel: the 5003 to 5006 requests, their answers on the status line and the value
// labels, the result-code messages of both refresh buttons, the report file and the main-UI state.
#include "DeviceSheetTestSupport.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using devicesheettest::Encode;

// Requests are a function number followed by name and value pairs: ;#SEP1#; opens a pair and
// ;#SEP2#; parts the name from its value. The tests compare whole strings, so the order of the
// pairs counts too.
const QString kStatus = ";#FCT#;5003;#SEP1#;printerName;#SEP2#;Card P1";
// %1 takes the standAlone flag: "0" for a plain panel, "1" once standAloneFuncMode is true.
const QString kInfo =
    ";#FCT#;5004;#SEP1#;printerName;#SEP2#;Card P1;#SEP1#;laminatorID;#SEP2#;1;#SEP1#;standAlone;#SEP2#;%1";
// The 120, 35 and 7 are the values InfoAnswer gives under keys 6, 7 and 8, sent back under 1, 2
// and 3. Change one side and the other must follow.
const QString kUnit = ";#FCT#;5005;#SEP1#;unit;#SEP2#;1;#SEP1#;1;#SEP2#;120;#SEP1#;2;#SEP2#;35;#SEP1#;3;#SEP2#;7";

// Pair 1 carries the result code and pair 3 a text id, which the panel looks up before showing it.
// extra is appended as it stands, so it has to bring its own leading ;#SEP1#;.
QString StatusAnswer(const QString& code, const QString& extra = QString()) {
    return Encode("1;#SEP2#;" + code + ";#SEP1#;2;#SEP2#;LamOk;#SEP1#;3;#SEP2#;S1" + extra);
}
// Key 2 ends up in ValueLabel1 and key 5 in ValueLabel4. Keys 6 to 8 are raw numbers that go out
// again in the 5005 request, whose answer fills the labels from ValueLabel5 on.
QString InfoAnswer(const QString& code) {
    return Encode("1;#SEP2#;" + code +
                  ";#SEP1#;2;#SEP2#;Model L;#SEP1#;3;#SEP2#;SN 9;#SEP1#;4;#SEP2#;FW 2;#SEP1#;"
                  "5;#SEP2#;1234;#SEP1#;6;#SEP2#;120;#SEP1#;7;#SEP2#;35;#SEP1#;8;#SEP2#;7");
}

// Drives the panel through the base fixture's fake host: answerFor supplies the printer's answers,
// requests records what was sent, and boxes records messages as well as save dialogs, in the order
// they appear.
class StatusFixture : public devicesheettest::DeviceSheetFixture {
protected:
    void SetUp() override {
        DeviceSheetFixture::SetUp();
        // Every text names its own number, so a failed comparison tells at once which text id the
        // panel used.
        for (int i = 1; i <= 20; ++i) {
            host.resources.texts.insert("S" + QString::number(i), "Status " + QString::number(i));
        }
        // Has to follow the loop, which also writes "S1"; the other way round the status line
        // would read "Status 1".
        host.resources.texts.insert("S1", "Laminator");
        host.resources.texts.insert("NoStatus", "Status unknown");
        host.resources.texts.insert("LamUnits_1", "Metres");
        // Stands in for the file dialog, which would otherwise block the test. The filter is
        // logged in boxes, and an empty saveName plays the user cancelling.
        previousSave = sheetui::SetSaveFileNameDialog([this](QWidget*, const QString& filter) {
            boxes << "save " + filter;
            return saveName;
        });
    }
    // The replacement dialog captures this fixture, so the previous function must be put back
    // before the fixture goes away.
    void TearDown() override {
        sheetui::SetSaveFileNameDialog(previousSave);
        DeviceSheetFixture::TearDown();
    }
    // Builds and initializes a panel, giving null if either step fails. extra goes in front of the
    // defaults, so a name given twice is met first with the caller's value; the test of missing
    // texts relies on this to blank out one parameter.
    ISheetUIManager* Panel(const QStringList& extra = {}) {
        QStringList parameters = {"minWidth",        "404",          "containerWidth", "390",        "statusImageID",
                                  "NoStatusPicture", "statusTextID", "NoStatus",       "textWidth2", "150"};
        for (int i = 1; i <= 20; ++i) {
            parameters << "textID" + QString::number(i) << "S" + QString::number(i);
        }
        ISheetUIManager* panel = Make("lamination02", extra + parameters);
        return panel != nullptr && panel->Initialize() ? panel : nullptr;
    }
    QString Value(int n) { return Find<QLabel>("ValueLabel" + QString::number(n))->text(); }

    QString saveName;
    sheetui::SaveFileNameFunction previousSave;
};

TEST_F(StatusFixture, RefreshRequestsAndAnswers) {
    ISheetUIManager* panel = Panel();
    ASSERT_NE(panel, nullptr);
    // Whatever is neither 5003 nor 5004 gets the unit answer, so its three lengths reach labels 5
    // to 7 by way of the 5005 request.
    answerFor = [](const QString& request) {
        if (request.startsWith(";#FCT#;5003")) {
            return StatusAnswer("2");
        }
        if (request.startsWith(";#FCT#;5004")) {
            return InfoAnswer("2");
        }
        return Encode("1;#SEP2#;12 m;#SEP1#;2;#SEP2#;3.5 m;#SEP1#;3;#SEP2#;0.7 m");
    };
    panel->OnRefreshSheet(true, "", 0, {});
    EXPECT_EQ(requests, (QStringList{kStatus, kInfo.arg("0"), kUnit})); // 5004 of result 2 sends 5005
    EXPECT_EQ(Find<QLabel>("StatusText")->text(), "Laminator");         // the text id "S1" of the answer
    EXPECT_EQ((QStringList{Value(1), Value(4), Value(5), Value(7)}), (QStringList{"Model L", "1234", "12 m", "0.7 m"}));
    // The entry's text comes from the resource "LamUnits_1", not from an answer.
    EXPECT_EQ(Find<QComboBox>("UnitSelector")->itemText(0), "Metres");
    EXPECT_TRUE(Find<QPushButton>("ReportButton")->isEnabled());
    EXPECT_TRUE(boxes.isEmpty());
    // A fourth pair, or result 1, through the buttons: defaults and the messages of their tables.
    struct Case {
        const char* button;
        QString status;
        QString info;
        QString message;
    };
    // The buttons read the same code differently: 3 gives text 16 for the status but text 20 for
    // the information. A status answer with result 2 still fails when it has a fourth pair, with
    // the same text 16 as an unknown code.
    const Case cases[] = {
        {"RefreshStatusButton", StatusAnswer("2", ";#SEP1#;4;#SEP2#;x"), "", "Status 16"},
        {"RefreshStatusButton", StatusAnswer("0"), "", "Status 17"},
        {"RefreshStatusButton", StatusAnswer("x"), "", "Status 17"}, // not a number reads as 0
        {"RefreshStatusButton", StatusAnswer("3"), "", "Status 16"},
        {"RefreshInformationButton", "", InfoAnswer("0"), "Status 17"},
        {"RefreshInformationButton", "", InfoAnswer("1"), "Status 18"},
        {"RefreshInformationButton", "", InfoAnswer("3"), "Status 20"},
        {"RefreshInformationButton", "", QString(), "Status 16"},
    };
    for (const Case& c : cases) {
        boxes.clear();
        // The reference to c stays valid because cases lives until the test ends, and answerFor is
        // replaced before that.
        answerFor = [&c](const QString& request) { return request.startsWith(";#FCT#;5003") ? c.status : c.info; };
        Find<QPushButton>(c.button)->click();
        EXPECT_EQ(boxes, QStringList{"Card P1 - Status 14|" + c.message + "|Status 19"}) << c.button;
    }
    // The failed readings wiped what the first refresh had shown: the line is back at the
    // statusTextID text and the labels are empty.
    EXPECT_EQ(Find<QLabel>("StatusText")->text(), "Status unknown");
    EXPECT_TRUE(Value(1).isEmpty() && Value(5).isEmpty());
    EXPECT_FALSE(Find<QComboBox>("UnitSelector")->isEnabled() || Find<QPushButton>("ReportButton")->isEnabled());
    // The list is never cleared in this test, so the comparison stops after the first round of
    // calls.
    EXPECT_EQ(wait.calls.mid(0, 5),
              (QStringList{"ResetShowDelay", "SetTitle Card P1 - Status 14", "SetText Status 15", "Show", "Hide"}));
    // Through a refresh no message is shown.
    boxes.clear();
    // Through the information button this same answer raised text 18.
    answerFor = [](const QString&) { return InfoAnswer("1"); };
    panel->OnRefreshSheet(true, "", 0, {});
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(StatusFixture, ReportFileAndMainState) {
    ISheetUIManager* panel = Panel({"standAloneFuncMode", "true"});
    // 5003 and 5005 get an empty answer here. The report button depends on the 5004 result alone,
    // so it is still enabled.
    answerFor = [](const QString& request) {
        if (request.startsWith(";#FCT#;5004")) {
            return InfoAnswer("2");
        }
        // Compared whole, since 5006 is sent without any pairs.
        if (request == ";#FCT#;5006") {
            return Encode(QString::fromUtf8("Laminator report\nTempérature 150 °C\n"));
        }
        return QString("");
    };
    panel->OnRefreshSheet(true, "", 0, {});
    EXPECT_EQ(requests.at(1), kInfo.arg("1")); // the hidden selector still holds laminator 1
    EXPECT_TRUE(Find<QComboBox>("LaminatorSelector")->isHidden());
    QTemporaryDir folder;
    // Cancelled: nothing sent, nothing shown.
    requests.clear();
    // saveName is still empty, which is the cancelled dialog; the filter is logged even so.
    Find<QPushButton>("ReportButton")->click();
    EXPECT_TRUE(requests.isEmpty());
    EXPECT_EQ(boxes, QStringList{"save (*.txt)"});
    saveName = folder.filePath("report.txt");
    Find<QPushButton>("ReportButton")->click();
    QFile report(saveName);
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    // The file is opened without text mode, so raw bytes are compared: é and ° must each take two
    // bytes, and a leading mark would show up as three more.
    EXPECT_EQ(report.readAll(), QString::fromUtf8("Laminator report\nTempérature 150 °C\n").toUtf8()); // no BOM
    // The folder "missing" was never created, so the file cannot be opened and the panel reports
    // text 16.
    saveName = folder.filePath("missing/report.txt");
    Find<QPushButton>("ReportButton")->click();
    EXPECT_EQ(boxes.last(), "Card P1 - Status 14|Status 16|Status 19");
    // Main state off and on: the report button comes back as the last information read allows.
    panel->OnChangeMainUIState(false);
    EXPECT_FALSE(Find<QPushButton>("RefreshStatusButton")->isEnabled() ||
                 Find<QPushButton>("ReportButton")->isEnabled());
    panel->OnChangeMainUIState(true);
    EXPECT_TRUE(Find<QPushButton>("RefreshStatusButton")->isEnabled() &&
                Find<QPushButton>("ReportButton")->isEnabled());
    // A null answer makes the information reading fail. Switching the main state off and on must
    // then leave the report button disabled, although the laminator selector returns.
    answerFor = [](const QString&) { return QString(); };
    Find<QPushButton>("RefreshInformationButton")->click();
    panel->OnChangeMainUIState(false);
    panel->OnChangeMainUIState(true);
    EXPECT_TRUE(Find<QComboBox>("LaminatorSelector")->isEnabled());
    EXPECT_FALSE(Find<QPushButton>("ReportButton")->isEnabled() || Find<QComboBox>("UnitSelector")->isEnabled());
}

TEST_F(StatusFixture, InitializeNeedsTextsAndStatusIds) {
    // The empty value comes before the good one in the parameter list and is the one that counts,
    // so Initialize fails.
    for (const char* name : {"textID20", "statusTextID", "statusImageID"}) {
        EXPECT_EQ(Panel({name, ""}), nullptr) << name;
    }
    EXPECT_NE(Panel(), nullptr);
}

TEST_F(StatusFixture, IconButtonsAreNamedByTheirTip) {
    ISheetUIManager* panel = Panel();
    ASSERT_NE(panel, nullptr);
    panel->OnTranslateUI();
    // Both buttons take textID2 as their tip, hence the same accessible name.
    for (const char* name : {"RefreshStatusButton", "RefreshInformationButton"}) {
        EXPECT_EQ(Find<QPushButton>(name)->accessibleName(), "Status 2") << name;
    }
}

} // namespace
