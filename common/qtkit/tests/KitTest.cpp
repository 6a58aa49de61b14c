// The kit's parameters: the two ways a pattern names a language's file, the two rules of reading a data file,
// the log route's empty target, and the lines and reloads that each program's translation style asks for.
#include "qtkit/DataFile.h"
#include "qtkit/LogTarget.h"
#include "qtkit/Translation.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Recorder {
    std::vector<std::u16string> formats;
    std::vector<std::u16string> lines;
    void LogArgs(const char16_t* format, const platform::FormatArg* args, size_t count) {
        formats.push_back(std::u16string(format) + u"#" + static_cast<char16_t>(u'0' + count));
        lines.push_back(platform::WinFormatArgsW(format, args, count));
    }
};

// A reader without files: the files it was asked for, and one text per file read.
std::vector<QString> g_read;
bool FakeReader(const QString& path, qtkit::TextMap& map) {
    g_read.push_back(path);
    map.insert("id", path);
    return !path.contains("missing");
}

} // namespace

TEST(QtKitDataFile, PatternsNameTheLanguageFileByTheirRule) {
    using qtkit::LanguageMarker;
    struct Case {
        const char* pattern;
        LanguageMarker marker;
        const char* file;
    };
    const Case cases[] = {
        {"/t/Texts_%1.xml", LanguageMarker::LowestArg, "/t/Texts_fr.xml"},
        {"/t/Texts_%1.xml", LanguageMarker::PercentOne, "/t/Texts_fr.xml"},
        {"/t/same.xml", LanguageMarker::LowestArg, "/t/same.xml"},
        {"/t/same.xml", LanguageMarker::PercentOne, "/t/same.xml"},
        // The lowest marker takes the code wherever it stands; "%1" alone is replaced only by its own rule.
        {"/t/%2/Texts.xml", LanguageMarker::LowestArg, "/t/fr/Texts.xml"},
        {"/t/%2/Texts.xml", LanguageMarker::PercentOne, "/t/%2/Texts.xml"},
        {"/t/%1/Texts_%1.xml", LanguageMarker::PercentOne, "/t/fr/Texts_fr.xml"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(qtkit::FileForLanguage(c.pattern, "fr", c.marker), QString(c.file)) << c.pattern;
    }
}

namespace {

// Every entry of the map and the reader's result, as one line ("T a=x b=y"; line feeds as "\n").
QString ReadAsLine(const QString& path, qtkit::DataFileRules rules) {
    qtkit::TextMap map;
    QString line = qtkit::ReadDataFile(path, map, rules) ? "T" : "F";
    for (auto entry = map.constBegin(); entry != map.constEnd(); ++entry) {
        line += " " + entry.key() + "=" + QString(entry.value()).replace("\n", "\\n");
    }
    return line;
}

} // namespace

TEST(QtKitDataFile, EachRuleReadsTheFilesLaidOutOtherwiseAsItSays) {
    struct Case {
        const char* body;
        const char* host;
        const char* model;
    };
    const Case cases[] = {
        // Read the same under both rules.
        {"<C><Data name=\"a\">t<!--c--><Value>x\\ny</Value></Data></C>", "T a=x\\ny", "T a=x\\ny"},
        {"<C><Data><Value>anon</Value></Data><G><Data name=\"E\"><Value/></Data></G></C>", "T =anon E=", "T =anon E="},
        {"<C><Data name=\"L\"><Value>1</Value></Data><Data name=\"L\"><Value>2</Value></Data></C>", "T L=2", "T L=2"},
        {"<C><Data name=\"a\"><Other/><Value>x</Value></Data></C>", "T", "T"},
        {"<C><Data name=\"a\"><Value>x</Value></Data><Data", "F a=x", "F a=x"},
        // A "Value" after an empty "Data", a "Data" inside a "Data", a "Value" cut by an error.
        {"<C><Data name=\"a\"/><Value>x</Value></C>", "T", "T a=x"},
        {"<C><Data name=\"a\"><Data name=\"b\"><Value>x</Value></Data></Data></C>", "T", "T b=x"},
        {"<C><Data name=\"B\"><Value>a<i>b</i></Value></Data></C>", "F", "F B=a"},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath("data.xml");
    for (const Case& c : cases) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.body);
        file.close();
        EXPECT_EQ(ReadAsLine(path, qtkit::DataFileRules::Host), c.host) << c.body;
        EXPECT_EQ(ReadAsLine(path, qtkit::DataFileRules::Model), c.model) << c.body;
    }
    // Only the model's rules fold "\" and doubled separators of the path (the file read last stands).
    const QString written = dir.path() + "\\\\data.xml";
    EXPECT_EQ(ReadAsLine(written, qtkit::DataFileRules::Host), "F");
    EXPECT_EQ(ReadAsLine(written, qtkit::DataFileRules::Model), "F B=a");
    EXPECT_EQ(qtkit::ReplaceEscapedNewLines("one\\ntwo\\tthree\\"), "one\ntwo\\tthree\\");
}

