// The parameter names the widgets read: spelt as the descriptions spell them, read through the shared
// constants only, numbered families read by prefix and number.
#include "SheetUIParameterNames.h"
#include "SheetUIParameters.h"
#include "TestPaths.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace {

// A file that cannot be opened gives the same empty text as an empty file, so callers that depend
// on the content check for that themselves.
QString ReadText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QString SourceDir() {
    return QString::fromStdString(kyvtest::TestPath("KYV_CORESHEETUI_SOURCE_DIR"));
}

// The keys of every parameter list of the sample model and of the test pages.
QSet<QString> DescriptionKeys() {
    QSet<QString> keys;
    const QString files[] = {QString::fromStdString(kyvtest::TestPath("KYV_SAMPLE_MODEL_DIR") + "/Model.xml"),
                             QString::fromStdString(kyvtest::TestPath("KYV_ACTION_TEST_DATA") + "/WidgetPages.xml")};
    // Attributes on the element are skipped and the text between the tags is captured: <key
    // a="b">textID1</key> gives textID1. The set folds keys that occur in both files.
    static const QRegularExpression key(QStringLiteral("<key[^>]*>([^<]+)</key>"));
    for (const QString& file : files) {
        const QString text = ReadText(file);
        // An unreadable description would otherwise just shrink the set and let the tests pass
        // with fewer names.
        EXPECT_FALSE(text.isEmpty()) << file.toStdString();
        for (auto match = key.globalMatch(text); match.hasNext();) {
            keys.insert(match.next().captured(1));
        }
    }
    return keys;
}

// The string literals of a source text, comments and character literals left out.
QStringList Literals(const QString& source) {
    // Character literals and line comments are matched without a capture, so that a quote inside
    // them does not open a string. The source f("a", '"'); // "x" yields just a. Escapes stay as
    // written in the source.
    static const QRegularExpression token(QStringLiteral(R"re("((?:[^"\\\n]|\\.)*)"|'(?:[^'\\\n]|\\.)+'|//[^\n]*)re"));
    QStringList literals;
    for (auto match = token.globalMatch(source); match.hasNext();) {
        const auto found = match.next();
        // Tests the position and not the text, so an empty literal "" is kept while tokens without
        // a capture, whose position is -1, are dropped.
        if (found.capturedStart(1) >= 0) {
            literals.append(found.captured(1));
        }
    }
    return literals;
}

TEST(SheetUIParameterNames, NamesAreSpeltAsTheDescriptionsSpellThem) {
    // This text and the next are two separate names, so tidying the spelling of either constant
    // fails here.
    EXPECT_STREQ(sheetui::duvo01::kButtonMinWitdth, "buttonMinWitdth");
    EXPECT_STREQ(sheetui::control::kButtonMinWidth, "buttonMinWidth");
    EXPECT_STREQ(sheetui::layout::kTopSpacing, "topSpacing");
    EXPECT_STREQ(sheetui::control::kLineEditInputMask, "lineEditInputMask");
    EXPECT_STREQ(sheetui::text::kTextMinWidth, "textMinWidth");
    EXPECT_STREQ(sheetui::helper::kWaitDialog, "WaitDialogHelper");

    // Every name the descriptions give is one of the constants, or a member of a family whose prefix is one.
    const QStringList constants = Literals(ReadText(SourceDir() + QStringLiteral("/SheetUIParameterNames.h")));
    ASSERT_FALSE(constants.isEmpty());
    EXPECT_EQ(constants.size(), QSet<QString>(constants.begin(), constants.end()).size()) << "a text stands twice";
    // The prefix must end in a non-digit, so the whole number is split off: textID12 gives textID.
    // Without that condition the greedy part would take textID1 and leave the 2.
    static const QRegularExpression numbered(QStringLiteral("^(.*[^0-9])[0-9]+$"));
    // The behaviour items' own parameters, which no widget reads.
    const QSet<QString> behaviourKeys = {QStringLiteral("DependantSettingKeysList"), QStringLiteral("MappingFile"),
                                         QStringLiteral("MappingName")};
    for (const QString& key : DescriptionKeys()) {
        const auto member = numbered.match(key);
        // The full name is tried first, so a constant that itself ends in a digit passes without
        // its prefix being one.
        EXPECT_TRUE(constants.contains(key) || (member.hasMatch() && constants.contains(member.captured(1))) ||
                    behaviourKeys.contains(key))
            << key.toStdString();
    }
}

// Compares the string literals of the sources with the description keys and the constants
// together. A new constant therefore forbids its text, and that text followed by a number, as a
// literal in the scanned files, whatever the literal is used for.
TEST(SheetUIParameterNames, WidgetsSpellNoParameterNameThemselves) {
    QSet<QString> names = DescriptionKeys();
    const QStringList constants = Literals(ReadText(SourceDir() + QStringLiteral("/SheetUIParameterNames.h")));
    names.unite(QSet<QString>(constants.begin(), constants.end()));
    static const QRegularExpression numbered(QStringLiteral("^(.*[^0-9])[0-9]+$"));
    const QDir dir(SourceDir());
    const QStringList sources = dir.entryList({QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files);
    // Guards against a wrong directory, where the loop would find nothing to check and pass.
    // Subfolders are not searched.
    ASSERT_GT(sources.size(), 60);
    for (const QString& source : sources) {
        // The header has to spell the names, since it defines them.
        if (source == QLatin1String("SheetUIParameterNames.h")) {
            continue;
        }
        for (const QString& literal : Literals(ReadText(dir.filePath(source)))) {
            const auto member = numbered.match(literal);
            EXPECT_FALSE(names.contains(literal) || (member.hasMatch() && names.contains(member.captured(1))))
                << source.toStdString() << ": \"" << literal.toStdString() << "\"";
        }
    }
}

TEST(SheetUIParameters, NumberedNamesAreThePrefixAndTheNumber) {
    // textID1 stands twice on purpose: the lookup below must return "first", not "again". textID2
    // is left out to exercise the fallback.
    const QStringList names = {QStringLiteral("textID1"), QStringLiteral("textID12"), QStringLiteral("textID1"),
                               QStringLiteral("width2"), QStringLiteral("textID3")};
    const QStringList values = {QStringLiteral("first"), QStringLiteral("twelfth"), QStringLiteral("again"),
                                QStringLiteral("40"), QStringLiteral("third")};
    const sheetui::SheetUIParameters parameters(&names, &values);
    EXPECT_EQ(parameters.NumberedText("textID", 1), QStringLiteral("first"));
    EXPECT_EQ(parameters.NumberedText("textID", 12), QStringLiteral("twelfth"));
    EXPECT_EQ(parameters.NumberedText("textID", 2, QStringLiteral("none")), QStringLiteral("none"));
    EXPECT_EQ(parameters.NumberedInt("width", 2), 40);
    EXPECT_EQ(parameters.NumberedInt("width", 1, 7), 7);
    QString texts[4];
    // Slot i receives number i + 1, so the missing textID2 and textID4 leave slots 1 and 3 empty,
    // and textID12 lies beyond the four slots.
    parameters.Texts("textID", texts, 4);
    EXPECT_EQ(texts[0], QStringLiteral("first"));
    EXPECT_TRUE(texts[1].isEmpty());
    EXPECT_EQ(texts[2], QStringLiteral("third"));
    EXPECT_TRUE(texts[3].isEmpty());
}

} // namespace
