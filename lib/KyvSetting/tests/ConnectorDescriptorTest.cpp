/*
 * Checks that a connector text splits at its first comma into a kind number and a qualifier, and
 * that the two join back into text, with kind 8 for whatever matches no kind exactly.
 */
#include "Setting/ConnectorDescriptor.h"

#include <gtest/gtest.h>

using KyvSettingInternal::ConnectorDescriptor;

TEST(KyvSettingConnectorDescriptor, TextsKindsAndQualifiers) {
    struct Case {
        const char* text;
        int kind;
        const char* qualifier;
        const char* asText;
    };
    // Matching is exact, so "prn" and "PRN " give kind 8. "REG,UISettings,X" keeps "UISettings,X"
    // as one qualifier, and ",Q" keeps "Q" although its text becomes "UNDEFINED".
    const Case cases[] = {
        {"PRN", 0, "", "PRN"},
        {"DRV", 1, "", "DRV"},
        {"QL1,UISettings", 2, "UISettings", "QL1,UISettings"},
        {"REG,UISettings,X", 3, "UISettings,X", "REG,UISettings,X"},
        {"DEV", 4, "", "DEV"},
        {"DEVG", 5, "", "DEVG"},
        {"DRVP", 6, "", "DRVP"},
        {"VAR", 7, "", "VAR"},
        {"prn", 8, "", "UNDEFINED"},
        {"PRN,", 0, "", "PRN"},
        {"PRN ", 8, "", "UNDEFINED"},
        {"XYZ,qualifier", 8, "qualifier", "UNDEFINED"},
        {"", 8, "", "UNDEFINED"},
        {",Q", 8, "Q", "UNDEFINED"},
    };
    for (const Case& c : cases) {
        ConnectorDescriptor descriptor(c.text);
        EXPECT_EQ(descriptor.GetKind(), c.kind) << c.text;
        EXPECT_EQ(descriptor.GetQualifier(), c.qualifier) << c.text;
        EXPECT_EQ(descriptor.ToString(), c.asText) << c.text;
    }
    EXPECT_EQ(ConnectorDescriptor(3, "Q").ToString(), "REG,Q");
    EXPECT_EQ(ConnectorDescriptor(42, "Q").GetKind(), ConnectorDescriptor::kUndefined);
    EXPECT_STREQ(ConnectorDescriptor::KindName(-1), "UNDEFINED");
}
