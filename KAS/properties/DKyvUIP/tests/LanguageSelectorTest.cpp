// The language selector, driven as a user would while it runs modally.
#include "HostTestSupport.h"
#include "LanguageSelectorUIManager.h"
#include "../../Host/ConfigFunctions.h"
#include "TestPaths.h"
#include "../../Host/TransversalServicesProvider.h"
#include "UiTestSupport.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Gives each test a table-driven configuration with three languages, their texts and two
// plain-coloured background images, so that a screenshot reveals which image was used and where.
class LanguageSelectorTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.isValid());
        // NbLang says how many LangN and IDLangN pairs to read. LangN is the stored code and
        // IDLangN the text shown for it: Lang2 is "fr", IDLang2 is 502, and text 502 is
        // "Français".
        config_.config = {{"NbLang", "3"},    {"Lang1", "en"}, {"IDLang1", "501"}, {"Lang2", "fr"},
                          {"IDLang2", "502"}, {"Lang3", "ar"}, {"IDLang3", "503"}};
        config_.params["LanguageID"] = "fr";
        resources_.texts = {
            {"501", "English"},  {"502", "Fran\u00e7ais"},       {"503", "\u0627\u0644\u0639\u0631\u0628\u064a\u0629"},
            {"511", "Language"}, {"512", "Choose the language"}, {"513", "OK"},
            {"514", "Close"}};
        ltrImage_ = folder_.path() + "/ltr.png";
        rtlImage_ = folder_.path() + "/rtl.png";
        uitest::WriteShapeImage(ltrImage_, 80, 40, QColor(200, 120, 0));
        uitest::WriteShapeImage(rtlImage_, 80, 40, QColor(0, 120, 200));
        // The table gives a backslash path, as an installation's image table does.
        resources_.images["60"] = QString(ltrImage_).replace('/', '\\');
        resources_.images["61"] = rtlImage_;
        context_ = std::make_unique<TransversalServicesProvider>(&logger_, &config_, &resources_);
        ASSERT_TRUE(context_->Initialize());
    }

    // The caller's pairs go in front of the defaults. As the first occurrence of a name counts, a
    // test overrides a default by passing the same name: "LngSelBgImageID" with "0" wins over the
    // "60" appended here.
    std::unique_ptr<LanguageSelectorUIManager> Make(QStringList names = {}, QStringList values = {}) {
        names << "LngSelBgImageID"
              << "LngSelBgImageIDRtL"
              << "LngSelTextID1"
              << "LngSelTextID2"
              << "LngSelTextID3"
              << "LngSelTextID4";
        values << "60"
               << "61"
               << "511"
               << "512"
               << "513"
               << "514";
        // Ownership moves from the builder's pointer to one of the concrete class, which the tests
        // need to reach the combo box, caption and buttons.
        return std::unique_ptr<LanguageSelectorUIManager>(static_cast<LanguageSelectorUIManager*>(
            BuildLanguageSelectorUIManager(context_.get(), names, values).release()));
    }

    // Runs Show while act plays the user once the dialog is up; Show's result.
    static int ShowAndDo(LanguageSelectorUIManager* selector, const std::function<void()>& act) {
        // The timer is queued before Show and fires once the dialog's modal loop handles events.
        // If Show returns without opening, nothing plays the user: the visibility check guards a
        // late firing, and the timer is dropped if the selector is destroyed first.
        QTimer::singleShot(0, selector, [selector, act] {
            if (selector->isVisible()) {
                act();
            }
        });
        return selector->Show();
    }

    QTemporaryDir folder_;
    QString ltrImage_;
    QString rtlImage_;
    uitest::TableConfig config_;
    uitest::TableResources resources_;
    hosttest::RecordingLogger logger_;
    // Declared last so that it is destroyed first, while the logger, configuration and resources
    // it points to still exist.
    std::unique_ptr<TransversalServicesProvider> context_;
};

