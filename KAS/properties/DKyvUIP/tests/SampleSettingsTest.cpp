// The sample model of build/bin in the dialog as the program assembles it, with the real contents, pages,
// sheet-widget, behaviour and setting services, the driver settings kept in the test's own root and a spooler
// printer on the printer emulator set to print both sides: the card and image pages show the stored values,
// the sides list holds the ribbon's presets, and the settings the rules leave editable are enabled.
#include "SampleDialogFixture.h"
#include "UiTestSupport.h"
#include "platform/DevMode.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSlider>
#include <QStackedWidget>
#include <QTest>

#include <functional>

#include <gtest/gtest.h>

namespace {

// The printer set to print one side or both.
class SampleSettingsTest : public sampledialog::Fixture, public ::testing::WithParamInterface<bool> {
protected:
    SampleSettingsTest() : Fixture(true) {}

    void SetUp() override {
        Fixture::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        // The real setting services of the program's services file.
        std::filesystem::create_symlink(kyvtest::BinDir() + "/libCoreServices.so",
                                        program_.Path() + "/libCoreServices.so");
        std::vector<uint8_t> bytes;
        ASSERT_EQ(0u, platform::spooler::GetGlobalDevMode(sampledialog::kPrinter.toStdString(), &bytes));
        platform::DevMode devMode;
        ASSERT_TRUE(platform::ParseDevMode(bytes, &devMode));
        devMode.publicPart.dmDuplex = GetParam() ? platform::DMDUP_HORIZONTAL : platform::DMDUP_SIMPLEX;
        devMode.publicPart.dmFields |= platform::DM_DUPLEX;
        ASSERT_EQ(0u, platform::spooler::SetUserDevMode(sampledialog::kPrinter.toStdString(),
                                                        platform::SerializeDevMode(devMode)));
        ASSERT_TRUE(Start());
        dialog_->Show();
    }

    QWidget* ShowPage(int pageID) {
        dialog_->OnChangePage(pageID);
        QApplication::processEvents();
        auto* stack = dialog_->PagesHost()->findChild<QStackedWidget*>();
        QWidget* page = stack != nullptr ? stack->currentWidget() : nullptr;
        auto* scroll = page != nullptr ? page->findChild<QScrollArea*>() : nullptr;
        return scroll != nullptr && scroll->widget() != nullptr ? scroll->widget() : page;
    }
    QString Text(const char* id) { return resources_->GetResource(IResourceManager::kText, id); }
    static QStringList Items(QComboBox* box) {
        QStringList items;
        for (int i = 0; i < box->count(); ++i) {
            items << box->itemText(i);
        }
        return items;
    }
    // The control of type T in the sheet whose label shows that text (and its colon).
    template <typename T> T* Beside(QWidget* page, const QString& text) {
        for (QLabel* label : page->findChildren<QLabel*>()) {
            if (label->text().startsWith(text) && label->parentWidget() != nullptr) {
                return label->parentWidget()->findChild<T*>();
            }
        }
        return nullptr;
    }
    QAbstractButton* Button(QWidget* page, const char* id) {
        for (QAbstractButton* button : page->findChildren<QAbstractButton*>()) {
            if (button->text() == Text(id)) {
                return button;
            }
        }
        return nullptr;
    }
    // A choice of the user in a drop-down: the item of that text, by the keyboard.
    static void Choose(QComboBox* box, const QString& text) {
        const int index = box->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Home);
        for (int i = 0; i < index; ++i) {
            QTest::keyClick(box, Qt::Key_Down);
        }
        QApplication::processEvents();
    }
    // A change's effect on the other widgets may need more than one pass of the event loop, more or fewer by
    // the machine's load: the checks wait for it.
    static bool Eventually(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, 10000); }
};

