// The notification pipe server on its own: record layouts, the kind-2026 attachment to one printer, and the
// new-client event.
#include "Notification/FactoryGloNotExtComManager.h"
#include "centrepipes/NotificationRecords.h"
#include "Notification/NotificationRequest.h"
#include "TempMachineRoot.h"
#include "tests/TestSupport.h"
#include "platform/Event.h"
#include "platform/PipeClient.h"
#include "tests/FixedAppParams.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

using quillontest::WaitUntil;

namespace {

// Checks the byte layouts of the notification records, then runs the pipe server against real
// clients. A client connects and announces its kind in its first four bytes; a record is then
// offered through SendNotification, and the client reads it and acknowledges it. The result of a
// send, the size the client read and the new-client event together show whether the server
// delivered, withheld or refused a record. A button message ties a client of kind 2026 to one
// printer, so the order of the sends within a test matters.
const std::string kPipe = "\\\\.\\pipe\\QUILLON_NOTIFICATIONQN";

TEST(QuillonNotificationRecords, LayoutsHaveTheirFixedSizesAndOffsets) {
    centrepipes::QLUINotification supervised;
    supervised.actionId = 2;
    supervised.printerName = u"Card";
    // The field starts at byte 454 and holds 256 two-byte units. Of the 300 characters 255 are
    // kept, and the terminator lands at 454 + 510, which is why decoding gives back 255.
    supervised.printerID = std::u16string(300, u'X'); // longer than the field: cut, still terminated
    const auto bytes = supervised.Encode();
    ASSERT_EQ(bytes.size(), 968u);
    EXPECT_EQ(bytes[0], 2);
    EXPECT_EQ(bytes[12], 'C');
    EXPECT_EQ(bytes[454], 'X');
    EXPECT_EQ(bytes[454 + 510], 0);
    centrepipes::QLUINotification decoded;
    ASSERT_TRUE(centrepipes::QLUINotification::Decode(bytes, &decoded));
    EXPECT_EQ(decoded.printerID.size(), 255u);

    // The size depends on the action alone. Actions 5 and 0 have no layout and encode to nothing,
    // whereas action 4 is just its own four bytes.
    const struct {
        int32_t action;
        size_t size;
    } sizes[] = {{1, 628}, {2, 668}, {3, 516}, {4, 4}, {5, 0}, {0, 0}};
    for (const auto& row : sizes) {
        centrepipes::PMNotification record;
        record.actionId = row.action;
        EXPECT_EQ(record.Encode().size(), row.size) << row.action;
    }
    centrepipes::PMNotification buttons;
    buttons.actionId = 2;
    // The last of the twelve values. It sits at byte 152, directly before the printer ID at 156,
    // and 156 plus the 512 bytes of that field gives the 668 of action 2.
    buttons.values[11] = 9; // printerDrvTypeID
    buttons.printerID = u"B";
    const auto pm = buttons.Encode();
    EXPECT_EQ(pm[152], 9);
    EXPECT_EQ(pm[156], 'B');
    // One byte short of the full 668 is enough for the record to be refused.
    std::vector<uint8_t> truncated(pm.begin(), pm.end() - 1);
    EXPECT_FALSE(centrepipes::PMNotification::Decode(truncated, &buttons));
}

class QuillonNotificationPipe : public ::testing::Test {
protected:
    void SetUp() override {
        manager_ =
            quillon::FactoryGloNotExtComManager::Build(&logger_, u"\\\\.\\pipe\\QUILLON_NOTIFICATIONQN", &params_);
        ASSERT_TRUE(manager_);
        ASSERT_EQ(manager_->Initialize(), 1);
        // Opened by its system-wide name once the manager is initialised, as another process would
        // do it. The ending QN is the one given to params_ and used in the pipe name.
        newClient_ = platform::Event::Open("Global\\GloNotECMNewClientQN");
        ASSERT_TRUE(newClient_);
    }

    // Tries for up to three seconds, and returns null if the pipe never opened, so callers assert
    // on the result before using it.
    std::unique_ptr<platform::PipeClient> Connect(uint32_t kind) {
        std::unique_ptr<platform::PipeClient> client;
        WaitUntil([&]() { return (client = platform::PipeClient::Open(kPipe, 500)) != nullptr; }, 3000);
        if (client) {
            client->SetReadMode(platform::PipeReadMode::Message);
            // The kind goes out as a little-endian 32-bit value of which only the low 16 bits are
            // filled: 2026 is 0x07EA and becomes EA 07 00 00.
            const uint8_t value[4] = {static_cast<uint8_t>(kind), static_cast<uint8_t>(kind >> 8), 0, 0};
            size_t moved = 0;
            client->Write(value, 4, &moved, 2000);
        }
        return client;
    }

