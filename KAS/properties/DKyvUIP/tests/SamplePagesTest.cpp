// The sample model of build/bin in the dialog assembled as the program assembles it, with the real contents,
// pages, sheet-widget and behaviour plug-ins and scripted services answering every page's requests: each page
// is grabbed left to right and right to left (Arabic) and its marks, selections and texts are checked against
// the answers; the standby and laminator pages are edited with keyboard and mouse input and applied.
#include "SampleDialogFixture.h"
#include "UiTestSupport.h"
#include "platform/MachineRoot.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPluginLoader>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// An answer of a sheet function: the Base64 of the UTF-8 pairs.
std::string Encode(const QString& pairs) {
    // Converted to UTF-8 first because some answers hold characters outside ASCII, such as the
    // degree sign in "165 °C". Base64 then leaves only characters that need no escaping in the XML
    // of the services file.
    return pairs.toUtf8().toBase64().toStdString();
}

// The text goes in unescaped, so callers must not pass "<" or "&".
std::string Str(const std::string& name, const std::string& text) {
    return "<" + name + " type=\"String\" version=\"1.0\">" + text + "</" + name + ">";
}

// Builds one entry of the services file. The answers become the entry's parameter list, which is
// how the scripted plug-in learns what to reply; with no pairs the service exists but has no
// scripted answers.
std::string Service(const std::string& type, const Pairs& answers) {
    std::string text = "<item type=\"ServiceItem\" version=\"1.0\">" + Str("name", "Scripted" + type) +
                       Str("type", type) + Str("file", "PagesTestService.dll") +
                       "<paramList type=\"List\" version=\"1.0\">";
    for (const auto& answer : answers) {
        text +=
            "<item type=\"Pair\" version=\"1.0\">" + Str("key", answer.first) + Str("value", answer.second) + "</item>";
    }
    return text + "</paramList></item>";
}

// Value (5), default (6) and allowed values (10) of a setting.
Pairs Setting(const std::string& key, const std::string& value, const std::string& defaultValue,
              const std::string& allowed) {
    // For example, Duplex with value HORIZONTAL gives Answer5:Duplex = HORIZONTAL, Answer6:Duplex
    // = NONE and Answer10:Duplex = LIST:NONE,HORIZONTAL.
    return {{"Answer5:" + key, value}, {"Answer6:" + key, defaultValue}, {"Answer10:" + key, allowed}};
}

// Used twice in ServicesFile, as the allowed values of the ribbon setting and as the ribbon list
// behind the duplex presets, so that the two agree.
const char kRibbons[] = "LIST:YMCKO,YMCS,K_STANDARD,KO,SILVER,STD";
const char kOrientations[] = "LIST:PORTRAIT,LANDSCAPE_CC90";

