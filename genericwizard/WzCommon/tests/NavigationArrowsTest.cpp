// The wizard frame's Next and Previous buttons in a right-to-left language: each wizard's Arabic texts carry the
// arrow where the reading goes, as drawn on a right-to-left line (the frame lays its buttons out right to left):
// Next's arrow at the text's logical end, drawn at its left and pointing left (the paired character mirrored),
// Previous's at its logical start, drawn at its right and pointing right.
#include "GuiTestSupport.h"
#include "TestPaths.h"

#include <QDirIterator>
#include <QFile>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <map>

namespace {

// The values of the given text IDs in a data file of texts.
std::map<QString, QString> TextsOf(const QString& path, const QStringList& ids) {
    std::map<QString, QString> found;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return found;
    }
    QXmlStreamReader xml(&file);
    QString name;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) {
            continue;
        }
        if (xml.name() == QLatin1String("Data")) {
            name = xml.attributes().value(QLatin1String("name")).toString();
        } else if (xml.name() == QLatin1String("Value") && ids.contains(name)) {
            found[name] = xml.readElementText();
        }
    }
    return found;
}

// The arrow a right-to-left line draws for text: '<' (pointing left) or '>' (pointing right) by the glyph drawn,
// and whether it is the leftmost or the rightmost glyph of the line. '?' without exactly one arrow.
struct DrawnArrow {
    char arrow = '?';
    bool leftmost = false;
    bool rightmost = false;
};

DrawnArrow DrawRightToLeft(const QString& text, const QFont& font) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setTextDirection(Qt::RightToLeft);
    layout.setTextOption(option);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QRawFont raw = QRawFont::fromFont(font);
    const quint32 left = raw.glyphIndexesForString(QStringLiteral("<")).value(0);
    const quint32 right = raw.glyphIndexesForString(QStringLiteral(">")).value(0);
    DrawnArrow drawn;
    int arrows = 0;
    qreal arrowX = 0;
    qreal minX = 1e9;
    qreal maxX = -1e9;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        const QVector<quint32> glyphs = run.glyphIndexes();
        const QVector<QPointF> positions = run.positions();
        for (int i = 0; i < glyphs.size(); ++i) {
            const qreal x = positions[i].x();
            minX = qMin(minX, x);
            maxX = qMax(maxX, x);
            if (glyphs[i] == left || glyphs[i] == right) {
                ++arrows;
                drawn.arrow = glyphs[i] == left ? '<' : '>';
                arrowX = x;
            }
        }
    }
    if (arrows != 1) {
        return DrawnArrow();
    }
    drawn.leftmost = arrowX == minX;
    drawn.rightmost = arrowX == maxX;
    return drawn;
}

TEST(WizardNavigationArrows, InArabicNextPointsLeftAndPreviousRightInEveryWizard) {
    GuiApp();
    const QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    const QString root = QString::fromStdString(kyvtest::TestPath("WZ_WIZARDS_DIR"));
    int wizards = 0;
    QDirIterator files(root, {QStringLiteral("Msg_ar.xml")}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        SCOPED_TRACE(path.toStdString());
        const std::map<QString, QString> texts = TextsOf(path, {QStringLiteral("1"), QStringLiteral("2")});
        ASSERT_EQ(texts.size(), 2u);
        const DrawnArrow next = DrawRightToLeft(texts.at(QStringLiteral("1")), font);
        EXPECT_EQ(next.arrow, '<') << texts.at(QStringLiteral("1")).toStdString();
        EXPECT_TRUE(next.leftmost);
        const DrawnArrow previous = DrawRightToLeft(texts.at(QStringLiteral("2")), font);
        EXPECT_EQ(previous.arrow, '>') << texts.at(QStringLiteral("2")).toStdString();
        EXPECT_TRUE(previous.rightmost);
        ++wizards;
    }
    EXPECT_GE(wizards, 12);
}

} // namespace
