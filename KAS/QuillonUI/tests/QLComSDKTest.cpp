/*
 * Drives a QLComSDK client through a whole session against a scripted broker, then checks the
 * calls that must fail without a session. The broker runs on its own thread and serves one client
 * at a time over a pipe named after the printer's ID, which the fixture stores in the printer
 * data. Each command of the client uses a connection of its own, so the script and the calls in
 * the test body must keep the same order. A command returns 1 on success and 0 on failure.
 */
#include "QLComSDK.h"

#include "PrinterDataTestSupport.h"
#include "centrepipes/FlowNumbers.h"
#include "centrepipes/SDKComMessage.h"
#include "platform/Event.h"
#include "platform/PipeServer.h"
#include "centrepipes/PipeNames.h"

#include <gtest/gtest.h>

#include <thread>

using quillonUI1::QLComSDK;

namespace {

// Used both for the name of the broker's pipe and as the printer's stored ID; the two must agree
// for the client to find the broker.
const std::u16string kId = u"0123456789ABCDEF0123456789ABCDEF01234567";

// One connection of the broker's SDK flow, answered by a script on its own thread.
class FakeBroker {
public:
    FakeBroker() : stop_(platform::Event::CreateUnnamed(true, false)) {
        server_ =
            platform::PipeServer::Create(centrepipes::kExtComPipePrefix + std::string(kId.begin(), kId.end()), {});
    }
    bool Valid() const { return server_ != nullptr; }
    // Accepts a client and checks its flow number.
    bool Accept() {
        // A client that came before the call is connected all the same.
        if (!server_->Connect(10000, {stop_.get()}) && platform::GetLastError() != platform::kErrorPipeConnected) {
            return false;
        }
        // A client first sends a four-byte flow number, which must be 2 in its lowest byte.
        // Records follow only after that.
        uint8_t flow[4] = {};
        size_t read = 0;
        return server_->Read(flow, 4, &read, 10000, {stop_.get()}) && read == 4 && flow[0] == 2;
    }
    // Decode is given the number of bytes really read, so a short record can be told from a full
    // one.
    bool Receive(centrepipes::SDKComMessage* record) {
        uint8_t bytes[centrepipes::kSdkMessageSize];
        size_t read = 0;
        return server_->Read(bytes, sizeof bytes, &read, 10000, {stop_.get()}) &&
               centrepipes::SDKComMessage::Decode(bytes, read, record);
    }
    bool Send(const centrepipes::SDKComMessage& record) {
        const std::vector<uint8_t> bytes = record.Encode();
        size_t written = 0;
        return server_->Write(bytes.data(), bytes.size(), &written, 10000, {stop_.get()});
    }
    // Drops the current client so that the same pipe can accept the next one; the script calls it
    // after each command.
    void Next() { server_->Disconnect(); }
    void StopWaits() { stop_->Set(); }

private:
    std::unique_ptr<platform::Event> stop_;
    std::unique_ptr<platform::PipeServer> server_;
};

class QluiQLComSDKFixture : public printerdatatest::PrinterFixture {
protected:
    void SetUp() override {
        PrinterFixture::SetUp();
        // Builds the ID as UTF-16 text, low byte first, with a two-byte terminator: 40 * 2 + 2 =
        // 82 bytes. Keeping only the low byte of a character is enough because the ID is plain
        // ASCII.
        std::vector<uint8_t> id;
        for (char16_t c : kId) {
            id.push_back(static_cast<uint8_t>(c));
            id.push_back(0);
        }
        id.push_back(0);
        id.push_back(0);
        Store(u"PrinterID", id, platform::REG_SZ);
    }
};

} // namespace