// Produces the complete services file that scripts the replies for all pages. The page tests
// compare widgets with the numbers and texts written here, so a change here has to be followed
// there.
std::string ServicesFile() {
    Pairs settings;
    // Apart from IOverlayCustomContent1, which is empty in both, the values differ from their
    // defaults. A page that showed the default instead of the value would therefore be noticed.
    // IFTextRegion holds two areas divided by a colon, which the image page must list as two
    // entries.
    for (const Pairs& part :
         {Setting("GRibbonType", "KO", "YMCKO", kRibbons), Setting("IGDuplexPreset", "2", "0", "LIST:0,1"),
          Setting("Orientation", "LANDSCAPE_CC90", "PORTRAIT", kOrientations),
          Setting("Duplex", "HORIZONTAL", "NONE", "LIST:NONE,HORIZONTAL"),
          Setting("BPageRotate180", "ON", "OFF", "LIST:OFF,ON"), Setting("FColorBrightness", "4", "0", "RANGE:-10,10"),
          Setting("FColorContrast", "-3", "0", "RANGE:-10,10"), Setting("IGMonochromeSpeed", "7", "10", "RANGE:1,10"),
          Setting("IFTextRegion", "10x20x300x80:40x100x600x200", "", "TEXT"),
          Setting("UIMagTrackSettingMode", "12", "", "TEXT"), Setting("IFOverlayDefaultContent", "KYVERN", "", "TEXT"),
          Setting("IOverlayCustomContent1", "", "", "TEXT")}) {
        settings.insert(settings.end(), part.begin(), part.end());
    }
    // The items the duplex presets and the orientation picture depend on: the ribbon and the orientation.
    settings.insert(settings.end(), {{"Answer1:IGDuplexPreset", "KO"},
                                     {"Answer2:IGDuplexPreset", kRibbons},
                                     {"Answer1:BPageRotate180", "LANDSCAPE_CC90"},
                                     {"Answer2:BPageRotate180", kOrientations}});
    // The ribbon report answers only the ribbon sheet's request at start, for the dialog's printer.
    settings.emplace_back(
        "Function1003;#SEP1#;printerName;#SEP2#;" + sampledialog::kPrinter.toStdString() + ";#SEP1#;isAtStart;#SEP2#;1",
        Encode("1;#SEP2#;1;#SEP1#;3;#SEP2#;KO ribbon;#SEP1#;4;#SEP2#;Serial R-1187;#SEP1#;"
               "5;#SEP2#;600 cards left;#SEP1#;6;#SEP2#;Lot 4417;#SEP1#;7;#SEP2#;1;#SEP1#;8;#SEP2#;40"));
    // Key and value are divided by #SEP2#, pairs by #SEP1#, and the entries inside a value by
    // #SEP3#. The value of 4_1 begins with a #SEP3#, and the page must still list two versions,
    // without an empty line in front.
    const std::string information = Encode(
        "2_19;#SEP2#;Duvo 200;#SEP1#;2_24;#SEP2#;SN-0042;#SEP1#;2_10;#SEP2#;F 4.1.7;#SEP1#;1_11;#SEP2#;KO "
        "ribbon;#SEP1#;3_6;#SEP2#;Installed;#SEP1#;3_9;#SEP2#;Not installed;#SEP1#;3_18;#SEP2#;Fitted;#SEP1#;"
        "3_19;#SEP2#;Absent;#SEP1#;4_1;#SEP2#;;#SEP3#;User Interface version 1.0.0.0;#SEP3#;KyvBase version 2.1");
    // The delays are in seconds while the page shows minutes: 1800 under key 2 is the sleep delay
    // of 30, and 600 under key 4 is the standby delay of 10.
    const std::string standby =
        Encode("1;#SEP2#;1;#SEP1#;2;#SEP2#;1800;#SEP1#;3;#SEP2#;1;#SEP1#;4;#SEP2#;600;#SEP1#;5;#SEP2#;0");
    // The attached and the stand-alone laminator page both read these replies, so they start from
    // the same state. Key 11 of Function5000 is the position 10 that the slider shows at first.
    const Pairs lamination = {
        {"Function5000", Encode("1;#SEP2#;2;#SEP1#;2;#SEP2#;RV;#SEP1#;3;#SEP2#;A;#SEP1#;4;#SEP2#;0;#SEP1#;5;#SEP2#;"
                                "H;#SEP1#;6;#SEP2#;Holographic film;#SEP1#;7;#SEP2#;8;#SEP1#;8;#SEP2#;12;#SEP1#;9;"
                                "#SEP2#;6;#SEP1#;10;#SEP2#;14;#SEP1#;11;#SEP2#;10;#SEP1#;12;#SEP2#;D")},
        {"Function5001", Encode("1;#SEP2#;2")},
        {"Function5002", Encode("1;#SEP2#;8;#SEP1#;2;#SEP2#;12;#SEP1#;3;#SEP2#;6;#SEP1#;4;#SEP2#;14")},
        {"Function5003", Encode("1;#SEP2#;2;#SEP1#;2;#SEP2#;IDI_LAM_CRI1;#SEP1#;3;#SEP2#;IDS_LAM_1")},
        {"Function5004", Encode("1;#SEP2#;2;#SEP1#;2;#SEP2#;Duvo LM1;#SEP1#;3;#SEP2#;SN 55012;#SEP1#;4;#SEP2#;"
                                "FW 3.2;#SEP1#;5;#SEP2#;1204;#SEP1#;6;#SEP2#;12000;#SEP1#;7;#SEP2#;3500;#SEP1#;8;"
                                "#SEP2#;16500")},
        {"Function5005", Encode("1;#SEP2#;120.0 mm;#SEP1#;2;#SEP2#;35.0 mm;#SEP1#;3;#SEP2#;165 °C")}};
    return "<?xml version=\"1.0\"?>\n<ServiceItemList type=\"List\" version=\"1.0\">" +
           Service("SingleSetting", settings) +
           Service("Info01", {{"Function3002", information}, {"Function3000", ""}}) + Service("DeviceCom01", {}) +
           Service("Standby01", {{"Function4000", standby},
                                 {"Function4002", standby},
                                 {"Function4001", Encode("1;#SEP2#;1")},
                                 {"Function4004", Encode("1;#SEP2#;1")}}) +
           Service("Lamination01", lamination) + "</ServiceItemList>\n";
}

// Started in English (left to right) or in Arabic (right to left).
class SamplePagesTest : public sampledialog::Fixture, public ::testing::WithParamInterface<bool> {
protected:
    // Asks the fixture for the real contents, pages and sheet plug-ins together with the scripted
    // service library, which is why Start needs ServicesFile here.
    SamplePagesTest() : Fixture(true) {}

