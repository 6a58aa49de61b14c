// The spacer, image, link and titled line-edit widgets.
#include "DeviceSheetTestSupport.h"
#include "UiTestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// Creates each small widget by its type name, initializes it from name and value pairs, then calls
// the sheet slots and inspects the Qt children found by object name. Texts, images and
// configuration come from the fixture's host, and the driver type from its printer. Initialize has
// to succeed before the widget is used, and the line edit tests end each change of value, binding
// or state with OnRefreshSheet before they look at the field. Outgoing edits are observed through
// the sheet's signals, and link clicks through LinkRecorder.
class SmallWidgetsFixture : public devicesheettest::DeviceSheetFixture {};

TEST_F(SmallWidgetsFixture, SpacerHeightWidthAndMargins) {
    for (bool rightToLeft : {false, true}) {
        host.resources.rightToLeft = rightToLeft;
        for (int height : {0, 20}) {
            ISheetUIManager* spacer =
                Make("spacer01", {"minWidth", "300", "leftSpacing", "10", "rightSpacing", "20", "topSpacing", "3",
                                  "bottomSpacing", "5", "spacerHeight", QString::number(height)});
            ASSERT_TRUE(spacer->Initialize());
            QWidget* top = spacer->GetWidget();
            top->adjustSize();
            // The 8 is the top spacing of 3 plus the bottom spacing of 5, so a spacer of height 0
            // still takes 8 pixels.
            EXPECT_EQ(top->sizeHint().height(), height + 8) << height;
            auto* label = top->findChild<QLabel*>("SpacerLabel");
            // 300 less the side spacings of 10 and 20 leaves 270 for the label.
            EXPECT_GE(label->minimumWidth(), 270);
            const QMargins margins = top->layout()->contentsMargins();
            // Left and right spacing swap sides in a right-to-left layout.
            EXPECT_EQ(margins.left(), rightToLeft ? 20 : 10);
            EXPECT_EQ(margins.right(), rightToLeft ? 10 : 20);
            // A spacer has no value or state to show, so these calls must leave its label empty.
            spacer->OnSetValue("x");
            spacer->OnChangeUIState(0);
            spacer->OnRefreshSheet(true, "", 0, {});
            EXPECT_TRUE(label->text().isEmpty());
        }
    }
}

TEST_F(SmallWidgetsFixture, ImageRequiredParametersScalingAndPlace) {
    const QString picture = uitest::OutputFolder() + "/small-picture.png";
    QImage plain(20, 10, QImage::Format_RGB32);
    plain.fill(QColor(30, 160, 60));
    ASSERT_TRUE(uitest::SavePicture(plain, picture));
    host.resources.images.insert("Pic", picture);
    // In turn: no image ID, the ID "0", a width of zero, and no height. Each one alone makes
    // Initialize fail.
    for (const QStringList& parameters : {QStringList{"imageWidth", "40", "imageHeight", "20"},
                                          QStringList{"imageID", "0", "imageWidth", "40", "imageHeight", "20"},
                                          QStringList{"imageID", "Pic", "imageWidth", "0", "imageHeight", "20"},
                                          QStringList{"imageID", "Pic", "imageWidth", "40"}}) {
        EXPECT_FALSE(Make("image01", parameters)->Initialize()) << parameters.join(",").toStdString();
    }
    // Scaled: the picture fills exactly its label.
    ISheetUIManager* scaled = Make(
        "image01", {"imageID", "Pic", "imageWidth", "80", "imageHeight", "40", "isScaled", "true", "minWidth", "200"});
    ASSERT_TRUE(scaled->Initialize());
    auto* label = Find<QLabel>("ImageLabel");
    EXPECT_EQ(label->size(), QSize(80, 40));
    const QImage shot = label->grab().toImage();
    // At least 80 percent of the label, 2560 of its 3200 pixels, must have the exact colour. The
    // 20 x 10 source enlarged to 80 x 40 can do that, while an unscaled picture covers just 200.
    EXPECT_GT(uitest::CountColour(shot, QColor(30, 160, 60)), 80 * 40 * 8 / 10);
    // Centred or at the left of the cell.
    for (bool centred : {true, false}) {
        ISheetUIManager* image = Make("image01", {"imageID", "Pic", "imageWidth", "40", "imageHeight", "20",
                                                  "isCentered", centred ? "true" : "false", "minWidth", "200"});
        ASSERT_TRUE(image->Initialize());
        image->GetWidget()->resize(200, 20);
        // The widget is not shown, so the layout is run by hand to give the label its final place.
        image->GetWidget()->layout()->activate();
        // Centred in 200 pixels, a 40 pixel image starts at (200 - 40) / 2 = 80.
        EXPECT_EQ(Find<QLabel>("ImageLabel")->geometry().left(), centred ? 80 : 0) << centred;
    }
}