    // The request does not carry the record itself, only a reference to the registered bytes and
    // their size. The reference must stay registered until SendNotification has returned, so it is
    // released afterwards, whatever the result.
    int Send(int32_t kind, const std::vector<uint8_t>& record) {
        quillon::NotificationRequest request;
        request.kind = kind;
        request.recordReference = quillon::RegisterNotificationRecord(record);
        request.recordSize = static_cast<uint32_t>(record.size());
        const auto bytes = request.Encode();
        const int result = manager_->SendNotification(kind, bytes.data(), static_cast<int>(bytes.size()));
        quillon::ReleaseNotificationRecord(request.recordReference);
        return result;
    }

    // Sends on a thread while the client reads and acknowledges (answer 0 refuses); returns the send's result
    // and the size the client read (0 when nothing came within 500 ms).
    std::pair<int, size_t> Deliver(platform::PipeClient* client, const centrepipes::PMNotification& record,
                                   uint32_t answer = 1) {
        // The send's result depends on an acknowledgement that the client writes only after
        // reading, so both cannot run one after the other on a single thread. The starting value
        // -1 is neither a delivery (1) nor a refusal (0).
        std::atomic<int> result{-1};
        std::thread sender([&]() { result = Send(2026, record.Encode()); });
        std::vector<uint8_t> got(1000);
        size_t moved = 0;
        size_t size = 0;
        if (client->Read(got.data(), got.size(), &moved, 500)) {
            // Kept before the acknowledgement is written, because that write reuses moved.
            size = moved;
            const uint8_t ack[4] = {static_cast<uint8_t>(answer), 0, 0, 0};
            client->Write(ack, 4, &moved, 2000);
        }
        // The result is final only once the sender has ended. This also keeps a send from running
        // into the next one.
        sender.join();
        return {result.load(), size};
    }

    kyvtest::TempMachineRoot root_;
    quillontest::CapturingLogger logger_;
    quillontest::FixedAppParams params_{u"QN"};
    // Declared after the logger and the parameters it was given pointers to, so that it is
    // destroyed before them.
    std::unique_ptr<quillon::IGloNotExtComManager> manager_;
    std::unique_ptr<platform::Event> newClient_;
};

// Two calls with the same arguments give identical records, which is what the tests need to offer
// a client the same message twice.
centrepipes::PMNotification Buttons(const std::u16string& printerId, int32_t eventId) {
    centrepipes::PMNotification record;
    record.actionId = 2;
    record.printerID = printerId;
    record.printerName = u"Printer " + printerId;
    record.values[0] = eventId;
    return record;
}

TEST_F(QuillonNotificationPipe, AKind2026ClientStaysAttachedToOnePrinterUntilItsWithdrawal) {
    // Clears whatever was signalled earlier, so that the signal awaited below can only come from
    // this client.
    newClient_->Reset();
    auto client = Connect(2026);
    ASSERT_TRUE(client);
    // The new client signals the event for every printer.
    ASSERT_TRUE(WaitUntil([&]() { return newClient_->IsSignalled(); }, 3000));
    // Cleared again, so that the check after A's withdrawal sees a signal of its own and not the
    // one left by the connection.
    newClient_->Reset();
    // Repeated until the server delivers to the client. The ping names no printer and leaves the
    // client free to be attached to A by the first button message.
    ASSERT_TRUE(WaitUntil(
        [&]() {
            centrepipes::PMNotification ping;
            ping.actionId = 4;
            return Deliver(client.get(), ping).first == 1;
        },
        3000));

    // This delivery attaches the client to printer A; the refusals that follow depend on it.
    EXPECT_EQ(Deliver(client.get(), Buttons(u"A", 1)), std::make_pair(1, size_t{668}));
    // The same record again, and printer B's buttons, are not offered.
    EXPECT_EQ(Deliver(client.get(), Buttons(u"A", 1)), std::make_pair(0, size_t{0}));
    EXPECT_EQ(Deliver(client.get(), Buttons(u"B", 2)), std::make_pair(0, size_t{0}));
    // B's withdrawal does not concern this client; A's detaches it and asks every printer for its state.
    centrepipes::PMNotification withdrawB;
    withdrawB.actionId = 3;
    withdrawB.printerID = u"B";
    EXPECT_EQ(Deliver(client.get(), withdrawB), std::make_pair(0, size_t{0}));
    // Copies action 3 from B's withdrawal and changes only the printer ID, so the different
    // outcome is due to the printer alone.
    centrepipes::PMNotification withdrawA = withdrawB;
    withdrawA.printerID = u"A";
    EXPECT_EQ(Deliver(client.get(), withdrawA), std::make_pair(1, size_t{516}));
    EXPECT_TRUE(newClient_->IsSignalled());
    // The same record that was withheld while the client belonged to A is now delivered, so the
    // withdrawal really set the client free.
    EXPECT_EQ(Deliver(client.get(), Buttons(u"B", 2)), std::make_pair(1, size_t{668}));
    // An acknowledgement of 0 is no delivery.
    centrepipes::PMNotification ping;
    ping.actionId = 4;
    // The client did read the four bytes, yet the send reports 0: reading alone does not count as
    // delivery.
    EXPECT_EQ(Deliver(client.get(), ping, 0), std::make_pair(0, size_t{4}));
}

// The sender's lines of one button message: the client, then one line per field in record order; a record that
// is withheld logs nothing.
TEST_F(QuillonNotificationPipe, AButtonMessageIsLoggedOneFieldPerLine) {
    auto client = Connect(2026);
    ASSERT_TRUE(client);
    centrepipes::PMNotification ping;
    ping.actionId = 4;
    // The client must be known to the server before the button message is sent, otherwise the
    // single send below could find nobody to deliver to.
    ASSERT_TRUE(WaitUntil([&]() { return Deliver(client.get(), ping).first == 1; }, 3000));

    centrepipes::PMNotification record = Buttons(u"P-7", 101);
    // Together with the event ID 101 set by Buttons, the values run from 101 to 112. As all of
    // them differ, a field logged under the wrong name or in the wrong place shows up.
    for (int i = 1; i < 12; ++i) {
        record.values[i] = 101 + i;
    }
    // Keeps only messages with the sender's frame and cuts off everything up to its end, leaving
    // the client tag, the field and the method name.
    const auto senderLines = [&]() {
        const std::string frame = "[PMGloNotExtComSupervisor] [SendNotification] ";
        std::vector<std::string> lines;
        for (const std::string& message : logger_.Messages()) {
            const size_t at = message.find(frame);
            if (at != std::string::npos) {
                lines.push_back(message.substr(at + frame.size()));
            }
        }
        return lines;
    };
    // The pings may have logged lines too, so the count is taken here and the lines up to it are
    // dropped before comparing.
    const size_t before = senderLines().size();
    ASSERT_EQ(Deliver(client.get(), record).first, 1);
    std::vector<std::string> lines = senderLines();
    lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(before));

