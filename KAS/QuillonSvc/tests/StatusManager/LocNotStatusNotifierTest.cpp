// The notifier over the local notification supervisor: the request it sends carries the record by reference
// (released after the answer), and the new-client marks are read and cleared per kind.
#include "GloNot/ILocNotSupervisor.h"
#include "centrepipes/NotificationRecords.h"
#include "Notification/NotificationRequest.h"
#include "Notification/PMNewClientEventData.h"
#include "Notification/QLUINewClientEventData.h"
#include "StatusManager/LocNotStatusNotifier.h"

#include <gtest/gtest.h>

namespace {

// Stands in for the supervisor behind the notifier: it unpacks each request as a receiver would,
// keeps what it saw for the test to compare, and returns whatever answer the test has set.
class FakeLocNot : public quillon::ILocNotSupervisor {
public:
    int Initialize(quillon::PrinterInstance*) override { return 1; }
    int SendNotification(const uint8_t* request) override {
        quillon::NotificationRequest decoded;
        if (!quillon::NotificationRequest::Decode(request, quillon::kNotificationRequestSize, &decoded)) {
            return -1;
        }
        kind = decoded.kind;
        reference = decoded.recordReference;
        // The copy has to be taken during the call: the request holds only a reference, and the
        // test expects that reference to be dead once SendNotification has returned.
        quillon::CopyNotificationRecord(decoded.recordReference, &record);
        return answer;
    }
    // The two kinds have separate event data, so a mark set on one can't show on the other; any
    // other kind gets null.
    quillon::INewClientEventData* GetNewClientEventData(int32_t k) override {
        if (k == centrepipes::kClientKindSupervision)
            return &qlui;
        if (k == centrepipes::kClientKindPrinterMessages)
            return &pm;
        return nullptr;
    }
    int answer = 1;
    int32_t kind = 0;
    uint32_t reference = 0;
    std::vector<uint8_t> record;
    quillon::QLUINewClientEventData qlui{nullptr};
    quillon::PMNewClientEventData pm{nullptr};
};

TEST(QuillonLocNotStatusNotifier, SendsByReferenceAndReleasesTheRecord) {
    FakeLocNot fake;
    quillon::LocNotStatusNotifier notifier(&fake);
    const std::vector<uint8_t> record(628, 0x5A);
    // Each answer must come back unchanged, and the record must be released whichever it is, so 0
    // and -1 are tried as well as 1.
    for (int answer : {1, 0, -1}) {
        fake.answer = answer;
        EXPECT_EQ(notifier.SendNotification(2026, record), answer);
        EXPECT_EQ(fake.kind, 2026);
        EXPECT_EQ(fake.record, record);
        std::vector<uint8_t> left;
        // A failed copy is the proof of release: the reference the fake saw no longer leads to a
        // record.
        EXPECT_FALSE(quillon::CopyNotificationRecord(fake.reference, &left));
    }
    // Without a supervisor, sending answers -1 and no client counts as new.
    quillon::LocNotStatusNotifier none(nullptr);
    EXPECT_EQ(none.SendNotification(5, record), -1);
    EXPECT_FALSE(none.IsNewClient(5));
}

TEST(QuillonLocNotStatusNotifier, NewClientMarksPerKind) {
    FakeLocNot fake;
    quillon::LocNotStatusNotifier notifier(&fake);
    EXPECT_FALSE(notifier.IsNewClient(5));
    EXPECT_FALSE(notifier.IsNewClient(2026));
    fake.qlui.SetNewClient();
    EXPECT_TRUE(notifier.IsNewClient(5));
    // Kind 5 reads the mark in qlui and 2026 the one in pm, so marking qlui leaves 2026 unmarked.
    EXPECT_FALSE(notifier.IsNewClient(2026));
    notifier.ResetNewClient(5);
    EXPECT_FALSE(notifier.IsNewClient(5));
    fake.pm.SetNewClient();
    EXPECT_TRUE(notifier.IsNewClient(2026));
    notifier.ResetNewClient(2026);
    EXPECT_FALSE(notifier.IsNewClient(2026));
    // The fake returns null for kind 7, which the notifier must report as no new client.
    EXPECT_FALSE(notifier.IsNewClient(7));
}

} // namespace
