// The laminator profile editor: its 5000, 5001 and 5002 requests, how answers and their status show, the
// mode and slider rules, the main-UI state, and the custom card-type profile file in a private machine root.
#include "DeviceSheetTestSupport.h"
#include "TempMachineRoot.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

#include <gtest/gtest.h>

namespace {

using devicesheettest::Encode;

// A read answer: status, mode, notification, film type and label, five coefficients, alternate.
QString ReadAnswer(const QString& status, const QString& mode = "R", const QString& film = "F1",
                   const QStringList& coefficients = {"3", "4", "5", "6", "12"}, const QString& extra = QString(),
                   bool withAlternate = true) {
    // Builds the full answer by default: keys 1 to 6 here, the coefficients under 7 to 11, and the
    // alternate under 12. The defaults describe mode R with film type F1.
    QStringList pairs = {"1;#SEP2#;" + status, "2;#SEP2#;" + mode, "3;#SEP2#;S",
                         "4;#SEP2#;0",         "5;#SEP2#;" + film, "6;#SEP2#;Film label"};
    for (int i = 0; i < 5; ++i) {
        // The list needs at least five entries; the default puts 3, 4, 5, 6 and 12 under the keys
        // 7 to 11.
        pairs << QString::number(i + 7) + ";#SEP2#;" + coefficients.at(i);
    }
    if (withAlternate) {
        pairs << "12;#SEP2#;I";
    }
    // extra is appended as raw text after the join, so it has to bring its own leading ";#SEP1#;".
    // That is how the case with 13 pairs is made.
    return Encode(pairs.join(";#SEP1#;") + extra);
}

class LaminationFixture : public devicesheettest::DeviceSheetFixture {
protected:
    // Names and values alternate. The forty texts map textIDn to Ln, and SetUp gives Ln the text
    // "Lam n", so a text seen in a box or label tells directly which parameter it came from.
    QStringList Parameters() const {
        QStringList list = {"minWidth",
                            "404",
                            "itemMinWidth4",
                            "390",
                            "itemMinWidth3",
                            "340",
                            "itemWidth1",
                            "150",
                            "textWidth1",
                            "110",
                            "textWidth2",
                            "150",
                            "textWidth3",
                            "90",
                            "textWidth4",
                            "100",
                            "lineEditWidth",
                            "28",
                            "textMinWidth3",
                            "18",
                            "itemMinWidth1",
                            "140",
                            "itemMinWidth2",
                            "140",
                            "customDuvoTypeFilename",
                            "DuvoTypes.txt",
                            "dialogValidator",
                            "[A-Za-z0-9 ]{1,20}"};
        for (int i = 1; i <= 40; ++i) {
            list << "textID" + QString::number(i) << "L" + QString::number(i);
        }
        return list;
    }
    void SetUp() override {
        DeviceSheetFixture::SetUp();
        for (int i = 1; i <= 40; ++i) {
            host.resources.texts.insert("L" + QString::number(i), "Lam " + QString::number(i));
        }
        // The editor shows this for the card type PVC; ProfilesInTheMachineRoot checks it as the
        // first combo entry.
        host.resources.texts.insert("LamDuvo_PVC", "PVC card");
        host.config.config.insert("AppDataPath", "Kyvern\\Data");
        host.config.config.insert("AppRegPath", "Kyvern\\Reg");
    }
    ISheetUIManager* Editor(const QStringList& extra = {}) {
        // extra goes in front because the first occurrence of a name wins, which lets a test
        // override one of the standard parameters. An editor that fails to initialize comes back
        // as null.
        ISheetUIManager* editor = Make("lamination01", extra + Parameters());
        return editor != nullptr && editor->Initialize() ? editor : nullptr;
    }
    // Plays a user's choice: sets the index, then calls the editor's handler by name. The name is
    // looked up at run time, so it must match the slot exactly and has to be changed here when the
    // slot is renamed.
    void Choose(const char* slot, const char* combo, int index) {
        Find<QComboBox>(combo)->setCurrentIndex(index);
        QMetaObject::invokeMethod(widget.get(), slot, Q_ARG(int, index));
    }
    void Type(int row, const QString& text) {
        // The row number is also the slider's number. setText alone does not emit editingFinished,
        // the signal sent after it to play the user leaving the field.
        auto* edit = Find<QLineEdit>("LineEdit" + QString::number(row));
        edit->setText(text);
        emit edit->editingFinished();
    }
    bool RowEnabled(int row) { return Find<QSlider>("Slider" + QString::number(row))->isEnabled(); }
    // folder is "Data" or "Reg", the last parts of the two paths that SetUp stores as AppDataPath
    // and AppRegPath.
    QString ProfileFile(const std::string& root, const char* folder) const {
        return QString::fromStdString(root) + "/data/Kyvern/" + folder + "/Lamination/DuvoTypes.txt";
    }

