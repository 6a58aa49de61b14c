/*
 * Checks the configuration map against small XML documents built in memory and against fixture
 * files. Str, Item and Doc nest into one another to make a document, and the local Load feeds it
 * to the class through a string stream. The cases cover duplicate keys, defaults, documents that
 * must give an empty map, and the reading of numbers.
 */
#include "TestPaths.h"
#include "KyvBaseInternal/ConfigurationMap.h"

#include <gtest/gtest.h>
#include <sstream>

using KyvBaseInternal::ConfigurationMap;

namespace {

// The text goes in unescaped, so it must not hold markup characters. Passing other attributes
// makes a faulty element, such as a value that lacks its type.
std::string Str(const std::string& name, const std::string& text,
                const std::string& attributes = "type=\"String\" version=\"1.0\"") {
    return "<" + name + " " + attributes + ">" + text + "</" + name + ">";
}

std::string Item(const std::string& key, const std::string& value) {
    return "<item type=\"Pair\" version=\"1.0\">" + Str("key", key) + Str("value", value) + "</item>";
}

// The list parameter replaces just the opening tag; the closing tag is fixed, so the replacement
// must still open a Map element. The case without a Map therefore writes out its whole document.
std::string Doc(const std::string& items, const std::string& list = "<Map type=\"List\" version=\"1.0\">") {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><Data>" + list + items + "</Map></Data>";
}

std::unique_ptr<ConfigurationMap> Load(const std::string& text) {
    std::istringstream in(text);
    return ConfigurationMap::Load(in);
}

} // namespace

TEST(KyvBaseConfiguration, ReadsPairsAndTheLaterOfTwoKeysWins) {
    auto map = Load(Doc(Item("setting_map_file", "a.xml") + Item("standard_timeout", "7000") +
                        Item("setting_map_file", "b.xml") + Item("", "empty key")));
    ASSERT_NE(map, nullptr);
    // Four items but three keys, because setting_map_file occurs twice; the empty key counts as a
    // key of its own.
    EXPECT_EQ(map->Size(), 3u);
    EXPECT_STREQ(map->Get("setting_map_file", "settings.xml"), "b.xml");
    EXPECT_STREQ(map->Get("formats_map_file", "formats.xml"), "formats.xml");
    EXPECT_STREQ(map->Get("Setting_map_file", "default"), "default") << "keys are case-sensitive";
    EXPECT_STREQ(map->Get("", nullptr), "empty key");
    EXPECT_EQ(map->Get(nullptr, nullptr), nullptr);
    EXPECT_EQ(map->GetUInt("standard_timeout", 5000), 7000u);
}

TEST(KyvBaseConfiguration, AnyFaultLeavesTheWholeMapEmpty) {
    const std::string good = Item("setting_map_file", "a.xml");
    // Apart from the empty file and the cut text, each document also carries the valid pair, so a
    // size of 0 shows that one fault discards the good entries too. The cut at 60 characters falls
    // inside the opening tag of Map.
    const std::pair<const char*, std::string> cases[] = {
        {"a value without its type attribute", Doc(good + "<item type=\"Pair\" version=\"1.0\">" + Str("key", "k") +
                                                   Str("value", "v", "version=\"1.0\"") + "</item>")},
        {"an item that is not a pair", Doc(good + Str("item", "x"))},
        {"Map of another version", Doc(good, "<Map type=\"List\" version=\"2.0\">")},
        {"no Map element", "<Data><Other type=\"List\" version=\"1.0\">" + good + "</Other></Data>"},
        {"text that does not parse", Doc(good).substr(0, 60)},
        {"empty file", ""},
    };
    for (const auto& c : cases) {
        auto map = Load(c.second);
        // A fault must still give a map object; null is kept for running out of memory.
        ASSERT_NE(map, nullptr) << c.first;
        EXPECT_EQ(map->Size(), 0u) << c.first;
        EXPECT_STREQ(map->Get("setting_map_file", "settings.xml"), "settings.xml") << c.first;
    }
    auto missing = ConfigurationMap::LoadFile("/nonexistent/KyvConfig.xml");
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->Size(), 0u);
}

TEST(KyvBaseConfiguration, TheFixturesOfTheCProgram) {
    auto good = ConfigurationMap::LoadFile(kyvtest::TestPath("KYVBASE_FIXTURES") + "/config_good/KyvConfig.xml");
    ASSERT_NE(good, nullptr);
    EXPECT_STREQ(good->Get("setting_map_file", ""), "model_settings.xml");
    auto bad = ConfigurationMap::LoadFile(kyvtest::TestPath("KYVBASE_FIXTURES") + "/config_bad/KyvConfig.xml");
    ASSERT_NE(bad, nullptr);
    EXPECT_EQ(bad->Size(), 0u);
}

TEST(KyvBaseConfiguration, UnsignedValues) {
    // The lookups below pass 99 as the default, so an expected 99 means that the text was refused.
    // 4294967295 is the largest number accepted, and the next one falls back.
    const std::pair<const char*, unsigned> cases[] = {
        {"42", 42},         {"42 bytes", 42},
        {" \t 7", 7},       {"+5", 5},
        {"0", 0},           {"4294967295", 4294967295u},
        {"4294967296", 99}, {"99999999999999999999", 99},
        {"abc", 99},        {"", 99},
        {"-5", 99},         {" ", 99},
    };
    std::string items;
    for (const auto& c : cases) {
        // Each key is "k" followed by the value itself, which keeps the keys distinct and gives
        // the empty value the key "k".
        items += Item(std::string("k") + c.first, c.first);
    }
    auto map = Load(Doc(items));
    ASSERT_NE(map, nullptr);
    for (const auto& c : cases) {
        EXPECT_EQ(map->GetUInt((std::string("k") + c.first).c_str(), 99), c.second) << "'" << c.first << "'";
    }
    EXPECT_EQ(map->GetUInt("absent", 5000), 5000u);
    EXPECT_EQ(map->GetUInt(nullptr, 1), 1u);
}
