// Printer access through the centre's broker: the SDK record, the raw status record, and the client's
// exchanges against an in-test broker that answers as configured.
#include "Cmd/FakeCentre.h"
#include "Centre/DeviceCommunicationQuillonManager.h"
#include "RawPrinterStatus.h"
#include "centrepipes/LittleEndian.h"
#include "centrepipes/SDKComMessage.h"

#include "TempMachineRoot.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace Tarn;

namespace {

// Reads four bytes at offset, lowest byte first; the caller makes sure that they lie inside the
// vector.
uint32_t LittleEndian32(const std::vector<uint8_t>& bytes, size_t offset) {
    return centrepipes::ReadLe32(bytes.data(), offset);
}

// Fixes the byte layout of the record shared with the centre. Each field gets a value of its own,
// so that two swapped fields would show.
TEST(SdkComMessageTest, FieldsSitAtTheirOffsetsLittleEndian) {
    centrepipes::SDKComMessage record;
    record.action = 4;
    record.refreshSelector = 5;
    record.session = -1;
    // Eight different bytes reveal the order: the low half 0x55667788 must come first, at offset
    // 16, and the high half at 20.
    record.sessionTimeout = 0x1122334455667788ULL;
    record.timeout = 30000;
    record.withSession = 1;
    record.chunkCount = 2;
    record.data[0] = 0xAA;
    record.data[1023] = 0xBB;
    record.totalSize = 1025;
    record.chunkSize = 1024;
    record.rawStatus[0] = 0xCC;
    record.rawStatus[31] = 0xDD;
    record.force = 8;
    record.retry = 9;
    record.SetClientSuffix(u"Ab");
    record.result = 1;
    record.errorCode = 13;
    const std::vector<uint8_t> bytes = record.Encode();
    ASSERT_EQ(1184u, bytes.size());
    // Pairs of offset and expected 32-bit value. The offsets follow from the sizes: data starts at
    // 36 and takes 1024 bytes up to 1060, the raw status takes 32 from 1072 to 1104, and the
    // suffix takes 64 from 1112 to 1176. The last word at 1180 ends the record at 1184. Session
    // ends at 12, but the 64-bit timeout starts only at 16.
    const std::pair<size_t, uint32_t> fields[] = {
        {0, 4},  {4, 5},       {8, 0xFFFFFFFF}, {16, 0x55667788}, {20, 0x11223344}, {24, 30000}, {28, 1},
        {32, 2}, {1060, 1025}, {1064, 1024},    {1104, 8},        {1108, 9},        {1176, 1},   {1180, 13},
    };
    for (const auto& field : fields) {
        EXPECT_EQ(field.second, LittleEndian32(bytes, field.first)) << "offset " << field.first;
    }
    // First and last byte of each array, which pins down both ends.
    EXPECT_EQ(0xAA, bytes[36]);
    EXPECT_EQ(0xBB, bytes[1059]);
    EXPECT_EQ(0xCC, bytes[1072]);
    EXPECT_EQ(0xDD, bytes[1103]);
    // Suffix characters take two bytes each, so the second one sits at 1114 and the terminator at
    // 1116.
    EXPECT_EQ('A', bytes[1112]);
    EXPECT_EQ('b', bytes[1114]);
    EXPECT_EQ(0, bytes[1116]);

    centrepipes::SDKComMessage decoded;
    ASSERT_TRUE(centrepipes::SDKComMessage::Decode(bytes.data(), bytes.size(), &decoded));
    // Encoding the decoded record again compares all encoded fields in one step.
    EXPECT_EQ(record.Encode(), decoded.Encode());
    // One byte less than a whole record is refused.
    EXPECT_FALSE(centrepipes::SDKComMessage::Decode(bytes.data(), 1183, &decoded));

    // The suffix field holds 31 characters and its terminator.
    record.SetClientSuffix(std::u16string(40, u'x'));
    const std::vector<uint8_t> cut = record.Encode();
    // The 31st character has index 30 and sits at byte 60 of the field; the terminator follows at
    // byte 62, where the 32nd of the 40 characters would have gone.
    EXPECT_EQ('x', cut[1112 + 60]);
    EXPECT_EQ(0, cut[1112 + 62]);
}

// A status has 16 fixed bytes and up to four extension words of 4 bytes. Bit 3 of byte 0 announces
// the first word, and the top bit of the first byte of a word announces the next.
TEST(RawPrinterStatusTest, ExtensionWordsFollowTheChain) {
    struct Case {
        uint8_t byte0, byte16, byte20, byte24;
        size_t size;
        int words; // extension words kept
    } cases[] = {
        {0x00, 0x80, 0x80, 0x80, 32, 0}, // bit 3 of byte 0 clear: no extension at all
        {0x08, 0x00, 0x80, 0x80, 32, 1}, {0x08, 0x80, 0x00, 0x80, 32, 2}, {0x08, 0x80, 0x80, 0x00, 32, 3},
        {0x08, 0x80, 0x80, 0x80, 32, 4}, {0x08, 0x80, 0x80, 0x80, 16, 0}, // nothing beyond the fixed bytes
    };
    // With 0x80 in byte 16 and 0x00 in byte 20, for example, two words are kept: the second is
    // announced, the third is not, and the 0x80 in byte 24 no longer counts because the chain has
    // ended.
    for (const Case& c : cases) {
        uint8_t raw[32];
        for (int i = 0; i < 32; ++i) {
            // The filler runs from 0x40 to 0x5F: it is never zero, so a word that was dropped can
            // be told from one that was copied.
            raw[i] = static_cast<uint8_t>(0x40 + i);
        }
        raw[0] = c.byte0;
        raw[16] = c.byte16;
        raw[20] = c.byte20;
        raw[24] = c.byte24;
        RawPrinterStatus status;
        EXPECT_FALSE(status.IsValid());
        status.Assign(raw, c.size);
        EXPECT_TRUE(status.IsValid());
        // Assigning raw bytes alone leaves the session word at -1.
        EXPECT_EQ(-1, status.SessionWord());
        EXPECT_EQ(0, std::memcmp(raw, status.Bytes(), 16));
        for (int word = 0; word < 4; ++word) {
            const uint8_t* got = status.Bytes() + 16 + 4 * word;
            // Words beyond the chain must read as zero, not as the bytes that were passed in.
            if (word < c.words) {
                EXPECT_EQ(0, std::memcmp(raw + 16 + 4 * word, got, 4)) << "word " << word;
            } else {
                EXPECT_EQ(0u, static_cast<uint32_t>(got[0] | got[1] | got[2] | got[3])) << "word " << word;
            }
        }
    }
}

// Covers what needs no broker: the factory's names, the test for escape commands, and what the
// manager refuses before Initialize.
TEST(DeviceCommunicationTest, FactoryEscapeTestAndStateRules) {
    EXPECT_NE(nullptr, IDeviceCommunicationManager::Create("quillon"));
    // The name is compared with its case.
    EXPECT_EQ(nullptr, IDeviceCommunicationManager::Create("Quillon"));
    EXPECT_EQ(nullptr, IDeviceCommunicationManager::Create(""));

    // A command counts as an escape command when it holds both ESC and CR, in whatever order, as
    // the second entry shows.
    const struct {
        std::string bytes;
        bool escape;
    } commands[] = {{"\x1BRfv\r", true}, {"\rRfv\x1B", true}, {"Rfv\r", false}, {"\x1BRfv", false}, {"", false}};
    for (const auto& c : commands) {
        EXPECT_EQ(c.escape,
                  DeviceCommunicationQuillonManager::IsEscapeCommand(reinterpret_cast<const uint8_t*>(c.bytes.data()),
                                                                     static_cast<uint32_t>(c.bytes.size())))
            << c.bytes;
    }

    kyvtest::TempMachineRoot root;
    DeviceCommunicationQuillonManager manager;
    uint8_t answer[16];
    uint32_t length = 99;
    const uint8_t command[] = {0x1B, 'R', '\r'};
    // Before Initialize the calls that would reach a printer return 1.
    EXPECT_EQ(1, manager.Open(u"P", nullptr, true)); // not initialised
    EXPECT_EQ(1, manager.Close());
    EXPECT_EQ(1, manager.SendCommand(command, 3, answer, sizeof(answer), &length));
    uint8_t status[32];
    int32_t session = 0;
    EXPECT_EQ(1, manager.GetRawStatus(u"P", status, sizeof(status), &session));
    // Initialize needs no broker; it makes the manager ready and leaves it without a session.
    EXPECT_TRUE(manager.Initialize());
    EXPECT_EQ(DeviceCommunicationQuillonManager::kStateReady, manager.GetState());
    EXPECT_EQ(30000, manager.GetCommandTimeout());
    manager.SetCommandTimeout(1234);
    EXPECT_EQ(1234, manager.GetCommandTimeout());
    EXPECT_EQ(32, manager.GetRawStatusSize());
}

// Sets up one printer with a valid ID, a fake broker serving that ID and an initialised manager.
// Members are destroyed in reverse order, so the manager goes before the broker and the temporary
// root goes last; keep that order when adding members.
class BrokerTest : public ::testing::Test {
protected:
    void SetUp() override {
        id_ = centrefake::MakePrinterId(1);
        ASSERT_EQ(40u, id_.size());
        ASSERT_TRUE(centrefake::AddTestPrinter("Card printer", id_));
        broker_ = std::make_unique<centrefake::FakeBroker>(id_);
        ASSERT_TRUE(broker_->Ok());
        manager_.Initialize();
    }

