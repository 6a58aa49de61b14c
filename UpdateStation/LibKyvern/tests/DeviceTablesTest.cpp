/*
 * Checks the lookups between device states, severities, models, brands and their names, together
 * with the name comparison and normalisation functions. The tests share no state and call plain
 * functions, so they can run in any order.
 */
#include "DeviceTables.h"

#include <gtest/gtest.h>

TEST(LibKyvernTables, StatesAndSeverities) {
    const struct {
        int state;
        int severity;
    } kSeverities[] = {{0, 0},  {3, 0},  {4, 1},  {6, 1},   {8, 2},   {10, 3},
                       {48, 2}, {68, 3}, {72, 1}, {110, 2}, {111, 0}, {-1, 0}};
    for (const auto& c : kSeverities) {
        EXPECT_EQ(kyvio::stateSeverity(c.state), c.severity) << c.state;
    }
    // Every state's name leads back to its code.
    for (int state = 0; state < kyvio::kStateCount; ++state) {
        // The round trip also shows that the names are distinct: if two states shared one, the
        // later or the earlier would come back with the other's code.
        EXPECT_EQ(kyvio::stateFromName(kyvio::stateName(state)), state) << state;
    }
    EXPECT_EQ(kyvio::stateFromName("LUNETRA_OPT_MAGNETIC_JIS2"), 110);
    EXPECT_EQ(kyvio::stateFromName("device ready"), 6);
    EXPECT_EQ(kyvio::stateFromName(""), 0);
    EXPECT_EQ(kyvio::severityFromName("wArNiNg"), 2);
    EXPECT_EQ(kyvio::severityFromName("ERROR"), 3);
    // An unknown severity name gives 0, the same value that ready states such as 6 do not have but
    // 0 and 3 do, so 0 cannot be read as an error.
    EXPECT_EQ(kyvio::severityFromName("FATAL"), 0);
}

TEST(LibKyvernTables, ModelsAndBrands) {
    const struct {
        const char* name;
        int model;
    } kModels[] = {
        {"kyvern velquin2", 1},
        {"Kyvern_Velquin2", 1},
        {"  KYVERN VELQUIN2 \t", 1},
        {"Kyvern Oravin", 3},
        {"Kyvern_Oravin_2", 20},
        {"Badgeon Kestra", 28},
        {"Pimko 200", 0},
        {"Pimko200", 22},
        {"Velquin2", 0},
        {"", 0},
    };
    // Case, outer blanks and underscore against space make no difference, but a missing inner
    // space does: "Pimko200" is 22 and "Pimko 200" is 0, the answer for no match. The brand is
    // part of the name, so "Velquin2" alone finds nothing.
    for (const auto& c : kModels) {
        EXPECT_EQ(kyvio::modelFromName(c.name, std::string()), c.model) << c.name;
    }
    EXPECT_EQ(kyvio::modelFromName("Kyvern Oravin", "Kyvern_Duvo_Printer"), 3);
    EXPECT_EQ(kyvio::modelFromName("Kyvern Oravin", "Someone Else"), 3);
    EXPECT_EQ(kyvio::brandNameOf(3), "Kyvern");
    EXPECT_EQ(kyvio::brandNameOf(27), "Veltrup");
    EXPECT_EQ(kyvio::brandNameOf(0), "");
    EXPECT_EQ(kyvio::brandNameOf(29), "");
    // Brand codes and model codes are separate numberings: 3 is a brand here, while model 3 above
    // belongs to Kyvern.
    EXPECT_EQ(kyvio::brandFromName("fennor"), 3);
    EXPECT_EQ(kyvio::brandFromName(""), 0);
}

TEST(LibKyvernTables, CompareNames) {
    EXPECT_EQ(kyvio::compareNames("A_b c", "a B_C"), 0);
    EXPECT_LT(kyvio::compareNames("abc", "abd"), 0);
    EXPECT_GT(kyvio::compareNames("abcd", "abc"), 0);
    // An underscore equals a space but is not dropped, even at the end.
    EXPECT_NE(kyvio::compareNames("a_", "a"), 0);
    EXPECT_EQ(kyvio::normalizeName("  Kyvern ORAVIN \n"), "kyvern oravin");
}
