/*
 * Reads setting lists and string lists from XML fixtures and checks what is taken in and what is
 * refused. A list is found by folder, file and list name, and a null map reports a failure, so the
 * tests check the pointer before they look inside. The refusal cases and the round trip work on
 * text in memory instead: the first edits a good document once per case, the second writes a
 * loaded map and reads the result back.
 */
#include "TestPaths.h"
#include "Setting/SettingConstants.h"
#include "Setting/SettingDataSerializer.h"
#include "SettingsCollection/MapFileLoader.h"
#include "serialization/MapSerializer.h"
#include "serialization/StringSerializer.h"

#include "ChildProcess.h"
#include "TempMachineRoot.h"
#include "platform/Text.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

using KyvSettingInternal::MapFileLoader;
using KyvSettingInternal::SettingData;

namespace {

std::u16string ModelFolder() {
    return platform::Utf8ToUtf16(kyvtest::TestPath("KYVSETTING_FIXTURES") + "/model");
}

// A file that cannot be opened gives an empty text. The refusal cases notice this through
// Replaced, which fails when its search text is absent; otherwise an empty document would be
// refused like the bad ones and hide the missing fixture.
std::string Fixture(const std::string& name) {
    std::ifstream file(kyvtest::TestPath("KYVSETTING_FIXTURES") + "/model/" + name);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

std::unique_ptr<MapFileLoader::SettingsMap> ReadSettings(const std::string& text) {
    std::istringstream in(text);
    return MapFileLoader::ReadSettingsMap(in, KyvSettingInternal::kSettingsMapList);
}

// Only the first match changes, so the rest of the document stays as it was. The check keeps a
// case from running unnoticed on an unedited document; it is an EXPECT because ASSERT macros need
// a function that returns void.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) {
        text.replace(at, from.size(), to);
    }
    return text;
}

using SettingsMapSerializer =
    serialization::MapSerializer<std::string, serialization::StringSerializer, SettingData,
                                 KyvSettingInternal::SettingDataSerializer, MapFileLoader::SettingsMap>;

} // namespace

TEST(KyvSettingMapFiles, LoadsTheSettingsDescription) {
    auto settings = MapFileLoader::LoadSettingsMap(ModelFolder(), "settings.xml", "SettingsMap");
    ASSERT_NE(settings, nullptr);
    // GDuplexType, IBlob, IContrast and ILabel: the repeated GDuplexType replaces its first entry
    // and adds none.
    ASSERT_EQ(settings->size(), 4u);

    const SettingData& duplex = *settings->at("GDuplexType");
    EXPECT_EQ(duplex.GetValue(), "2") << "the later of two equal keys wins";
    EXPECT_EQ(duplex.GetType()->GetCompatibilityDescription(), "DRV");

    const SettingData& contrast = *settings->at("IContrast");
    EXPECT_EQ(contrast.GetValue(), "50");
    EXPECT_EQ(contrast.GetDefaultValue(), "50");
    EXPECT_TRUE(contrast.IsBound());
    EXPECT_TRUE(contrast.HasDefault());
    EXPECT_EQ(contrast.GetType()->GetAllowedValuesDescription(), "RANGE:100,0");
    EXPECT_TRUE(contrast.GetType()->IsEnabled());

    const SettingData& label = *settings->at("ILabel");
    EXPECT_EQ(label.GetValue(), "");
    EXPECT_FALSE(label.IsBound());
    EXPECT_FALSE(label.GetType()->IsEnabled());
    EXPECT_EQ(label.GetType()->GetCompatibilityDescription(), "QL1,UISettings");

    EXPECT_FALSE(settings->at("IBlob")->IsBound()) << "only \"true\" is true";

    // A file name with a relative folder, either separator.
    auto sub = MapFileLoader::LoadSettingsMap(ModelFolder(), "sub\\settings.xml", "SettingsMap");
    ASSERT_NE(sub, nullptr);
    // 60 instead of the 50 of the file one level up shows that the folder part of the name was
    // followed.
    EXPECT_EQ(sub->at("IContrast")->GetValue(), "60");
}

