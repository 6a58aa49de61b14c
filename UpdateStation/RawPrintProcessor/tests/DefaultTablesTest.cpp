#include "ChildProcess.h"
#include "TempMachineRoot.h"

#include "kyvprn/processor/raw/DefaultTables.h"
#include "kyvprn/processor/raw/ModelIds.h"

#include <gtest/gtest.h>

#include <map>
#include <thread>
#include <vector>

using namespace kyvprn::processor::raw;

namespace {

class RawDefaultTables : public ::testing::Test {
protected:
    void SetUp() override { buildDefaultTables(); }
    void TearDown() override { releaseDefaultTables(); }
};

TEST_F(RawDefaultTables, EachModelFindsItsFamilyTable) {
    struct Case {
        int32_t model;
        size_t entries;
        const char* resolution;
    } cases[] = {{21, 26, "DPI300200"}, {22, 26, "DPI300200"}, {17, 29, "DPI600"}, {4, 38, "DPI300"}, {3, 40, "DPI300"},
                 {20, 48, "DPI300"},    {18, 36, "DPI600"},    {19, 36, "DPI600"}, {2, 25, "DPI300"}};
    for (const auto& c : cases) {
        const OptionTable* table = defaultTableOf(c.model);
        ASSERT_NE(table, nullptr) << c.model;
        EXPECT_EQ(table->size(), c.entries) << c.model;
        EXPECT_EQ(table->at("Resolution"), c.resolution) << c.model;
        // Every table has the entries all families share.
        EXPECT_EQ(table->at("Duplex"), "NONE");
        EXPECT_EQ(table->at("Orientation"), "LANDSCAPE_CC90");
        EXPECT_EQ(table->at("FHalftoning"), "THRESHOLD");
    }
    EXPECT_EQ(*defaultTableOf(18), *defaultTableOf(19));
    EXPECT_EQ(*defaultTableOf(21), *defaultTableOf(22));
    for (int32_t model : {0, 1, 5, 6, 7, 8, 9, 16, 23, -1}) {
        EXPECT_EQ(defaultTableOf(model), nullptr) << model;
    }
    // Missing defaults.
    EXPECT_EQ(defaultTableOf(model::kKestra)->count("GSmoothing"), 0u);
    EXPECT_EQ(defaultTableOf(model::kLunetra)->count("IFBlackLevelValue"), 0u);
    EXPECT_EQ(defaultTableOf(model::kPimko)->count("IBBlackLevelValue"), 0u);
    EXPECT_EQ(defaultTableOf(model::kLunetra)->at("PaperSize"), "LUNETRACR80");
    EXPECT_EQ(defaultTableOf(model::kLunetra)->at("GRibbonType"), "RC_YMCK_A");
    EXPECT_EQ(defaultTableOf(model::kDumaro)->at("IGTextRectErr"), "VAL2");
}

TEST_F(RawDefaultTables, ModelTwentyIsOravinWithTenOverrides) {
    const OptionTable& d = *defaultTableOf(model::kOravin);
    const OptionTable& e = *defaultTableOf(model::kModel20);
    ASSERT_EQ(e.size(), 48u);
    int differing = 0;
    for (const auto& entry : e) {
        auto inD = d.find(entry.first);
        if (inD == d.end() || inD->second != entry.second) {
            ++differing;
        }
    }
    EXPECT_EQ(differing, 10);
    for (const auto& entry : d) {
        EXPECT_EQ(e.count(entry.first), 1u) << entry.first;
    }
    EXPECT_EQ(e.at("IFBlackLevelValue"), "VAL249");
    EXPECT_EQ(e.at("IBBlackLevelValue"), "VAL249");
    EXPECT_EQ(d.at("IFBlackLevelValue"), "VAL253");
    EXPECT_EQ(e.at("GRwDuvo"), "MBLACK");
    EXPECT_EQ(e.at("GPrintingMode"), "D2T2");

    const OptionTable made = makeOptionTable({{"A", "1"}, {"B", "2"}}, {{"B", "3"}, {"C", "4"}});
    EXPECT_EQ(made, (OptionTable{{"A", "1"}, {"B", "3"}, {"C", "4"}}));
    EXPECT_EQ(duplexModes().at("DUPLEX_CM"), 4u);
    EXPECT_EQ(duplexModes().size(), 5u);
}

// The tables' life in a program: built at its start (possibly while a job already asks for them), the same
// from every thread and across a second build, released at its end so that nothing is found any more, and
// whole again when a later start builds them anew.
TEST(RawDefaultTablesLifecycle, BuiltAtStartReleasedAtExit) {
    ASSERT_FALSE(defaultTablesBuilt());
    EXPECT_EQ(defaultTableOf(model::kOravin), nullptr);
    EXPECT_TRUE(duplexModes().empty());

    // Every model's table as a reader finds it: id -> a copy (ids without a table are left out).
    auto contents = [] {
        std::map<int32_t, OptionTable> tables;
        for (int32_t id = -1; id < 64; ++id) {
            if (const OptionTable* table = defaultTableOf(id)) {
                tables[id] = *table;
            }
        }
        return tables;
    };
    std::vector<const OptionTable*> seen(8, nullptr);
    {
        std::vector<std::thread> starts;
        for (size_t i = 0; i < seen.size(); ++i) {
            starts.emplace_back([&seen, i] {
                buildDefaultTables();
                seen[i] = defaultTableOf(model::kOravin);
            });
        }
        for (auto& start : starts) {
            start.join();
        }
    }
    ASSERT_NE(seen[0], nullptr);
    for (const OptionTable* table : seen) {
        EXPECT_EQ(table, seen[0]) << "one set of tables for every thread";
    }
    const std::map<int32_t, OptionTable> first = contents();
    EXPECT_EQ(first.size(), 9u);
    EXPECT_EQ(first.at(model::kOravin).size(), 40u);
    EXPECT_EQ(first.at(model::kModel20).size(), 48u);
    EXPECT_EQ(duplexModes().size(), 5u);
    buildDefaultTables(); // a second start keeps the tables a reader holds
    EXPECT_EQ(defaultTableOf(model::kOravin), seen[0]);
    EXPECT_EQ(contents(), first);

    releaseDefaultTables();
    EXPECT_FALSE(defaultTablesBuilt());
    EXPECT_TRUE(contents().empty());
    EXPECT_TRUE(duplexModes().empty());
    releaseDefaultTables(); // a second release finds nothing to free
    EXPECT_FALSE(defaultTablesBuilt());

    buildDefaultTables();
    EXPECT_EQ(contents(), first);
    EXPECT_EQ(duplexModes().at("DUPLEX_CC"), 8u);
    releaseDefaultTables();

    // The same at a program's own start and exit, the release running as the program ends.
    std::string output;
    ASSERT_EQ(kyvtest::RunProgram(kyvtest::TestsDir() + "/rawprocessor_station", {}, 30000, &output), 0) << output;
    EXPECT_NE(output.find("tables built: 9 models"), std::string::npos) << output;
    EXPECT_NE(output.find("tables released: yes"), std::string::npos) << output;
}

} // namespace
