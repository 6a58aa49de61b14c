// The host's resources: text fallbacks, images, application values, language changes and right to left.
#include "HostTestSupport.h"
#include "../ResourceManager.h"
#include "../../Host/TranslationManager.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Checks how ResourceManager and the TranslationManager beneath it look up texts, images and
// values, and what they do when a file, an entry or a language is lacking. Resources writes small
// data files into a temporary program folder and builds a manager on them without initialising it,
// so a test can remove a file or query the manager before it calls Initialize. The entry names
// tell which fallback they exercise: present in both languages, in English only, empty in French,
// or empty in both. The last test uses TranslationManager directly and counts its signals.
struct Resources {
    explicit Resources(const QStringList& rightToLeft = {}, const QString& language = "fr",
                       bool withFrenchTexts = true) {
        program.Write("texts/en.xml",
                      hosttest::DataFile(
                          {{"Both", "en both"}, {"EnOnly", "en only"}, {"EmptyFr", "en fallback"}, {"EmptyBoth", ""}}));
        if (withFrenchTexts) {
            program.Write("texts/fr.xml",
                          hosttest::DataFile({{"Both", "fr both"}, {"EmptyFr", ""}, {"EmptyBoth", ""}}));
        }
        program.Write("texts/ar.xml", hosttest::DataFile({{"Both", "ar both"}}));
        program.Write("images.xml", hosttest::DataFile({{"Logo", "images\\logo.png"}}));
        program.Write("values/fr.xml", hosttest::DataFile({{"Help", "aide.html"}}));
        program.Write("values/en.xml", hosttest::DataFile({{"Help", "help.html"}}));
        program.Write("values/ar.xml", hosttest::DataFile({{"Help", "musaeada.html"}}));
        const QString dir = QString::fromStdString(program.Path()) + "/";
        // The %1 in a pattern is replaced by the language code, so texts/%1.xml becomes
        // texts/fr.xml for French. Texts take English as the default language, given before the
        // current one.
        manager = std::make_unique<ResourceManager>(&logger, dir, dir + "images.xml", dir + "texts/%1.xml",
                                                    dir + "values/%1.xml", "en", language, rightToLeft);
    }
    hosttest::ProgramFolder program;
    hosttest::RecordingLogger logger;
    // Holds a pointer to logger, so it is declared after it and is destroyed first.
    std::unique_ptr<ResourceManager> manager;
};

} // namespace

TEST(ResourceManagerTest, LookupsAndTheirFallbacks) {
    Resources r;
    // Before Initialize a lookup gives an empty string, even for a text that exists in both
    // languages.
    EXPECT_EQ(r.manager->GetResource(0, "Both"), QString());
    ASSERT_TRUE(r.manager->Initialize());
    const QString dir = QString::fromStdString(r.program.Path()) + "/";
    struct Case {
        int kind;
        QString identifier;
        QString expected;
    };
    // Kind 0 is a text, 1 an image, 2 an application value. A text goes from French to English to
    // "Translation missing", and an empty entry counts as absent: EmptyFr is "" in French and so
    // gives "en fallback". Unknown images and values give an empty string, as do kinds outside 0
    // to 2. An image is its stored path put behind the program folder, backslash included.
    const Case cases[] = {{0, "Both", "fr both"},
                          {0, "EnOnly", "en only"},
                          {0, "EmptyFr", "en fallback"},
                          {0, "EmptyBoth", "Translation missing"},
                          {0, "Nowhere", "Translation missing"},
                          {1, "Logo", dir + "images\\logo.png"},
                          {1, "Nowhere", ""},
                          {2, "Help", "aide.html"},
                          {2, "Nowhere", ""},
                          {3, "Both", ""},
                          {-1, "Both", ""}};
    for (const Case& c : cases) {
        EXPECT_EQ(r.manager->GetResource(c.kind, c.identifier), c.expected)
            << c.kind << " " << c.identifier.toStdString();
    }
    EXPECT_TRUE(
        r.logger.Has("[INFO   ] [TranslationManager] [Initialize] [pass]{quillonUI1::TranslationManager::Initialize}"));
    EXPECT_TRUE(r.logger.Has("[INFO   ] [ResourceManager] [Initialize] [pass] {ResourceManager::Initialize}"));
}

TEST(ResourceManagerTest, CurrentLanguageEqualToTheDefault) {
    // Current and default language are both English here, so the fallback has no second file to
    // offer and an empty text ends at "Translation missing".
    Resources r({}, "en");
    ASSERT_TRUE(r.manager->Initialize());
    EXPECT_EQ(r.manager->GetResource(0, "Both"), "en both");
    EXPECT_EQ(r.manager->GetResource(0, "EmptyBoth"), "Translation missing");
}

