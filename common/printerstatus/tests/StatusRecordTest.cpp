// The centre service's status record through the life every status record goes through, and the file-time
// conversion.
#include "StatusRecordLife.h"

#include "printerstatus/PrinterStatus.h"
#include "printerstatus/ReadTime.h"

#include <gtest/gtest.h>

using statusrecordtest::CheckRecordLife;

TEST(PrinterStatusRecordTest, CentreServiceRecord) {
    // The record only stores this pointer and the test only compares it, so a made-up address will
    // do.
    quillon::ILogger* logger = reinterpret_cast<quillon::ILogger*>(0x1234);
    quillon::PrinterStatus record(logger);
    EXPECT_EQ(record.logger, logger);
    EXPECT_EQ(record.readTimeSeconds, 0);
    CheckRecordLife(record);
    // CheckRecordLife ends with Clear, which zeroes the time stamps but keeps the logger.
    EXPECT_EQ(record.logger, logger);
    EXPECT_EQ(record.readTimeSeconds, 0);
}

TEST(PrinterStatusRecordTest, FileTimeEpoch) {
    EXPECT_EQ(printerstatus::FileTimeToUnixSeconds(printerstatus::kFileTimeUnixEpoch), 0);
    // One day of 100 ns units past the epoch gives 86400 seconds.
    EXPECT_EQ(printerstatus::FileTimeToUnixSeconds(printerstatus::kFileTimeUnixEpoch + 10000000ULL * 86400), 86400);
    EXPECT_EQ(printerstatus::FileTimeToUnixSeconds(5), 0);
}