// A link handler for links without a scheme, as the help links of the sample model are.
class LinkRecorder : public QObject {
    Q_OBJECT

public slots:
    // Must be a slot, because QDesktopServices calls it by name through the meta-object system.
    // That is also why the moc file is included at the end.
    void Open(const QUrl& url) { opened << url.toString(); }

public:
    QStringList opened;
};

TEST_F(SmallWidgetsFixture, LinkTargetFollowsTheDriverType) {
    QTemporaryDir folder;
    pagestest::WriteFile(folder.filePath("DrvType.xml"),
                         "<?xml version=\"1.0\"?><Root><Data name=\"12\"><Value>zenith</Value></Data>"
                         "<Data name=\"Def\"><Value>generic</Value></Data></Root>");
    host.config.appDir = folder.path() + "/";
    // The lookup file is named relative to appDir, and IDDefDrvType names the entry for driver
    // types that have none of their own.
    host.config.config.insert("DrvTypePath", "DrvType.xml");
    host.config.config.insert("IDDefDrvType", "Def");
    host.resources.texts.insert("HelpTarget", "help/%ID_DRVTYPE%/index");
    host.resources.texts.insert("HelpCaption", "Help");
    ISheetUIManager* link = Make("htmllink01", {"textID1", "HelpTarget", "textID2", "HelpCaption", "minWidth", "300"});
    ASSERT_TRUE(link->Initialize());
    struct Case {
        const char* driverType;
        const char* target;
    };
    // Type 12 finds "zenith", which replaces the placeholder in HelpTarget. Type 7 has no entry,
    // so "Def" supplies "generic".
    for (const Case& c : {Case{"12", "help/zenith/index"}, Case{"7", "help/generic/index"}}) {
        // Changed after Initialize, so the target has to be worked out anew on each OnTranslateUI.
        printer.driverType = c.driverType;
        link->OnTranslateUI();
        EXPECT_TRUE(Find<QLabel>("LinkLabel")->text().contains(QString("<a href=\"") + c.target + "\">"))
            << Find<QLabel>("LinkLabel")->text().toStdString();
    }
    EXPECT_FALSE(Make("htmllink01", {"textID1", "HelpTarget"})->Initialize());
    // A click opens the target through the desktop's handler.
    link = Make("htmllink01", {"textID1", "HelpTarget", "textID2", "HelpCaption", "minWidth", "300"});
    ASSERT_TRUE(link->Initialize());
    printer.driverType = "12";
    link->OnTranslateUI();
    // Neither a disabled main state nor UI state 0 may stop the link from opening.
    link->OnChangeMainUIState(false);
    link->OnChangeUIState(0);
    LinkRecorder recorder;
    // The target has no scheme, so the handler is registered for the empty one.
    QDesktopServices::setUrlHandler(QString(), &recorder, "Open");
    QWidget* top = link->GetWidget();
    top->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(top));
    auto* label = Find<QLabel>("LinkLabel");
    QTest::mouseClick(label, Qt::LeftButton, Qt::NoModifier, label->rect().center());
    // The handler applies to the whole process, so it is removed before the recorder goes out of
    // scope.
    QDesktopServices::unsetUrlHandler(QString());
    EXPECT_EQ(recorder.opened, QStringList{"help/zenith/index"});
}