TEST_F(LanguageSelectorTest, OpensOnTheCurrentLanguageAndOkStoresTheChoice) {
    auto selector = Make({"DefaultTextColor"}, {"#102030"});
    ASSERT_TRUE(selector->Initialize());
    // Equal size, minimum and maximum mean that the user cannot resize the dialog.
    EXPECT_EQ(QSize(418, 95), selector->size());
    EXPECT_EQ(QSize(418, 95), selector->minimumSize());
    EXPECT_EQ(QSize(418, 95), selector->maximumSize());
    EXPECT_EQ(" QLabel { color: #102030}", selector->Caption()->styleSheet());
    EXPECT_FALSE(selector->windowFlags().testFlag(Qt::WindowStaysOnTopHint));

    QImage shot;
    int currentAtOpen = -1;
    const int result = ShowAndDo(selector.get(), [&] {
        // Both observations are made inside the modal loop, before the click that ends it. The
        // index is zero-based, so "fr", the second language, is expected at 1.
        currentAtOpen = selector->ComboBox()->currentIndex();
        shot = uitest::Screenshot(selector.get(), "language_selector_ltr");
        QTest::mouseClick(selector->OkButton(), Qt::LeftButton);
    });
    EXPECT_EQ(1, result);
    EXPECT_EQ(1, currentAtOpen);
    EXPECT_EQ("Fran\u00e7ais", selector->ComboBox()->itemText(1));
    EXPECT_EQ("Language", selector->windowTitle());
    EXPECT_EQ("Choose the language", selector->Caption()->text());
    EXPECT_EQ("OK", selector->OkButton()->text());
    EXPECT_EQ("fr", config_.params["LanguageID"]);
    EXPECT_EQ(1, config_.saves);
    EXPECT_EQ("fr", resources_.language);
    // The image table held this path with backslashes, and the style sheet must carry it with
    // forward slashes.
    EXPECT_EQ("QDialog{background-image: url(" + ltrImage_ +
                  ");background-position: bottom left; background-origin: content; background-repeat: none;}",
              selector->styleSheet());
    EXPECT_EQ(Qt::AlignLeft, selector->Caption()->alignment());
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(QSize(418, 95), shot.size());
    // The image has 80 x 40 = 3200 pixels, of which the dialog's controls may cover some, so more
    // than 500 matching ones are enough.
    EXPECT_GT(uitest::CountColour(shot, QColor(200, 120, 0), 20), 500); // background at the bottom left
    // At the bottom left of a 418 x 95 window the image spans x 0 to 79 and y 55 to 94, so (20,
    // 85) lies inside it. The three channel differences together must stay below 60.
    const QColor bottomLeft = shot.pixelColor(20, 85);
    EXPECT_LT(qAbs(bottomLeft.red() - 200) + qAbs(bottomLeft.green() - 120) + qAbs(bottomLeft.blue()), 60);

    // Picking another entry stores that one.
    config_.params["LanguageID"] = "zz"; // not offered: entry 0 is current at opening
    int openedOn = -1;
    EXPECT_EQ(1, ShowAndDo(selector.get(), [&] {
                  openedOn = selector->ComboBox()->currentIndex();
                  // Entry 2 is "ar", which differs both from the stored code and from the entry
                  // the dialog opened on.
                  selector->ComboBox()->setCurrentIndex(2);
                  QTest::mouseClick(selector->OkButton(), Qt::LeftButton);
              }));
    EXPECT_EQ(0, openedOn);
    EXPECT_EQ("ar", config_.params["LanguageID"]);
    EXPECT_EQ("ar", resources_.language);
}

TEST_F(LanguageSelectorTest, ClosingInAnyWayChangesNothing) {
    auto selector = Make();
    ASSERT_TRUE(selector->Initialize());
    // Each action runs inside the modal loop and must end it. The same selector is reopened for
    // each one, so closing must also leave it fit to be shown again.
    const std::vector<std::pair<const char*, std::function<void()>>> ways = {
        {"Escape", [&] { QTest::keyClick(selector.get(), Qt::Key_Escape); }},
        {"close button", [&] { QTest::mouseClick(selector->CloseButton(), Qt::LeftButton); }},
        {"window close", [&] { selector->close(); }},
    };
    for (const auto& way : ways) {
        EXPECT_EQ(0, ShowAndDo(selector.get(),
                               [&] {
                                   // The selection is moved off "fr" first, so that storing it by
                                   // mistake on closing would show in the configuration.
                                   selector->ComboBox()->setCurrentIndex(0);
                                   way.second();
                               }))
            << way.first;
        EXPECT_EQ("fr", config_.params["LanguageID"]) << way.first;
        EXPECT_EQ(0, config_.saves) << way.first;
        EXPECT_EQ("en", resources_.language) << way.first;
    }
}

TEST_F(LanguageSelectorTest, RightToLeftBackgroundAndCaption) {
    // The resources' flag is set before the dialog is built and selects the second image and the
    // bottom right corner.
    resources_.rightToLeft = true;
    auto selector = Make();
    ASSERT_TRUE(selector->Initialize());
    selector->setLayoutDirection(Qt::RightToLeft);
    QImage shot;
    EXPECT_EQ(0, ShowAndDo(selector.get(), [&] {
                  shot = uitest::Screenshot(selector.get(), "language_selector_rtl");
                  selector->reject();
              }));
    EXPECT_EQ("QDialog{background-image: url(" + rtlImage_ +
                  ");background-position: bottom right; background-origin: content; background-repeat: none;}",
              selector->styleSheet());
    EXPECT_EQ(Qt::AlignRight, selector->Caption()->alignment()); // a left-to-right caption text
    // At the right edge the image spans x 338 to 417, so (400, 85) lies inside it.
    const QColor bottomRight = shot.pixelColor(400, 85);
    EXPECT_LT(qAbs(bottomRight.red()) + qAbs(bottomRight.green() - 120) + qAbs(bottomRight.blue() - 200), 60);

    resources_.texts["512"] = "\u0627\u062e\u062a\u0631";
    // Prepare applies the changed text without opening the dialog. Under the same right-to-left
    // flag the caption's own direction decides: Arabic text gets AlignLeft where the English text
    // got AlignRight.
    selector->Prepare();
    EXPECT_EQ(Qt::AlignLeft, selector->Caption()->alignment());
}

