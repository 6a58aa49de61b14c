// The library's status record through the life every status record goes through.
#include "DeviceStatus.h"

#include "StatusRecordLife.h"

#include <gtest/gtest.h>

TEST(PrinterStatusRecordTest, DeviceManagerRecord) {
    KyvMclInternal::DeviceStatus record;
    statusrecordtest::CheckRecordLife(record);
}