TEST(ResourceManagerTest, MissingFilesFailInitialize) {
    // A new Resources per round keeps one removed file from affecting the next round.
    for (const char* missing : {"texts/fr.xml", "images.xml", "values/fr.xml"}) {
        Resources r;
        ::unlink((r.program.Path() + "/" + std::string(missing)).c_str());
        EXPECT_FALSE(r.manager->Initialize()) << missing;
        // A failed Initialize leaves nothing readable: when only texts/fr.xml is gone,
        // values/fr.xml still holds "Help", yet the lookup is empty.
        EXPECT_EQ(r.manager->GetResource(2, "Help"), QString());
        EXPECT_TRUE(r.logger.Has("[ERROR  ] [ResourceManager] [Initialize] [fail] {ResourceManager::Initialize}"));
    }
    Resources noDefault({}, "fr");
    ::unlink((noDefault.program.Path() + "/texts/en.xml").c_str());
    noDefault.manager.reset(); // rebuilt below so the default texts are read without the file
    const QString dir = QString::fromStdString(noDefault.program.Path()) + "/";
    // Built without a logger, which the manager has to accept.
    ResourceManager manager(nullptr, dir, dir + "images.xml", dir + "texts/%1.xml", dir + "values/%1.xml", "en", "fr",
                            {});
    // The default language's file may be absent: Initialize succeeds on the French texts, and only
    // the fallback is lost, as the EnOnly lookup shows.
    ASSERT_TRUE(manager.Initialize());
    EXPECT_EQ(manager.GetResource(0, "EnOnly"), "Translation missing");
}

TEST(ResourceManagerTest, SwitchingLanguages) {
    // "he" is listed without having any file, since the list only decides direction.
    Resources r({"ar", "he"});
    ASSERT_TRUE(r.manager->Initialize());
    EXPECT_FALSE(r.manager->IsRightToLeft());
    ASSERT_TRUE(r.manager->SetLanguage("ar"));
    EXPECT_EQ(r.manager->GetLanguage(), "ar");
    EXPECT_TRUE(r.manager->IsRightToLeft());
    EXPECT_EQ(r.manager->GetResource(0, "Both"), "ar both");
    EXPECT_EQ(r.manager->GetResource(2, "Help"), "musaeada.html");
    // A language without a text file: false, the code stays, texts from the default, values kept.
    EXPECT_FALSE(r.manager->SetLanguage("de"));
    EXPECT_EQ(r.manager->GetLanguage(), "de");
    EXPECT_EQ(r.manager->GetResource(0, "Both"), "en both");
    EXPECT_EQ(r.manager->GetResource(2, "Help"), "musaeada.html");
    // The direction follows the new code even though loading its texts failed.
    EXPECT_FALSE(r.manager->IsRightToLeft());
}

TEST(ResourceManagerTest, RightToLeftList) {
    struct Case {
        QStringList list;
        QString language;
        bool expected;
    };
    // Codes are compared exactly: "AR" does not match "ar", and neither does an entry with a
    // leading blank. An empty entry matches no language used here.
    const Case cases[] = {{{"ar", "he"}, "ar", true},  {{"ar", "he"}, "he", true}, {{"ar", "he"}, "AR", false},
                          {{"ar", "he"}, "fr", false}, {{""}, "fr", false},        {{" ar"}, "ar", false}};
    for (const Case& c : cases) {
        Resources r(c.list, c.language);
        // Initialize is not called, so the direction must come from the code and the list alone.
        // That is why languages without files, such as "he", can be tested.
        EXPECT_EQ(r.manager->IsRightToLeft(), c.expected) << c.language.toStdString();
    }
}

TEST(TranslationManagerTest, LoadingEmitsLanguageChangedWhateverTheRead) {
    hosttest::ProgramFolder program;
    program.Write("t_en.xml", hosttest::DataFile({{"A", "a"}}));
    const QString pattern = QString::fromStdString(program.Path()) + "/t_%1.xml";
    quillonUI1::TranslationManager translation(nullptr, "en", pattern);
    QSignalSpy changed(&translation, &quillonUI1::TranslationManager::LanguageChanged);
    EXPECT_TRUE(translation.SetLanguage("xx")); // not initialised: stored only
    EXPECT_EQ(changed.count(), 0);
    // There is no t_xx.xml, so the read fails, but the signal is still sent: listeners hear of the
    // language change either way.
    EXPECT_FALSE(translation.Initialize());
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(translation.SetLanguage("en"));
    EXPECT_TRUE(translation.Initialize());
    // The two calls above add one signal between them, not two.
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(translation.GetText("A", "missing"), "a");
    // A pattern without %1 names one file for all languages and comes back unchanged.
    EXPECT_EQ(quillonUI1::TranslationManager::FileForLanguage("/same.xml", "fr"), "/same.xml");
}
