// The text-input dialog: its required parameters, the stay-on-top rule, the trimmed input, OK with an empty
// text, the background in both reading directions; and the laminator editor adding profiles through it.
#include "DeviceSheetTestSupport.h"
#include "InputTextDialogUIManager.h"
#include "TempMachineRoot.h"
#include "UiTestSupport.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

#include <gtest/gtest.h>

namespace {

// Keys and Values are read in parallel: entry i of one belongs to entry i of the other, and both
// hold eleven entries. A key added here needs its value at the same place in Values.
// AddReplaceAndRefuse also compares this list with what the laminator editor passes, so the order
// counts there too.
QStringList Keys() {
    return {"InputTextDlgBgImageID", "InputTextDlgBgImageIDRtL", "InputTextDlgTextTitle",    "InputTextDlgTextID2",
            "InputTextDlgTextID3",   "InputTextDlgTextID4",      "DefaultTextColor",         "InputTextDlgWidth",
            "InputTextValidator",    "InputTextDlgHeight",       "InputTextDlgTextMinHeight"};
}
QStringList Values() {
    // The empty entry belongs to DefaultTextColor and does not stop Initialize, as the "all" case
    // shows. 260 and 180 are the width and height that the screenshot is later measured against.
    return {"Bg", "BgRtL", "Card P1 - Profile", "P2", "P3", "P4", "", "260", "[A-Za-z0-9 ,]{1,20}", "180", "60"};
}

class InputTextDialogFixture : public ::testing::Test {
protected:
    // Only P2 to P4 need a text in the table; the title "Card P1 - Profile" is handed over as
    // finished text.
    void SetUp() override {
        host.resources.texts.insert("P2", "Name of the new card type");
        host.resources.texts.insert("P3", "OK");
        host.resources.texts.insert("P4", "Cancel");
        const QString folder = uitest::OutputFolder();
        // The two pictures differ in colour, so the pixel count in the Show test cannot be met by
        // the picture of the other reading direction.
        uitest::WriteShapeImage(folder + "/dialog-bg.png", 60, 60, QColor(40, 120, 200));
        uitest::WriteShapeImage(folder + "/dialog-bg-rtl.png", 60, 60, QColor(200, 60, 40));
        host.resources.images.insert("Bg", folder + "/dialog-bg.png");
        host.resources.images.insert("BgRtL", folder + "/dialog-bg-rtl.png");
    }
    pagestest::TestHost host;
};

TEST_F(InputTextDialogFixture, InitializeNeedsTheTextsAndAPicture) {
    struct Case {
        const char* what;
        QStringList keys;
        QStringList values;
        bool passes;
        bool onTop;
    };
    const Case cases[] = {
        {"no parameters", {}, {}, false, false},
        {"all", Keys(), Values(), true, false},
        {"no picture", {"InputTextDlgBgImageID"}, {"0"}, false, false},
        {"no title", {"InputTextDlgTextTitle"}, {""}, false, false},
        {"no cancel text", {"InputTextDlgTextID4"}, {""}, false, false},
        {"min-res mode alone", {"isMinResMode"}, {"true"}, true, false},
        {"both, one as TRUE", {"isMinResMode", "isFixedMinResManaged"}, {"true", "TRUE"}, true, false},
        {"both", {"isMinResMode", "isFixedMinResManaged"}, {"true", "true"}, true, true},
    };
    // With empty keys and an expected failure the dialog gets nothing at all; the other cases get
    // the full set appended. "no title" thus carries InputTextDlgTextTitle twice, first with ""
    // and then with "Card P1 - Profile", and must fail because of the first.
    for (const Case& c : cases) {
        // The first occurrence of a key wins, so the case's keys come first.
        const QStringList keys = c.keys + (c.keys.isEmpty() && !c.passes ? QStringList{} : Keys());
        const QStringList values = c.values + (c.keys.isEmpty() && !c.passes ? QStringList{} : Values());
        InputTextDialogUIManager dialog(&host, keys, values);
        EXPECT_EQ(dialog.Initialize(), c.passes) << c.what;
        EXPECT_EQ(dialog.windowFlags().testFlag(Qt::WindowStaysOnTopHint), c.onTop) << c.what;
        if (!c.passes) {
            // A dialog whose Initialize failed has to return from Show at once with 0. No scripted
            // click is queued here, so a Show that opened the window would leave the test waiting.
            EXPECT_EQ(dialog.Show(), 0) << c.what;
            EXPECT_TRUE(dialog.GetInputValue().isEmpty()) << c.what;
        }
    }
    // The width "abc" stands ahead of the valid 260. It is not skipped in favour of the later
    // entry: the width becomes 0 and Initialize still passes.
    InputTextDialogUIManager dialog(&host, QStringList{"InputTextDlgWidth"} + Keys(), QStringList{"abc"} + Values());
    ASSERT_TRUE(dialog.Initialize());
    EXPECT_EQ(dialog.width(), 0);
    EXPECT_TRUE(dialog.Initialize());
    // Four cases of the table pass and the "abc" dialog is the fifth. Its second Initialize
    // returns true as well but adds no log entry, otherwise the count would be 6.
    EXPECT_EQ(host.logger.Count("[InputTextDialogUIManager] [Initialize] [pass]"), 5u); // once per dialog
}

TEST_F(InputTextDialogFixture, ShowTrimsRefusesEmptyAndShowsBothDirections) {
    // The direction is set before the dialog is constructed, and each pass builds its own dialog,
    // so nothing carries over from one direction to the other.
    for (bool rightToLeft : {false, true}) {
        host.resources.rightToLeft = rightToLeft;
        InputTextDialogUIManager dialog(&host, Keys(), Values());
        ASSERT_TRUE(dialog.Initialize());
        auto* edit = dialog.findChild<QLineEdit*>("InputEdit");
        auto* ok = dialog.findChild<QPushButton*>("OkButton");
        bool emptyRefused = false;
        QImage shot;
        // The scripted user: OK on the empty edit, then types with blanks, leaves the field and accepts.
        QMetaObject::invokeMethod(
            &dialog,
            [&] {
                // This runs from the queue because Show does not return until the dialog is
                // closed; a direct call would click before the dialog is on screen. The locals are
                // captured by reference, which holds as Show returns within their scope.
                ok->click();
                emptyRefused = dialog.isVisible();
                edit->setText("  Thick card ");
                // QLineEdit::setText does not emit editingFinished, so the signal a user causes by
                // leaving the field is sent by hand.
                emit edit->editingFinished();
                // The picture has to be taken before the second OK, while the dialog is still
                // visible.
                shot = uitest::Screenshot(&dialog, rightToLeft ? "name-dialog-rtl" : "name-dialog-ltr");
                ok->click();
            },
            Qt::QueuedConnection);
        EXPECT_EQ(dialog.Show(), 1);
        EXPECT_TRUE(emptyRefused);
        EXPECT_EQ(dialog.GetInputValue(), "Thick card");
        EXPECT_EQ(dialog.findChild<QLabel*>("PromptLabel")->text(), "Name of the new card type");
        EXPECT_EQ(ok->text(), "OK");
        // The closing bracket after ".png" is part of the match, so "dialog-bg.png)" cannot be
        // found inside the right-to-left file name.
        EXPECT_TRUE(dialog.styleSheet().contains(rightToLeft ? "dialog-bg-rtl.png);background-position: bottom right"
                                                             : "dialog-bg.png);background-position: bottom left"));
        // A fatal check, because the corner rectangles below are fixed for 260 by 180. On the
        // right, for example, the crop covers x 190 to 255 and y 110 to 175, four pixels short of
        // both edges.
        ASSERT_EQ(shot.size(), QSize(260, 180));
        // The picture sits in its bottom corner.
        const QColor colour = rightToLeft ? QColor(200, 60, 40) : QColor(40, 120, 200);
        const QImage corner = shot.copy(rightToLeft ? QRect(190, 110, 66, 66) : QRect(4, 110, 66, 66));
        // The crop has 66 x 66 = 4356 pixels. More than 1500 in the picture's colour shows that it
        // lies in this corner, without asking for an exact drawing.
        EXPECT_GT(uitest::CountColour(corner, colour), 1500) << rightToLeft;
        // Cancel: result 0, the text still readable.
        QMetaObject::invokeMethod(
            &dialog,
            [&] {
                // The same dialog is shown a second time, so this also covers reuse after an
                // accepted run. editingFinished is not sent here, and the text must be readable
                // all the same.
                edit->setText("Other");
                dialog.findChild<QPushButton*>("CancelButton")->click();
            },
            Qt::QueuedConnection);
        EXPECT_EQ(dialog.Show(), 0);
        EXPECT_EQ(dialog.GetInputValue(), "Other");
    }
}

// A dialog that answers as the test says and records what it was given.
class ScriptedDialog : public IInputTextDialogUIManager {
public:
    // All three pointers refer to members of the fixture, which outlives the dialog. The values
    // themselves are recorded by the creator in ProfileAddFixture before it constructs this
    // object.
    ScriptedDialog(int result, QString name, QStringList* keys, QStringList* values, int* deleted)
        : result_(result), name_(std::move(name)), deleted_(deleted) {
        keys_ = keys;
        values_ = values;
    }
    // Counting destructions lets the test show that the editor gives up each dialog it asked for,
    // also after a cancel or a refused name.
    ~ScriptedDialog() override { ++*deleted_; }
    bool Initialize() override { return true; }
    int Show() override { return result_; }
    QString GetInputValue() override { return name_; }