TEST_F(SmallWidgetsFixture, LineEditStatesAndCommits) {
    host.resources.texts.insert("Bind", "Apply this setting");
    host.resources.texts.insert("Name", "Card name");
    ISheetUIManager* edit = Make("lineedit01", {"showBindState", "true", "bindTextID", "Bind", "hasTitle", "true",
                                                "titleTextID", "Name", "titleWidth", "120", "lineEditInputMask",
                                                "NNNNNNNN", "DefaultValue", "CARD", "minWidth", "300"});
    ASSERT_TRUE(edit->Initialize());
    QSignalSpy values(edit, &ISheetUIManager::SignalSetValue);
    QSignalSpy binds(edit, &ISheetUIManager::SignalBindChange);
    auto* field = Find<QLineEdit>("Field");
    auto* bind = Find<QCheckBox>("BindCheckBox");
    // Sent while the field is unbound, the value is kept and not shown. The first case below shows
    // "ABC" without sending it again.
    edit->OnSetValue("ABC");
    edit->OnChangeUIState(2);
    edit->OnRefreshSheet(true, "", 0, {});
    EXPECT_TRUE(field->text().isEmpty()); // not bound yet
    EXPECT_FALSE(field->isEnabled());
    struct Case {
        int uiState;
        bool bound;
        bool shown;
        bool enabled;
    };
    // The text shows when bound in states 1, 2 and 3, but can be edited in state 2 alone. State 0
    // hides it even when bound. The bind box follows the state and not the binding.
    for (const Case& c : {Case{2, true, true, true}, Case{1, true, true, false}, Case{3, true, true, false},
                          Case{2, false, false, false}, Case{0, true, false, false}}) {
        edit->OnSetBindState(c.bound);
        edit->OnChangeUIState(c.uiState);
        edit->OnRefreshSheet(true, "", 0, {});
        EXPECT_EQ(field->text(), c.shown ? "ABC" : "") << c.uiState << c.bound;
        EXPECT_EQ(field->isEnabled(), c.enabled) << c.uiState << c.bound;
        EXPECT_EQ(bind->isEnabled(), c.uiState == 2) << c.uiState;
    }
    EXPECT_EQ(values.count(), 0); // refreshes never emit
    EXPECT_EQ(binds.count(), 0);
    edit->OnSetBindState(true);
    edit->OnChangeUIState(2);
    edit->OnRefreshSheet(true, "", 0, {});
    field->clear();
    // Emitted by hand, so the commit depends neither on the focus nor on the input mask being
    // filled.
    emit field->editingFinished();
    ASSERT_EQ(values.count(), 1);
    // An empty field commits DefaultValue, which is both sent and written back into the field.
    EXPECT_EQ(values.at(0).at(0).toString(), "CARD");
    EXPECT_EQ(field->text(), "CARD");
    field->setText("XY12");
    emit field->editingFinished();
    EXPECT_EQ(values.at(1).at(0).toString(), "XY12");
    bind->setChecked(false);
    // Exactly one signal also shows that the OnSetBindState calls above did not emit.
    ASSERT_EQ(binds.count(), 1);
    EXPECT_FALSE(binds.at(0).at(0).toBool());
    edit->OnTranslateUI();
    EXPECT_EQ(Find<QLabel>("Title")->text(), "Card name :");
    EXPECT_EQ(bind->toolTip(), "Apply this setting");
    // A title without titleTextID is refused, and so is a line edit without an input mask.
    EXPECT_FALSE(Make("lineedit01", {"hasTitle", "true", "lineEditInputMask", "999"})->Initialize());
    EXPECT_FALSE(Make("lineedit01", {})->Initialize());
}