    kyvtest::TempMachineRoot root;
};

// The read request for laminator 1; %1 takes the standAlone flag, "0" or "1".
const QString kRead = ";#FCT#;5000;#SEP1#;printerName;#SEP2#;Card P1;#SEP1#;laminatorID;#SEP2#;1;#SEP1#;"
                      "standAlone;#SEP2#;%1";

TEST_F(LaminationFixture, RequestTexts) {
    ISheetUIManager* editor = Editor();
    ASSERT_NE(editor, nullptr);
    // One answer for each function: a read with an empty film type, an accepted write, and for the
    // remaining 5002 request four card-type defaults from 8 to 11.
    answerFor = [](const QString& request) {
        if (request.startsWith(";#FCT#;5000")) {
            return ReadAnswer("2", "R", "");
        }
        if (request.startsWith(";#FCT#;5001")) {
            return Encode("1;#SEP2#;2");
        }
        return Encode("1;#SEP2#;8;#SEP1#;2;#SEP2#;9;#SEP1#;3;#SEP2#;10;#SEP1#;4;#SEP2#;11");
    };
    editor->OnRefreshSheet(true, "", 0, {});
    EXPECT_EQ(Find<QComboBox>("ComboBox3")->currentIndex(), 3); // a read leaves the card type on "CUSTOM"
    Choose("ManageComboBox3IndexChanged", "ComboBox3", 0);      // PVC with mode R, no film type read yet
    // The four defaults land on rows 1 to 4, in the slider as well as in the field beside it.
    EXPECT_EQ(Find<QSlider>("Slider1")->value(), 8);
    EXPECT_EQ(Find<QLineEdit>("LineEdit4")->text(), "11");
    EXPECT_EQ(Find<QSlider>("Slider5")->value(), 12); // the position is not a card-type default
    // The read answer had notification "S"; ticking the box is what turns key 2 of the write
    // request below into "A".
    Find<QCheckBox>("CheckBox1")->setChecked(true);
    Find<QPushButton>("Button2")->click();
    // The order is that of the steps above: the refresh reads, the card type asks for its
    // defaults, and Button2 writes. The write mixes sources: 8 to 11 from the defaults, 12 and "I"
    // from the read.
    const QStringList expected = {
        kRead.arg("0"),
        ";#FCT#;5002;#SEP1#;1;#SEP2#;RPVC",
        ";#FCT#;5001;#SEP1#;printerName;#SEP2#;Card P1;#SEP1#;laminatorID;#SEP2#;1;#SEP1#;1;#SEP2#;R;#SEP1#;"
        "2;#SEP2#;A;#SEP1#;3;#SEP2#;8;#SEP1#;4;#SEP2#;9;#SEP1#;5;#SEP2#;10;#SEP1#;6;#SEP2#;11;#SEP1#;7;#SEP2#;12;"
        "#SEP1#;8;#SEP2#;I;#SEP1#;standAlone;#SEP2#;0",
    };
    EXPECT_EQ(requests, expected);
    EXPECT_TRUE(boxes.isEmpty());
    // The write was answered with status 2, so nothing is pending any more.
    EXPECT_FALSE(Find<QPushButton>("Button2")->isEnabled());
    // The film type read goes into the key; stand-alone requests carry "1".
    requests.clear();
    ISheetUIManager* alone = Editor({"standAloneFuncMode", "true"});
    answerFor = [](const QString& request) {
        return request.startsWith(";#FCT#;5000") ? ReadAnswer("2", "RV", "LF") : QString("");
    };
    alone->OnRefreshSheet(true, "", 0, {});
    Choose("ManageComboBox3IndexChanged", "ComboBox3", 2);
    // The key joins mode, film type and material: RV, LF and PET. The empty answer to 5002 does
    // not matter, as only the requests are checked.
    EXPECT_EQ(requests, (QStringList{kRead.arg("1"), ";#FCT#;5002;#SEP1#;1;#SEP2#;RVLFPET"}));
    EXPECT_TRUE(Find<QComboBox>("ComboBox1")->isHidden());
    EXPECT_TRUE(Find<QCheckBox>("CheckBox1")->isHidden());
    EXPECT_EQ(Find<QLabel>("TitleLabel")->text(), "Lam 1");
}

TEST_F(LaminationFixture, ReadAnswersAndResultMessages) {
    struct Case {
        const char* what;
        QString answer;
        QString box; // the text of the box after Button1, empty for none
    };
    // Statuses 0, 1 and 3 have their own texts. An answer with the wrong number of pairs, no
    // answer, and a status the editor does not know share Lam 27.
    const Case cases[] = {
        {"ready", ReadAnswer("2"), ""},
        {"11 pairs", ReadAnswer("2", "R", "F1", {"3", "4", "5", "6", "12"}, "", false), "Lam 27"},
        {"13 pairs", ReadAnswer("2", "R", "F1", {"3", "4", "5", "6", "12"}, ";#SEP1#;13;#SEP2#;x"), "Lam 27"},
        {"no answer", QString(), "Lam 27"},
        {"status 0", ReadAnswer("0"), "Lam 28"},
        {"film error", ReadAnswer("1"), "Lam 29"},
        {"not readable", ReadAnswer("3"), "Lam 38"},
        {"unknown status", ReadAnswer("7"), "Lam 27"},
    };
    for (const Case& c : cases) {
        boxes.clear();
        ISheetUIManager* editor = Editor();
        // The editor is first filled by a good read, so the answer set next affects only the
        // request that Button1 sends.
        answerFor = [](const QString&) { return ReadAnswer("2", "RV"); };
        editor->OnRefreshSheet(true, "", 0, {});
        answerFor = [&c](const QString& request) { return request.startsWith(";#FCT#;5000") ? c.answer : QString(""); };
        Find<QPushButton>("Button1")->click();
        EXPECT_EQ(boxes, c.box.isEmpty() ? QStringList{} : QStringList{"Card P1 - Lam 26|" + c.box + "|Lam 31"})
            << c.what;
        // Button1 re-enables the editing controls whatever its outcome.
        EXPECT_TRUE(Find<QComboBox>("ComboBox2")->isEnabled() && Find<QPushButton>("Button1")->isEnabled()) << c.what;
    }
    // A failed refresh clears and disables the editing controls and lets Button6 retry.
    ISheetUIManager* editor = Editor();
    // Here the failure happens at the refresh itself, which is treated differently from a failed
    // Button1: the controls are emptied and disabled.
    answerFor = [](const QString&) { return ReadAnswer("0"); };
    editor->OnRefreshSheet(true, "", 0, {});
    EXPECT_EQ(Find<QComboBox>("ComboBox2")->count(), 0);
    EXPECT_FALSE(Find<QSlider>("Slider1")->isEnabled() || Find<QPushButton>("Button1")->isEnabled());
    EXPECT_TRUE(Find<QLineEdit>("LineEdit1")->text().isEmpty());
    EXPECT_TRUE(Find<QPushButton>("Button6")->isEnabled());
    // A mode the editor does not know leaves ComboBox2 where it was; the rest is taken.
    answerFor = [](const QString&) { return ReadAnswer("2", "ZZ", "F1", {"1", "2", "3", "4", "5"}); };
    // Button6 reads again. The good status fills the mode list and enables the controls, after
    // which Button6 has no more work and is disabled.
    Find<QPushButton>("Button6")->click();
    EXPECT_EQ(Find<QComboBox>("ComboBox2")->currentIndex(), 0);
    EXPECT_EQ(Find<QSlider>("Slider5")->value(), 5);
    EXPECT_EQ(Find<QLabel>("InfoValueLabel")->text(), "Film label");
    EXPECT_FALSE(Find<QPushButton>("Button6")->isEnabled());
    // Write results.
    boxes.clear();
    for (const auto& result :
         {std::make_pair(QString("0"), QString("Lam 28")), std::make_pair(QString(), QString("Lam 27"))}) {
        const QString status = result.first;
        answerFor = [status](const QString&) { return status.isEmpty() ? QString("") : Encode("1;#SEP2#;" + status); };
        // In the second pass the slider already stands at 6, so this changes nothing. The click
        // then works only because the failed first write left Button2 enabled.
        Find<QSlider>("Slider5")->setValue(6);
        Find<QPushButton>("Button2")->click();
        EXPECT_EQ(boxes.takeLast(), "Card P1 - Lam 26|" + result.second + "|Lam 31");
        EXPECT_TRUE(Find<QPushButton>("Button2")->isEnabled()); // a failed write stays pending
    }
    // No rights at a refresh: no request at all.
    requests.clear();
    rights.rights = 0x8;
    editor->OnRefreshSheet(true, "", 0, {});
    EXPECT_TRUE(requests.isEmpty());
    EXPECT_FALSE(Find<QPushButton>("Button6")->isEnabled());
}

TEST_F(LaminationFixture, ModeRulesSlidersAndMainState) {
    ISheetUIManager* editor = Editor();
    answerFor = [](const QString& request) {
        return request.startsWith(";#FCT#;5000") ? ReadAnswer("2", "R") : QString("");
    };
    editor->OnRefreshSheet(true, "", 0, {});
    struct Case {
        int modeIndex;
        bool card;
        bool rows[5];
    };
    // Among the modes tried, E closes every row and the card type, R and VF leave rows 3 and 4
    // closed, and RV and VR open all five. Field and slider of a row must agree.
    const Case cases[] = {
        {0, false, {false, false, false, false, false}}, // E
        {1, true, {true, true, false, false, true}},     // R
        {4, true, {true, true, false, false, true}},     // VF
        {5, true, {true, true, true, true, true}},       // RV
        {6, true, {true, true, true, true, true}},       // VR
    };
    for (const Case& c : cases) {
        Choose("ManageComboBox2IndexChanged", "ComboBox2", c.modeIndex);
        EXPECT_EQ(Find<QComboBox>("ComboBox3")->isEnabled(), c.card) << c.modeIndex;
        EXPECT_EQ(Find<QPushButton>("Button4")->isEnabled(), c.card) << c.modeIndex;
        for (int row = 0; row < 5; ++row) {
            EXPECT_EQ(RowEnabled(row + 1), c.rows[row]) << c.modeIndex << " row " << row + 1;
            EXPECT_EQ(Find<QLineEdit>("LineEdit" + QString::number(row + 1))->isEnabled(), c.rows[row]);
        }
    }
    // A field: "25" is out of range and goes back to the slider's value; "07" moves the slider.
    Find<QPushButton>("Button1")->click();
    // The mode changes above count as pending. Reading again clears that and puts slider 1 back to
    // 3, the state the next checks start from.
    ASSERT_FALSE(Find<QPushButton>("Button2")->isEnabled());
    Type(1, "25");
    // 3 is the first coefficient of the read answer. A refused entry is not a change, so Button2
    // stays disabled.
    EXPECT_EQ(Find<QLineEdit>("LineEdit1")->text(), "3");
    EXPECT_FALSE(Find<QPushButton>("Button2")->isEnabled());
    Type(1, "07");
    EXPECT_EQ(Find<QSlider>("Slider1")->value(), 7);
    // The field is rewritten from the slider's value, which drops the leading zero.
    EXPECT_EQ(Find<QLineEdit>("LineEdit1")->text(), "7");
    EXPECT_TRUE(Find<QPushButton>("Button2")->isEnabled());
    // Button2 survives a main-state off and on.
    editor->OnChangeMainUIState(false);
    EXPECT_FALSE(Find<QPushButton>("Button2")->isEnabled() || Find<QComboBox>("ComboBox1")->isEnabled() ||
                 RowEnabled(1));
    editor->OnChangeMainUIState(true);
    EXPECT_TRUE(Find<QPushButton>("Button2")->isEnabled() && Find<QComboBox>("ComboBox1")->isEnabled());
    // Another laminator with changes pending asks first; no keeps the selection and reads nothing.
    requests.clear();
    yes = false;
    Choose("ManageComboBox1IndexChanged", "ComboBox1", 1);
    // Choose has already moved the combo to index 1, so the editor must put it back to 0 itself
    // when the question is declined.
    EXPECT_EQ(Find<QComboBox>("ComboBox1")->currentIndex(), 0);
    EXPECT_TRUE(requests.isEmpty());
    EXPECT_EQ(boxes, QStringList{"?Card P1 - Lam 26|Lam 25|Lam 32|Lam 33"});
    yes = true;
    Choose("ManageComboBox1IndexChanged", "ComboBox1", 1);
    // Fatal on purpose: the next line takes the first element, which an empty list does not have.
    ASSERT_FALSE(requests.isEmpty());
    EXPECT_TRUE(requests.first().contains("laminatorID;#SEP2#;2"));
    EXPECT_FALSE(Find<QCheckBox>("CheckBox1")->isEnabled()); // notification belongs to the first laminator
}

TEST_F(LaminationFixture, ProfilesInTheMachineRoot) {
    const QString fallback = ProfileFile(root.Path(), "Reg");
    const QString main = ProfileFile(root.Path(), "Data");
    // QFile creates the file but not the folders above it.
    QDir().mkpath(QFileInfo(fallback).path());
    {
        // The inner block closes the file before the editor is made, so the whole content is on
        // disk when it is read.
        QFile file(fallback);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("> Thick,RV,A,1,2,3,4,5\r\n"  // eight fields: alternate "D"
                   "> seven,R,A,1,2,3,4\r\n"     // skipped
                   "> ten,R,A,1,2,3,4,5,I,x\r\n" // skipped
                   "\r\n"
                   "> Thin,VF,S,6,7,8,9,10,I\r\n"
                   "> thin,R,A,1,1,1,1,1,D");
    }
    ISheetUIManager* editor = Editor();
    ASSERT_NE(editor, nullptr);
    EXPECT_FALSE(QFile::exists(main)); // read from the fallback folder, nothing written
    answerFor = [](const QString& request) {
        return request.startsWith(";#FCT#;5000") ? ReadAnswer("2", "R") : QString("");
    };
    editor->OnRefreshSheet(true, "", 0, {});
    auto* combo = Find<QComboBox>("ComboBox3");
    // Four fixed entries plus the three lines with eight or nine fields. The custom ones follow
    // from index 4 on in case-sensitive order.
    ASSERT_EQ(combo->count(), 7);
    EXPECT_EQ(combo->itemText(4), "> Thick");
    EXPECT_EQ(combo->itemText(5), "> Thin");
    EXPECT_EQ(combo->itemText(6), "> thin");
    EXPECT_EQ(combo->itemText(0), "PVC card"); // the text of the translation of "LamDuvo" "PVC"
    // Index 4 is "> Thick", and the checks below follow its line: RV is mode index 5, "A" ticks
    // CheckBox1, the fourth number sets Slider4 to 4. CheckBox2 is ticked because the missing
    // ninth field counts as "D".
    Choose("ManageComboBox3IndexChanged", "ComboBox3", 4);
    EXPECT_EQ(Find<QComboBox>("ComboBox2")->currentIndex(), 5); // RV
    EXPECT_TRUE(Find<QCheckBox>("CheckBox1")->isChecked());
    EXPECT_TRUE(Find<QCheckBox>("CheckBox2")->isChecked());
    EXPECT_EQ(Find<QSlider>("Slider4")->value(), 4);
    EXPECT_TRUE(Find<QPushButton>("Button5")->isEnabled());
    // Deleting saves: the main file appears, lines joined by CR LF, none after the last.
    Find<QPushButton>("Button5")->click();
    EXPECT_EQ(combo->count(), 6);
    // The selection falls back to index 3, the "CUSTOM" entry, which is no stored profile; hence
    // Button5 goes off.
    EXPECT_EQ(combo->currentIndex(), 3);
    EXPECT_FALSE(Find<QPushButton>("Button5")->isEnabled());
    QFile saved(main);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // The file is written from the profiles held in memory, so the two lines skipped on reading
    // and the blank one do not appear in it.
    EXPECT_EQ(saved.readAll(), QByteArray("> Thin,VF,S,6,7,8,9,10,I\r\n> thin,R,A,1,1,1,1,1,D"));
    saved.close();
    // From now on the main file is read; deleting the last profiles leaves an empty file.
    ISheetUIManager* again = Editor();
    again->OnRefreshSheet(true, "", 0, {});
    // Six entries prove that the main file was read: the fallback file still has "> Thick" and
    // would give seven.
    ASSERT_EQ(Find<QComboBox>("ComboBox3")->count(), 6);
    for (int i = 0; i < 2; ++i) {
        // Index 4 both times: once the first profile is deleted, the next one moves up into its
        // place.
        Choose("ManageComboBox3IndexChanged", "ComboBox3", 4);
        Find<QPushButton>("Button5")->click();
    }
    EXPECT_EQ(QFileInfo(main).size(), 0);
    EXPECT_TRUE(QFileInfo::exists(main));
    // Declining the question deletes nothing.
    ASSERT_TRUE(QFile::copy(fallback, main + ".new"));
    // QFile::rename does not overwrite, so the empty main file has to go before the copy can take
    // its name.
    QFile::remove(main);
    QFile::rename(main + ".new", main);
    ISheetUIManager* third = Editor();
    third->OnRefreshSheet(true, "", 0, {});
    yes = false;
    Choose("ManageComboBox3IndexChanged", "ComboBox3", 4);
    Find<QPushButton>("Button5")->click();
    // Seven again, as the copied fallback content has all three profiles; a deletion despite the
    // no would leave six.
    EXPECT_EQ(Find<QComboBox>("ComboBox3")->count(), 7);
}

// The read button shows an icon alone, the card-type buttons "+" and "-": their tips also name them.
TEST_F(LaminationFixture, IconButtonsAreNamedByTheirTips) {
    ISheetUIManager* editor = Editor();
    ASSERT_NE(editor, nullptr);
    // The names come from the same texts as the tips: 24 for reading, 10 for adding and 11 for
    // deleting.
    editor->OnTranslateUI();
    EXPECT_EQ(Find<QPushButton>("Button6")->accessibleName(), "Lam 24");
    EXPECT_EQ(Find<QPushButton>("Button4")->accessibleName(), "Lam 10");
    EXPECT_EQ(Find<QPushButton>("Button5")->accessibleName(), "Lam 11");
}

TEST_F(LaminationFixture, InitializeNeedsEveryTextAndTheProfileParameters) {
    // Each name is put in front with an empty value and so hides the valid one behind it. textID1
    // and textID40 are the two ends of the range of texts.
    for (const char* name : {"textID1", "textID40", "customDuvoTypeFilename", "dialogValidator"}) {
        ISheetUIManager* editor = Make("lamination01", QStringList{name, ""} + Parameters());
        ASSERT_NE(editor, nullptr);
        EXPECT_FALSE(editor->Initialize()) << name;
        // After a failed Initialize there must be no widget to show.
        EXPECT_EQ(editor->GetWidget(), nullptr);
    }
    // The counter-check: the same parameters without an override do initialize, so the failures
    // above come from the emptied value.
    EXPECT_NE(Editor(), nullptr);
}

} // namespace
