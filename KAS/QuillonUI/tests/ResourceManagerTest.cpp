/*
 * Runs ResourceManager against XML lists that the fixture writes into a program folder. Make
 * points a manager at those lists, and the tests then query it by kind and id. Texts, images and
 * icons are read after Initialize, while the right-to-left check works straight after
 * construction. Some tests rewrite or remove a list between calls to see what the manager notices.
 * SetUp runs again for each test, so such changes do not reach the next one.
 */
#include "../ResourceManager.h"

#include "HostTestSupport.h"
#include "../../properties/Host/TranslationManager.h"

#include <QFile>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <memory>

using quillonUI1::IResourceLanguageManager;
using quillonUI1::ResourceManager;

namespace {

// A program folder with texts in "en" (default) and "fr", the two lists and per-language event images and
// application lists.
class QluiResourceFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // Id "2" is absent from the French texts and "3" is present but empty, so both ways of
        // falling back to English are covered.
        program_.Write("Lang/Mes_en.xml",
                       hosttest::DataFile({{"1", "Title"}, {"2", "Only default"}, {"3", "Fallback"}}));
        program_.Write("Lang/Mes_fr.xml", hosttest::DataFile({{"1", "Titre"}, {"3", ""}}));
        program_.Write("UIImg.xml", hosttest::DataFile({{"1", "img/default.png"}, {"10", "img/bg.png"}}));
        program_.Write("Ico.xml", hosttest::DataFile({{"1", "ico/ok.ico"}}));
        // Only French has event and application lists. The tests depend on "en" and "de" having
        // none, so adding one changes their expected results.
        program_.Write("Lang/Eve_fr.xml", hosttest::DataFile({{"1", "img/eve_fr.png"}, {"7", "img/ribbon_fr.png"}}));
        program_.Write("Lang/App_fr.xml",
                       hosttest::DataFile({{"10", "QuillonSvc.exe -start"}, {"9", "SetPrinterWatch.exe \"%1\" %2"}}));
    }

    // Returns the manager before Initialize, so a test can also look at the earlier state. The
    // "%1" in a path takes the language code: "Lang/Mes_%1.xml" with "fr" is Lang/Mes_fr.xml. The
    // manager gets a pointer to logger_, so it must not outlive the fixture.
    std::unique_ptr<ResourceManager> Make(const QString& language, const QStringList& rightToLeft = {"ar", "he"},
                                          const QString& iconList = "Ico.xml") {
        const QString dir = Dir();
        return std::make_unique<ResourceManager>(&logger_, dir, dir + "UIImg.xml", dir + iconList,
                                                 dir + "Lang/Eve_%1.xml", dir + "Lang/Mes_%1.xml",
                                                 dir + "Lang/App_%1.xml", "1", "en", language, rightToLeft);
    }
    // The closing slash is needed because Make and the expected values append file names directly.
    QString Dir() const { return QString::fromStdString(program_.Path()) + "/"; }

    hosttest::ProgramFolder program_;
    hosttest::RecordingLogger logger_;
};

} // namespace

TEST_F(QluiResourceFixture, ResourcesByKindWithTheirFallbacks) {
    auto resources = Make("fr");
    ASSERT_TRUE(resources->Initialize());
    // An unlisted image gets a default picture, but an unlisted icon and the unserved kind 3 give
    // an empty string.
    const struct {
        int kind;
        const char* id;
        QString expected;
    } cases[] = {
        {IResourceLanguageManager::kText, "1", "Titre"},
        {IResourceLanguageManager::kText, "2", "Only default"}, // only in the default language
        {IResourceLanguageManager::kText, "3", "Fallback"},     // empty in the current language
        {IResourceLanguageManager::kText, "99", "Translation missing"},
        {IResourceLanguageManager::kUIImage, "10", Dir() + "img/bg.png"},
        {IResourceLanguageManager::kUIImage, "77", Dir() + "img/default.png"}, // unlisted: the entry "1"
        {IResourceLanguageManager::kIcon, "1", Dir() + "ico/ok.ico"},
        {IResourceLanguageManager::kIcon, "77", ""}, // unlisted: empty, not the folder
        {3, "1", ""},
    };
    for (const auto& each : cases) {
        // EXPECT_EQ lets the loop go on after a failure, so the trace tells which row failed.
        SCOPED_TRACE(std::to_string(each.kind) + "/" + each.id);
        EXPECT_EQ(resources->GetResource(each.kind, each.id), each.expected);
    }
}

