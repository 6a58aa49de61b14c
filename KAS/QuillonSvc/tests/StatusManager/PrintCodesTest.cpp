// The print-code choice of the checkpoints: which status stops a job where, the order of the list, the
// checkpoints that look at one condition only, and the persistence rules of the soft warnings.
#include "StatusManager/PrintCodes.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

namespace {

using quillon::Checkpoint;
using quillon::PrinterStatus;

// Each pair is a byte index into rawStatus and a mask. Masks are ORed in, so two pairs may name
// the same byte: {6, 0x40} and {6, 0x80} leave both bits set in byte 6. The index is not checked
// and must lie inside rawStatus.
PrinterStatus Status(std::initializer_list<std::pair<int, uint8_t>> bits, int32_t session = 0) {
    PrinterStatus status(nullptr);
    // Without this the status counts as none, and the connectivity checkpoint answers 0, as the
    // next test expects, instead of -1.
    status.valid = 1;
    // A session other than 0 is what makes the printer busy: 5 gives code 40 at the not-busy
    // checkpoint.
    status.session = session;
    for (const auto& bit : bits) {
        status.rawStatus[bit.first] |= bit.second;
    }
    return status;
}

// Several rows work in pairs, where one bit or the checkpoint alone changes the result. Byte 8 bit
// 0x01 gives 18, but -1 once byte 4 bit 0x02 is also set; cover open gives 20 at Ss and -1 at Se.
TEST(QuillonPrintCodes, EachCheckpointChoosesFromItsOwnList) {
    const struct {
        const char* what;
        PrinterStatus status;
        Checkpoint checkpoint;
        // The expected code; -1 means that the checkpoint finds nothing to report.
        int32_t code;
    } kCases[] = {
        {"nothing wrong", Status({}), Checkpoint::kSs, -1},
        {"ribbon ended (error)", Status({{13, 0x20}}), Checkpoint::kSs, 35},
        {"ribbon ended (error) at Se", Status({{13, 0x20}}), Checkpoint::kSe, 35},
        {"cover open at Ss", Status({{9, 0x02}}), Checkpoint::kSs, 20},
        {"cover open is job-level: not at Se", Status({{9, 0x02}}), Checkpoint::kSe, -1},
        {"first line wins: 28 before 35", Status({{6, 0x01}, {13, 0x20}}), Checkpoint::kSs, 28},
        {"an error line wins over later warnings", Status({{12, 0x01}, {9, 0x02}}), Checkpoint::kSs, 2},
        {"feeder empty with byte 4 bits", Status({{8, 0x01}, {4, 0x02}}), Checkpoint::kSs, -1},
        {"feeder empty", Status({{8, 0x01}}), Checkpoint::kSs, 18},
        {"29 needs byte 6 bit 0x80 clear", Status({{6, 0x40}, {6, 0x80}}), Checkpoint::kSs, -1},
        {"busy printer at not-busy", Status({}, 5), Checkpoint::kNotBusy, 40},
        {"not-busy looks at nothing else", Status({{13, 0x20}}), Checkpoint::kNotBusy, -1},
        {"duplex document without flip-over module", Status({}), Checkpoint::kDocDuplex, 39},
        {"duplex document with the module", Status({{1, 0x10}}), Checkpoint::kDocDuplex, -1},
        {"magnetic start without encoder", Status({}), Checkpoint::kStartMag, 36},
        {"resolution option missing", Status({}), Checkpoint::kOptionDpi, 41},
        {"connectivity checks nothing on a valid status", Status({{13, 0x20}}), Checkpoint::kConnectivity, -1},
        {"end of document checks nothing", Status({{13, 0x20}}), Checkpoint::kEndDoc, -1},
    };
    for (const auto& c : kCases) {
        // Each row gets a fresh context, so no flag or counter carries over, and a failing row is
        // named without ending the loop.
        EXPECT_EQ(quillon::ChoosePrintCode(c.status, c.checkpoint, quillon::PrintCodeContext()), c.code) << c.what;
    }
}

TEST(QuillonPrintCodes, NoStatusAndTheContextFlags) {
    PrinterStatus none(nullptr);
    quillon::PrintCodeContext context;
    EXPECT_EQ(quillon::ChoosePrintCode(none, Checkpoint::kConnectivity, context), 0);
    context.sleep = true;
    EXPECT_EQ(quillon::ChoosePrintCode(none, Checkpoint::kEnd, context), 1);

    // Se with recovery pending checks the job-level lines too.
    quillon::PrintCodeContext recovery;
    recovery.recoveryPending = true;
    // The same status gives -1 at Se in the test above, where no recovery is pending.
    EXPECT_EQ(quillon::ChoosePrintCode(Status({{9, 0x02}}), Checkpoint::kSe, recovery), 20);

    // The ribbon bit is code 24 with automatic selection, else 38 unless skipped.
    quillon::PrintCodeContext automatic;
    automatic.automaticRibbon = true;
    EXPECT_EQ(quillon::ChoosePrintCode(Status({{5, 0x10}}), Checkpoint::kSs, automatic), 24);
    EXPECT_EQ(quillon::ChoosePrintCode(Status({{5, 0x10}}), Checkpoint::kSs, quillon::PrintCodeContext()), 38);
    quillon::PrintCodeContext skipped;
    skipped.skip38 = true;
    EXPECT_EQ(quillon::ChoosePrintCode(Status({{5, 0x10}}), Checkpoint::kSs, skipped), -1);

    // A soft warning is chosen only with its counter at 0 and not yet raised in the call.
    const int index = quillon::PersistentIndex(33);
    // The index addresses both counters and raised below, so a negative one must end the test
    // before it is used.
    ASSERT_GE(index, 0);
    quillon::PrintCodeContext counted;
    counted.counters[index] = 3;
    EXPECT_EQ(quillon::ChoosePrintCode(Status({{5, 0x08}}), Checkpoint::kSs, counted), -1);
    quillon::PrintCodeContext raised;
    raised.raised[index] = true;
    EXPECT_EQ(quillon::ChoosePrintCode(Status({{5, 0x08}}), Checkpoint::kSs, raised), -1);
    EXPECT_EQ(quillon::PersistentWrap(index), 9);
}

TEST(QuillonPrintCodes, AlertRowsAndHandlingClasses) {
    const struct {
        int32_t code;
        int handlingClass;
        // The whole row is compared. Its first value is the message ID that the status manager
        // test waits for: 221 for code 35, 233 for code 20, 201 for code 0. The class does not
        // follow from the row: 35 and 36 share 22, 19, 16 after the ID, yet have classes 1 and 3.
        std::array<int32_t, 11> row;
    } kCases[] = {
        {35, 1, {221, 22, 19, 16, 5, 2, 3, -1, 0, 1, 1}},  // Retry/Cancel
        {20, 2, {233, 22, 16, -1, 5, 2, -1, -1, 0, 1, 1}}, // Cancel
        {25, 3, {213, 22, 13, 16, 5, 2, 3, -1, 0, 1, 1}},  // OK/Cancel
        {33, 4, {219, 22, 13, -1, 5, 2, -1, -1, 0, 1, 1}}, // OK
        {36, 3, {263, 22, 19, 16, 5, 2, 3, -1, 0, 1, 1}},  // OK/Cancel handling behind a Retry/Cancel alert
        {57, 4, {352, 13, -1, -1, 1, -1, -1, -1, 1, 1, 1}}, {40, 5, {276, 22, 16, -1, 5, 2, -1, -1, 0, 1, 1}},
        {0, 0, {201, 22, 16, -1, 5, 2, -1, -1, 0, 1, 1}},   {56, 6, {312, 22, 16, -1, 5, 2, -1, -1, 0, 1, 1}},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(quillon::HandlingClass(c.code), c.handlingClass) << c.code;
        EXPECT_EQ(quillon::AlertRow(c.code), c.row) << c.code;
    }
    // Codes without a handling class give -1, since 0 is a real class, that of code 0.
    EXPECT_EQ(quillon::HandlingClass(6), -1);
    EXPECT_EQ(quillon::HandlingClass(13), -1);
}

} // namespace
