// RAW spooler jobs of printer commands: the framing, the bytes that reach the queue and the failures.
#include "ActionTestSupport.h"
#include "RawSpoolJob.h"

#include <gtest/gtest.h>

namespace {

using actiontest::ActionHost;

// Pins the byte counts of the framing blocks. strlen stops at the first zero byte, so a block that
// gained an embedded zero would fail here as well as one that grew or shrank.
TEST(RawSpoolJob, BlocksHaveTheirLengths) {
    EXPECT_EQ(strlen(rawjob::kJobHeader), 44u);
    EXPECT_EQ(strlen(rawjob::kHeaderEnd), 18u);
    EXPECT_EQ(strlen(rawjob::kDocumentStart), 36u);
    EXPECT_EQ(strlen(rawjob::kCardStart), 28u);
    EXPECT_EQ(strlen(rawjob::kCardEnd), 29u);
    EXPECT_EQ(strlen(rawjob::kDocumentEnd), 28u);
    EXPECT_EQ(strlen(rawjob::kJobEnd), 45u);
}

// Sends each text through one host and compares the newest job in the queue with a stored file, so
// framing, encoding and queueing are checked together.
TEST(RawSpoolJob, JobsReachTheQueueByteForByte) {
    kyvtest::TempMachineRoot root;
    actiontest::AddOfflinePrinter("Card Printer");
    ActionHost host;
    // SendRawSpoolJob is handed the key DocName. The queued document name must be the text found
    // under that key, not the key itself.
    host.resources.texts.insert(QStringLiteral("DocName"), QStringLiteral("Settings job"));
    struct Case {
        QString text;
        const char* expectedFile;
    } cases[] = {
        {rawjob::FramedCard(rawjob::Command(QStringLiteral("St"))), "function3.bin"},
        {rawjob::FramedCard(QString()), "emptycard.bin"},
        {rawjob::FramedCard(rawjob::Command(QStringLiteral("Ss")) + rawjob::Command(QStringLiteral("Dm;2;ABC")) +
                            rawjob::Command(QStringLiteral("Se")) + rawjob::Command(QStringLiteral("Sce"))),
         "magtrack2.bin"},
        {rawjob::Command(QStringLiteral("Pr") + QChar(0x20AC) + QStringLiteral("x")), "prompt-nonlatin.bin"},
    };
    for (const Case& c : cases) {
        // A failed send must end the test, because jobs.back() would then be the job of the case
        // before.
        ASSERT_TRUE(rawjob::SendRawSpoolJob(&host, c.text, QStringLiteral("DocName"))) << c.expectedFile;
        const auto jobs = actiontest::Jobs("Card Printer");
        ASSERT_FALSE(jobs.empty());
        const QByteArray expected = actiontest::DataFile(c.expectedFile);
        // An empty expectation would match an empty job, so it is ruled out before the comparison.
        ASSERT_FALSE(expected.isEmpty()) << c.expectedFile;
        EXPECT_EQ(actiontest::JobData(root, jobs.back().id), expected) << c.expectedFile;
        EXPECT_EQ(jobs.back().document, "Settings job");
        EXPECT_EQ(jobs.back().datatype, "RAW");
    }
    // Four sends leave four jobs. The count has to be taken before the further sends below.
    EXPECT_EQ(actiontest::Jobs("Card Printer").size(), std::size(cases));

    // A three-character command: five bytes, nothing more.
    ASSERT_TRUE(rawjob::SendRawSpoolJob(&host, rawjob::Command(QStringLiteral("Rst")), QStringLiteral("DocName")));
    // Escape, the three characters and a carriage return: 1 + 3 + 1 = 5 bytes.
    EXPECT_EQ(actiontest::JobData(root, actiontest::Jobs("Card Printer").back().id), QByteArray("\033Rst\r"));
    // A command longer than any fixed buffer goes whole.
    const QString longCommand(1028, QLatin1Char('A'));
    // 1028 letters plus the leading escape and the closing return make the 1030 bytes expected.
    ASSERT_TRUE(rawjob::SendRawSpoolJob(&host, rawjob::Command(longCommand), QStringLiteral("DocName")));
    EXPECT_EQ(actiontest::JobData(root, actiontest::Jobs("Card Printer").back().id).size(), 1030);
}

// The unknown name is tried while the printer item is still registered; removing the helper first
// would leave that branch untested. The existing printer's empty queue shows that neither failure
// falls back to it.
TEST(RawSpoolJob, AnUnknownPrinterOrNoPrinterItemGivesFalseAndNoJob) {
    kyvtest::TempMachineRoot root;
    actiontest::AddOfflinePrinter("Card Printer");
    ActionHost host;
    host.printerItem.printerName = QStringLiteral("No Such Printer");
    EXPECT_FALSE(rawjob::SendRawSpoolJob(&host, rawjob::FramedCard(QString()), QStringLiteral("DocName")));
    host.UnregisterHelper(QStringLiteral("PrinterItemHelper"));
    EXPECT_FALSE(rawjob::SendRawSpoolJob(&host, rawjob::FramedCard(QString()), QStringLiteral("DocName")));
    EXPECT_TRUE(actiontest::Jobs("Card Printer").empty());
}

} // namespace
