/*
 * Writes small message, image and page lists to a temporary folder and checks how texts and paths
 * are looked up in them, with English as the fallback language. Lookups give nothing until
 * Initialize() has succeeded, so the files must be in place before it. The translation manager,
 * which also logs when the resource manager fails to start, is tested alone for its change signal.
 */
#include "../ResourceManager.h"
#include "../TranslationManager.h"

#include "RecordingLogger.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

void Write(const QString& path, const QByteArray& text) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// Names and values go in unescaped, so they must hold no markup characters.
QByteArray Entries(std::initializer_list<std::pair<const char*, const char*>> entries) {
    QByteArray text = "<Root>";
    for (const auto& e : entries) {
        text += QByteArray("<Data name=\"") + e.first + "\"><Value>" + e.second + "</Value></Data>";
    }
    return text + "</Root>";
}

class WzResources : public ::testing::Test {
protected:
    void SetUp() override {
        base_ = dir_.path() + "/";
        Write(base_ + "Msg_en.xml", Entries({{"20", "Next"}, {"31", "Close"}, {"40", "English only empty"}}));
        Write(base_ + "Msg_fr.xml", Entries({{"20", "Suivant"}, {"40", ""}}));
        Write(base_ + "Msg_ar.xml", Entries({{"20", "AR"}}));
        Write(base_ + "images.xml", Entries({{"4", "images\\bg.png"}}));
        Write(base_ + "html.xml", Entries({{"1", "doc1.html"}}));
    }
    // The message path keeps its %1, which is filled with the language: "fr" reads Msg_fr.xml.
    std::unique_ptr<ResourceManager> Make(const QString& language, const QStringList& rtl = {}) {
        return std::make_unique<ResourceManager>(&logger_, base_, base_ + "images.xml", base_ + "html",
                                                 base_ + "html.xml", base_ + "Msg_%1.xml", "en", language, rtl);
    }
    QTemporaryDir dir_;
    QString base_;
    RecordingLogger logger_;
};

TEST_F(WzResources, TextsFallBackToTheFallbackLanguage) {
    auto resources = Make("fr");
    EXPECT_EQ(resources->GetText(0, "20"), ""); // before Initialize
    ASSERT_TRUE(resources->Initialize());
    // French has its own text for 20; 31 is absent and 40 is empty there, and both fall back to
    // English; 99 is in neither file and gives the fixed notice.
    const struct {
        const char* id;
        const char* expected;
    } cases[] = {{"20", "Suivant"}, {"31", "Close"}, {"40", "English only empty"}, {"99", "Translation missing"}};
    for (const auto& c : cases) {
        EXPECT_EQ(resources->GetText(0, c.id), c.expected) << c.id;
    }
    EXPECT_EQ(resources->GetText(1, "4"), base_ + "images\\bg.png");
    EXPECT_EQ(resources->GetText(1, "5"), "");
    // ID 20 exists as a text, but 2 is not a known kind, so the result is empty.
    EXPECT_EQ(resources->GetText(2, "20"), "");
    EXPECT_TRUE(logger_.Contains("[INFO   ] [ResourceManager] [Initialize] [pass] {ResourceManager::Initialize}"));

    ASSERT_TRUE(resources->SetLanguage("en"));
    EXPECT_EQ(resources->GetText(0, "20"), "Next");
    EXPECT_FALSE(resources->SetLanguage("de")); // no message file
    EXPECT_EQ(resources->GetText(0, "20"), "Next");
}

TEST_F(WzResources, SectionPathsAndDirection) {
    auto resources = Make("ar", {"he", "ar"});
    ASSERT_TRUE(resources->Initialize());
    // Type 0 maps to the folder Common and type 3 to the folder 3; the last argument is appended
    // to the file name.
    EXPECT_EQ(resources->GetSectionText(0, "1", 0, ""), base_ + "html\\Common\\ar\\doc1.html");
    EXPECT_EQ(resources->GetSectionText(0, "1", 3, "#x"), base_ + "html\\3\\ar\\doc1.html#x");
    EXPECT_EQ(resources->GetSectionText(0, "2", 0, ""), "");
    EXPECT_EQ(resources->GetSectionText(1, "1", 0, ""), "");
    EXPECT_TRUE(resources->IsRightToLeft());
    // "AR" replaces "ar" as the current language and no longer matches the list entry.
    resources->SetLanguage("AR");
    EXPECT_FALSE(resources->IsRightToLeft()); // exact comparison
    EXPECT_FALSE(Make("ar")->IsRightToLeft());
}

TEST_F(WzResources, MissingFileFailsInitialize) {
    const struct { const char* remove; } cases[] = {{"Msg_fr.xml"}, {"images.xml"}, {"html.xml"}};
    for (const auto& c : cases) {
        // Writes all the files anew, so that each round lacks just the one it removes.
        SetUp();
        QFile::remove(base_ + c.remove);
        auto resources = Make("fr");
        EXPECT_FALSE(resources->Initialize()) << c.remove;
        // Text 31 is in the English file, which is present, but a failed start gives out no texts
        // at all.
        EXPECT_EQ(resources->GetText(0, "31"), "") << c.remove;
        EXPECT_EQ(resources->GetSectionText(0, "1", 0, ""), "") << c.remove;
    }
    EXPECT_TRUE(logger_.Contains("[ERROR  ] [ResourceManager] [Initialize] [fail]"));
    EXPECT_TRUE(logger_.Contains("[ERROR  ] [TranslationManager] [Initialize] [fail]{"));
}

TEST_F(WzResources, TranslationManagerSignalsEveryReload) {
    wizard::TranslationManager translations(&logger_, "en", base_ + "Msg_%1.xml");
    QSignalSpy changed(&translations, &wizard::TranslationManager::LanguageChanged);
    EXPECT_TRUE(translations.SetLanguage("xx")); // not initialised: only stored
    EXPECT_EQ(changed.count(), 0);
    EXPECT_FALSE(translations.Initialize());
    EXPECT_EQ(changed.count(), 1);
    // The failed Initialize() left the object uninitialised, so this call too just stores the
    // language; the second signal comes from the Initialize() after it.
    EXPECT_TRUE(translations.SetLanguage("fr"));
    EXPECT_TRUE(translations.Initialize());
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(translations.GetText("20", "d"), "Suivant");
    // A failed reload still signals, and it drops the French texts: 20 now comes from English.
    EXPECT_FALSE(translations.SetLanguage("zz"));
    EXPECT_EQ(changed.count(), 3);
    EXPECT_EQ(translations.GetText("20", "d"), "Next");
    EXPECT_EQ(translations.GetText("77", "d"), "d");
}

} // namespace
