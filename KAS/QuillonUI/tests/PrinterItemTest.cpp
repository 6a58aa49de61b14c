/*
 * Checks how a PrinterItem takes notification records, reads ribbon values, keeps its children in
 * rows and answers over a pipe. Most tests use kNoPipe and hand the records or stored printer data
 * straight to the item, so no second thread is involved. The last test initializes an item with a
 * real pipe name and lets a service thread send the records and collect the answers. An answer of
 * 1 means the item took the record, 0 that it did not.
 */
#include "TestPaths.h"
#include "PrinterItem.h"

#include "../AppConfigManager.h"
#include "HostTestSupport.h"
#include "centrepipes/NotificationRecords.h"
#include "PrinterDataTestSupport.h"
#include "QluiTestSupport.h"
#include "../ResourceManager.h"
#include "../../properties/Host/TransversalServicesProvider.h"

#include <QSignalSpy>
#include <QTimer>
#include <gtest/gtest.h>

#include <thread>

using printerdatatest::Encode;
using quillonUI1::PrinterItem;

namespace {

const QString kId = QStringLiteral("0123456789ABCDEF0123456789ABCDEF01234567");
const char kPipe[] = "\\\\.\\pipe\\QUILLON_NOTIFICATIONItemTest";

// Action 1 carries a status: GetStatus later returns this level and message if the ID matches the
// item's.
std::vector<uint8_t> Status(const QString& id, int level, int message) {
    centrepipes::PMNotification record;
    record.actionId = 1;
    record.criticityLevel = level;
    record.messageID = message;
    record.printerID = id.toStdU16String();
    record.printerName = u"Card Printer Data";
    return record.Encode();
}

// Action 2 carries an event. The twelve values run from 10 to 21, so a value read back shows the
// index it came from: 13 can only be values[3].
std::vector<uint8_t> Event(const QString& id) {
    centrepipes::PMNotification record;
    record.actionId = 2;
    record.printerID = id.toStdU16String();
    record.printerName = u"Card Printer Data";
    for (int i = 0; i < 12; ++i) {
        record.values[i] = 10 + i;
    }
    return record.Encode();
}

// Action 3 ends the event: the item then reports no event, with its fields back at -1.
std::vector<uint8_t> Closed(const QString& id) {
    centrepipes::PMNotification record;
    record.actionId = 3;
    record.printerID = id.toStdU16String();
    return record.Encode();
}

// The base class supplies the printer whose stored data the ribbon test writes through Store, so
// its SetUp runs before the provider is initialized.
class QluiPrinterItemFixture : public printerdatatest::PrinterFixture {
protected:
    void SetUp() override {
        PrinterFixture::SetUp();
        ASSERT_TRUE(provider_.Initialize());
    }
    // The item is returned without Initialize; a test that needs its pipe client or ribbon list
    // makes that call itself.
    std::unique_ptr<PrinterItem> Item(const QString& pipe, const QString& id = kId) {
        return std::make_unique<PrinterItem>(&provider_, pipe, "Card Printer Data", id, 1, "Duvo", 3, "USB001",
                                             nullptr);
    }

    hosttest::RecordingLogger logger_;
    quillonUI1::AppConfigManager config_{nullptr, "QuillonUI.dat", "en", "1"};
    quillonUI1::ResourceManager resources_{nullptr, "", "", "", "", "", "", "", "en", "en", {}};
    TransversalServicesProvider provider_{&logger_, &config_, &resources_};
};

// Passes the record to the item directly, in place of a pipe client.
int32_t Answer(PrinterItem& item, const std::vector<uint8_t>& record) {
    return item.OnNotification(record.data(), record.size());
}

} // namespace