    void SetUp() override {
        // Links the plug-ins and starts the emulator, which Start depends on.
        Fixture::SetUp();
        // A box a widget opens would wait for a click: it is noted and closed.
        QObject::connect(&boxGuard_, &QTimer::timeout, [this] {
            // A modal box runs its own event loop, in which the timer still fires; that is how a
            // box can be closed while the code that opened it is waiting. Its text goes into
            // boxes_.shown, so the empty-list check at the end of a test reports it.
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                boxes_.shown << "box: " + box->text();
                box->done(0);
            }
        });
        boxGuard_.start(50);
        // Drops the requests recorded by earlier tests; otherwise the checks for the first
        // request, or for none at all, would see old ones.
        ScriptedService("Clear");
        // The laminator's card types of the sample, where the dialog keeps them for every user.
        const std::string types = platform::DataFolder() + "/Kyvern/Duvo/Lamination";
        // copy_file creates no folders and throws if the target is already there, so the folder is
        // made first and must not hold the file from an earlier run.
        platform::MakeFolders(types);
        std::filesystem::copy_file(program_.Path() + "/Models/KyvernDuvo/DuvoTypes.txt", types + "/DuvoTypes.txt");
        ASSERT_TRUE(Start(ServicesFile(), GetParam() ? "ar" : "en"));
        dialog_->Show();
    }
    void TearDown() override {
        // Stopped first, so the handler does not run while the base class takes the dialog apart.
        boxGuard_.stop();
        Fixture::TearDown();
    }

    // Switches the dialog to the page and lets pending events run, so that layout and updates are
    // done before anything is read. Gives null if the page area has no stack, or if the stack is
    // empty.
    QWidget* ShowPage(int pageID) {
        dialog_->OnChangePage(pageID);
        QApplication::processEvents();
        auto* stack = dialog_->PagesHost()->findChild<QStackedWidget*>();
        return stack != nullptr ? stack->currentWidget() : nullptr;
    }
    // The page's sheets, whole (the page itself scrolls).
    static QWidget* Sheets(QWidget* page) {
        // Falls back to the page itself when it has no scroll area or the area is empty, so the
        // result is never null for a valid page.
        auto* scroll = page->findChild<QScrollArea*>();
        return scroll != nullptr && scroll->widget() != nullptr ? scroll->widget() : page;
    }
    // Every text the page shows: labels, buttons, the chosen drop-down items and group titles.
    static QStringList ShownTexts(QWidget* page) {
        // Text inside line edits, list widgets and spin boxes is not gathered here; tests that
        // need those read the widgets directly.
        QStringList texts;
        for (QLabel* label : page->findChildren<QLabel*>()) {
            // isVisibleTo asks whether the label would show if the page did, so the result does
            // not depend on the page being on screen.
            if (label->isVisibleTo(page)) {
                texts << label->text();
            }
        }
        for (QAbstractButton* button : page->findChildren<QAbstractButton*>()) {
            if (button->isVisibleTo(page)) {
                texts << button->text();
            }
        }
        // Takes all items of a drop-down and not just the chosen one, without a look at its
        // visibility. An untranslated item is thus found even when nobody has selected it.
        for (QComboBox* box : page->findChildren<QComboBox*>()) {
            for (int i = 0; i < box->count(); ++i) {
                texts << box->itemText(i);
            }
        }
        for (QGroupBox* group : page->findChildren<QGroupBox*>()) {
            texts << group->title();
        }
        return texts;
    }
    // Calls the scripted service's method (its records stay in the process from one test to the next).
    QStringList ScriptedService(const char* method) {
        QStringList records;
        // A plug-in has one root object for as long as its library stays loaded, so a new loader
        // reaches the object that holds the earlier records. Destroying the loader does not unload
        // the library.
        QPluginLoader loader(QString::fromStdString(kyvtest::TestsDir() + "/libPagesTestService.so"));
        // Only Records returns something; for other methods the list stays empty.
        if (std::string(method) == "Records") {
            QMetaObject::invokeMethod(loader.instance(), method, Q_RETURN_ARG(QStringList, records));
        } else {
            QMetaObject::invokeMethod(loader.instance(), method);
        }
        return records;
    }
    // The function requests of that number the services received, from the marker on.
    QStringList Requests(const QString& function) {
        const QStringList records = ScriptedService("Records");
        QStringList found;
        for (const QString& record : records) {
            // Matches the beginning of the number, so the full number has to be given: "400" would
            // also find 4000 and 4001.
            const int at = record.indexOf(";#FCT#;" + function);
            if (at >= 0) {
                // What stands before the marker is cut off, so that tests can compare from the
                // function number on.
                found << record.mid(at);
            }
        }
        return found;
    }
    QString Text(const char* id) { return resources_->GetResource(IResourceManager::kText, id); }
    // The sheet holding child: its nearest ancestor that holds a button of that name too.
    static QWidget* SheetOf(QWidget* child, const char* button) {
        // Widget names such as Button2 are used on more than one sheet, so a search from the page
        // could return the wrong button. Climbing from a known child finds the nearest match; the
        // result is null if child is null or no ancestor qualifies.
        QWidget* sheet = child != nullptr ? child->parentWidget() : nullptr;
        while (sheet != nullptr && sheet->findChild<QPushButton*>(button) == nullptr) {
            sheet = sheet->parentWidget();
        }
        return sheet;
    }
    static void Click(QWidget* page, QWidget* widget) {
        // Long pages scroll, so the widget is brought into view before it is clicked.
        if (auto* scroll = page->findChild<QScrollArea*>()) {
            scroll->ensureWidgetVisible(widget);
        }
        QTest::mouseClick(widget, Qt::LeftButton);
    }
    QTimer boxGuard_;
};

// id is what OnChangePage takes, name goes into screenshot names and failure messages, and title
// is the resource id of the page's heading.
struct PageShot {
    int id;
    const char* name;
    const char* title;
};

// The ids are used again as plain numbers in the tests below, for example 6 for standby and 7 and
// 8 for the laminators.
const PageShot kPages[] = {{1, "card", "PageCard"},
                           {2, "image", "PageImage"},
                           {3, "information", "PageInfo"},
                           {4, "maintenance", "PageMaintenance"},
                           {5, "ribbon", "PageRibbon"},
                           {6, "standby", "PageStandby"},
                           {7, "laminators", "PageLaminators"},
                           {8, "laminator-alone", "PageLaminatorAlone"},
                           {9, "design", "PageDesign"}};