// The card and image pages edit the front, which the rules always let the user change with a colour ribbon;
// without two-sided printing they leave the back's settings (the panels by side and the back's rotation)
// cleared and disabled, with it they are enabled. The front's text areas apply only to text in black.
TEST_P(SampleSettingsTest, TheCardAndImagePagesShowTheStoredSettingsAsTheRulesAllow) {
    const bool duplex = GetParam();
    const std::string sides = duplex ? "duplex" : "simplex";
    // Card: the default ribbon and its simplex colour preset (stored "3": key 2) among its four presets, the
    // portrait orientation with the upright card, no rotation, text in black on the front.
    QWidget* card = ShowPage(1);
    ASSERT_NE(card, nullptr);
    uitest::Screenshot(card, QString::fromStdString("sample_settings_card_" + sides));
    auto* ribbon = Beside<QComboBox>(card, Text("CardRibbon"));
    auto* preset = Beside<QComboBox>(card, Text("CardDuplex"));
    auto* black = Beside<QComboBox>(card, Text("CardBlack"));
    auto* sidesBox = Beside<QComboBox>(card, Text("CardPrintOn"));
    ASSERT_TRUE(ribbon != nullptr && preset != nullptr && black != nullptr && sidesBox != nullptr);
    EXPECT_TRUE(ribbon->isEnabled());
    EXPECT_EQ(ribbon->currentText(), Text("IDS_RIBBON_YMCKO"));
    EXPECT_TRUE(sidesBox->isEnabled());
    EXPECT_EQ(sidesBox->currentText(), Text(duplex ? "ValDuplexBoth" : "ValDuplexNone"));
    EXPECT_EQ(preset->isEnabled(), duplex);
    EXPECT_TRUE(black->isEnabled());
    EXPECT_EQ(black->currentText(), Text("ValTextBlack"));
    if (duplex) {
        const QStringList presets = Items(preset);
        for (const char* id : {"IDS_DP_COLOR_COLOR", "IDS_DP_COLOR_BLACK", "IDS_DP_COLOR", "IDS_DP_CUSTOM"}) {
            EXPECT_TRUE(presets.contains(Text(id))) << id << ": " << presets.join('|').toStdString();
        }
        EXPECT_EQ(preset->currentText(), Text("IDS_DP_COLOR"));
    } else {
        EXPECT_EQ(preset->count(), 0);
    }
    const QList<QRadioButton*> radios = card->findChildren<QRadioButton*>();
    ASSERT_EQ(radios.size(), 2);
    EXPECT_EQ(radios.at(0)->text(), Text("ValLandscape"));
    for (QRadioButton* radio : radios) {
        EXPECT_TRUE(radio->isEnabled()) << sides;
        EXPECT_EQ(radio->isChecked(), radio->text() == Text("ValPortrait")) << radio->text().toStdString();
    }
    QAbstractButton* rotate = Button(card, "CardRotate");
    ASSERT_NE(rotate, nullptr);
    EXPECT_EQ(rotate->isEnabled(), duplex);
    EXPECT_FALSE(rotate->isChecked());
    bool upright = false;
    for (QLabel* label : card->findChildren<QLabel*>()) {
        upright = upright || label->pixmap(Qt::ReturnByValue).size() == QSize(45, 67);
    }
    EXPECT_EQ(upright, duplex);

    // Image and encoding: brightness and contrast at 0, the text areas, the track mode and the overlay text.
    QWidget* image = ShowPage(2);
    ASSERT_NE(image, nullptr);
    uitest::Screenshot(image, QString::fromStdString("sample_settings_image_" + sides));
    const QList<QSlider*> sliders = image->findChildren<QSlider*>();
    ASSERT_EQ(sliders.size(), 2);
    for (QSlider* slider : sliders) {
        EXPECT_TRUE(slider->isEnabled());
        EXPECT_EQ(slider->value(), 0);
    }
    QAbstractButton* addArea = Button(image, "AreaAdd");
    ASSERT_NE(addArea, nullptr);
    EXPECT_TRUE(addArea->isEnabled());
    auto* overlay = Beside<QLineEdit>(image, Text("OverlayText"));
    auto* track = Beside<QLineEdit>(image, Text("MagMode"));
    ASSERT_TRUE(overlay != nullptr && track != nullptr);
    EXPECT_TRUE(overlay->isEnabled());
    EXPECT_TRUE(track->isEnabled());

    if (duplex) {
        // Both sides in colour: the back takes the colour ribbon; the front's colour settings stay.
        card = ShowPage(1);
        Choose(preset, Text("IDS_DP_COLOR_COLOR"));
        EXPECT_EQ(preset->currentText(), Text("IDS_DP_COLOR_COLOR"));
        EXPECT_TRUE(Eventually([&] { return dialog_->ApplyButton()->isEnabled() && black->isEnabled(); }));
        EXPECT_TRUE(dialog_->ApplyButton()->isEnabled());
        EXPECT_TRUE(black->isEnabled());
        image = ShowPage(2);
        EXPECT_TRUE(sliders.at(0)->isEnabled() && sliders.at(1)->isEnabled());
    } else {
        // One side chosen: two sides makes the back's settings apply.
        card = ShowPage(1);
        Choose(sidesBox, Text("ValDuplexBoth"));
        EXPECT_EQ(sidesBox->currentText(), Text("ValDuplexBoth"));
        EXPECT_TRUE(Eventually(
            [&] { return dialog_->ApplyButton()->isEnabled() && preset->isEnabled() && rotate->isEnabled(); }));
        EXPECT_TRUE(dialog_->ApplyButton()->isEnabled());
        EXPECT_TRUE(preset->isEnabled());
        EXPECT_TRUE(rotate->isEnabled());
    }
    // Without black panel the text areas no longer apply; with text in black again they do.
    card = ShowPage(1);
    Choose(black, Text("ValNoBlack"));
    ShowPage(2);
    EXPECT_TRUE(Eventually([&] { return !addArea->isEnabled(); }));
    ShowPage(1);
    Choose(black, Text("ValTextBlack"));
    ShowPage(2);
    EXPECT_TRUE(Eventually([&] { return addArea->isEnabled(); }));
    EXPECT_TRUE(boxes_.shown.isEmpty()) << boxes_.shown.join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(OneOrBothSides, SampleSettingsTest, ::testing::Values(false, true));

} // namespace