    QStringList* keys_;
    QStringList* values_;

private:
    int result_;
    QString name_;
    int* deleted_;
};

class ProfileAddFixture : public devicesheettest::DeviceSheetFixture {
protected:
    // The order matters: texts, paths and the dialog creator must be in place before the editor is
    // made and initialized, and answerFor before OnRefreshSheet, which sends the read request that
    // enables and fills the controls.
    void SetUp() override {
        DeviceSheetFixture::SetUp();
        for (int i = 1; i <= 41; ++i) {
            host.resources.texts.insert("L" + QString::number(i), "Lam " + QString::number(i));
        }
        host.config.config.insert("AppDataPath", "Kyvern\\Data");
        host.config.config.insert("AppRegPath", "Kyvern\\Reg");
        // The creator is replaced for the whole process, so the old one is kept for TearDown. The
        // lambda holds this and reads dialogResult and typedName at each call, which is why a test
        // can change them between two clicks on Button4.
        previousCreator = SetInputTextDialogCreator(
            [this](ITransversalServicesProvider*, const QStringList& keys, const QStringList& values) {
                dialogKeys = keys;
                dialogValues = values;
                return std::make_unique<ScriptedDialog>(dialogResult, typedName, &dialogKeys, &dialogValues, &deleted);
            });
        // Names and values alternate in this list, unlike the two parallel lists that the editor
        // then passes to the dialog.
        QStringList parameters = {"customDuvoTypeFilename",
                                  "DuvoTypes.txt",
                                  "dialogValidator",
                                  "[A-Za-z ]{1,20}",
                                  "dialogImageID1",
                                  "Bg",
                                  "dialogImageID2",
                                  "BgRtL",
                                  "dialogWidth",
                                  "260",
                                  "dialogHeight",
                                  "180",
                                  "dialogMinTextHeight",
                                  "60"};
        for (int i = 1; i <= 41; ++i) {
            parameters << "textID" + QString::number(i) << "L" + QString::number(i);
        }
        ISheetUIManager* editor = Make("lamination01", parameters);
        ASSERT_TRUE(editor != nullptr && editor->Initialize());
        answerFor = [](const QString& request) {
            if (!request.startsWith(";#FCT#;5000")) {
                return QString("");
            }
            // Keys 7 to 11 carry 1 to 5, key 2 the mode RV, key 3 "A" and key 12 "I". With nothing
            // changed in the editor, a profile added from this state is therefore stored as
            // "RV,A,1,2,3,4,5,I".
            return devicesheettest::Encode(
                "1;#SEP2#;2;#SEP1#;2;#SEP2#;RV;#SEP1#;3;#SEP2#;A;#SEP1#;4;#SEP2#;0;#SEP1#;"
                "5;#SEP2#;F;#SEP1#;6;#SEP2#;Film;#SEP1#;7;#SEP2#;1;#SEP1#;8;#SEP2#;2;"
                "#SEP1#;9;#SEP2#;3;#SEP1#;10;#SEP2#;4;#SEP1#;11;#SEP2#;5;#SEP1#;12;#SEP2#;I");
        };
        editor->OnRefreshSheet(true, "", 0, {});
    }
    void TearDown() override {
        // The installed lambda points into this fixture, so it must be gone before the fixture is
        // destroyed.
        SetInputTextDialogCreator(previousCreator);
        DeviceSheetFixture::TearDown();
    }
    QByteArray FileText() {
        QFile file(QString::fromStdString(root.Path()) + "/data/Kyvern/Data/Lamination/DuvoTypes.txt");
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
    }

