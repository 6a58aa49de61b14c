/*
 * Stores printer, ribbon and cleaning records in a queue's printer data and loads them back,
 * checking which fields are written and how absent, malformed and cleared entries are read. Each
 * test works on one queue in a machine root of its own. RegKeyValueBuffer reads and writes the raw
 * groups beside the store and load functions, so the stored text can be checked apart from its
 * interpretation.
 */
#include "CleaningInfos.h"
#include "PrinterInfos.h"
#include "RegKeyValueBuffer.h"
#include "RibbonInfos.h"

#include "TempMachineRoot.h"
#include "TestQueue.h"

#include <gtest/gtest.h>

namespace {

// Must stay equal to the name SetUp adds, or the records would be addressed to a queue that does
// not exist.
const char16_t kQueue[] = u"Card Queue";

class LibKyvernRecords : public ::testing::Test {
protected:
    void SetUp() override { kyvtest::AddQueue("Card Queue"); }

    // Stores a group from key/value pairs as it would be found in the printer data.
    void StoreGroup(const char16_t* group, const std::map<std::string, std::string>& entries) {
        kyvcore::RegKeyValueBuffer buffer(kQueue, group);
        for (const auto& e : entries) {
            buffer.set(e.first, e.second);
        }
        ASSERT_TRUE(buffer.save());
    }

    std::map<std::string, std::string> GroupOf(const char16_t* group) {
        // EXPECT is used because a function that returns a value cannot contain ASSERT; after a
        // failed load the entries are still returned.
        kyvcore::RegKeyValueBuffer buffer(kQueue, group);
        EXPECT_TRUE(buffer.load());
        return buffer.entries();
    }

    kyvtest::TempMachineRoot root_;
};

} // namespace

TEST_F(LibKyvernRecords, PrinterInfosRoundTrip) {
    PrinterInfos infos;
    // A negative number, to show that the sign survives the way through text.
    infos.model = -3;
    infos.modelId = 3;
    infos.firmwareVersion = "F1301";
    infos.hasFlip = true;
    infos.insertionCaps = 39;
    infos.name = u"not stored";
    // Set to show that it is not stored: the group has no such entry, and the loaded record has 0.
    infos.brand = 1;
    ASSERT_TRUE(storePrinterInfos(kQueue, infos));
    const auto stored = GroupOf(u"PrinterInfos");
    EXPECT_EQ(stored.at("model"), "-3");
    EXPECT_EQ(stored.at("hasFlip"), "1");
    EXPECT_EQ(stored.at("hasWifi"), "0");
    EXPECT_EQ(stored.at("insertionCaps"), "39");
    EXPECT_EQ(stored.count("firmwareVersion"), 1u);
    EXPECT_EQ(stored.count("serialNumber"), 0u); // an empty text is no entry
    EXPECT_EQ(stored.count("brand"), 0u);
    PrinterInfos loaded;
    ASSERT_TRUE(loadPrinterInfos(kQueue, &loaded));
    EXPECT_EQ(loaded.model, -3);
    EXPECT_EQ(loaded.modelId, 3);
    EXPECT_EQ(loaded.firmwareVersion, "F1301");
    EXPECT_TRUE(loaded.hasFlip);
    EXPECT_FALSE(loaded.hasWifi);
    EXPECT_EQ(loaded.insertionCaps, 39);
    EXPECT_EQ(loaded.brand, 0);
}

TEST_F(LibKyvernRecords, StoredTextsAreReadStrictly) {
    // Three kinds of text: a flag that is not "1", a flag that is, and a number with a leading
    // letter, which is read as 0 without failing the load.
    StoreGroup(u"PrinterInfos", {{"hasFlip", "true"}, {"hasLcd", "1"}, {"modelId", "x7"}});
    PrinterInfos infos;
    ASSERT_TRUE(loadPrinterInfos(kQueue, &infos));
    EXPECT_FALSE(infos.hasFlip); // only "1" counts
    EXPECT_TRUE(infos.hasLcd);
    EXPECT_EQ(infos.modelId, 0);
    StoreGroup(u"RibbonInfos", {{"description", "YMCKO"}, {"batchNumber", "4000000000"}});
    RibbonInfos ribbon;
    EXPECT_EQ(ribbon.type, -1);
    ASSERT_TRUE(loadRibbonInfos(kQueue, &ribbon));
    EXPECT_EQ(ribbon.type, 0); // no "type": 0, not the fresh -1
    EXPECT_EQ(ribbon.description, "YMCKO");
    // Above 2147483647, so the value would not fit a signed 32-bit number.
    EXPECT_EQ(ribbon.batchNumber, 4000000000u);
}

TEST_F(LibKyvernRecords, ClearedRibbonsLoadNoMore) {
    RibbonInfos ribbon;
    ribbon.type = 4;
    ribbon.buildAt = "2023-11-14T22:13:20 GMT";
    ASSERT_TRUE(storeRibbonInfos(kQueue, ribbon));
    RibbonInfos loaded;
    ASSERT_TRUE(loadRibbonInfos(kQueue, &loaded));
    EXPECT_EQ(loaded.type, 4);
    EXPECT_EQ(loaded.buildAt, "2023-11-14T22:13:20 GMT");
    ASSERT_TRUE(clearRibbonInfos(kQueue));
    RibbonInfos after;
    // Set beforehand to show that a failed load leaves the caller's record as it was.
    after.description = "kept";
    EXPECT_FALSE(loadRibbonInfos(kQueue, &after));
    EXPECT_EQ(after.description, "kept");
    // Clearing is not final: a new store makes the group loadable again.
    ASSERT_TRUE(storeRibbonInfos(kQueue, ribbon));
    EXPECT_TRUE(loadRibbonInfos(kQueue, &after));
}

TEST_F(LibKyvernRecords, CleaningNeverStoredLoadsFresh) {
    CleaningInfos cleaning;
    // Leftover values that the load has to replace; a load that merely skipped missing entries
    // would keep the 99.
    cleaning.duvoCount = 99;
    cleaning.printHeadUnderWarranty = true;
    ASSERT_TRUE(loadCleaningInfos(kQueue, &cleaning));
    // A group never stored loads as a fresh record.
    EXPECT_EQ(cleaning.duvoCount, 0);
    EXPECT_FALSE(cleaning.printHeadUnderWarranty);
    cleaning.totalDuvoCount = 5200;
    cleaning.printHeadUnderWarranty = true;
    ASSERT_TRUE(storeCleaningInfos(kQueue, cleaning));
    CleaningInfos loaded;
    ASSERT_TRUE(loadCleaningInfos(kQueue, &loaded));
    EXPECT_EQ(loaded.totalDuvoCount, 5200);
    EXPECT_TRUE(loaded.printHeadUnderWarranty);
    // A missing queue is a failure, unlike the missing group above, which loads as a fresh record.
    EXPECT_FALSE(loadCleaningInfos(u"No Such Queue", &loaded));
}