TEST_F(QluiQLComSDKFixture, SessionWriteInChunksAndReadIntoASmallBuffer) {
    FakeBroker broker;
    ASSERT_TRUE(broker.Valid());
    std::vector<uint32_t> chunkSizes;
    int32_t firstChunkCount = 0;
    int32_t watchAction = 0;
    // Starts at -2, which is neither the expected 0 nor the -1 of a missing session, so a record
    // that never came is noticed.
    int32_t watchSession = -2;
    std::string written;
    // A failed ASSERT in here leaves only this lambda; the test body goes on and its own checks
    // then fail.
    std::thread service([&] {
        centrepipes::SDKComMessage record;
        // Open: the session ID comes back.
        ASSERT_TRUE(broker.Accept());
        ASSERT_TRUE(broker.Receive(&record));
        EXPECT_EQ(record.action, 1);
        // The client has no session yet and sends -1. The 5 set below is what GetSessionID returns
        // afterwards.
        EXPECT_EQ(record.session, -1);
        EXPECT_EQ(record.sessionTimeout, (uint64_t(9) << 32) | 7u); // parameters A and B
        record.session = 5;
        record.result = 1;
        broker.Send(record);
        broker.Next();
        // Write of 2500 bytes: three chunks on one connection.
        ASSERT_TRUE(broker.Accept());
        for (int i = 0; i < 3; ++i) {
            // Each chunk gets its answer before the next is read. 2500 bytes make 1024 + 1024 +
            // 452, and the first record already announces the count of 3.
            ASSERT_TRUE(broker.Receive(&record));
            if (i == 0) {
                firstChunkCount = record.chunkCount;
            }
            EXPECT_EQ(record.session, 5);
            chunkSizes.push_back(record.chunkSize);
            // Only chunkSize bytes count, since the last chunk does not fill the data field.
            written.append(reinterpret_cast<const char*>(record.data.data()), static_cast<uint32_t>(record.chunkSize));
            record.result = 1;
            broker.Send(record);
        }
        broker.Next();
        // Read: a 30-byte reply in one chunk, then the last answer.
        ASSERT_TRUE(broker.Accept());
        ASSERT_TRUE(broker.Receive(&record));
        EXPECT_EQ(record.action, 3);
        EXPECT_EQ(record.totalSize, 10); // the caller's capacity
        // The reply is larger than the capacity of 10 on purpose, to show what the client does
        // with the rest.
        record.totalSize = 30;
        record.chunkCount = 1;
        record.chunkSize = 30;
        for (int i = 0; i < 30; ++i) {
            record.data[i] = static_cast<uint8_t>('a' + i % 26);
        }
        record.result = 1;
        broker.Send(record);
        ASSERT_TRUE(broker.Receive(&record));
        EXPECT_EQ(record.result, 1); // the acknowledgement
        // Ends the read: the client waits for this last answer after its acknowledgement.
        broker.Send(record);
        broker.Next();
        // Read that announces more than the broker ever sends.
        ASSERT_TRUE(broker.Accept());
        ASSERT_TRUE(broker.Receive(&record));
        // One byte over the limit. The client gives up on this header, so the script expects no
        // acknowledgement and moves on.
        record.totalSize = QLComSDK::kMaxTransfer + 1;
        record.chunkCount = 1;
        record.chunkSize = 10;
        record.result = 1;
        broker.Send(record);
        broker.Next();
        // Supervision off: action 7, session 0.
        ASSERT_TRUE(broker.Accept());
        ASSERT_TRUE(broker.Receive(&record));
        watchAction = record.action;
        watchSession = record.session;
        record.result = 1;
        broker.Send(record);
        broker.Next();
    });
    QLComSDK client(nullptr);
    ASSERT_EQ(client.OpenPrn(QString::fromStdU16String(printerdatatest::kPrinter), "", 1, 7, 9), 1);
    EXPECT_EQ(client.GetSessionID(), 5);
    // The script has no connection for this call, so it must be refused without reaching the
    // broker. The same holds for the write without data below.
    EXPECT_EQ(client.OpenPrn(QString::fromStdU16String(printerdatatest::kPrinter), "", 1, 7, 9), 0); // open already
    std::string data(2500, 'x');
    for (size_t i = 0; i < data.size(); ++i) {
        // The pattern repeats every 23 bytes, which does not divide 1024: the second chunk starts
        // 12 letters further on, with 'M'. Chunks that were swapped or sent twice would therefore
        // break the comparison.
        data[i] = static_cast<char>('A' + i % 23);
    }
    EXPECT_EQ(client.WritePrn(nullptr, 0, ""), 0);
    EXPECT_EQ(client.WritePrn(reinterpret_cast<const uint8_t*>(data.data()), 2500, ""), 1);
    uint8_t reply[10] = {};
    int length = 0;
    EXPECT_EQ(client.ReadPrn(reply, sizeof reply, &length, ""), 1);
    // The length is that of the whole reply, 30, although only the first 10 bytes fit into the
    // buffer. A caller sees from this that the reply was cut.
    EXPECT_EQ(length, 30);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(reply), 10), "abcdefghij");
    EXPECT_EQ(client.ReadPrn(reply, sizeof reply, &length, ""), 0); // over the limit
    EXPECT_EQ(client.SetPrinterWatch(QString::fromStdU16String(printerdatatest::kPrinter), 0), 1);
    // The values collected by the script may be read only after this.
    service.join();
    EXPECT_EQ(firstChunkCount, 3);
    EXPECT_EQ(chunkSizes, (std::vector<uint32_t>{1024, 1024, 452}));
    EXPECT_EQ(written, data);
    EXPECT_EQ(watchAction, 7);
    EXPECT_EQ(watchSession, 0);
    // A name of 32 characters is refused with null, while the short one below is accepted.
    EXPECT_EQ(quillonUI1::CreateSessionStopEvent(QString(32, 'a')), nullptr);
    auto event = quillonUI1::CreateSessionStopEvent("QluiTest");
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(quillonUI1::SetSessionStopEvent(event.get()), 1);
    EXPECT_EQ(quillonUI1::CloseSessionStopEvent(event), 1);
    EXPECT_EQ(quillonUI1::SetSessionStopEvent(nullptr), 0);
}

TEST_F(QluiQLComSDKFixture, NoSessionNoCommandAndClosingAlwaysCloses) {
    QLComSDK client(nullptr);
    uint8_t status[32] = {};
    int length = 0;
    // Without an open session these commands return 0, and here no broker is running at all.
    EXPECT_EQ(client.ClosePrn(""), 0);
    EXPECT_EQ(client.WritePrn(status, 4, ""), 0);
    EXPECT_EQ(client.ReadPrn(status, 4, &length, ""), 0);
    EXPECT_EQ(client.ReadStatusPrn(status, "", 0, 0), 0);
    EXPECT_EQ(client.OpenPrn("No such printer", "", 1, 0, 0), 0);
    client.SetPrnCmdTimeout(2500);
    // The timeout belongs to the client and can be set without a session.
    EXPECT_EQ(client.GetPrnCmdTimeout(), 2500);
    // The failed open has left no session behind.
    EXPECT_EQ(client.GetSessionID(), -1);
}
