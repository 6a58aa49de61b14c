// The low communication layer against the emulated printer: command framing, replies with their status
// trailer, the open/close rules, and the time-outs and stop events of a printer that stops answering.
#include "PrinterLinkFixture.h"

#include "ComSession/FactoryBidiComManager.h"
#include "BidiCom/LowComLayer.h"
#include "BidiCom/PrinterCommand.h"

#include "platform/Event.h"
#include "printerstatus/ReadTime.h"

#include <thread>

using quillon::ComRequest;
using quillon::LowComLayer;
using quillon::PrinterStatus;
using quillontest::ElapsedMs;

namespace {

class QuillonLowComLayer : public quillontest::PrinterLinkFixture {
protected:
    // Writes the command and reads its reply with status through the layer.
    int32_t Exchange(LowComLayer& link, ComRequest& request, const std::string& text, std::string* reply,
                     PrinterStatus* status) {
        uint8_t command[quillon::kCommandBufferSize] = {};
        const size_t length = quillon::FormatCommand(text, command);
        if (length == 0 || link.Write(&request, command, static_cast<uint32_t>(length)) == 0) {
            return 0;
        }
        uint8_t buffer[quillon::kReplyBufferSize] = {};
        uint32_t count = 0;
        const int32_t result = link.ReadWithStatus(&request, buffer, sizeof(buffer) - 1, &count, status);
        *reply = reinterpret_cast<const char*>(buffer);
        return result;
    }
};

TEST(QuillonPrinterCommand, FramingIsEscTextCrWithinTheCommandBuffer) {
    uint8_t buffer[quillon::kCommandBufferSize];
    ASSERT_EQ(quillon::FormatCommand("Psid;7", buffer), 8u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer), 8), "\x1bPsid;7\r");
    EXPECT_EQ(quillon::SessionCommandText(65535), "Psid;65535");

    const std::string longest(quillon::kMaxCommandText, 'R');
    EXPECT_EQ(quillon::FormatCommand(longest, buffer), quillon::kMaxCommandText + 2);
    EXPECT_EQ(quillon::FormatCommand(longest + "R", buffer), 0u); // would not fit the 48-byte buffer
    EXPECT_EQ(quillon::FormatCommand("Rsn\r", buffer), 0u);       // no control bytes inside a command
    EXPECT_EQ(quillon::FormatCommand("Rs\xc3\xa9", buffer), 0u);

    size_t converted = 0;
    const uint8_t reply[] = {'O', 'K', 0, 'x'};
    EXPECT_EQ(quillon::ReplyToWide(reply, sizeof(reply), &converted), u"OK");
    EXPECT_EQ(converted, 2u);
}

