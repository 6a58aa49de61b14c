/*
 * Pins the byte layout of the pipe records using memory buffers only, without opening a pipe. The
 * tests encode a record, compare bytes or single fields with expectations written out by hand,
 * then decode and compare again, so an offset wrong in the same way in encoder and decoder can
 * still show. The SDK record is driven by a table with a row for each field or field edge; the
 * other records are checked as a whole. Size refusals and text cutting have their own checks.
 */
#include "centrepipes/LMComMessage.h"
#include "centrepipes/LittleEndian.h"
#include "centrepipes/NotificationRecords.h"
#include "centrepipes/SDKComMessage.h"
#include "centrepipes/SwUpdControlRecord.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using centrepipes::SDKComMessage;

// Each SDK field set to a distinct value (negative where the field is signed) lands at its offset, little-endian,
// and nowhere else; decoding gives it back.
TEST(CentrePipeRecords, SdkFieldsSitAtTheirOffsetsAndRoundTrip) {
    // One table row: set changes a fresh record, bytes is what must then stand at offset, and
    // check looks at the decoded record.
    struct Case {
        const char* field;
        size_t offset;
        std::function<void(SDKComMessage&)> set;
        std::vector<uint8_t> bytes;
        std::function<bool(const SDKComMessage&)> check;
    };
    // The multi-byte values show the byte order: 2000 is 0x07D0 and travels as D0 07 00 00, 3000
    // is 0x0BB8 and travels as B8 0B 00 00. The two data rows touch both ends of the piece, the
    // second at 36 + 1023 = 1059, just before totalSize. The rawStatus row lists only 31 zero
    // bytes; the loop below adds its marker.
    const std::vector<Case> cases = {
        {"action",
         0,
         [](SDKComMessage& m) { m.action = 9; },
         {9, 0, 0, 0},
         [](const SDKComMessage& m) { return m.action == 9; }},
        {"refreshSelector",
         4,
         [](SDKComMessage& m) { m.refreshSelector = 4; },
         {4, 0, 0, 0},
         [](const SDKComMessage& m) { return m.refreshSelector == 4; }},
        {"session",
         8,
         [](SDKComMessage& m) { m.session = -1; },
         {0xFF, 0xFF, 0xFF, 0xFF},
         [](const SDKComMessage& m) { return m.session == -1; }},
        {"reserved1",
         12,
         [](SDKComMessage& m) { m.reserved1 = 0x01020304; },
         {4, 3, 2, 1},
         [](const SDKComMessage& m) { return m.reserved1 == 0x01020304; }},
        {"sessionTimeout",
         16,
         [](SDKComMessage& m) { m.sessionTimeout = -2; },
         {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
         [](const SDKComMessage& m) { return m.sessionTimeout == -2; }},
        {"sessionTimeout low word first",
         16,
         [](SDKComMessage& m) { m.sessionTimeout = 0x0000000700000005LL; },
         {5, 0, 0, 0, 7, 0, 0, 0},
         [](const SDKComMessage& m) { return m.sessionTimeout == 0x0000000700000005LL; }},
        {"timeout",
         24,
         [](SDKComMessage& m) { m.timeout = 2000; },
         {0xD0, 0x07, 0, 0},
         [](const SDKComMessage& m) { return m.timeout == 2000; }},
        {"withSession",
         28,
         [](SDKComMessage& m) { m.withSession = 1; },
         {1, 0, 0, 0},
         [](const SDKComMessage& m) { return m.withSession == 1; }},
        {"chunkCount",
         32,
         [](SDKComMessage& m) { m.chunkCount = 3; },
         {3, 0, 0, 0},
         [](const SDKComMessage& m) { return m.chunkCount == 3; }},
        {"data",
         36,
         [](SDKComMessage& m) { m.data[0] = 0xA1; },
         {0xA1},
         [](const SDKComMessage& m) { return m.data[0] == 0xA1; }},
        {"data end",
         1059,
         [](SDKComMessage& m) { m.data[1023] = 0xA2; },
         {0xA2},
         [](const SDKComMessage& m) { return m.data[1023] == 0xA2; }},
        {"totalSize",
         1060,
         [](SDKComMessage& m) { m.totalSize = 3000; },
         {0xB8, 0x0B, 0, 0},
         [](const SDKComMessage& m) { return m.totalSize == 3000; }},
        {"chunkSize",
         1064,
         [](SDKComMessage& m) { m.chunkSize = 1024; },
         {0, 4, 0, 0},
         [](const SDKComMessage& m) { return m.chunkSize == 1024; }},
        {"reserved2",
         1068,
         [](SDKComMessage& m) { m.reserved2 = -7; },
         {0xF9, 0xFF, 0xFF, 0xFF},
         [](const SDKComMessage& m) { return m.reserved2 == -7; }},
        {"rawStatus", 1072, [](SDKComMessage& m) { m.rawStatus[31] = 0x5A; }, std::vector<uint8_t>(31, 0),
         [](const SDKComMessage& m) { return m.rawStatus[31] == 0x5A; }},
        {"force",
         1104,
         [](SDKComMessage& m) { m.force = 1; },
         {1, 0, 0, 0},
         [](const SDKComMessage& m) { return m.force == 1; }},
        {"retry",
         1108,
         [](SDKComMessage& m) { m.retry = 2; },
         {2, 0, 0, 0},
         [](const SDKComMessage& m) { return m.retry == 2; }},
        {"clientSuffix",
         1112,
         [](SDKComMessage& m) { m.SetClientSuffix(u"A\u00E9"); },
         {'A', 0, 0xE9, 0, 0, 0},
         [](const SDKComMessage& m) { return m.ClientSuffix() == u"A\u00E9"; }},
        {"result",
         1176,
         [](SDKComMessage& m) { m.result = 1; },
         {1, 0, 0, 0},
         [](const SDKComMessage& m) { return m.result == 1; }},
        {"errorCode",
         1180,
         [](SDKComMessage& m) { m.errorCode = 13; },
         {13, 0, 0, 0},
         [](const SDKComMessage& m) { return m.errorCode == 13; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        // A fresh record for each row keeps all other fields zero, so a byte written outside the
        // field's place stands out.
        SDKComMessage record;
        c.set(record);
        const std::vector<uint8_t> bytes = record.Encode();
        ASSERT_EQ(bytes.size(), centrepipes::kSdkMessageSize);
        // The expectation covers the full record, not just the field, which is what proves that
        // nothing else changed.
        std::vector<uint8_t> expected(centrepipes::kSdkMessageSize, 0);
        std::copy(c.bytes.begin(), c.bytes.end(), expected.begin() + static_cast<std::ptrdiff_t>(c.offset));
        // The marker is the last status byte, 1072 + 31 = 1103, directly before force at 1104, so
        // a block copied one byte short would be noticed.
        if (std::string(c.field) == "rawStatus") {
            expected[1072 + 31] = 0x5A;
        }
        EXPECT_EQ(bytes, expected);
        SDKComMessage decoded;
        ASSERT_TRUE(SDKComMessage::Decode(bytes.data(), bytes.size(), &decoded));
        EXPECT_TRUE(c.check(decoded));
        // Encoding the decoded record again catches a change in fields that the row's own check
        // does not look at.
        EXPECT_EQ(decoded.Encode(), bytes);
    }
}

TEST(CentrePipeRecords, SdkRecordOfAnotherSizeIsRefusedAndLeftUntouched) {
    SDKComMessage record;
    // Decoding the zero buffer would turn action into 0, so a surviving 5 shows that the record
    // was not written.
    record.action = 5;
    // One byte longer than a record, so that the sizes tried below, 0, 1183 and 1185, all stay
    // within the buffer.
    const std::vector<uint8_t> bytes(centrepipes::kSdkMessageSize + 1, 0);
    for (size_t size : {size_t{0}, centrepipes::kSdkMessageSize - 1, centrepipes::kSdkMessageSize + 1}) {
        EXPECT_FALSE(SDKComMessage::Decode(bytes.data(), size, &record)) << size;
    }
    EXPECT_EQ(record.action, 5);
}

// The suffix field has 32 units, the last always the terminator: a longer text is cut to 31 units when set,
// and 32 non-zero units read from the wire give 31 characters.
TEST(CentrePipeRecords, ClientSuffixIsCutToThirtyOneUnits) {
    SDKComMessage record;
    record.SetClientSuffix(std::u16string(40, u'x'));
    EXPECT_EQ(record.ClientSuffix(), std::u16string(31, u'x'));
    std::vector<uint8_t> bytes = record.Encode();
    // Unit 31 stands at 1112 + 62 and must be the terminator; unit 30, at 1112 + 60, holds the
    // last character that was kept.
    EXPECT_EQ(bytes[1112 + 62], 0);
    EXPECT_EQ(bytes[1112 + 60], 'x');

    // Only the low bytes are replaced. The high bytes are already zero from the earlier 'x' units
    // and the terminator, so all 32 units become 'y' and no terminator is left.
    for (size_t i = 0; i < centrepipes::kSdkSuffixUnits; ++i) {
        bytes[1112 + 2 * i] = 'y';
    }
    const SDKComMessage fromWire = SDKComMessage::Decode(bytes.data());
    EXPECT_EQ(fromWire.clientSuffix[31], u'y'); // kept as it travelled
    EXPECT_EQ(fromWire.ClientSuffix(), std::u16string(31, u'y'));
    // Encode copies the array and not the text of ClientSuffix, so the 32nd unit survives the
    // round trip.
    EXPECT_EQ(fromWire.Encode(), bytes);

    // The record still holds 31 'x' units here, so a zero at unit 2 shows that the shorter text
    // cleared the old one.
    record.SetClientSuffix(u"ab");
    EXPECT_EQ(record.ClientSuffix(), u"ab");
    EXPECT_EQ(record.clientSuffix[2], 0);
}

// Checks the 24-byte language monitor record against literal bytes, then a read that ends in the
// middle of a field.
TEST(CentrePipeRecords, LanguageMonitorRecordRoundTripsAndReadsPartly) {
    centrepipes::LMComMessage message;
    message.command = 2;
    message.checkpoint = 8;
    message.session = -1;
    message.reserved = 0;
    // Too large for a signed 32-bit integer, so the comparison below also shows that the job ID
    // comes back unsigned.
    message.jobId = 0xFFFFFFF0u;
    message.result = 1;
    uint8_t bytes[centrepipes::kLmMessageSize] = {};
    message.Encode(bytes);
    // Six 4-byte fields in the order they are set above: command at 0, checkpoint at 4, session at
    // 8, reserved at 12, jobId at 16 and result at 20.
    const uint8_t expected[centrepipes::kLmMessageSize] = {2, 0, 0, 0, 8,    0,    0,    0,    0xFF, 0xFF, 0xFF, 0xFF,
                                                           0, 0, 0, 0, 0xF0, 0xFF, 0xFF, 0xFF, 1,    0,    0,    0};
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 24), std::vector<uint8_t>(expected, expected + 24));
    const centrepipes::LMComMessage decoded = centrepipes::LMComMessage::Decode(bytes);
    EXPECT_EQ(decoded.session, -1);
    EXPECT_EQ(decoded.jobId, 0xFFFFFFF0u);
    EXPECT_EQ(decoded.result, 1);

    // jobId and result get values that differ from those in the bytes, so that an unwanted
    // overwrite would show.
    centrepipes::LMComMessage partial;
    partial.jobId = 7;
    partial.result = 9;
    // Ten bytes hold command, checkpoint and two bytes of session. The cut field must stay 0
    // although its two bytes are 0xFF, and the fields after it keep 7 and 9.
    partial.ReadFrom(bytes, 10); // two whole fields
    EXPECT_EQ(partial.command, 2);
    EXPECT_EQ(partial.checkpoint, 8);
    EXPECT_EQ(partial.session, 0);
    EXPECT_EQ(partial.jobId, 7u);
    EXPECT_EQ(partial.result, 9);
}

// Covers the notification records of both client kinds and the software-update control record.
TEST(CentrePipeRecords, NotificationAndControlRecordsRoundTrip) {
    centrepipes::QLUINotification list;
    list.actionId = 2;
    list.printerDrvTypeID = -3;
    list.printerPortTypeID = 4;
    list.printerName = std::u16string(300, u'n'); // cut to 220
    list.printerID = u"ID";
    const std::vector<uint8_t> listBytes = list.Encode();
    ASSERT_EQ(listBytes.size(), 968u);
    EXPECT_EQ(centrepipes::ReadLeInt32(listBytes.data(), 4), -3);
    // The name field ends at 12 + 2 * 221 = 454, so an intact ID here shows that the 300-unit name
    // did not run into it.
    EXPECT_EQ(centrepipes::ReadLeText16(listBytes.data(), 454, 256), u"ID");
    centrepipes::QLUINotification listBack;
    ASSERT_TRUE(centrepipes::QLUINotification::Decode(listBytes, &listBack));
    EXPECT_EQ(listBack.printerName, std::u16string(220, u'n'));
    EXPECT_EQ(listBack.printerDrvTypeID, -3);
    // One byte short of the record's 968.
    EXPECT_FALSE(centrepipes::QLUINotification::Decode(std::vector<uint8_t>(967, 0), &listBack));

    // The printer ID sits at a different offset for each of these actions, so one fixed offset
    // could not pass all three rows.
    const struct {
        int32_t action;
        size_t size;
        size_t idOffset;
    } messages[] = {{1, 628, 12}, {2, 668, 156}, {3, 516, 4}};
    for (const auto& m : messages) {
        SCOPED_TRACE(m.action);
        centrepipes::PMNotification record;
        record.actionId = m.action;
        record.printerID = u"P1";
        record.printerName = u"Card";
        // The last of the twelve values stands at 108 + 4 * 11 = 152 and ends at 156, where the
        // printer ID of action 2 begins.
        record.values[11] = -1;
        const std::vector<uint8_t> bytes = record.Encode();
        ASSERT_EQ(bytes.size(), m.size);
        EXPECT_EQ(centrepipes::ReadLeText16(bytes.data(), m.idOffset, 256), u"P1");
        centrepipes::PMNotification back;
        ASSERT_TRUE(centrepipes::PMNotification::Decode(bytes, &back));
        EXPECT_EQ(back.printerID, u"P1");
        // The values travel with action 2 only; for the other actions the decoded record keeps its
        // default 0. The name is likewise absent from action 3, whose record has room for the
        // action and the ID alone.
        EXPECT_EQ(back.values[11], m.action == 2 ? -1 : 0);
        EXPECT_EQ(back.printerName, m.action == 3 ? u"" : u"Card");
    }
    // Action 1 needs 628 bytes and gets 4. The null record goes with it because a refusal must
    // come before anything is written.
    EXPECT_FALSE(centrepipes::PMNotification::Decode(std::vector<uint8_t>{1, 0, 0, 0}, nullptr));

    centrepipes::SwUpdControlRecord control;
    control.command = centrepipes::kSwUpdCommandExclude;
    // A negative result shows that the field is signed: -1 travels as four 0xFF bytes. argument is
    // left at its default 0.
    control.result = -1;
    const auto controlBytes = control.Encode();
    const std::array<uint8_t, 12> expected = {3, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(controlBytes, expected);
    const auto controlBack = centrepipes::SwUpdControlRecord::Decode(controlBytes.data());
    EXPECT_EQ(controlBack.command, 3);
    EXPECT_EQ(controlBack.result, -1);
}

} // namespace