TEST_P(SamplePagesTest, EveryPageShowsWhatTheServicesSay) {
    {
        const bool rightToLeft = GetParam();
        EXPECT_EQ(QApplication::layoutDirection(), rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        const std::string direction = rightToLeft ? "rtl" : "ltr";
        uitest::Screenshot(dialog_.get(), QString::fromStdString("sample_pages_dialog_" + direction));
        // The contents: five entries, the information and laminator ones with their sub-entries.
        auto* tree = dialog_->ContentsHost()->findChild<QTreeWidget*>();
        ASSERT_NE(tree, nullptr);
        QStringList entries;
        // Flattens the tree into one line, with sub-entries in brackets behind their parent and
        // "|" between the top entries, so one comparison covers texts, order and nesting.
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            QStringList children;
            for (int j = 0; j < tree->topLevelItem(i)->childCount(); ++j) {
                children << tree->topLevelItem(i)->child(j)->text(0);
            }
            entries << tree->topLevelItem(i)->text(0) + (children.isEmpty() ? "" : " (" + children.join(", ") + ")");
        }
        // Put together from the resources of the running language, so the same expectation serves
        // English and Arabic.
        const QString contents = Text("TocCard") + "|" + Text("TocImage") + "|" + Text("TocInfo") + " (" +
                                 Text("TocMaintenance") + ", " + Text("TocRibbon") + ", " + Text("TocStandby") + ")|" +
                                 Text("TocLaminators") + " (" + Text("TocLaminatorAlone") + ")|" + Text("TocDesign");
        EXPECT_EQ(entries.join('|').toStdString(), contents.toStdString());
        for (const PageShot& shot : kPages) {
            const std::string where = std::string(shot.name) + " " + direction;
            QWidget* page = ShowPage(shot.id);
            ASSERT_NE(page, nullptr) << where;
            // Grabs the whole sheet area and not just the part in view; the card page in English
            // gives sample_page_card_ltr.
            const QImage image = uitest::Screenshot(
                Sheets(page), QString::fromStdString("sample_page_" + std::string(shot.name) + "_" + direction));
            EXPECT_GT(image.height(), 60) << where;
            EXPECT_GT(uitest::CountColour(image, QColor(Qt::black), 90), 100) << where; // texts drawn
            const QStringList texts = ShownTexts(page);
            // This text appears when an id is in neither the current language nor English. A text
            // lacking in Arabic alone shows up in English and passes here; SampleTexts covers that
            // case.
            EXPECT_TRUE(texts.filter("Translation missing").isEmpty())
                << where << ": " << texts.join('|').toStdString();
            EXPECT_FALSE(texts.filter(Text(shot.title)).isEmpty()) << where; // the page title
        }

        // Card: the ribbon, both sides, its duplex preset (value 2 is the second preset of the KO ribbon), the
        // orientation, the rotation with its picture (rotated, landscape: the portrait-shaped turned card) and the
        // margins.
        QWidget* card = ShowPage(1);
        // Children are found in the order in which they were added to their parents, so the index
        // stands for the position on the page. The size check keeps at() from running past the end
        // and reports a box added or removed.
        const QList<QComboBox*> boxes = card->findChildren<QComboBox*>();
        ASSERT_EQ(boxes.size(), 4) << direction;
        EXPECT_EQ(boxes.at(0)->currentText(), Text("IDS_RIBBON_KO")) << direction;
        EXPECT_EQ(boxes.at(1)->currentText(), Text("ValDuplexBoth")) << direction;
        EXPECT_EQ(boxes.at(2)->currentIndex(), 1) << direction;
        EXPECT_EQ(boxes.at(2)->currentText(), Text("IDS_DP_BLACK_BLACK")) << direction;
        EXPECT_EQ(boxes.at(3)->currentText(), Text("ValAllBlack")) << direction;
        const QMargins margins = boxes.at(0)->parentWidget()->layout()->contentsMargins();
        // The same two widths change sides with the direction: 12 left and 4 right becomes 4 left
        // and 12 right.
        EXPECT_EQ(margins.left(), rightToLeft ? 4 : 12) << direction;
        EXPECT_EQ(margins.right(), rightToLeft ? 12 : 4) << direction;
        const QList<QRadioButton*> radios = card->findChildren<QRadioButton*>();
        ASSERT_EQ(radios.size(), 2) << direction;
        EXPECT_TRUE(radios.at(1)->isChecked() && radios.at(1)->text() == Text("ValLandscape")) << direction;
        QCheckBox* rotate = nullptr;
        for (QCheckBox* box : card->findChildren<QCheckBox*>()) {
            // Found by its translated text, because the page has other check boxes; it stays null
            // when none carries that text.
            rotate = box->text() == Text("CardRotate") ? box : rotate;
        }
        ASSERT_NE(rotate, nullptr) << direction;
        EXPECT_TRUE(rotate->isChecked()) << direction;
        bool turnedPicture = false;
        for (QLabel* label : card->findChildren<QLabel*>()) {
            // A label without a picture returns a null pixmap of size 0 by 0, so it can be asked
            // without a check beforehand. The size sought, 45 by 67, is higher than wide.
            turnedPicture = turnedPicture || label->pixmap(Qt::ReturnByValue).size() == QSize(45, 67);
        }
        EXPECT_TRUE(turnedPicture) << direction;

        // Image and encoding: the sliders, the fields and the area list as the values say.
        QWidget* image = ShowPage(2);
        const QList<QSlider*> sliders = image->findChildren<QSlider*>();
        ASSERT_EQ(sliders.size(), 2) << direction;
        // Brightness 4 and contrast -3 as in ServicesFile; the negative number shows that the sign
        // survives.
        EXPECT_EQ(sliders.at(0)->value(), 4) << direction;
        EXPECT_EQ(sliders.at(1)->value(), -3) << direction;
        QStringList fields;
        for (QLineEdit* field : image->findChildren<QLineEdit*>()) {
            fields << field->text();
        }
        // Looks for the values among all fields, whatever their order, so this shows that they are
        // displayed but not in which field.
        for (const char* shown : {"4", "7", "1", "2", "KYVERN"}) {
            EXPECT_TRUE(fields.contains(shown)) << direction << " " << shown << ": " << fields.join('|').toStdString();
        }
        auto* areas = image->findChild<QListWidget*>();
        ASSERT_NE(areas, nullptr);
        EXPECT_EQ(areas->count(), 2) << direction;

        // Information: the labels and the list of the information answer, the setting label's value text.
        QWidget* information = ShowPage(3);
        const QStringList shown = ShownTexts(information);
        for (const QString& value :
             {QString("Duvo 200"), QString("SN-0042"), QString("KO ribbon"), QString("Installed"),
              QString("Not installed"), QString("Fitted"), QString("Absent"), Text("ValAllBlack")}) {
            EXPECT_TRUE(shown.contains(value)) << direction << " " << value.toStdString();
        }
        bool firmware = false;
        for (QLineEdit* field : information->findChildren<QLineEdit*>()) {
            // The firmware number stands in a line edit, which ShownTexts does not gather, hence
            // the separate search.
            firmware = firmware || field->text() == "F 4.1.7";
        }
        EXPECT_TRUE(firmware) << direction;
        auto* versions = information->findChild<QListWidget*>();
        ASSERT_NE(versions, nullptr);
        ASSERT_EQ(versions->count(), 2) << direction;
        // Index 1 is the second version, so the separator at the start of the answer has left no
        // empty first entry.
        EXPECT_EQ(versions->item(1)->text(), "KyvBase version 2.1");

        // Maintenance: the nine function buttons with their texts and help links for driver type 1.
        const QStringList actions = ShownTexts(ShowPage(4));
        // One link per button: filter keeps the texts that contain the link's path, and nine
        // buttons are named below.
        EXPECT_EQ(actions.filter("help/duvo/maintenance").size(), 9) << direction;
        for (const char* button : {"DA_Button1", "DA_Button2", "DA_Button3", "DA_Button4", "DA_Button1000",
                                   "DA_Button1001", "DA_Button1002", "DA_Button2100", "DA_Button3001"}) {
            EXPECT_TRUE(actions.contains(Text(button))) << direction << " " << button;
        }

        // Ribbon: the lines and the bar of the ribbon answer.
        QWidget* ribbon = ShowPage(5);
        ASSERT_NE(ribbon->findChild<QLabel*>("ValueLabel1"), nullptr);
        // The value under key 3 of the ribbon answer; the bar's 40 comes from key 8.
        EXPECT_EQ(ribbon->findChild<QLabel*>("ValueLabel1")->text(), "KO ribbon");
        EXPECT_EQ(ribbon->findChild<QProgressBar*>("ProgressBar")->value(), 40);

        // Energy saving: the standby and sleep-mode editor read, in whole minutes, the standby margins
        // exchanged; the standby delay shown once.
        QWidget* standby = ShowPage(6);
        const QList<QSpinBox*> standbyBoxes = standby->findChildren<QSpinBox*>("StandbySpinBox");
        ASSERT_EQ(standbyBoxes.size(), 1) << direction;
        // 600 seconds divided by 60; the sleep delay of 1800 seconds becomes 30 in the same way.
        EXPECT_EQ(standbyBoxes.at(0)->value(), 10);
        EXPECT_EQ(standby->findChild<QSpinBox*>("SleepSpinBox")->value(), 30);
        QWidget* group = standby->findChild<QSpinBox*>("SleepSpinBox");
        // Climbs from the spin box to the group around it, as the margins to check belong to the
        // layout one level above the group. The loop ends with null if there is no group.
        while (group != nullptr && qobject_cast<QGroupBox*>(group) == nullptr) {
            group = group->parentWidget();
        }
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(group->parentWidget()->layout()->contentsMargins().left(), rightToLeft ? 2 : 6) << direction;

        // Laminators: attached (with the laminator choice) and stand-alone (without), both read.
        for (const int id : {7, 8}) {
            QWidget* laminators = ShowPage(id);
            auto* info = laminators->findChild<QLabel*>("InfoValueLabel");
            ASSERT_NE(info, nullptr) << id;
            EXPECT_EQ(info->text(), "Holographic film") << id;
            // Key 11 of the Function5000 answer, the same for both pages.
            EXPECT_EQ(laminators->findChild<QSlider*>("Slider5")->value(), 10) << id;
            EXPECT_EQ(laminators->findChild<QLabel*>("ValueLabel1")->text(), "Duvo LM1") << id;
            // Both pages have the laminator drop-down, but only the attached one shows it, so
            // visibility is tested and not existence.
            EXPECT_EQ(laminators->findChild<QComboBox*>("ComboBox1")->isVisibleTo(laminators), id == 7) << id;
            EXPECT_EQ(ShownTexts(laminators).filter("help/duvo/lamination").size(), 1) << id;
            auto* cardTypes = laminators->findChild<QComboBox*>("ComboBox3");
            QStringList types;
            for (int i = 0; i < cardTypes->count(); ++i) {
                types << cardTypes->itemText(i);
            }
            EXPECT_TRUE(types.contains("> Thick PVC") && types.contains("> Gloss PET"))
                << types.join('|').toStdString();
        }

        // Card design: the varnish picture's button, the picture and the help link of driver type 1.
        QWidget* design = ShowPage(9);
        const QStringList designTexts = ShownTexts(design);
        EXPECT_TRUE(designTexts.contains(Text("DuvoButton"))) << direction;
        EXPECT_FALSE(designTexts.filter("help/duvo/index").isEmpty()) << designTexts.join('|').toStdString();
        bool logo = false;
        for (QLabel* label : design->findChildren<QLabel*>()) {
            // One label with a picture is enough, since the other labels have a null pixmap.
            logo = logo || !label->pixmap(Qt::ReturnByValue).isNull();
        }
        EXPECT_TRUE(logo) << direction;
    }
    // Covers the dialog's own boxes and those noted by the timer in SetUp, so a page that opened a
    // box at any point fails here.
    EXPECT_TRUE(boxes_.shown.isEmpty()) << boxes_.shown.join('\n').toStdString();
}