TEST_F(QuillonLowComLayer, CommandAndReplyCarryTheStatusTrailer) {
    ASSERT_TRUE(control_.SetSession(32773));
    ASSERT_TRUE(control_.SetRawByte(9, 0x02)); // cover open
    ASSERT_TRUE(control_.SetExtensions({0x80000001u, 0x00000002u}));
    std::unique_ptr<quillon::IBidiCom> built =
        quillon::FactoryBidiComManager::Build(quillon::kBidiComLowLayer, instance_.get(), &logger_);
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(quillon::FactoryBidiComManager::Build(7, instance_.get(), &logger_), nullptr);
    EXPECT_EQ(quillon::FactoryBidiComManager::Build(quillon::kBidiComSessionManager, instance_.get(), &logger_),
              nullptr); // a session manager needs its status reader
    auto& link = static_cast<LowComLayer&>(*built);
    EXPECT_EQ(link.GetTimeout(), quillon::kLinkDefaultTimeoutMs);

    ComRequest request(&logger_);
    ASSERT_EQ(link.Open(&request), 1);
    ASSERT_EQ(link.Open(&request), 1); // idempotent: no second link
    std::string reply;
    PrinterStatus status(&logger_);
    ASSERT_NE(Exchange(link, request, "Rsid", &reply, &status), 0);
    EXPECT_EQ(reply, "32773");
    EXPECT_EQ(status.valid, 1u);
    EXPECT_EQ(status.noStatus, 0u);
    EXPECT_EQ(status.session, 32773);
    EXPECT_EQ(status.rawStatus[9] & 0x02, 0x02);
    EXPECT_EQ(status.rawStatus[16], 0x80); // first extension word, which announces the second
    EXPECT_EQ(status.rawStatus[23], 0x02);
    EXPECT_NE(status.readTime, 0u);

    ASSERT_NE(Exchange(link, request, "Psid;7", &reply, &status), 0);
    EXPECT_EQ(reply, "OK");
    EXPECT_EQ(status.session, 7);
    EXPECT_EQ(PrinterSession(), 7);
    ASSERT_NE(Exchange(link, request, "Nope", &reply, &status), 0);
    EXPECT_EQ(reply, quillon::kReplyRefused);

    // The printer got exactly ESC + text + CR.
    std::vector<kyvemu::EmulatorJournalEntry> entries;
    ASSERT_TRUE(control_.Journal(&entries));
    bool found = false;
    for (const auto& entry : entries) {
        found = found || (entry.kind == "command" && entry.bytes == "\x1bPsid;7\r");
    }
    EXPECT_TRUE(found);
    kyvemu::EmulatorState state;
    ASSERT_TRUE(control_.State(&state));
    EXPECT_EQ(state.links, 1);

    PrinterStatus fresh(&logger_);
    ASSERT_NE(link.ReadStatus(&request, &fresh, 0, 0, 0), 0);
    EXPECT_EQ(fresh.valid, 1u);
    EXPECT_EQ(fresh.session, 7);

    EXPECT_NE(link.Close(&request), 0);
    EXPECT_EQ(link.Close(&request), 0); // closed: nothing to close
    EXPECT_TRUE(logger_.Contains("[LowComLayer] [Creating] [Printer instance: \"Duvo Link\"]"));
}

TEST_F(QuillonLowComLayer, AClosedLayerCallsNothingAndStampsTheRecord) {
    LowComLayer link(instance_.get(), &logger_);
    ComRequest request;
    uint8_t buffer[64] = {};
    uint32_t count = 0;
    PrinterStatus status(nullptr);
    status.session = 9;
    status.valid = 1;
    status.noStatus = 1;
    const uint64_t before = printerstatus::CurrentFileTime();
    EXPECT_EQ(link.Write(&request, reinterpret_cast<const uint8_t*>("\x1bRsid\r"), 6), 0);
    EXPECT_EQ(link.Read(&request, buffer, sizeof(buffer), &count), 0);
    EXPECT_EQ(link.ReadWithStatus(&request, buffer, sizeof(buffer), &count, &status), 0);
    EXPECT_EQ(status.session, -1);
    EXPECT_EQ(status.valid, 0u);
    EXPECT_EQ(status.noStatus, 0u);
    EXPECT_GE(status.readTime, before);
    EXPECT_EQ(link.Close(&request), 0);
    EXPECT_EQ(CountJournal("command"), 0u);

    // A status read opens the link by itself.
    EXPECT_NE(link.ReadStatus(&request, &status, 0, 0, 0), 0);
    EXPECT_TRUE(link.IsOpen());
}

TEST_F(QuillonLowComLayer, AFailedWriteClosesTheLinkUntilTheNextOpen) {
    LowComLayer link(instance_.get(), &logger_);
    ComRequest request;
    ASSERT_EQ(link.Open(&request), 1);
    link.SetTimeout(1000);
    ASSERT_TRUE(emulator_.Stop());
    const uint8_t command[] = {0x1B, 'R', 's', 'i', 'd', 0x0D};
    EXPECT_EQ(link.Write(&request, command, sizeof(command)), 0);
    EXPECT_FALSE(link.IsOpen());
    EXPECT_EQ(link.Write(&request, command, sizeof(command)), 0);
    EXPECT_EQ(link.Open(&request), 0); // nobody listens any more
}