    const char* const fields[] = {
        "[actionId         = 2]",   "[printerName      = Printer P-7]", "[eventID          = 101]",
        "[buttonID1        = 102]", "[buttonID2        = 103]",         "[buttonID3        = 104]",
        "[applicationID1   = 105]", "[applicationID2   = 106]",         "[applicationID3   = 107]",
        "[applicationID4   = 108]", "[appCloseWnd1     = 109]",         "[appCloseWnd2     = 110]",
        "[appCloseWnd3     = 111]", "[printerDrvTypeID = 112]",         "[printerID        = P-7]"};
    // One line for the client and fifteen for the fields: action, printer name, twelve values and
    // printer ID.
    ASSERT_EQ(lines.size(), 1 + sizeof(fields) / sizeof(fields[0]));
    const size_t tagEnd = lines[0].find("] ");
    ASSERT_EQ(lines[0].rfind("[Client 0x", 0), 0u) << lines[0];
    // The hexadecimal number in the tag is not known in advance, so the tag is taken from the
    // first line, including the "] " that ends it, and then required on every other line.
    const std::string clientTag = lines[0].substr(0, tagEnd + 2);
    const std::string method = "{quillon::PMGloNotExtComSupervisor::SendNotification}";
    EXPECT_EQ(lines[0], clientTag + method);
    for (size_t i = 0; i < sizeof(fields) / sizeof(fields[0]); ++i) {
        EXPECT_EQ(lines[i + 1], clientTag + fields[i] + " " + method);
    }

    EXPECT_EQ(Deliver(client.get(), record).first, 0); // the same record again is withheld, silently
    EXPECT_EQ(senderLines().size(), before + lines.size());
}

TEST_F(QuillonNotificationPipe, AClientOfAnUnknownKindIsDroppedWithoutSignalling) {
    newClient_->Reset();
    auto client = Connect(7);
    ASSERT_TRUE(client);
    uint8_t buffer[4];
    size_t moved = 0;
    // The failed read comes before the look at the event, which gives the server time to deal with
    // the announced kind.
    EXPECT_FALSE(client->Read(buffer, 4, &moved, 3000));
    EXPECT_FALSE(newClient_->IsSignalled());
    centrepipes::QLUINotification record;
    record.actionId = 1;
    // No client has announced kind 5, so the send has nobody to wait for and can be made on this
    // thread; with no delivery the result is 0.
    EXPECT_EQ(Send(5, record.Encode()), 0);
}

} // namespace
