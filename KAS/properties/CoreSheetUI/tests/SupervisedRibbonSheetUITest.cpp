// The ribbon supervision panel: its 1003 and 1004 requests, the answer on the four lines and the bar, the
// button's rights and the warning box.
#include "IPrinterItemHelperManager.h"
#include "IPrinterUserRightHelperManager.h"
#include "ISheetUIManager.h"
#include "PagesTestSupport.h"
#include "SheetUIMessageBoxes.h"
#include "SheetUIWidgetFactory.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// A printer without errors, so a disabled button in these tests comes from the main-UI state or
// the rights. The name is the only text that matters: it appears in the read request and in the
// box title.
class Printer : public IPrinterItemHelperManager {
public:
    bool Initialize() override { return true; }
    QString GetPrinterName() override { return QStringLiteral("Card P1"); }
    QString GetModelPath() override { return {}; }
    QString GetModelFileName() override { return {}; }
    QString GetSettingsFileName() override { return {}; }
    QString GetRibbonFileName() override { return {}; }
    QString GetFullModelPath() override { return {}; }
    QString GetDriverTypeID() override { return {}; }
    bool HasDeviceError() override { return false; }
};

class Rights : public IPrinterUserRightHelperManager {
public:
    bool Initialize() override { return true; }
    // Every bit of the mask has to be present, not just one: rights 0x8 against a mask of 0xC
    // leaves 0x8, which is not the mask, so the answer is no.
    bool HasUserRight(uint32_t mask) override { return (mask & rights) == mask; }
    uint32_t rights = 0x000F000C;
};

QString Encode(const QString& text) {
    return QString::fromLatin1(text.toUtf8().toBase64());
}

// %1 is isAtStart, 1 from a refresh and 0 from the button.
const QString kRead = QStringLiteral(";#FCT#;1003;#SEP1#;printerName;#SEP2#;Card P1;#SEP1#;isAtStart;#SEP2#;%1");
const QString kReload =
    QStringLiteral(";#FCT#;1004;#SEP1#;forceUIRibbonMode;#SEP2#;1;#SEP1#;uiRibbonModeValue;#SEP2#;1");
// %1 is field 7, where "0" means no capacity. %2 follows the 40 of field 8 directly, so it is
// either empty or a further pair with its own leading ";#SEP1#;", as used for field 9.
const QString kFull = QStringLiteral("1;#SEP2#;1;#SEP1#;3;#SEP2#;YMCKO;#SEP1#;4;#SEP2#;Serial 77;#SEP1#;"
                                     "5;#SEP2#;Fifth;#SEP1#;6;#SEP2#;Sixth;#SEP1#;7;#SEP2#;%1;#SEP1#;8;#SEP2#;40%2");

class RibbonFixture : public ::testing::Test {
protected:
    void SetUp() override {
        host.RegisterHelper("PrinterItemHelper", &printer);
        host.RegisterHelper("PrinterUserRightHelper", &rights);
        // The replacement records each box as "title|text|button" instead of opening a dialog that
        // would block the test. It holds this fixture, so TearDown must put the previous function
        // back.
        previousBox = sheetui::SetWarningBox([this](const QString& title, const QString& text, const QString& button,
                                                    bool) { boxes << title + "|" + text + "|" + button; });
        // names and values are parallel lists: the entry at one index of values belongs to the
        // name at the same index, so both must grow together.
        for (int i = 1; i <= 12; ++i) {
            names << "textID" + QString::number(i);
            values << "R" + QString::number(i);
            host.resources.texts.insert("R" + QString::number(i), "Ribbon " + QString::number(i));
        }
        names << "minWidth"
              << "label1MinWidth"
              << "label2MinWidth";
        values << "404"
               << "120"
               << "200";
        panel = CreateSheetUIWidget(&host, "supervisedribbon01", &names, &values);
        ASSERT_NE(panel, nullptr);
        ASSERT_TRUE(panel->Initialize());
        // The answer is delivered inside the signal, so a click or refresh has finished its whole
        // exchange, follow-up request included, when it returns. A null answer calls nothing back,
        // as with a silent device; an empty one is delivered.
        QObject::connect(panel.get(), &ISheetUIManager::SignalSetValue, [this](const QString& request) {
            requests << request;
            const QString answer = answerFor(request);
            if (!answer.isNull()) {
                panel->OnSetValue(answer);
            }
        });
    }
    void TearDown() override { sheetui::SetWarningBox(previousBox); }

    QString Line(int number) {
        return panel->GetWidget()->findChild<QLabel*>("ValueLabel" + QString::number(number))->text();
    }
    QProgressBar* Bar() { return panel->GetWidget()->findChild<QProgressBar*>("ProgressBar"); }
    QPushButton* Button() { return panel->GetWidget()->findChild<QPushButton*>("Button"); }

    pagestest::TestHost host;
    Printer printer;
    Rights rights;
    QStringList names;
    QStringList values;
    // Declared after the host, the helpers and both lists, so the panel is destroyed before the
    // objects it was given pointers to.
    std::unique_ptr<ISheetUIManager> panel;
    std::function<QString(const QString&)> answerFor = [](const QString&) { return QString(); };
    QStringList requests;
    QStringList boxes;
    sheetui::WarningBoxFunction previousBox;
};