// A printer that stops answering (each answer 3000 ms late): each call ends after its own time-out and well
// before the late answer, the status read after 1000 ms whatever the layer's time-out, and the time-outs show
// in the record. (The upper bounds leave a loaded machine room; the late answer is what they tell apart.) Each time-out
// closes the link; the link opened again carries the next command and its own reply, not the late answer of the earlier
// call.
TEST_F(QuillonLowComLayer, ASilentPrinterEndsEveryCallWithinItsTimeOut) {
    LowComLayer link(instance_.get(), &logger_);
    ComRequest request;
    ASSERT_EQ(link.Open(&request), 1);
    ASSERT_TRUE(control_.Delay(3000));

    PrinterStatus status(nullptr);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(link.ReadStatus(&request, &status, 0, 0, 0), 0);
    int64_t elapsed = ElapsedMs(start);
    EXPECT_GE(elapsed, 900);
    EXPECT_LT(elapsed, 2500);
    EXPECT_EQ(status.noStatus, 1u);
    EXPECT_EQ(status.valid, 0u);
    EXPECT_EQ(link.GetTimeout(), quillon::kLinkDefaultTimeoutMs); // left as it was
    EXPECT_FALSE(link.IsOpen());
    EXPECT_TRUE(logger_.Contains("[LowComLayer] [fail to read status]"));

    ASSERT_EQ(link.Open(&request), 1);
    link.SetTimeout(500);
    const uint8_t command[] = {0x1B, 'R', 's', 'i', 'd', 0x0D};
    ASSERT_NE(link.Write(&request, command, sizeof(command)), 0);
    uint8_t reply[64] = {};
    uint32_t count = 0;
    start = std::chrono::steady_clock::now();
    EXPECT_EQ(link.ReadWithStatus(&request, reply, sizeof(reply), &count, &status), 0);
    elapsed = ElapsedMs(start);
    EXPECT_LT(elapsed, 2500);
    EXPECT_GE(elapsed, 450);
    EXPECT_EQ(status.noStatus, 1u); // answered nothing in time, rather than a broken link
    EXPECT_FALSE(link.IsOpen());

    // The printer is still slow, but the caller waits long enough now.
    link.SetTimeout(quillon::kLinkDefaultTimeoutMs);
    ASSERT_EQ(link.Open(&request), 1);
    std::string answer;
    ASSERT_NE(Exchange(link, request, "Psid;9", &answer, &status), 0);
    EXPECT_EQ(answer, "OK");
    EXPECT_EQ(status.valid, 1u);
    EXPECT_EQ(status.session, 9);
    EXPECT_TRUE(link.IsOpen());
}

TEST_F(QuillonLowComLayer, AStopEventEndsABlockedReadAtOnce) {
    LowComLayer link(instance_.get(), &logger_);
    std::unique_ptr<platform::Event> stop = platform::Event::CreateUnnamed(true, false);
    platform::Waitable* events[] = {stop.get()};
    ComRequest request;
    request.stopEvents = events;
    request.stopEventCount = 1;
    ASSERT_EQ(link.Open(&request), 1);
    ASSERT_TRUE(control_.Drop(-1));
    const uint8_t command[] = {0x1B, 'R', 's', 'i', 'd', 0x0D};
    ASSERT_NE(link.Write(&request, command, sizeof(command)), 0);

    std::thread stopper([&] {
        // Once the printer has swallowed the command, the read is waiting (or about to).
        control_.WaitForJournal(
            [](const std::vector<kyvemu::EmulatorJournalEntry>& entries) {
                for (const auto& entry : entries) {
                    if (entry.text == "Rsid") {
                        return true;
                    }
                }
                return false;
            },
            5000);
        stop->Set();
    });
    uint8_t reply[64] = {};
    uint32_t count = 0;
    PrinterStatus status(nullptr);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(link.ReadWithStatus(&request, reply, sizeof(reply), &count, &status), 0);
    const int64_t elapsed = ElapsedMs(start);
    stopper.join();
    EXPECT_LT(elapsed, 10000); // the layer's time-out is 30000 ms
    EXPECT_FALSE(link.IsOpen());
    ASSERT_EQ(link.Open(&request), 1);

    // Already signalled: the status read does not wait out its 1000 ms.
    const auto again = std::chrono::steady_clock::now();
    EXPECT_EQ(link.ReadStatus(&request, &status, 0, 0, 0), 0);
    EXPECT_LT(ElapsedMs(again), 900);
}

} // namespace
