// The request codes all requesters share, and the reading of a function request.
#include "BehaviorCodes.h"

#include <gtest/gtest.h>

#include <set>

using namespace coreservices;

// Checks a table of function codes, walked from FunctionCodesBegin to FunctionCodesEnd and
// searched with FindFunctionCode, and the parser that turns one request text into a code with two
// parallel lists of names and values. The first test walks the table for order and size, then
// looks up sample rows and absent codes. The second feeds the parser well-formed and malformed
// texts, then questions the result through HasExactly and Value. The tests share no state, so
// their order does not matter.
TEST(BehaviorCodes, MethodNamesAndTheFunctionTableHoldTheirCountsAndNames) {
    // A number without a name gives a null pointer, so a caller has to test the result before
    // building a string from it.
    EXPECT_EQ(MethodName(0), nullptr);
    EXPECT_EQ(MethodName(18), nullptr);
    EXPECT_EQ(std::u16string(MethodName(M_SETVALUE)), u"M_SETVALUE");
    EXPECT_EQ(std::u16string(MethodName(M_CONNECTNTF)), u"M_CONNECTNTF");
    EXPECT_EQ(std::u16string(MethodName(M_DISCONNECTNTF)), u"M_DISCONNECTNTF");
    EXPECT_EQ(std::u16string(MethodName(M_GETCMPDESCRIPTION)), u"M_GETCMPDESCRIPTION");

    // Starting from 0 makes the strict comparison demand a positive first code; strictly rising
    // codes also rule out duplicates.
    int previous = 0;
    int entries = 0;
    for (const FunctionCodeEntry* entry = FunctionCodesBegin(); entry != FunctionCodesEnd(); ++entry, ++entries) {
        EXPECT_GT(entry->code, previous);
        previous = entry->code;
        // The set drops repeats, so equal sizes mean that no argument name occurs twice in one
        // row.
        std::set<std::string> names(entry->names.begin(), entry->names.end());
        EXPECT_EQ(names.size(), entry->names.size()) << entry->code;
        // The prompting command alone takes an optional third value.
        EXPECT_EQ(entry->count, entry->code == 2100 ? -1 : static_cast<int>(entry->names.size())) << entry->code;
    }
    // Adding or removing a table row means changing this number as well.
    EXPECT_EQ(entries, 37);

    const struct {
        int code;
        const char16_t* name;
        const char16_t* branch;
        int count;
    } cases[] = {
        {1000, u"M_LOAD", u"SingleSettingMgrBehavior", 1},
        {1003, u"M_REFRESHSUPRIBBON", u"SingleSettingMgrBehavior", 2},
        {1004, u"M_REFRESH", u"SingleSettingMgrBehavior", 2},
        {2105, u"M_WRITEMAG", u"DeviceCom01Behavior", 9},
        {3001, u"M_GETREPORT", u"Info01Behavior", 0},
        {4002, u"M_REFRESHSTDBY", u"Standby01Behavior", 6},
        {5001, u"M_APPLY", u"Lamination01Behavior", 11},
        {5006, u"M_GETREPORT", u"Lamination01Behavior", 0},
    };
    for (const auto& c : cases) {
        // The ASSERT leaves the test on a null entry, because the lines after it dereference the
        // pointer.
        const FunctionCodeEntry* entry = FindFunctionCode(c.code);
        ASSERT_NE(entry, nullptr) << c.code;
        EXPECT_EQ(std::u16string(entry->name), c.name) << c.code;
        EXPECT_EQ(std::u16string(entry->branch), c.branch) << c.code;
        EXPECT_EQ(entry->count, c.count) << c.code;
    }
    // 999 and 1005 lie right beside the known codes 1000 and 1004, so a lookup that settled for
    // the nearest row would fail here.
    for (int none : {0, 999, 1005, 2007, 3004, 4003, 5007}) {
        EXPECT_EQ(FindFunctionCode(none), nullptr) << none;
    }
}

TEST(BehaviorCodes, FunctionRequestsReadTheirCodeAndOnlyWholePairs) {
    const struct {
        const char* what;
        QString text;
        int code;
        QStringList names;
        QStringList values;
    } cases[] = {
        {"no pair", ";#FCT#;1001", 1001, {}, {}},
        {"two pairs",
         ";#FCT#;1003;#SEP1#;printerName;#SEP2#;P1;#SEP1#;isAtStart;#SEP2#;1",
         1003,
         {"printerName", "isAtStart"},
         {"P1", "1"}},
        {"empty name and value kept", ";#FCT#;1000;#SEP1#;;#SEP2#;", 1000, {""}, {""}},
        {"pair without separator dropped", ";#FCT#;1002;#SEP1#;inbuffer", 1002, {}, {}},
        {"value holding the separator dropped", ";#FCT#;1000;#SEP1#;inbuffer;#SEP2#;a;#SEP2#;b", 1000, {}, {}},
        {"empty part dropped", ";#FCT#;1001;#SEP1#;", 1001, {}, {}},
        {"list value kept whole",
         ";#FCT#;3000;#SEP1#;groupIDList;#SEP2#;1;#SEP3#;2",
         3000,
         {"groupIDList"},
         {"1;#SEP3#;2"}},
        {"code without marker", "1004", 1004, {}, {}},
        {"markers removed anywhere", ";#FCT#;10;#FCT#;01", 1001, {}, {}},
        {"not a number", ";#FCT#;abc;#SEP1#;a;#SEP2#;b", 0, {"a"}, {"b"}},
        {"empty text", "", 0, {}, {}},
        {"separators are case-sensitive", ";#FCT#;1000;#sep1#;inbuffer;#SEP2#;x", 0, {}, {}},
    };
    // Comparing whole lists also proves that a dropped pair leaves neither a name nor a value
    // behind, which keeps the two lists aligned by index.
    for (const auto& c : cases) {
        FunctionRequest request = ParseFunctionRequest(c.text);
        EXPECT_EQ(request.code, c.code) << c.what;
        EXPECT_EQ(request.names, c.names) << c.what;
        EXPECT_EQ(request.values, c.values) << c.what;
    }

    // Names in any order, each once, and no other; a value from the first pair of its name.
    FunctionRequest reversed =
        ParseFunctionRequest(";#FCT#;1003;#SEP1#;isAtStart;#SEP2#;1;#SEP1#;printerName;#SEP2#;P");
    EXPECT_TRUE(reversed.HasExactly({"printerName", "isAtStart"}));
    EXPECT_FALSE(reversed.HasExactly({"printerName"}));
    EXPECT_FALSE(reversed.HasExactly({"printerName", "isAtStart", "x"}));
    EXPECT_EQ(reversed.Value("printerName"), "P");
    FunctionRequest twice = ParseFunctionRequest(";#FCT#;1000;#SEP1#;inbuffer;#SEP2#;a;#SEP1#;inbuffer;#SEP2#;b");
    // Value still answers "a" for a doubled name, so only HasExactly tells a caller that the name
    // came twice.
    EXPECT_FALSE(twice.HasExactly({"inbuffer"}));
    EXPECT_EQ(twice.Value("inbuffer"), "a");
    EXPECT_FALSE(ParseFunctionRequest(";#FCT#;1000;#SEP1#;Inbuffer;#SEP2#;a").HasExactly({"inbuffer"}));
}
