// Sheet function requests: the request texts, the marker check, the round trip through a widget's value
// channel and the reading of entry-list answers.
#include "PagesTestSupport.h"
#include "SheetFunctionRequest.h"
#include "TestSheetUIManager.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using sheetfunction::Parameter;

TEST(SheetFunctionRequest, RequestTextsAndTheMarkerCheck) {
    struct Case {
        int function;
        QVector<Parameter> parameters;
        bool built;
        const char* text;
    };
    const Case cases[] = {
        {1001, {}, true, ";#FCT#;1001"},
        {3002, {{"groupIDList", QStringList{"1", "2"}}}, true, ";#FCT#;3002;#SEP1#;groupIDList;#SEP2#;1;#SEP3#;2"},
        {3000,
         {{"printerName", "P1"}, {"groupIDList", QStringList{"1", "5"}}},
         true,
         ";#FCT#;3000;#SEP1#;printerName;#SEP2#;P1;#SEP1#;groupIDList;#SEP2#;1;#SEP3#;5"},
        {2100,
         {{"printerName", "P 1"}, {"cmd", ""}, {"timeout", "0"}},
         true,
         ";#FCT#;2100;#SEP1#;printerName;#SEP2#;P 1;#SEP1#;cmd;#SEP2#;;#SEP1#;timeout;#SEP2#;0"},
        // A marker anywhere in a name, a value or a list element: nothing is built.
        {2100, {{"printerName", "P1"}, {"cmd", "Rfv;#SEP1#;x"}}, false, ""},
        {2104, {{"print;#SEP2#;erName", "P1"}}, false, ""},
        {3002, {{"groupIDList", QStringList{"1", "2;#SEP3#;3"}}}, false, ""},
        {2105, {{"T1", "A;#ERROR#;"}}, false, ""},
        {2105, {{"T1", ";#FCT#;1"}}, false, ""},
        {2105, {{"T1", ";#SEP"}}, true, ";#FCT#;2105;#SEP1#;T1;#SEP2#;;#SEP"},
        // A field that completes a marker with the separator joined beside it: nothing is built either.
        {2105, {{"T1", "%B12^A;#SEP1#"}, {"T2", ""}}, false, ""},
        {2105, {{"T1", "x;#FCT#"}, {"T2", ""}}, false, ""},
        {2105, {{"T1", "x;#ERROR#"}, {"T2", ""}}, false, ""},
        {2100, {{"cmd", "#SEP2#;Rfv"}}, false, ""},
        {2100, {{"cmd;#SEP2#", "Rfv"}}, false, ""},
        {2100, {{"printerName", "P1"}, {"#SEP1#;cmd", "Rfv"}}, false, ""},
        {3002, {{"groupIDList", QStringList{"1;#SEP3#", "2"}}}, false, ""},
        {3002, {{"groupIDList", QStringList{"1", "#SEP3#;2"}}}, false, ""},
        {3002, {{"groupIDList", QStringList{"1;#SEP2#", "2"}}}, false, ""},
        // The end of the request is no join: a last value ending in a marker's head is read back as it is.
        {2105, {{"T1", "A;#SEP1#"}}, true, ";#FCT#;2105;#SEP1#;T1;#SEP2#;A;#SEP1#"},
        // Ordinary texts with ";" and "#" pass.
        {2105,
         {{"T1", "%B1234^DOE/J^2512?;"}, {"T2", ";1234=5678?"}, {"T3", "#;#"}},
         true,
         ";#FCT#;2105;#SEP1#;T1;#SEP2#;%B1234^DOE/J^2512?;;#SEP1#;T2;#SEP2#;;1234=5678?;#SEP1#;T3;#SEP2#;#;#"},
        {2100,
         {{"cmd", "Rfv;#"}, {"#n;", "SEP1#;"}, {"x", QStringList{"#SEP3", ";#", "#;"}}},
         true,
         ";#FCT#;2100;#SEP1#;cmd;#SEP2#;Rfv;#;#SEP1#;#n;;#SEP2#;SEP1#;;#SEP1#;x;#SEP2#;#SEP3;#SEP3#;;#;#SEP3#;#;"},
    };
    for (const Case& c : cases) {
        QString request = "stale";
        EXPECT_EQ(sheetfunction::BuildRequest(c.function, c.parameters, &request), c.built) << c.text;
        EXPECT_EQ(request, QString(c.text));
    }
}

