// The kit's parameters: the two ways a pattern names a language's file, and the log route's empty target.
#include "qtkit/DataFile.h"
#include "qtkit/LogTarget.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Recorder {
    std::vector<std::u16string> formats;
    void LogArgs(const char16_t* format, const platform::FormatArg*, size_t count) {
        formats.push_back(std::u16string(format) + u"#" + static_cast<char16_t>(u'0' + count));
    }
};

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