TEST_F(QluiResourceFixture, LanguageResourcesAreReadForTheGivenLanguage) {
    // The current language is English while most requests name "fr", which proves that the
    // argument decides and not the current language.
    auto resources = Make("en");
    ASSERT_TRUE(resources->Initialize());
    using R = IResourceLanguageManager;
    EXPECT_EQ(resources->GetLanguageResource(R::kEventImage, "7", "fr"), Dir() + "img/ribbon_fr.png");
    // Id "8" is not in the French list, so its entry "1" is used. With no list at all even that is
    // missing, and the bare folder remains.
    EXPECT_EQ(resources->GetLanguageResource(R::kEventImage, "8", "fr"), Dir() + "img/eve_fr.png");
    EXPECT_EQ(resources->GetLanguageResource(R::kEventImage, "7", "de"), Dir()); // no list for "de"
    EXPECT_EQ(resources->GetLanguageResource(R::kApplicationEntry, "9", "fr"), "SetPrinterWatch.exe \"%1\" %2");
    // Application entries have no default entry, and they come back as written, without the folder
    // in front.
    EXPECT_EQ(resources->GetLanguageResource(R::kApplicationEntry, "11", "fr"), "");
    EXPECT_EQ(resources->GetLanguageResource(R::kApplicationEntry, "10", "en"), "");
    EXPECT_EQ(resources->GetLanguageResource(2, "10", "fr"), "");
    // Not cached: a changed list is seen at the next call.
    program_.Write("Lang/App_fr.xml", hosttest::DataFile({{"10", "QuillonSvc.exe -start -now"}}));
    EXPECT_EQ(resources->GetLanguageResource(R::kApplicationEntry, "10", "fr"), "QuillonSvc.exe -start -now");
}

TEST_F(QluiResourceFixture, RightToLeftComparesCodesExactly) {
    const struct {
        const char* language;
        QStringList list;
        bool expected;
    } cases[] = {
        {"ar", {"ar", "he"}, true},       {"AR", {"ar", "he"}, false},
        {"en", {"ar", "he"}, false},      {"en", QString().split(';'), false}, // an empty setting: one empty code
        {"", QString().split(';'), true},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.language);
        // Language and list are fixed at construction, so each row needs its own manager. The
        // comparison is case-sensitive, and an empty language matches the single empty code that
        // splitting an empty string yields.
        auto resources = Make(each.language, each.list);
        EXPECT_EQ(resources->IsRightToLeft(), each.expected);
    }
}

TEST_F(QluiResourceFixture, SwitchToALanguageWithoutTextsKeepsTheSwitch) {
    auto resources = Make("fr");
    ASSERT_TRUE(resources->Initialize());
    // The spy is attached after Initialize, so it counts just the two SetLanguage calls below,
    // including the one that returns false.
    QSignalSpy changed(resources->Translations(), &quillonUI1::TranslationManager::LanguageChanged);
    EXPECT_FALSE(resources->SetLanguage("de"));
    EXPECT_EQ(resources->GetLanguage(), "de");
    // The French "Titre" must not linger after the failed switch: the text now comes from the
    // default language.
    EXPECT_EQ(resources->GetResource(IResourceLanguageManager::kText, "1"), "Title");
    EXPECT_TRUE(resources->SetLanguage("fr"));
    EXPECT_EQ(resources->GetResource(IResourceLanguageManager::kText, "1"), "Titre");
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(QluiResourceFixture, MissingFilesFailInitialize) {
    const struct {
        const char* name;
        const char* language;
        const char* iconList;
        bool expected;
    } cases[] = {
        {"all there", "fr", "Ico.xml", true},
        {"texts of the current language missing", "de", "Ico.xml", false},
        {"icon list missing", "fr", "NoIco.xml", false},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        auto resources = Make(each.language, {}, each.iconList);
        // Before Initialize a text is empty, not "Translation missing".
        EXPECT_EQ(resources->GetResource(IResourceLanguageManager::kText, "1"), ""); // before Initialize
        EXPECT_EQ(resources->Initialize(), each.expected);
        // In the second row Ico.xml exists, yet the icon is still empty: a failed Initialize
        // leaves icons unavailable even when only the texts were missing.
        EXPECT_EQ(resources->GetResource(IResourceLanguageManager::kIcon, "1").isEmpty(), !each.expected);
    }
    EXPECT_TRUE(logger_.Has("[ERROR  ] [ResourceManager] [Initialize] [fail] {ResourceManager::Initialize}"));
    // A missing default-language file is no failure.
    program_.Write("Lang/Mes_en.xml", "");
    QFile::remove(Dir() + "Lang/Mes_en.xml");
    auto resources = Make("fr");
    EXPECT_TRUE(resources->Initialize());
    // Id "2" stood in the English file alone, so nothing is left to fall back to.
    EXPECT_EQ(resources->GetResource(IResourceLanguageManager::kText, "2"), "Translation missing");
}