TEST(SheetFunctionRequest, RoundTripThroughTheValueChannel) {
    pagestest::TestHost host;
    QStringList names;
    QStringList values;
    TestSheetUIManager widget(&host, &names, &values);
    QString value;
    QString handBack; // what the frame hands back into the widget's value
    bool frameAnswers = true;
    QStringList seen;
    QObject::connect(&widget, &ISheetUIManager::SignalSetValue, [&](const QString& request) {
        seen << request;
        EXPECT_EQ(value, request); // the value holds the request while it is out
        if (frameAnswers) {
            value = handBack;
        }
    });
    struct Case {
        const char* what;
        bool answers;
        QString handed;
        sheetfunction::Expect expect;
        bool answered;
    };
    const QString request = ";#FCT#;3003;#SEP1#;printerName;#SEP2#;P1";
    const Case cases[] = {
        {"no frame answer", false, "", sheetfunction::Expect::AnyText, false},
        {"request handed back", true, request, sheetfunction::Expect::AnyText, false},
        {"empty answer to an action", true, "", sheetfunction::Expect::AnyText, true},
        {"empty answer to an entry reader", true, "", sheetfunction::Expect::Entries, false},
        {"text", true, "done", sheetfunction::Expect::Entries, true},
    };
    for (const Case& c : cases) {
        frameAnswers = c.answers;
        handBack = c.handed;
        QString answer = "stale";
        EXPECT_EQ(sheetfunction::Send(&widget, value, request, c.expect, &answer), c.answered) << c.what;
        EXPECT_EQ(answer, c.answered ? c.handed : QString()) << c.what;
        EXPECT_TRUE(value.isEmpty()) << c.what; // emptied whatever the answer
    }
    seen.clear();
    QString answer;
    EXPECT_FALSE(
        sheetfunction::Request(&widget, value, 2100, {{"cmd", "a;#SEP2#;b"}}, sheetfunction::Expect::AnyText, &answer));
    EXPECT_TRUE(seen.isEmpty()); // refused requests are never sent
}

QString Encode(const QString& text) {
    return QString::fromLatin1(text.toUtf8().toBase64());
}

TEST(SheetFunctionRequest, EntryListAnswers) {
    const sheetfunction::EntryList list = sheetfunction::ReadEntryList(
        Encode("1_2;#SEP2#;Kyvern Duvo;#SEP1#;1_2;#SEP2#;second;#SEP1#;bad;#SEP2#;a;#SEP2#;b;#SEP1#;"
               "3_7;#SEP2#;X;#SEP3#;;#SEP3#;Y;#SEP1#;noValue;#SEP1#;2_1;#SEP2#;Łódź"));
    EXPECT_EQ(list.names, (QStringList{"1_2", "1_2", "3_7", "2_1"}));
    QString value;
    ASSERT_TRUE(list.Find(sheetfunction::ItemName(1, 2), &value));
    EXPECT_EQ(value, "Kyvern Duvo"); // the first of two entries wins
    ASSERT_TRUE(list.Find("3_7", &value));
    EXPECT_EQ(sheetfunction::SplitList(value, true), (QStringList{"X", "Y"}));
    EXPECT_EQ(sheetfunction::SplitList(value, false), (QStringList{"X", "", "Y"}));
    ASSERT_TRUE(list.Find("2_1", &value));
    EXPECT_EQ(value, QString::fromUtf8("Łódź"));
    EXPECT_FALSE(list.Find("bad", &value));
    EXPECT_FALSE(list.Find("1_3", &value));
    EXPECT_TRUE(sheetfunction::ReadEntryList("not base64 !").names.isEmpty());
    EXPECT_TRUE(sheetfunction::ReadEntryList("").names.isEmpty());
}

} // namespace
