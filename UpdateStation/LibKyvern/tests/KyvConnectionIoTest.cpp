// The base transport over a recording stand-in for the wire: framing, pieces, the zero byte, the reply copy
// and the read loop.
#include "KyvConnectionIo.h"

#include "Clock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace {

// A transport whose reads hand out queued answers (nothing when the queue is empty) and whose writes are
// recorded call by call.
class RecordingIo : public kyvio::KyvConnectionIo {
public:
    RecordingIo() : KyvConnectionIo("test://recording") { setSessionsEnabled(false); }

    std::u16string name() const override { return u"recording"; }
    bool open() override { return true; }
    bool isOpen() const override { return true; }
    void close() override {}

    std::vector<std::string> writes;
    std::deque<std::string> answers;
    int reads = 0;

protected:
    int internalWrite(const uint8_t* data, int size, int) override {
        writes.emplace_back(reinterpret_cast<const char*>(data), static_cast<size_t>(size));
        return size;
    }
    int internalRead(uint8_t* buffer, int maxSize, int) override {
        ++reads;
        if (answers.empty()) {
            return 0;
        }
        std::string answer = answers.front();
        answers.pop_front();
        const int n = static_cast<int>(answer.size()) < maxSize ? static_cast<int>(answer.size()) : maxSize;
        std::memcpy(buffer, answer.data(), static_cast<size_t>(n));
        setStatusFromReply(buffer, n);
        return n;
    }
};

std::string FrameAfter(const std::string& text, uint16_t session) {
    std::string answer = text + std::string(1, '\0') + std::string(2, '\0');
    answer += '\x10';
    answer += std::string(16, '\0');
    answer += '\x02';
    answer += static_cast<char>(session >> 8);
    answer += static_cast<char>(session & 0xFF);
    answer += '\0';
    return answer;
}

} // namespace

TEST(LibKyvernTransport, CommandsAreFramedAndEndWithAZeroByte) {
    RecordingIo io;
    io.answers.push_back(FrameAfter("OK", 0));
    char reply[16];
    EXPECT_EQ(io.sendCommand("Pem;2", reply, sizeof reply, 1000), 2);
    EXPECT_STREQ(reply, "OK");
    ASSERT_EQ(io.writes.size(), 2u);
    EXPECT_EQ(io.writes[0], "\x1bPem;2\r");
    EXPECT_EQ(io.writes[1], std::string(1, '\0'));
    EXPECT_TRUE(io.statusInReplies());
    EXPECT_TRUE(io.statusIsFresh());
}

TEST(LibKyvernTransport, LargeWritesGoInPiecesOf4096) {
    RecordingIo io;
    const std::vector<uint8_t> data(10000, 0xAB);
    EXPECT_EQ(io.write(data.data(), static_cast<int>(data.size()), 1000), 10000);
    ASSERT_EQ(io.writes.size(), 4u);
    EXPECT_EQ(io.writes[0].size(), 4096u);
    EXPECT_EQ(io.writes[1].size(), 4096u);
    EXPECT_EQ(io.writes[2].size(), 1808u);
    EXPECT_EQ(io.writes[3], std::string(1, '\0'));
}

TEST(LibKyvernTransport, ARepliesWithoutFrameSwitchTheFrameModeOff) {
    RecordingIo io;
    io.answers.push_back(std::string("F1301") + std::string(1, '\0'));
    char reply[4];
    EXPECT_EQ(io.sendCommand("Rfv", reply, sizeof reply, 1000), 3);
    EXPECT_STREQ(reply, "F13");
    EXPECT_FALSE(io.statusInReplies());
    EXPECT_FALSE(io.statusIsFresh());
    // A reply with no zero byte at all that fills the whole buffer: the text stops at the bytes read.
    io.answers.push_back(std::string(kyvio::KyvConnectionIo::kReplyBufferSize + 50, 'Z'));
    std::vector<char> big(4096, 'x');
    EXPECT_EQ(io.sendCommand("Rbig", big.data(), static_cast<int>(big.size()), 1000),
              kyvio::KyvConnectionIo::kReplyBufferSize);
    EXPECT_EQ(std::strlen(big.data()), static_cast<size_t>(kyvio::KyvConnectionIo::kReplyBufferSize));
}

TEST(LibKyvernTransport, AReadThatNeverGetsAByteEndsAtItsTimeOut) {
    RecordingIo io;
    uint8_t buffer[64];
    const uint64_t start = kyvio::nowMs();
    EXPECT_EQ(io.read(buffer, sizeof buffer, 200), 0);
    const uint64_t took = kyvio::nowMs() - start;
    EXPECT_GE(took, 200u);
    EXPECT_LT(took, 2000u);
    EXPECT_GT(io.reads, 2);
    // A frame that is not valid keeps the old status and its time.
    io.answers.push_back(FrameAfter("OK", 4));
    ASSERT_GT(io.read(buffer, sizeof buffer, 200), 0);
    const uint64_t time = io.statusTime();
    std::string bad = FrameAfter("OK", 5);
    bad[5] = 0x11; // the word block length
    EXPECT_EQ(io.setStatusFromReply(reinterpret_cast<const uint8_t*>(bad.data()), static_cast<int>(bad.size())), -1);
    EXPECT_EQ(io.status().sessionId, 4);
    EXPECT_EQ(io.statusTime(), time);
    EXPECT_EQ(io.setStatusFromReply(nullptr, 5), -1);
}