    kyvtest::TempMachineRoot root;
    InputTextDialogCreator previousCreator;
    QStringList dialogKeys;
    QStringList dialogValues;
    int dialogResult = 1;
    QString typedName;
    int deleted = 0;
};

TEST_F(ProfileAddFixture, AddReplaceAndRefuse) {
    auto* combo = Find<QComboBox>("ComboBox3");
    typedName = "Thick";
    Find<QPushButton>("Button4")->click();
    // The editor sends the eleven keys in the order of Keys() and adds the two min-res flags at
    // the end. Of the texts only the title is already resolved; L36, L31 and L37 go out as ids.
    EXPECT_EQ(dialogKeys, (Keys() + QStringList{"isFixedMinResManaged", "isMinResMode"}));
    EXPECT_EQ(dialogValues, (QStringList{"Bg", "BgRtL", "Card P1 - Lam 26", "L36", "L31", "L37", "", "260",
                                         "[A-Za-z ]{1,20}", "180", "60", "false", "false"}));
    EXPECT_EQ(deleted, 1);
    // Four fixed entries plus the new profile. The name typed was "Thick"; the "> " in front is
    // added by the editor and is part of the stored key.
    EXPECT_EQ(combo->count(), 5);
    EXPECT_EQ(combo->currentText(), "> Thick");
    EXPECT_TRUE(Find<QPushButton>("Button5")->isEnabled());
    EXPECT_EQ(FileText(), "> Thick,RV,A,1,2,3,4,5,I");
    // The same name again: asked, replaced on yes, one item kept; names differing in case are different.
    Find<QSlider>("Slider5")->setValue(9);
    Find<QPushButton>("Button4")->click();
    EXPECT_EQ(boxes, QStringList{"?Card P1 - Lam 26|Lam 35|Lam 32|Lam 33"});
    EXPECT_EQ(combo->count(), 5);
    // Declining keeps the stored profile: position 11 is not written to "> Thick", which stays at
    // 9. The next click uses the new name "thick" and so saves the 11 without a question.
    yes = false;
    Find<QSlider>("Slider5")->setValue(11);
    Find<QPushButton>("Button4")->click();
    typedName = "thick";
    Find<QPushButton>("Button4")->click();
    // The lines are sorted by key, case-sensitively, so the capital "T" comes before the small
    // one.
    EXPECT_EQ(FileText(), "> Thick,RV,A,1,2,3,4,9,I\r\n> thick,RV,A,1,2,3,4,11,I");
    // Cancelled, or a name that would break its line: nothing added; such a name is refused with textID41.
    boxes.clear();
    // A comma separates the fields and a line break the profiles, so either inside a name would
    // split its line when read back. The first attempt has result 0, and its name is not looked
    // at.
    for (const auto& attempt : {std::make_pair(0, QString("Thin")), std::make_pair(1, QString("Thin, wide")),
                                std::make_pair(1, QString("Two\nlines"))}) {
        dialogResult = attempt.first;
        typedName = attempt.second;
        Find<QPushButton>("Button4")->click();
    }
    // Two boxes for three attempts: the cancelled one passes silently.
    EXPECT_EQ(boxes, (QStringList{"Card P1 - Lam 26|Lam 41|Lam 31", "Card P1 - Lam 26|Lam 41|Lam 31"}));
    EXPECT_EQ(combo->count(), 6);
    // One dialog for each click on Button4: four above (new, replaced, declined, second name) and
    // three in the loop.
    EXPECT_EQ(deleted, 7);
    EXPECT_EQ(FileText(), "> Thick,RV,A,1,2,3,4,9,I\r\n> thick,RV,A,1,2,3,4,11,I");
}

} // namespace