TEST_F(LanguageSelectorTest, ParametersAndTwoPhaseRules) {
    struct Case {
        const char* what;
        QStringList names;
        QStringList values;
        bool onTop;
    };
    // Staying on top needs both parameters, each spelled exactly "true". One alone or a capital
    // letter leaves the flag off.
    const Case flags[] = {
        {"both true", {"isMinResMode", "isFixedMinResManaged"}, {"true", "true"}, true},
        {"one true", {"isMinResMode"}, {"true"}, false},
        {"True does not count", {"isMinResMode", "isFixedMinResManaged"}, {"True", "true"}, false},
    };
    for (const Case& c : flags) {
        auto selector = Make(c.names, c.values);
        ASSERT_TRUE(selector->Initialize()) << c.what;
        EXPECT_EQ(c.onTop, selector->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) << c.what;
        EXPECT_TRUE(selector->Caption()->styleSheet().isEmpty()) << c.what;
    }

    // The first occurrence of a name counts: an image "0" first fails the build; so does a missing text.
    const Case failing[] = {
        {"image 0", {"LngSelBgImageID"}, {"0"}, false},
        {"no text 4", {"LngSelTextID4"}, {""}, false},
    };
    for (const Case& c : failing) {
        auto selector = Make(c.names, c.values);
        EXPECT_FALSE(selector->Initialize()) << c.what;
        // After a failed Initialize, Show returns 0 without opening the dialog, so no timer is
        // needed to end it.
        EXPECT_EQ(0, selector->Show()) << c.what;
        EXPECT_FALSE(selector->isVisible());
    }
    EXPECT_TRUE(logger_.Has(
        "[ERROR  ] [LanguageSelectorUIManager] [Initialize] [fail] {LanguageSelectorUIManager::Initialize}"));

    // No language offered: OK keeps the current one.
    config_.config["NbLang"] = "0";
    auto selector = Make();
    ASSERT_TRUE(selector->Initialize());
    EXPECT_TRUE(selector->Initialize());
    // The three flag cases above each logged one pass line. Subtracting them leaves one for this
    // selector, although it was initialized twice.
    EXPECT_EQ(1u, logger_.Count("[LanguageSelectorUIManager] [Initialize] [pass]") - 3u);
    // The result 1 tells that OK was pressed, not that a language was stored: with an empty list
    // the configuration is neither changed nor saved.
    EXPECT_EQ(1, ShowAndDo(selector.get(), [&] { QTest::mouseClick(selector->OkButton(), Qt::LeftButton); }));
    EXPECT_EQ("fr", config_.params["LanguageID"]);
    EXPECT_EQ(0, config_.saves);
    EXPECT_EQ("en", resources_.language);
}

// The shipped language table and texts: whatever language the dialog is in, its selector lists each language
// under the name that language's own texts give it ("English", "Français", "العربية"), so that whoever lands in
// a language they cannot read finds theirs.
TEST(LanguageSelectorShippedTexts, EachLanguageIsListedUnderItsOwnNameInEveryLanguage) {
    const QString data = QString::fromStdString(kyvtest::TestPath("DKYVUIP_DATA_DIR"));
    QMap<QString, QString> table;
    ASSERT_TRUE(ReadXmlDataFile(data + "/DKyvUIP.dat", table));
    const int count = table.value("NbLang").toInt();
    ASSERT_EQ(count, 3);
    // The check inside is an EXPECT because an ASSERT contains a plain return, which a lambda
    // returning a map cannot compile.
    const auto texts = [&](const QString& code) {
        QMap<QString, QString> map;
        EXPECT_TRUE(ReadXmlDataFile(data + "/Texts/Texts_" + code + ".xml", map)) << code.toStdString();
        return map;
    };
    QStringList own;
    for (int i = 1; i <= count; ++i) {
        // For i = 2, the code under Lang2 picks the text file and the number under IDLang2 picks
        // the entry in it, which gives the language's name for itself.
        own << texts(table.value(QString("Lang%1").arg(i))).value(table.value(QString("IDLang%1").arg(i)));
    }
    // The names are pinned to literals here, because the loop below compares the files with each
    // other and would accept a name that is wrong in all of them.
    EXPECT_EQ(own, (QStringList{"English", "Fran\u00e7ais", "\u0627\u0644\u0639\u0631\u0628\u064a\u0629"}));
    for (int shown = 1; shown <= count; ++shown) {
        const QMap<QString, QString> in = texts(table.value(QString("Lang%1").arg(shown)));
        for (int i = 1; i <= count; ++i) {
            // Table keys count from 1 and the list from 0, hence i - 1. Three files with three
            // names make nine comparisons.
            EXPECT_EQ(in.value(table.value(QString("IDLang%1").arg(i))).toStdString(), own[i - 1].toStdString())
                << "in " << table.value(QString("Lang%1").arg(shown)).toStdString();
        }
    }
}

} // namespace