TEST(KyvSettingMapFiles, AnyBadItemRejectsTheWholeList) {
    const std::string text = Fixture("settings.xml");
    const std::pair<const char*, std::string> cases[] = {
        {"an item without its type", Replaced(text, "<type type=\"SettingType\"", "<kind type=\"SettingType\"")},
        {"a type without enable", Replaced(text, "<enable type=\"String\" version=\"1.0\">true</enable>", "")},
        {"a value of another kind", Replaced(text, "type=\"SettingData\"", "type=\"String\"")},
        {"bound missing", Replaced(text, "<bound type=\"String\" version=\"1.0\">true</bound>", "")},
        {"a type of another version",
         Replaced(text, "type=\"SettingType\" version=\"1.0\"", "type=\"SettingType\" version=\"1.1\"")},
        {"another list name", Replaced(text, "<SettingsMap type", "<Settings type")},
        {"not XML", text.substr(0, text.size() - 20)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReadSettings(c.second), nullptr) << c.first;
    }
    // A missing file or folder gives the same null as a malformed list, so a caller cannot tell
    // them apart by the result.
    EXPECT_EQ(MapFileLoader::LoadSettingsMap(ModelFolder(), "absent.xml", "SettingsMap"), nullptr);
    EXPECT_EQ(MapFileLoader::LoadSettingsMap(u"/nonexistent", "settings.xml", "SettingsMap"), nullptr);
}

TEST(KyvSettingMapFiles, StringListsOfTheFormatFile) {
    auto map = MapFileLoader::LoadStringMap(ModelFolder(), "formats.xml", "FmtDrvW");
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->at("GDuplexType"), "Duplex=%s");
    EXPECT_EQ(map->at(""), "Empty=%s");
    auto empty = MapFileLoader::LoadStringMap(ModelFolder(), "formats.xml", "FmtDrvR");
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->empty()) << "a list without items is an empty map";
    // Null differs from the empty map above: these names yield no list at all, while FmtDrvR is a
    // list that holds nothing.
    EXPECT_EQ(MapFileLoader::LoadStringMap(ModelFolder(), "formats.xml", "ValQL1W2"), nullptr);
    EXPECT_EQ(MapFileLoader::LoadStringMap(ModelFolder(), "formats.xml", "SettingsMap"), nullptr);
    auto registry = MapFileLoader::LoadStringMap(ModelFolder(), "registry_map.xml", "RegistryMap");
    ASSERT_NE(registry, nullptr);
    EXPECT_EQ(registry->at("IBlob"), "BinaryBlob1");
}

// The written form of a settings map (a profile): items in key order, each SettingData with its current value,
// its bound flag and its type; it reads back to the same settings and is plain XML.
TEST(KyvSettingMapFiles, SettingsRoundTrip) {
    auto settings = MapFileLoader::LoadSettingsMap(ModelFolder(), "settings.xml", "SettingsMap");
    ASSERT_NE(settings, nullptr);
    // The new value differs from the 50 in the file, so finding 75 in the output proves that the
    // current value is written and not the loaded one.
    settings->at("IContrast")->ForceValue("75");

    std::ostringstream out;
    ASSERT_TRUE(SettingsMapSerializer().SerializeToStream(*settings, KyvSettingInternal::kSettingsMapList, out));
    const std::string text = out.str();
    EXPECT_LT(text.find("GDuplexType"), text.find("IBlob"));
    EXPECT_LT(text.find("IBlob"), text.find("IContrast"));
    EXPECT_LT(text.find("IContrast"), text.find("ILabel"));
    size_t value = text.find("<value type=\"String\" version=\"1.0\">75</value>");
    ASSERT_NE(value, std::string::npos);
    // Searching from the position of the 75 skips the same tags in the items before IContrast.
    EXPECT_LT(text.find("<bound", value), text.find("<compatibility", value)) << "value, bound, then type";

    std::string folder = kyvtest::MakeTempFolder("kyvprofile.");
    {
        // The inner block closes the stream, and so flushes the file, before xmllint opens it.
        std::ofstream file(folder + "/profile.xml");
        file << text;
    }
    std::string output;
    // With --noout the exit code alone tells whether the file is well-formed. EXPECT lets the test
    // go on to remove the folder when it is not.
    EXPECT_EQ(kyvtest::RunProgram("/usr/bin/xmllint", {"--noout", folder + "/profile.xml"}, 10000, &output), 0)
        << output;
    kyvtest::RemoveTree(folder);

    auto back = ReadSettings(text);
    ASSERT_NE(back, nullptr);
    // Equal sizes rule out extra entries, and at() in the loop throws for a missing key, so
    // together they compare the full key sets.
    ASSERT_EQ(back->size(), settings->size());
    for (const auto& entry : *settings) {
        const SettingData& original = *entry.second;
        const SettingData& read = *back->at(entry.first);
        EXPECT_EQ(read.GetValue(), original.GetValue()) << entry.first;
        EXPECT_EQ(read.IsBound(), original.IsBound()) << entry.first;
        EXPECT_EQ(read.GetType()->GetCompatibilityDescription(), original.GetType()->GetCompatibilityDescription());
        EXPECT_EQ(read.GetType()->GetAllowedValuesDescription(), original.GetType()->GetAllowedValuesDescription());
        EXPECT_EQ(read.GetType()->IsEnabled(), original.GetType()->IsEnabled()) << entry.first;
    }
}