TEST_P(SamplePagesTest, TheStandbyAndLaminatorPagesReadEditAndApply) {
    // The common start of a recorded request. With 4000 it reads
    // ";#FCT#;4000;#SEP1#;printerName;#SEP2#;Duvo Emulated;#SEP1#;", and the function's own pairs
    // follow.
    const QString printer = ";#FCT#;%1;#SEP1#;printerName;#SEP2#;Duvo Emulated;#SEP1#;";
    // The standby page reads the printer's delays when it is shown, not while the dialog loads.
    EXPECT_TRUE(Requests("4000").isEmpty()) << Requests("4000").join('\n').toStdString();

    // Standby and sleep mode: the standby delay typed as 7 minutes, the sleep mode switched off, applied.
    QWidget* standby = ShowPage(6);
    ASSERT_FALSE(Requests("4000").isEmpty());
    // isAtStart is 1 in the first request, the one made when the page is first shown.
    EXPECT_TRUE(Requests("4000").first().startsWith(printer.arg(4000) + "isAtStart;#SEP2#;1"));
    QWidget* group = standby->findChild<QSpinBox*>("SleepSpinBox");
    while (group != nullptr && qobject_cast<QGroupBox*>(group) == nullptr) {
        group = group->parentWidget();
    }
    ASSERT_NE(group, nullptr);
    // The button and the check box lie outside the group, so the search for them starts one level
    // higher.
    QWidget* editor = group->parentWidget();
    auto* delay = group->findChild<QSpinBox*>("StandbySpinBox");
    auto* apply = editor->findChild<QPushButton*>("Button2");
    ASSERT_TRUE(delay != nullptr && apply != nullptr);
    // Nothing has been edited yet; reading the printer's delays must not enable the button.
    EXPECT_FALSE(apply->isEnabled());
    delay->setFocus();
    // Selects the 10 already in the box, so that the typed 7 replaces it and does not join it as
    // further digits.
    QTest::keyClick(delay, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(delay, "7");
    Click(standby, editor->findChild<QCheckBox*>("CheckBox3"));
    ASSERT_TRUE(apply->isEnabled());
    Click(standby, apply);
    // Compared as a whole, so there must be exactly one request. Key 2 is the standby delay, 7 *
    // 60 = 420, and key 4 the sleep delay; the answer to 4000 has these two the other way round.
    // Key 3 is 0 because the sleep mode was switched off, while its 1800 seconds are sent
    // unchanged.
    EXPECT_EQ(
        Requests("4001").join('\n').toStdString(),
        (printer.arg(4001) + "1;#SEP2#;1;#SEP1#;2;#SEP2#;420;#SEP1#;3;#SEP2#;0;#SEP1#;4;#SEP2#;1800;#SEP1#;5;#SEP2#;0")
            .toStdString());
    EXPECT_FALSE(apply->isEnabled()); // applied

    // The attached laminator's position one step up, the stand-alone one's one step down, each applied.
    const QString pairs = "laminatorID;#SEP2#;1;#SEP1#;1;#SEP2#;RV;#SEP1#;2;#SEP2#;A;#SEP1#;3;#SEP2#;8;#SEP1#;4;#SEP2#;"
                          "12;#SEP1#;5;#SEP2#;6;#SEP1#;6;#SEP2#;14;#SEP1#;7;#SEP2#;%1;#SEP1#;8;#SEP2#;D;#SEP1#;"
                          "standAlone;#SEP2#;%2";
    for (const int id : {7, 8}) {
        QWidget* page = ShowPage(id);
        auto* position = page->findChild<QSlider*>("Slider5");
        ASSERT_NE(position, nullptr);
        // Button2 has to be the one on the slider's own sheet, hence the search upward from the
        // slider.
        QWidget* laminator = SheetOf(position, "Button2");
        ASSERT_NE(laminator, nullptr);
        position->setFocus();
        // One key press moves the slider by one step from 10, to 11 on page 7 and to 9 on page 8.
        // Page 8 also begins at 10, because the scripted answer does not change when page 7 is
        // applied.
        QTest::keyClick(position, id == 7 ? Qt::Key_Up : Qt::Key_Down);
        EXPECT_EQ(page->findChild<QLineEdit*>("LineEdit5")->text(), id == 7 ? "11" : "9");
        Click(page, laminator->findChild<QPushButton*>("Button2"));
        // The records pile up over the loop, so page 7 finds its request at index 0 and page 8 at
        // index 1. value() gives an empty string if the request was not sent, and the comparison
        // then fails without a crash.
        EXPECT_EQ(Requests("5001").value(id - 7).toStdString(),
                  (printer.arg(5001) + pairs.arg(id == 7 ? 11 : 9).arg(id == 7 ? 0 : 1)).toStdString());
        EXPECT_FALSE(laminator->findChild<QPushButton*>("Button2")->isEnabled()) << id;
    }
    EXPECT_TRUE(boxes_.shown.isEmpty()) << boxes_.shown.join('\n').toStdString();
}

// The entries (name, value) of a data file of the program's format.
QMap<QString, QString> DataEntries(const QString& path) {
    QFile file(path);
    QMap<QString, QString> entries;
    // A file that cannot be opened gives an empty map, and the tests notice this by the number of
    // entries.
    if (!file.open(QIODevice::ReadOnly)) {
        return entries;
    }
    QXmlStreamReader reader(&file);
    QString name;
    while (!reader.atEnd()) {
        reader.readNext();
        // The name is on the outer Data element and the text in the Value inside it, so the name
        // is kept until that Value is reached.
        if (reader.isStartElement() && reader.name() == QLatin1String("Data")) {
            name = reader.attributes().value("name").toString();
        } else if (reader.isStartElement() && reader.name() == QLatin1String("Value")) {
            // Reads on to the closing tag. If a name occurs twice, the later value replaces the
            // earlier one.
            entries.insert(name, reader.readElementText());
        }
    }
    return entries;
}

// Each language has every text (a missing one would show the English one), every picture file is there.
TEST(SampleTexts, EveryLanguageHasEveryTextAndEveryPictureExists) {
    const QString bin = QString::fromStdString(kyvtest::BinDir());
    const QStringList english = DataEntries(bin + "/Texts/Texts_en.xml").keys();
    // Guards the checks that follow: with an empty English list no text could be missing, and they
    // would pass without testing anything.
    EXPECT_GT(english.size(), 300);
    for (const char* language : {"fr", "ar"}) {
        const QMap<QString, QString> texts = DataEntries(bin + "/Texts/Texts_" + language + ".xml");
        QStringList missing;
        for (const QString& id : english) {
            // value() gives an empty string for an unknown id, so an absent text and an empty one
            // are both reported.
            if (texts.value(id).isEmpty()) {
                missing << id;
            }
        }
        EXPECT_TRUE(missing.isEmpty()) << language << ": " << missing.join(' ').toStdString();
        // With nothing missing, equal sizes also mean that the language has no ids that English
        // lacks.
        EXPECT_EQ(texts.size(), english.size()) << language;
    }
    const QMap<QString, QString> images = DataEntries(bin + "/Images/Images.xml");
    for (auto image = images.begin(); image != images.end(); ++image) {
        EXPECT_TRUE(QFileInfo::exists(bin + "/" + image.value())) << image.key().toStdString();
    }
}

// False stands for English and true for Arabic, so the tests of this class run once in each
// direction.
INSTANTIATE_TEST_SUITE_P(BothDirections, SamplePagesTest, ::testing::Values(false, true));

// A damaged file beside the program: the file, what the log must say of it, and whether the printer is
// refused with the "No printer" box.
struct DamagedFile {
    const char* name;
    // Relative to the program folder, where the test overwrites the sample's copy.
    const char* file;
    // A std::string and not a char pointer, because the UTF-16 case contains zero bytes that would
    // cut a C string short.
    std::string text;
    // Part of the expected error line; it may stop early where the rest depends on the sample, as
    // at "(line ".
    const char* line;
    // True when the dialog must show the "No printer" box; false when it comes up without a
    // printer and without a box.
    bool refused;
};

// The case's name stands for it in the test's name.
void PrintTo(const DamagedFile& damaged, std::ostream* out) {
    *out << damaged.name;
}

// Little-endian with a byte order mark: "A" becomes the bytes 41 00 after FF FE. Putting a zero
// behind each byte is correct for ASCII text only.
std::string Utf16(const std::string& text) {
    std::string wide = "\xFF\xFE";
    for (char c : text) {
        wide += c;
        wide += '\0';
    }
    return wide;
}

// Reads from the build's bin folder, because the parameters are made before a test has its own
// program folder. The result is empty if the file cannot be opened.
std::string SampleText(const std::string& file) {
    QFile in(QString::fromStdString(kyvtest::BinDir() + "/" + file));
    return in.open(QIODevice::ReadOnly) ? in.readAll().toStdString() : std::string();
}

// Exchanges the driver count in the sample's settings and leaves the rest as it is. If the
// sample's entry is ever written differently the text comes back unchanged, and the test then
// fails because the expected log line is absent.
std::string WithDriverCount(const std::string& count) {
    std::string text = SampleText("DKyvUIP.dat");
    const std::string key = "<Data name=\"NbDriver\"><Value>1</Value>";
    const size_t at = text.find(key);
    return at == std::string::npos
               ? text
               : text.replace(at, key.size(), "<Data name=\"NbDriver\"><Value>" + count + "</Value>");
}

std::string PrintName(const ::testing::TestParamInfo<DamagedFile>& info) {
    // Becomes part of the test's name, so the names must be unique and consist of letters, digits
    // and underscores, as GoogleTest demands.
    return info.param.name;
}

class DamagedFilesTest : public sampledialog::Fixture, public ::testing::WithParamInterface<DamagedFile> {
protected:
    // Uses the real page plug-in, so the absence of its pages says something about how it treats a
    // damaged model.
    DamagedFilesTest() : Fixture(true) {}
};

TEST_P(DamagedFilesTest, AreRefusedWithALineNamingThemAndNothingStoredIsLost) {
    const DamagedFile& damaged = GetParam();
    // Written after SetUp has laid out the sample data and before Start reads it; in another order
    // the damage would be overwritten or come too late.
    program_.Write(damaged.file, damaged.text);
    // Damage to one of these files must not keep the dialog from starting, so Start succeeds in
    // all cases.
    ASSERT_TRUE(Start(ServicesFile()));
    bool logged = false;
    for (const std::string& line : logger_.Lines()) {
        // The level and the text have to be on the same line; the rfind with position 0 tests
        // whether the line begins with the error level.
        logged = logged || (line.rfind("[ERROR  ]", 0) == 0 && line.find(damaged.line) != std::string::npos);
    }
    EXPECT_TRUE(logged) << damaged.line;
    EXPECT_EQ(0u, logger_.Count("[PagesView1Manager] [LoadUIForModel] [pass]"));
    EXPECT_EQ(QString(), PrinterItem()->GetPrinterName());
    EXPECT_FALSE(dialog_->DefaultButton()->isEnabled());
    auto* stack = dialog_->PagesHost()->findChild<QStackedWidget*>();
    ASSERT_NE(nullptr, stack);
    // No page may be left in the stack, whether the model was refused or no driver entry was read.
    EXPECT_EQ(0, stack->count());
    // A damaged model is met while the printer is being chosen, so the user is told. A bad driver
    // count is taken as 0, and the dialog then opens without a printer and without a box.
    if (damaged.refused) {
        EXPECT_EQ(QStringList{"warning|No printer - Printer properties|The printer could not be selected.|OK"},
                  boxes_.shown);
    } else {
        EXPECT_TRUE(boxes_.shown.isEmpty()) << boxes_.shown.join('\n').toStdString();
    }
    dialog_->Show();
    uitest::Screenshot(dialog_.get(), QStringLiteral("damaged_") + damaged.name);
    // The damaged file is read, never rewritten or removed.
    QFile file(QString::fromStdString(program_.Path() + "/" + damaged.file));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Compared byte for byte, so even a harmless-looking rewrite of the file would be noticed.
    EXPECT_EQ(damaged.text, file.readAll().toStdString());
}

const char kModel[] = "Models/KyvernDuvo/Model.xml";
// Kept as one copy because two cases are derived from it: one cuts it in half, the other turns it
// into UTF-16.
const std::string kSampleModel = SampleText(kModel);

// The five model cases fail at different stages: nothing to read, XML that breaks off, bytes that
// are no XML, the wrong encoding, and sound XML with the wrong content. Each has its own wording
// in the log. The two settings cases give a negative count and one that is no number, and both are
// taken as 0.
INSTANTIATE_TEST_SUITE_P(
    ModelAndSettings, DamagedFilesTest,
    ::testing::Values(DamagedFile{"EmptyModel", kModel, "", "Models/KyvernDuvo/Model.xml: the file is empty]", true},
                      DamagedFile{"CutModel", kModel, kSampleModel.substr(0, kSampleModel.size() / 2),
                                  "Models/KyvernDuvo/Model.xml: the file is not well-formed XML (line ", true},
                      DamagedFile{"NoiseModel", kModel, std::string(300, '\x9c') + "<<>>&;" + std::string(300, '\x7f'),
                                  "Models/KyvernDuvo/Model.xml: the file is not well-formed XML", true},
                      DamagedFile{"Utf16Model", kModel, Utf16(kSampleModel),
                                  "Models/KyvernDuvo/Model.xml: the file is not UTF-8 text (UTF-16 or binary)]", true},
                      DamagedFile{
                          "WrongRootModel", kModel, "<?xml version=\"1.0\"?>\n<Config><Data name=\"K\"/></Config>\n",
                          "Models/KyvernDuvo/Model.xml: the root element <Config> holds no \"PageUIItemList\"]", true},
                      DamagedFile{"NegativeDriverCount", "DKyvUIP.dat", WithDriverCount("-1"),
                                  "[NbDriver: \"-1\" is not a number of driver entries, 0 taken]", false},
                      DamagedFile{"TextDriverCount", "DKyvUIP.dat", WithDriverCount("abc"),
                                  "[NbDriver: \"abc\" is not a number of driver entries, 0 taken]", false}),
    PrintName);

} // namespace
