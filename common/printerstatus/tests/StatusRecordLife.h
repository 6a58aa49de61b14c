#pragma once
// The life every status record goes through: values after construction, the reset of a reading, the time
// stamp, a parse, a time-out after it, a raw copy and a clear. Shared by the tests of both record types.
#include "printerstatus/RawStatus.h"
#include "printerstatus/ReadTime.h"
#include "printerstatus/StatusTrailer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <vector>

namespace statusrecordtest {

inline printerstatus::RawStatus Sample() {
    printerstatus::RawStatus raw{};
    raw[4] = 0x80;
    raw[12] = 0x21;
    return raw;
}

// Runs the same life of a record through both record types.
template <typename Record> void CheckRecordLife(Record& record) {
    EXPECT_EQ(record.session, -1);
    EXPECT_EQ(record.readTime, 0u);
    EXPECT_EQ(record.valid, 0u);
    EXPECT_EQ(record.noStatus, 0u);
    EXPECT_EQ(record.rawStatus, printerstatus::RawStatus{});

    const std::vector<uint8_t> buffer = printerstatus::BuildStatusBuffer("", Sample(), 0x8001);
    record.ResetForReading();
    record.StampNow();
    record.Parse(buffer.data(), buffer.size());
    EXPECT_EQ(record.valid, 1u);
    EXPECT_EQ(record.session, 0x8001);
    EXPECT_EQ(record.rawStatus, Sample());
    // A file time of now: within a minute of time(), in 100 ns units since 1601.
    const int64_t seconds = printerstatus::FileTimeToUnixSeconds(record.readTime);
    EXPECT_LE(std::llabs(seconds - static_cast<int64_t>(std::time(nullptr))), 60);

    // A time-out after it: no status, not valid, the raw bytes of the last reading stay.
    const char timeOut[] = "Time out";
    record.ResetForReading();
    record.Parse(timeOut, sizeof timeOut);
    EXPECT_EQ(record.valid, 0u);
    EXPECT_EQ(record.noStatus, 1u);
    EXPECT_EQ(record.session, -1);
    EXPECT_EQ(record.rawStatus, Sample());

    printerstatus::RawStatus other{};
    other[31] = 0x5A;
    record.CopyRawStatus(other);
    EXPECT_EQ(record.rawStatus, other);
    EXPECT_EQ(record.noStatus, 1u);

    record.Clear();
    EXPECT_EQ(record.rawStatus, printerstatus::RawStatus{});
    EXPECT_EQ(record.readTime, 0u);
    EXPECT_EQ(record.noStatus, 0u);
}

} // namespace statusrecordtest