// Initialize builds once and logs its pass once; a later call logs only its call.
TEST_F(SmallWidgetsFixture, LinkAndLineEditLogTheirPassOnce) {
    struct Case {
        const char* type;
        const char* className;
        QStringList pairs;
    };
    const Case cases[] = {
        {"htmllink01", "HtmlLink01SheetUIManager", {"textID1", "Target", "textID2", "Caption"}},
        {"lineedit01", "LineEdit01SheetUIManager", {"lineEditInputMask", "999"}},
    };
    for (const Case& c : cases) {
        const std::string prefix = std::string("[") + c.className + "] [Initialize]";
        // Counted beforehand so that lines already logged with this prefix do not matter. The
        // prefix matches the call lines as well as the pass line.
        const size_t calls = host.logger.Count(prefix);
        ISheetUIManager* made = Make(c.type, c.pairs);
        ASSERT_NE(made, nullptr) << c.type;
        EXPECT_TRUE(made->Initialize()) << c.type;
        QWidget* top = made->GetWidget();
        EXPECT_TRUE(made->Initialize()) << c.type;
        EXPECT_TRUE(made->Initialize()) << c.type;
        // The same pointer shows that the later calls did not rebuild the widget.
        EXPECT_EQ(made->GetWidget(), top) << c.type;
        EXPECT_EQ(host.logger.Count(prefix + " [pass]"), 1u) << c.type;
        EXPECT_EQ(host.logger.Count(prefix), calls + 4) << c.type; // three calls and one pass
        EXPECT_EQ(host.logger.Count(prefix + " [fail]"), 0u) << c.type;
    }
}

// The field losing the focus as the widget goes (its window closing with it) is no edit of the user: nothing is
// sent, typed or not; the focus leaving the field before commits.
TEST_F(SmallWidgetsFixture, LineEditGoingAwaySendsNothing) {
    struct Case {
        const char* typed;
        bool focusLeavesFirst;
        int sent;
    };
    for (const Case& c : {Case{"", false, 0}, Case{"D", false, 0}, Case{"D", true, 1}}) {
        // A lower-case n in a Qt mask allows a blank, so a partly filled field is valid and losing
        // the focus commits it.
        ISheetUIManager* edit = Make("lineedit01", {"lineEditInputMask", "nnnnnnnn", "minWidth", "300"});
        ASSERT_TRUE(edit->Initialize());
        edit->OnSetValue("ABC");
        edit->OnSetBindState(true);
        edit->OnChangeUIState(2);
        edit->OnRefreshSheet(true, "", 0, {});
        QWidget* top = edit->GetWidget();
        // Lives in the same window, so that the focus can move to it without the window closing.
        QLineEdit other(top);
        other.move(0, 30);
        top->show();
        QApplication::setActiveWindow(top);
        // Qt gives a field the keyboard focus only in an active window, so the focus check below
        // depends on this.
        ASSERT_TRUE(QTest::qWaitForWindowActive(top));
        auto* field = Find<QLineEdit>("Field");
        field->setFocus();
        ASSERT_TRUE(field->hasFocus());
        QTest::keyClicks(field, c.typed);
        int sent = 0;
        QObject context;
        // Connected after the typing, so it counts just what the focus change and the destruction
        // send. The context object ends the connection before the counter goes out of scope.
        QObject::connect(edit, &ISheetUIManager::SignalSetValue, &context, [&sent] { ++sent; });
        if (c.focusLeavesFirst) {
            other.setFocus();
        }
        // Taken out of the window first, because destroying the parent would otherwise delete this
        // stack object.
        other.setParent(nullptr);
        // Destroys the widget. In the first two cases the field still has the focus at this point
        // and must send nothing.
        widget.reset();
        EXPECT_EQ(sent, c.sent) << "typed: " << c.typed << ", focus left first: " << c.focusLeavesFirst;
    }
}

} // namespace

#include "SmallWidgetsTest.moc"