TEST_F(RibbonFixture, RefreshAndButtonRequests) {
    // Field 9 is "1", which asks for a reload, and the 1004 that follows is confirmed with an
    // empty string.
    answerFor = [](const QString& request) {
        return request.startsWith(";#FCT#;1003") ? Encode(kFull.arg("1", ";#SEP1#;9;#SEP2#;1")) : QString("");
    };
    panel->OnRefreshSheet(true, "", 0, {});
    EXPECT_EQ(requests, QStringList{kRead.arg("1")}); // never 1004 from a refresh
    Button()->click();
    // One click gives two requests: the read with isAtStart 0, then, because its answer had field
    // 9 at "1", the reload.
    EXPECT_EQ(requests, (QStringList{kRead.arg("1"), kRead.arg("0"), kReload}));
    EXPECT_TRUE(boxes.isEmpty());
    // Field 9 absent or "0": no reload.
    for (const QString& mode : {QString(), QString(";#SEP1#;9;#SEP2#;0")}) {
        requests.clear();
        answerFor = [mode](const QString&) { return Encode(kFull.arg("1", mode)); };
        Button()->click();
        EXPECT_EQ(requests, QStringList{kRead.arg("0")});
    }
    // A reload that is not answered, or answered with a text, is a failure.
    requests.clear();
    // The read still succeeds and asks for a reload; only the 1004 stays unanswered, so the single
    // box comes from that second request.
    answerFor = [](const QString& request) {
        return request.startsWith(";#FCT#;1003") ? Encode(kFull.arg("1", ";#SEP1#;9;#SEP2#;1")) : QString();
    };
    Button()->click();
    EXPECT_EQ(boxes, QStringList{"Card P1 - Ribbon 9|Ribbon 8|Ribbon 12"});
}

TEST_F(RibbonFixture, AnswersOnTheLinesAndTheBar) {
    answerFor = [](const QString&) { return Encode(kFull.arg("1", "")); };
    panel->OnRefreshSheet(true, "", 0, {});
    EXPECT_EQ((QStringList{Line(1), Line(2), Line(3), Line(4)}), (QStringList{"YMCKO", "Serial 77", "Sixth", "Fifth"}));
    auto* remaining = panel->GetWidget()->findChild<QLabel*>("CaptionLabel5");
    // The panel is never shown, so isVisible() would be false for all its children. isHidden()
    // tells whether the widget itself was hidden.
    EXPECT_FALSE(Bar()->isHidden());
    EXPECT_FALSE(remaining->isHidden());
    EXPECT_EQ(Bar()->value(), 40);
    // No capacity: the bar goes, and its caption with it.
    answerFor = [](const QString&) { return Encode(kFull.arg("0", "")); };
    panel->OnRefreshSheet(true, "", 0, {});
    EXPECT_TRUE(Bar()->isHidden());
    EXPECT_TRUE(remaining->isHidden());
    EXPECT_EQ(Line(4), "Fifth");
    // Not supervised: the message on line 1, the rest cleared; from the button no box.
    answerFor = [](const QString&) { return Encode("1;#SEP2#;0;#SEP1#;3;#SEP2#;No ribbon supervision"); };
    Button()->click();
    EXPECT_EQ((QStringList{Line(1), Line(2), Line(3), Line(4)}), (QStringList{"No ribbon supervision", "", "", ""}));
    EXPECT_TRUE(boxes.isEmpty());
    // Failures: the screen keeps what it shows; the button shows the box.
    struct Case {
        const char* what;
        QString answer;
    };
    const Case cases[] = {{"no answer", QString()},
                          {"empty", QString("")},
                          {"no field 1", Encode("3;#SEP2#;x")},
                          {"field 1 zero without 3", Encode("1;#SEP2#;0;#SEP1#;4;#SEP2#;x")}};
    for (const Case& c : cases) {
        boxes.clear();
        answerFor = [&c](const QString&) { return c.answer; };
        panel->OnRefreshSheet(true, "", 0, {});
        EXPECT_TRUE(boxes.isEmpty()) << c.what;
        Button()->click();
        EXPECT_EQ(boxes.size(), 1) << c.what;
        EXPECT_EQ(Line(1), "No ribbon supervision") << c.what;
    }
}

TEST_F(RibbonFixture, ButtonNeedsAdministerRightsAndAUsableDialogAtRefresh) {
    // No answer is scripted here, so the button is enabled even though the read failed: its state
    // depends on the rights and the main-UI state, not on the answer.
    panel->OnRefreshSheet(true, "", 0, {});
    EXPECT_TRUE(Button()->isEnabled());
    panel->OnChangeMainUIState(false);
    EXPECT_TRUE(Button()->isEnabled()); // until the next refresh
    panel->OnRefreshSheet(true, "", 0, {});
    EXPECT_FALSE(Button()->isEnabled());
    // The main-UI state goes back to usable before the rights are cut, so the missing rights alone
    // explain the disabled button after the next refresh.
    panel->OnChangeMainUIState(true);
    rights.rights = 0x8; // use only
    panel->OnRefreshSheet(true, "", 0, {});
    EXPECT_FALSE(Button()->isEnabled());
    // Three refreshes give three reads, including the two that left the button disabled.
    EXPECT_EQ(requests.size(), 3); // read at every refresh
    panel->OnTranslateUI();
    // The visible captions get " :" after the text, while the tool tip and the accessible names
    // use the plain text. Text 6 shows both forms, on CaptionLabel5 and on the bar.
    EXPECT_EQ(panel->GetWidget()->findChild<QLabel*>("TitleLabel")->text(), "Ribbon 1 :");
    EXPECT_EQ(panel->GetWidget()->findChild<QLabel*>("CaptionLabel5")->text(), "Ribbon 6 :");
    EXPECT_EQ(Button()->toolTip(), "Ribbon 7");
    // The icon button and the bar are named for a screen reader.
    EXPECT_EQ(Button()->accessibleName(), "Ribbon 7");
    EXPECT_EQ(Bar()->accessibleName(), "Ribbon 6");
}

} // namespace