    // Sends a command and returns the manager's code; answer is written only on success. The
    // length starts at 0xFFFF, more than the buffer holds, so a manager that did not set it would
    // be noticed.
    int Send(const std::string& command, std::string* answer, uint32_t answerSize = 4096) {
        std::vector<uint8_t> buffer(answerSize, 0xEE);
        uint32_t length = 0xFFFF;
        const int code =
            manager_.SendCommand(reinterpret_cast<const uint8_t*>(command.data()),
                                 static_cast<uint32_t>(command.size()), buffer.data(), answerSize, &length);
        // Without the comparison a length that is too large would make the copy read past the
        // buffer.
        if (code == 0 && length <= answerSize) {
            answer->assign(buffer.begin(), buffer.begin() + length);
        }
        lastLength_ = length;
        return code;
    }

    kyvtest::TempMachineRoot root_;
    std::string id_;
    std::unique_ptr<centrefake::FakeBroker> broker_;
    DeviceCommunicationQuillonManager manager_;
    uint32_t lastLength_ = 0;
};

// Follows one session from Open to Close and checks that commands are cut into records of at most
// 1024 data bytes.
TEST_F(BrokerTest, SessionCommandInPiecesAndClose) {
    ASSERT_EQ(0, manager_.Open(u"Card printer", nullptr, true));
    EXPECT_EQ(DeviceCommunicationQuillonManager::kStateOpen, manager_.GetState());
    EXPECT_EQ(7, manager_.GetSessionId());
    EXPECT_EQ(1, manager_.Open(u"Card printer", nullptr, true)); // already open: the session stays
    EXPECT_EQ(7, manager_.GetSessionId());

    // 1024 bytes are one piece, 1025 two (1024 and 1); every record carries the whole length.
    for (size_t length : {size_t(1024), size_t(1025)}) {
        // ESC at the start and CR at the end are needed, as a command without them would not reach
        // the broker.
        std::string command(length, 'x');
        command[0] = '\x1B';
        command[length - 1] = '\r';
        broker_->Configure([](centrefake::FakeBroker::Config& c) { c.answer = {'O', 'K'}; });
        std::string answer;
        ASSERT_EQ(0, Send(command, &answer));
        EXPECT_EQ("OK", answer);
        EXPECT_EQ(std::vector<uint8_t>(command.begin(), command.end()), broker_->Written());
        EXPECT_EQ(length == 1024 ? std::vector<uint32_t>{1024} : std::vector<uint32_t>({1024, 1}),
                  broker_->WritePieces());
    }
    // The list also holds the requests for opening and reading, so only the writes are looked at.
    for (const centrepipes::SDKComMessage& request : broker_->Requests()) {
        if (request.action == centrepipes::kSdkActionWrite) {
            EXPECT_EQ(7, request.session);
            EXPECT_EQ(1, request.withSession);
            EXPECT_EQ(30000, request.timeout);
            EXPECT_TRUE(request.totalSize == 1024 || request.totalSize == 1025);
            // Rounds up to whole pieces: (1024 + 1023) / 1024 is 1 and (1025 + 1023) / 1024 is 2.
            EXPECT_EQ(static_cast<int32_t>((request.totalSize + 1023) / 1024), request.chunkCount);
        }
    }
    ASSERT_EQ(0, manager_.Close());
    EXPECT_EQ(DeviceCommunicationQuillonManager::kStateReady, manager_.GetState());
    EXPECT_EQ(-1, manager_.GetSessionId());
    // Close tells the broker which session ends before the manager forgets the number.
    EXPECT_EQ(centrepipes::kSdkActionCloseSession, broker_->Requests().back().action);
    EXPECT_EQ(7, broker_->Requests().back().session);
}

// Checks how an answer is put together from several records and how it is limited by the caller's
// buffer.
TEST_F(BrokerTest, ReadAnswersAreGatheredAcknowledgedAndBounded) {
    ASSERT_EQ(0, manager_.Open(u"Card printer", nullptr, true));
    const std::string command = "\x1BRfv\r";
    std::string answer;

    // Nothing to read: one answer record, success, empty.
    broker_->Configure([](centrefake::FakeBroker::Config& c) { c.answer.clear(); });
    ASSERT_EQ(0, Send(command, &answer));
    EXPECT_EQ(0u, lastLength_);

    // 2500 bytes in three pieces, each acknowledged with result 1.
    std::vector<uint8_t> big(2500);
    // A repeating alphabet shows pieces that are lost or out of order: 1024 is not a multiple of
    // 26, so each piece starts with another letter.
    for (size_t i = 0; i < big.size(); ++i) {
        big[i] = static_cast<uint8_t>('a' + i % 26);
    }
    broker_->Configure([&](centrefake::FakeBroker::Config& c) { c.answer = big; });
    // Requests are counted from here, because the open and the first command are already in the
    // list.
    const size_t before = broker_->Requests().size();
    ASSERT_EQ(0, Send(command, &answer));
    EXPECT_EQ(std::string(big.begin(), big.end()), answer);
    const std::vector<centrepipes::SDKComMessage> requests = broker_->Requests();
    // 2500 bytes arrive as 1024, 1024 and 452, hence three acknowledgements after the write and
    // the read.
    ASSERT_EQ(before + 2 /*write, read*/ + 3 /*acks*/, requests.size());
    EXPECT_EQ(4096u, requests[before + 1].totalSize); // the most the caller can take
    // The acknowledgements use the same action as the read request and differ from it by their
    // result.
    for (size_t i = before + 2; i < requests.size(); ++i) {
        EXPECT_EQ(centrepipes::kSdkActionRead, requests[i].action);
        EXPECT_EQ(1, requests[i].result);
    }

    // A centre that claims more than its pieces and the caller's buffer hold: copies stay inside both, and
    // the length reported is what was copied.
    broker_->Configure([&](centrefake::FakeBroker::Config& c) {
        c.answer = big;
        c.chunkSizeOverride = 5000;
        c.totalOverride = 100000;
    });
    // With at most 1024 bytes in a record, a buffer of 1500 is filled by the first piece and 476
    // bytes of the second.
    ASSERT_EQ(0, Send(command, &answer, 1500));
    EXPECT_EQ(1500u, lastLength_);
    EXPECT_EQ(std::string(big.begin(), big.begin() + 1500), answer);
}

// Goes through open, write and read in turn: when the centre answers with result 0, its error code
// becomes the return value of the call.
TEST_F(BrokerTest, CentreRefusalsAndBypassedCommands) {
    // An open the centre refuses leaves no session behind.
    broker_->Configure([](centrefake::FakeBroker::Config& c) {
        c.openResult = 0;
        c.openError = 10;
    });
    EXPECT_EQ(10, manager_.Open(u"Card printer", nullptr, true));
    EXPECT_EQ(DeviceCommunicationQuillonManager::kStateReady, manager_.GetState());
    EXPECT_EQ(-1, manager_.GetSessionId());

    // Configure changes only the fields set here, so the open has to be allowed again before the
    // write can be made to fail.
    broker_->Configure([](centrefake::FakeBroker::Config& c) {
        c.openResult = 1;
        c.writeResult = 0;
        c.writeError = 11;
    });
    // Opening without a session succeeds too, and the request says so in withSession.
    ASSERT_EQ(0, manager_.Open(u"Card printer", nullptr, false));
    EXPECT_EQ(0, broker_->Requests().back().withSession);
    std::string answer;
    EXPECT_EQ(11, Send("\x1BSs\r", &answer));

    // Without both ESC and CR nothing reaches the broker.
    const int connections = broker_->Connections();
    EXPECT_EQ(0, Send("Ss\r", &answer));
    EXPECT_EQ(0u, lastLength_);
    EXPECT_EQ(0, Send("", &answer));
    EXPECT_EQ(connections, broker_->Connections());

    broker_->Configure([](centrefake::FakeBroker::Config& c) {
        c.writeResult = 1;
        c.readResult = 0;
        c.readError = 13;
    });
    EXPECT_EQ(13, Send("\x1BSs\r", &answer));
    // Result 0 without an error code counts as success.
    broker_->Configure([](centrefake::FakeBroker::Config& c) { c.readError = 0; });
    // readResult is still 0 from the step before; only the error code was cleared.
    EXPECT_EQ(0, Send("\x1BSs\r", &answer));
}

// Status and supervision work on a manager that was not opened, and they leave its state at ready.
TEST_F(BrokerTest, StatusAndSupervisionNeedNoSession) {
    broker_->Configure([](centrefake::FakeBroker::Config& c) {
        // The values 1 to 32 let the first and last byte prove that the whole status was copied.
        for (int i = 0; i < 32; ++i) {
            c.rawStatus[i] = static_cast<uint8_t>(i + 1);
        }
        c.statusSession = 42;
    });
    uint8_t status[32] = {};
    // A value the broker does not send, so that the 42 must have come from the answer.
    int32_t session = -5;
    ASSERT_EQ(0, manager_.GetRawStatus(u"Card printer", status, sizeof(status), &session));
    EXPECT_EQ(42, session);
    EXPECT_EQ(1, status[0]);
    EXPECT_EQ(32, status[31]);
    const centrepipes::SDKComMessage request = broker_->Requests().back();
    EXPECT_EQ(centrepipes::kSdkActionReadStatus, request.action);
    // Unlike a write, a status request carries neither a session number nor the command timeout.
    EXPECT_EQ(0, request.session);
    EXPECT_EQ(0, request.timeout);
    // The buffer must hold the full 32 bytes; with 31 the call fails and the status is not cut
    // short.
    EXPECT_EQ(1, manager_.GetRawStatus(u"Card printer", status, 31, &session)); // buffer too small

    broker_->Configure([](centrefake::FakeBroker::Config& c) {
        c.statusResult = 0;
        c.statusError = 12;
    });
    EXPECT_EQ(12, manager_.GetRawStatus(u"Card printer", status, sizeof(status), &session));

    // Switching supervision on and off are two separate actions, and the error code of a refusal
    // is passed on here too.
    EXPECT_EQ(0, manager_.SetSupervision(u"Card printer", true));
    EXPECT_EQ(centrepipes::kSdkActionEnableSupervision, broker_->Requests().back().action);
    broker_->Configure([](centrefake::FakeBroker::Config& c) {
        c.supervisionResult = 0;
        c.supervisionError = 1;
    });
    EXPECT_EQ(1, manager_.SetSupervision(u"Card printer", false));
    EXPECT_EQ(centrepipes::kSdkActionDisableSupervision, broker_->Requests().back().action);
    EXPECT_EQ(DeviceCommunicationQuillonManager::kStateReady, manager_.GetState());
}

// A printer ID must have its 40 characters before a broker is contacted. Tried are an empty ID,
// one with 39 characters and a printer that was not added.
TEST(DeviceCommunicationPrinterIdTest, PrinterWithoutValidIdTouchesNoPipe) {
    kyvtest::TempMachineRoot root;
    const std::string id = centrefake::MakePrinterId(2);
    ASSERT_TRUE(centrefake::AddTestPrinter("No id", ""));
    ASSERT_TRUE(centrefake::AddTestPrinter("Short id", id.substr(0, 39)));
    // A broker serving what the short ID would name, which must not be reached.
    centrefake::FakeBroker broker(id.substr(0, 39));
    DeviceCommunicationQuillonManager manager;
    manager.Initialize();
    uint8_t status[32];
    int32_t session = 0;
    for (const std::u16string printer : {u"No id", u"Short id", u"Unknown printer"}) {
        EXPECT_EQ(1, manager.Open(printer, nullptr, true));
        EXPECT_EQ(1, manager.GetRawStatus(printer, status, sizeof(status), &session));
        EXPECT_EQ(1, manager.SetSupervision(printer, true));
    }
    // The code 1 alone would prove little, since a broker that cannot be reached gives it as well;
    // the count shows that none was tried.
    EXPECT_EQ(0, broker.Connections());
}

// The printer is valid but no broker serves its ID, so Open keeps trying for a while and then
// returns 1.
TEST(DeviceCommunicationPrinterIdTest, AbsentBrokerIsTriedNineTimesThenFails) {
    kyvtest::TempMachineRoot root;
    ASSERT_TRUE(centrefake::AddTestPrinter("Alone", centrefake::MakePrinterId(3)));
    DeviceCommunicationQuillonManager manager;
    manager.Initialize();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(1, manager.Open(u"Alone", nullptr, true));
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // Nine sleeps of 250 ms between ten attempts.
    EXPECT_GE(elapsed, std::chrono::milliseconds(2200));
    // Nine pauses make 2250 ms. The lower limit proves that the retries took place, the upper one
    // leaves room for a slow machine and still catches an Open that goes on far too long.
    EXPECT_LT(elapsed, std::chrono::milliseconds(6000));
    // After giving up, the manager is ready again, so a later Open is possible.
    EXPECT_EQ(DeviceCommunicationQuillonManager::kStateReady, manager.GetState());
}

} // namespace
