/*
 * Checks SettingType from the outside: each object is built from a compatibility text, an
 * allowed-values text and an enabled flag, then asked which values and connectors it accepts. Both
 * texts are split into parts, and the answers depend on those parts. A malformed description does
 * not stop construction; the object refuses the values tried on it and logs a warning. The last
 * test reads those warnings through a LogCapture, which has to exist before the object it watches
 * is built.
 */
#include "LogCapture.h"
#include "Setting/SettingType/SettingType.h"

#include "KyvBase.h"

#include <gtest/gtest.h>

using KyvSettingInternal::ConnectorDescriptor;
using KyvSettingInternal::SettingType;

TEST(KyvSettingType, AllowedValues) {
    struct Case {
        const char* allowed;
        const char* value;
        bool invalid;
    };
    // RANGE bounds are inclusive and may come in either order, so "100,0" accepts 0 to 100. Only
    // the leading number counts: " 50" and "50a" pass as 50, while "a50" and "" have none and are
    // refused. LIST compares whole items with case; "LIST:" holds one empty item, so "" passes and
    // "A" does not.
    const Case cases[] = {
        {"RANGE:100,0", "0", false},
        {"RANGE:100,0", "50", false},
        {"RANGE:100,0", "100", false},
        {"RANGE:100,0", "101", true},
        {"RANGE:100,0", "-1", true},
        {"RANGE:100,0", " 50", false},
        {"RANGE:100,0", "50a", false},
        {"RANGE:100,0", "a50", true},
        {"RANGE:100,0", "", true},
        {"RANGE:0,100", "+7", false},
        {"RANGE:-5,5", "-5", false},
        {"RANGE:-5,5", "-6", true},
        {"RANGE:0,100", "99999999999", true},
        {"RANGE:0,x", "5", true},
        {"RANGE: 0, 10", "10", false},
        {"RANGE:0,10,20", "5", true},
        {"RANGE:5", "5", true},
        {"LIST:A,B", "A", false},
        {"LIST:A,B", "B", false},
        {"LIST:A,B", "a", true},
        {"LIST:A,B", "", true},
        {"LIST:A,B", "A,B", true},
        {"LIST:", "", false},
        {"LIST:", "A", true},
        {"LIST:A,,B", "", false},
        {"TEXT", "", false},
        {"TEXT", "anything at all", false},
        {"BLOB", "", false},
        {"BLOB", "QUJD", false},
        {"RANGE", "5", true},
        {"", "", true},
        {"OTHER:1,2", "1", true},
        {"TEXT:", "x", false},
        {"text", "x", true},
    };
    for (const Case& c : cases) {
        SettingType type("DRV", c.allowed, true);
        // The quotes around the value make an empty text or a leading blank visible in a failure
        // message.
        EXPECT_EQ(type.IsInvalid(c.value), c.invalid) << c.allowed << " / '" << c.value << "'";
    }
}

TEST(KyvSettingType, DescriptionsAreSplit) {
    // The empty entry between the two semicolons is kept, so later entries hold their positions.
    SettingType type("DRV;;PRN", "LIST:A,B,C", false);
    EXPECT_EQ(type.GetCompatibilityList(), (std::vector<std::string>{"DRV", "", "PRN"}));
    EXPECT_EQ(type.GetAllowedValues(), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(type.GetValueKind(), "LIST");
    EXPECT_EQ(type.GetCompatibilityDescription(), "DRV;;PRN");
    EXPECT_EQ(type.GetAllowedValuesDescription(), "LIST:A,B,C");
    EXPECT_FALSE(type.IsEnabled());
    SettingType text("PRN", "TEXT", true);
    EXPECT_EQ(text.GetValueKind(), "TEXT");
    EXPECT_TRUE(text.GetAllowedValues().empty());
    // Only the first colon ends the kind; later ones belong to the items.
    SettingType colons("PRN", "LIST:a:b,c", true);
    EXPECT_EQ(colons.GetAllowedValues(), (std::vector<std::string>{"a:b", "c"}));
}

TEST(KyvSettingType, Compatibility) {
    // Semicolons separate entries, while a comma belongs to one descriptor: "REG,UISettings" is a
    // single entry that plain "REG" does not match. An empty part after the comma counts as none,
    // so "PRN," equals "PRN".
    SettingType type("DRV;PRN;REG,UISettings", "TEXT", true);
    EXPECT_TRUE(type.IsCompatible(ConnectorDescriptor("DRV")));
    EXPECT_TRUE(type.IsCompatible(ConnectorDescriptor("PRN")));
    EXPECT_TRUE(type.IsCompatible(ConnectorDescriptor("PRN,")));
    EXPECT_TRUE(type.IsCompatible(ConnectorDescriptor("REG,UISettings")));
    EXPECT_FALSE(type.IsCompatible(ConnectorDescriptor("DRV,X")));
    EXPECT_FALSE(type.IsCompatible(ConnectorDescriptor("VAR")));
    EXPECT_FALSE(type.IsCompatible(ConnectorDescriptor("REG")));
    EXPECT_FALSE(SettingType("", "TEXT", true).IsCompatible(ConnectorDescriptor("DRV")));
    EXPECT_TRUE(SettingType("UNDEFINED", "TEXT", true).IsCompatible(ConnectorDescriptor("prn")));
}

TEST(KyvSettingType, WarningsInTheLibrarysMessageForm) {
    kyvsettingtest::LogCapture log;
    SettingType empty("", "", true);
    EXPECT_TRUE(log.Contains(KYVBASE_LOG_WARNING, "SettingType::SettingType : empty Compatibility Descriptor"));
    EXPECT_TRUE(log.Contains(KYVBASE_LOG_WARNING, "SettingType::SettingType : empty Allowed Values description"));
    // This warning comes from the query, not from the constructor.
    EXPECT_TRUE(empty.IsInvalid("x"));
    EXPECT_TRUE(log.Contains(KYVBASE_LOG_WARNING, "SettingType::SettingType : empty allowed values list"));

    log.Clear();
    SettingType noColon("DRV", "RANGE", true);
    // An assertion, because the next line reads element 0.
    ASSERT_EQ(log.Lines().size(), 1u);
    const std::string& line = log.Lines()[0].text;
    // Searching backwards from position 0 tests the prefix alone; the pointer value that follows
    // differs between runs.
    EXPECT_EQ(
        line.rfind(
            "KyvSetting| *** SettingType::SettingType : invalid Allowed Values description *** |Ver:3.20.0.254|Ptr:",
            0),
        0u)
        << line;
    EXPECT_NE(line.find("|File:"), std::string::npos);
    EXPECT_NE(line.find("SettingType.cpp("), std::string::npos);

    log.Clear();
    SettingType("DRV", "RANGE:1,2,3", true).IsInvalid("2");
    EXPECT_TRUE(log.Contains(KYVBASE_LOG_WARNING,
                             "SettingType::IsInvalidInteger : invalid Allowed Values description (list size)"));
    SettingType("DRV", "RANGE:1,2", true).IsInvalid("x");
    EXPECT_TRUE(log.Contains(KYVBASE_LOG_WARNING,
                             "SettingType::IsInvalidInteger : invalid Allowed Values description (conversion)"));

    log.Clear();
    // The counterpart of the cases above: a well-formed description and an accepted value must log
    // nothing.
    SettingType fine("DRV;PRN", "LIST:A", true);
    fine.IsInvalid("A");
    EXPECT_TRUE(log.Lines().empty());
}