TEST_F(QluiPrinterItemFixture, RecordsForThisPrinterAreTakenAndOthersAnsweredZero) {
    auto item = Item(PrinterItem::kNoPipe);
    // Before the first record the item holds level -1, message 200 and no event.
    int level = 0;
    int message = 0;
    item->GetStatus(&level, &message);
    EXPECT_EQ(level, -1);
    EXPECT_EQ(message, 200);
    EXPECT_EQ(item->GetEvent().present, 0);
    EXPECT_EQ(item->GetEvent().applicationID4, -1);
    EXPECT_EQ(item->GetRibbonInfo().brand, 0);

    QSignalSpy received(item.get(), &PrinterItem::notificationReceived2);
    const QString longId = kId + "8"; // 41 characters: cut in no item, so it matches none
    const struct {
        const char* name;
        std::vector<uint8_t> record;
        int32_t answer;
    } cases[] = {
        {"status", Status(kId, 3, 512), 1},
        {"status of another printer", Status("FFFF", 9, 9), 0},
        {"status with a longer ID", Status(longId, 9, 9), 0},
        {"event", Event(kId), 1},
        {"type 4", {4, 0, 0, 0}, 0},
        {"wrong size for its type", std::vector<uint8_t>(600, 1), 0},
    };
    // The refused records follow the accepted status on purpose: two of them carry level 9 and
    // message 9, which would show up in the check after the loop if they were stored.
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        EXPECT_EQ(Answer(*item, each.record), each.answer);
    }
    item->GetStatus(&level, &message);
    EXPECT_EQ(level, 3);
    EXPECT_EQ(message, 512);
    const quillonUI1::PrinterEventInfo event = item->GetEvent();
    EXPECT_EQ(event.present, 1);
    // The fields follow the order of the values: index 0 gives 10, index 3 gives 13 and index 7
    // gives 17.
    EXPECT_EQ(event.eventID, 10);
    EXPECT_EQ(event.buttonID3, 13);
    EXPECT_EQ(event.applicationID4, 17);
    EXPECT_EQ(Answer(*item, Closed(kId)), 1);
    EXPECT_EQ(item->GetEvent().present, 0);
    EXPECT_EQ(item->GetEvent().eventID, -1);
    // One signal for each record answered with 1: the status, the event and its end. The refused
    // records raise none.
    EXPECT_EQ(received.count(), 3);
    EXPECT_EQ(received.at(0).at(0).toString(), kId);

    // An ID longer than its field is cut to 40 characters.
    EXPECT_EQ(Item(PrinterItem::kNoPipe, longId)->GetPrinterID(), kId);
}

TEST_F(QluiPrinterItemFixture, RibbonValuesAreTakenWhenTheFirstFourChange) {
    auto item = Item(PrinterItem::kNoPipe);
    QSignalSpy updated(item.get(), &PrinterItem::ribbonInfoUpdated);
    // Brand, code, type and UIRibbonCap are the four values that decide whether the item takes the
    // new set.
    Store(u"UIRibbonInfo", Encode({{u"UIRibbonBrand", u"1"},
                                   {u"UIRibbonCode", u"YMCKO"},
                                   {u"UIRibbonType", u"7"},
                                   {u"UIRibbonCap", u"<re>"},
                                   {u"UIRibbonCap1", u"250"},
                                   {u"UIRibbonIntCode", u"A1"},
                                   {u"UIRibbonSN", u"SN1"},
                                   {u"UIRibbonK7", u"K7"},
                                   {u"UIRibbonLabel", u"Colour"}}));
    item->ReadRibbonPrinterData();
    ASSERT_EQ(updated.count(), 1);
    quillonUI1::RibbonInfo ribbon = item->GetRibbonInfo();
    EXPECT_EQ(ribbon.brand, 1);
    EXPECT_EQ(ribbon.code, "YMCKO");
    EXPECT_EQ(ribbon.type, 7);
    // The text "<re>" is no number and gives -1; the 250 in UIRibbonCap1 is not used in its place.
    EXPECT_EQ(ribbon.capacity, -1);
    EXPECT_EQ(ribbon.label, "Colour");
    item->ReadRibbonPrinterData(); // unchanged
    EXPECT_EQ(updated.count(), 1);
    // Same first four values as before, only the label differs.
    Store(u"UIRibbonInfo", Encode({{u"UIRibbonBrand", u"1"},
                                   {u"UIRibbonCode", u"YMCKO"},
                                   {u"UIRibbonType", u"7"},
                                   {u"UIRibbonCap", u"<re>"},
                                   {u"UIRibbonCap1", u"250"},
                                   {u"UIRibbonIntCode", u"A1"},
                                   {u"UIRibbonSN", u"SN1"},
                                   {u"UIRibbonK7", u"K7"},
                                   {u"UIRibbonLabel", u"Other"}}));
    item->ReadRibbonPrinterData(); // the label alone is not taken
    EXPECT_EQ(updated.count(), 1);
    EXPECT_EQ(item->GetRibbonInfo().label, "Colour");
    // The capacity goes from "<re>" to 45, so one of the four has changed and the whole set is
    // taken, including the label that was passed over before.
    Store(u"UIRibbonInfo", Encode({{u"UIRibbonBrand", u"1"},
                                   {u"UIRibbonCode", u"YMCKO"},
                                   {u"UIRibbonType", u"7"},
                                   {u"UIRibbonCap", u"45"},
                                   {u"UIRibbonLabel", u"Other"}}));
    item->ReadRibbonPrinterData();
    EXPECT_EQ(updated.count(), 2);
    EXPECT_EQ(item->GetRibbonInfo().capacity, 45);
    EXPECT_EQ(item->GetRibbonInfo().label, "Other");
}