TEST(QtKitLogTarget, WritesThroughTheLoggerAndNothingWithoutOne) {
    Recorder recorder;
    const qtkit::LogTarget target = qtkit::LogTarget::Of(&recorder);
    EXPECT_TRUE(static_cast<bool>(target));
    target.Log(u"[%s] {%s}", qtkit::kLevelInfo, u"A::B");
    ASSERT_EQ(recorder.formats.size(), 1u);
    EXPECT_EQ(recorder.formats[0], u"[%s] {%s}#2");

    const qtkit::LogTarget none = qtkit::LogTarget::Of(static_cast<Recorder*>(nullptr));
    EXPECT_FALSE(static_cast<bool>(none));
    none.Log(u"never"); // no logger to reach: nothing happens
}

TEST(QtKitTranslation, EachStyleWritesItsLinesAndReadsAsItSays) {
    struct Case {
        const char* name;
        qtkit::TranslationStyle style;
        std::vector<std::u16string> lines; // construction, two Initialize calls, destruction
        size_t reads;                      // default file, then the current one per load
    };
    const Case cases[] = {
        {"host",
         {u"quillonUI1::", true, false, qtkit::LanguageMarker::LowestArg, &FakeReader},
         {u"[INFO   ] [TranslationManager] [Creating] {quillonUI1::TranslationManager::TranslationManager}",
          u"[INFO   ] [TranslationManager] [Initialize] {quillonUI1::TranslationManager::Initialize}",
          u"[INFO   ] [TranslationManager] [Initialize] [pass]{quillonUI1::TranslationManager::Initialize}",
          u"[INFO   ] [TranslationManager] [Initialize] {quillonUI1::TranslationManager::Initialize}",
          u"[INFO   ] [TranslationManager] [Initialize] [pass]{quillonUI1::TranslationManager::Initialize}",
          u"[INFO   ] [TranslationManager] [Destructing] {quillonUI1::TranslationManager::~TranslationManager}"},
         3},
        {"wizard",
         {u"wizard::", false, true, qtkit::LanguageMarker::PercentOne, &FakeReader},
         {u"[INFO   ] [TranslationManager] [Initialize] [pass]{wizard::TranslationManager::Initialize}"},
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_read.clear();
        Recorder recorder;
        int reloads = 0;
        {
            qtkit::Translation texts(qtkit::LogTarget::Of(&recorder), c.style, "en", "/t/%1.xml", [&] { ++reloads; });
            EXPECT_TRUE(texts.SetLanguage("fr")); // not initialised: stored only
            EXPECT_TRUE(texts.Initialize());
            EXPECT_TRUE(texts.Initialize());
            EXPECT_EQ(texts.Text("id", "none"), "/t/fr.xml");
            EXPECT_EQ(texts.Text("other", "none"), "none");
        }
        EXPECT_EQ(recorder.lines, c.lines);
        EXPECT_EQ(g_read.size(), c.reads);
        EXPECT_EQ(reloads, static_cast<int>(c.reads) - 1);
    }
}

TEST(QtKitTranslation, AFailedLoadIsLoggedAndStillAnnounced) {
    g_read.clear();
    Recorder recorder;
    int reloads = 0;
    qtkit::Translation texts(qtkit::LogTarget::Of(&recorder),
                             {u"wizard::", false, true, qtkit::LanguageMarker::PercentOne, &FakeReader}, "en",
                             "/t/%1.xml", [&] { ++reloads; });
    texts.SetLanguage("missing");
    EXPECT_FALSE(texts.Initialize());
    EXPECT_EQ(reloads, 1);
    ASSERT_EQ(recorder.lines.size(), 1u);
    EXPECT_EQ(recorder.lines[0],
              u"[ERROR  ] [TranslationManager] [Initialize] [fail]{wizard::TranslationManager::Initialize}");
}
