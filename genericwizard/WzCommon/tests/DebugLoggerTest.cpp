/*
 * Drives two debug loggers against a private machine root and reads back the file they share,
 * log/debug.log. Calls made while a logger is off must leave nothing there; the rest are checked
 * for line prefix, logger ID and message.
 */
#include "../DebugLogger.h"

#include "TempMachineRoot.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

// A file that can't be opened gives an empty list, so a missing log also counts as no lines.
// Splitting at '\n' leaves the '\r' at the end of a line, and the pattern in the test demands it
// there.
QStringList DebugLines(const kyvtest::TempMachineRoot& root) {
    QFile file(QString::fromStdString(root.Path()) + "/log/debug.log");
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

TEST(WzDebugLogger, LinesPrefixCutAndSwitch) {
    kyvtest::TempMachineRoot root;
    wizard::DebugLogger first;
    wizard::DebugLogger second;
    EXPECT_EQ(first.Id(), 0); // the first logger of the process
    EXPECT_EQ(second.Id(), 1);
    EXPECT_FALSE(first.IsEnabled());
    first.Log(u"[%s] nothing while off {%s}", wizard::kLevelInfo, u"main");
    EXPECT_TRUE(DebugLines(root).isEmpty());

    first.Enable();
    first.Log(u"");
    first.Log(u"[%s] Enter entry point of the Advanced Cleaning Wizard {%s}", wizard::kLevelInfo, u"main");
    first.Log(u"%s", std::u16string(2000, u'x'));
    second.Enable();
    second.Log(u"[%s] id %d", wizard::kLevelDebug, 26);
    // Initialize(0) leaves this logger off again, so the next call adds no fifth line.
    first.Initialize(0);
    first.Log(u"after Initialize");

    const QStringList lines = DebugLines(root);
    ASSERT_EQ(lines.size(), 4);
    const QRegularExpression prefix(
        "^\\[KYVERN\\]\\[WZ\\] \\(ID:(\\w{3,})\\) \\d{4}/\\d{2}/\\d{2} \\d{2}:\\d{2}:\\d{2}\\.\\d{3} : (.*)\\r$");
    const struct {
        const char* id;
        QString message;
    } expected[] = {
        {"000", ""},
        {"000", "[INFO   ] Enter entry point of the Advanced Cleaning Wizard {main}"},
        {"000", QString(1023, 'x')},
        {"001", "[DEBUG  ] id 26"},
    };
    for (int i = 0; i < 4; ++i) {
        const auto match = prefix.match(lines[i]);
        ASSERT_TRUE(match.hasMatch()) << lines[i].toStdString();
        EXPECT_EQ(match.captured(1), expected[i].id);
        EXPECT_EQ(match.captured(2), expected[i].message) << i;
    }
}

} // namespace