TEST_F(QluiPrinterItemFixture, TreeKeepsRowsInOrder) {
    PrinterItem root(&provider_, PrinterItem::kNoPipe, "0", "0", 0, "0", 0, "0", nullptr);
    // An empty ribbon list path is accepted here, but a second call is refused even so.
    EXPECT_TRUE(root.Initialize(L""));
    EXPECT_FALSE(root.Initialize(L""));
    // An item without a pipe gets no timer from Initialize.
    EXPECT_EQ(root.findChildren<QTimer*>().size(), 0);
    for (const char* id : {"A", "B", "C"}) {
        root.AddChild(new PrinterItem(&provider_, PrinterItem::kNoPipe, id, id, 1, "", 0, "", nullptr));
    }
    EXPECT_EQ(root.GetChildCount(), 3);
    EXPECT_EQ(root.GetChild(2)->GetParent(), &root);
    // Rows count from 0, so with three children row 3 is past the end and gives null.
    EXPECT_EQ(root.GetChild(3), nullptr);
    EXPECT_TRUE(root.RemoveChild("B"));
    EXPECT_FALSE(root.RemoveChild("B"));
    // The rows close up after a removal: A stays at 0 and C moves from 2 to 1, seen both from the
    // parent and from the child itself.
    EXPECT_EQ(root.GetChildRow("C"), 1);
    EXPECT_EQ(root.GetChild(1)->GetRow(), 1);
    // An ID that is not among the children gives -1.
    EXPECT_EQ(root.GetChildRow("B"), -1);
}

TEST_F(QluiPrinterItemFixture, ItsClientAnswersOnThePipeAndStopsWithTheItem) {
    qluitest::FakeNotificationPipe pipe(kPipe);
    ASSERT_TRUE(pipe.Valid());
    auto item = Item(kPipe);
    // A ribbon list that cannot be read makes Initialize fail. This temporary item is gone at the
    // end of the statement, before the real one is initialized.
    EXPECT_FALSE(Item(kPipe)->Initialize(L"/no/such/ribbon_list.xml"));
    ASSERT_TRUE(item->Initialize(
        QString::fromStdString(kyvtest::TestPath("KYV_SAMPLE_MODEL_DIR") + "/ribbon_list.xml").toStdWString()));
    ASSERT_NE(item->GetRibbonItemList(), nullptr);
    int32_t kind = 0;
    std::vector<int32_t> answers;
    std::thread service([&] {
        kind = pipe.Accept(10000);
        // The next record is sent only after the answer to the last one, so answers[i] belongs to
        // record i.
        for (const auto& record : {Status(kId, 2, 300), Status("OTHER", 2, 300), Event(kId)}) {
            pipe.Send(record);
            answers.push_back(pipe.Answer(10000));
        }
    });
    // This thread blocks here without processing events, so the item's client must read and answer
    // on a thread of its own.
    service.join();
    // Accept gives 2026 for the item's client, where the connection manager's client gives 5.
    EXPECT_EQ(kind, 2026);
    EXPECT_EQ(answers, (std::vector<int32_t>{1, 0, 1}));
    // No wait is needed: the event was answered, so the item had already handled it.
    EXPECT_EQ(item->GetEvent().present, 1);
    const auto stopping = std::chrono::steady_clock::now();
    item.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - stopping, std::chrono::milliseconds(1000));
}
