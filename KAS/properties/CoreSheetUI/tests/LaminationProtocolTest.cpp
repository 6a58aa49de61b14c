// The laminator requests without a window: the texts put on the wire, and which answers count, through a
// transport that records each request and hands back a scripted answer.
#include "LaminationProtocol.h"

#include <QByteArray>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <vector>

namespace {

using lamination::LaminationProtocol;

// UTF-8 first, then Base64, whose output is plain ASCII, so the Latin-1 conversion loses nothing.
QString Encode(const QString& text) {
    return QString::fromLatin1(text.toUtf8().toBase64());
}

// pairs as "key=value", joined into an answer the way the service writes it.
QString Answer(const QStringList& pairs) {
    QStringList parts;
    for (const QString& pair : pairs) {
        // Only the first "=" splits a pair; a later one would stay in the value. "4=0" becomes
        // "4;#SEP2#;0". An empty list gives an empty answer, since Base64 of nothing is nothing.
        parts << pair.section('=', 0, 0) + ";#SEP2#;" + pair.section('=', 1);
    }
    return Encode(parts.join(";#SEP1#;"));
}

// Twelve pairs with the keys 1 to 12, the number a read answer must have. "07" keeps its leading
// zero on purpose: the reading has to return coefficients as received.
QStringList ReadPairs(const QString& status) {
    return {"1=" + status, "2=RV", "3=A", "4=0",   "5=LF",  "6=Film label",
            "7=07",        "8=8",  "9=9", "10=10", "11=11", "12=D"};
}

// Stands in for the transport. The function it hands out refers to this object, so a Recorder must
// outlive the protocols made from it.
struct Recorder {
    QStringList requests;
    bool answered = true;
    QString answer;

    LaminationProtocol Protocol() {
        return LaminationProtocol(
            [this](int function, const QVector<sheetfunction::Parameter>& parameters, QString* text) {
                QString request;
                sheetfunction::BuildRequest(function, parameters, &request);
                requests << request;
                *text = answer;
                // The text is filled in even when answered is false. The "no answer" case thus
                // carries a perfectly good text and shows that the return value alone rejects it.
                return answered;
            });
    }
};

TEST(LaminationProtocol, RequestTexts) {
    Recorder recorder;
    const LaminationProtocol protocol = recorder.Protocol();
    protocol.Read("Card P1", "2", false);
    protocol.Read("Card P1", "1", true);
    lamination::LaminatorSettings settings;
    settings.mode = "VF";
    settings.notification = false;
    settings.alternate = true;
    for (int i = 0; i < lamination::kCoefficientCount; ++i) {
        // Gives 20, 19, 18, 17, 16: five different values, so a swapped pair would show in the
        // request, where they appear under the keys 3 to 7.
        settings.coefficients[i] = 20 - i;
    }
    protocol.Write("Card P1", "1", settings, true);
    int coefficients[lamination::kCardTypeCoefficientCount] = {};
    protocol.CardTypeDefaults("R", "", "PVC", coefficients); // no film type read yet: the codes joined
    protocol.CardTypeDefaults("RV", "LF", "PET", coefficients);
    // Flags go out in two forms: standAlone as 0 or 1, while in the write request notification
    // false is "S" and alternate true is "D". The standAlone pair comes last, after the numbered
    // settings.
    const QStringList expected = {
        ";#FCT#;5000;#SEP1#;printerName;#SEP2#;Card P1;#SEP1#;laminatorID;#SEP2#;2;#SEP1#;standAlone;#SEP2#;0",
        ";#FCT#;5000;#SEP1#;printerName;#SEP2#;Card P1;#SEP1#;laminatorID;#SEP2#;1;#SEP1#;standAlone;#SEP2#;1",
        ";#FCT#;5001;#SEP1#;printerName;#SEP2#;Card P1;#SEP1#;laminatorID;#SEP2#;1;#SEP1#;1;#SEP2#;VF;#SEP1#;"
        "2;#SEP2#;S;#SEP1#;3;#SEP2#;20;#SEP1#;4;#SEP2#;19;#SEP1#;5;#SEP2#;18;#SEP1#;6;#SEP2#;17;#SEP1#;7;#SEP2#;16;"
        "#SEP1#;8;#SEP2#;D;#SEP1#;standAlone;#SEP2#;1",
        ";#FCT#;5002;#SEP1#;1;#SEP2#;RPVC",
        ";#FCT#;5002;#SEP1#;1;#SEP2#;RVLFPET",
    };
    EXPECT_EQ(recorder.requests, expected);
}

TEST(LaminationProtocol, ReadAnswers) {
    QStringList missingTwelve = ReadPairs("2");
    // Replacing the last pair keeps the count at twelve, so only a check of the keys themselves
    // can reject this answer.
    missingTwelve.last() = "1=2"; // twelve pairs, "1" twice, "12" absent
    QStringList reordered = ReadPairs("2");
    std::reverse(reordered.begin(), reordered.end());
    struct Case {
        const char* what;
        bool answered;
        QString answer;
        int status;
        bool ready;
    };
    // A status of -1 means the answer did not count at all. With twelve correct keys the status is
    // taken as a number, "x" giving 0, but ready needs the exact text "2": "02" yields status 2
    // and is still not ready.
    const Case cases[] = {
        {"ready", true, Answer(ReadPairs("2")), 2, true},
        {"pairs in any order", true, Answer(reordered), 2, true},
        {"status 0", true, Answer(ReadPairs("0")), 0, false},
        {"film error", true, Answer(ReadPairs("1")), 1, false},
        {"not readable", true, Answer(ReadPairs("3")), 3, false},
        {"status not a number", true, Answer(ReadPairs("x")), 0, false},
        {"2 but not exactly", true, Answer(ReadPairs("02")), 2, false},
        {"11 pairs", true, Answer(ReadPairs("2").mid(0, 11)), -1, false},
        {"13 pairs", true, Answer(ReadPairs("2") << "13=x"), -1, false},
        {"key 12 missing", true, Answer(missingTwelve), -1, false},
        {"not Base64", true, "%%%", -1, false},
        {"empty answer", true, "", -1, false},
        {"no answer", false, Answer(ReadPairs("2")), -1, false},
    };
    for (const Case& c : cases) {
        Recorder recorder;
        recorder.answered = c.answered;
        recorder.answer = c.answer;
        const lamination::LaminatorReading reading = recorder.Protocol().Read("Card P1", "1", false);
        EXPECT_EQ(reading.status, c.status) << c.what;
        EXPECT_EQ(reading.ready, c.ready) << c.what;
        // Settings come only with a ready answer.
        EXPECT_EQ(reading.filmType, c.ready ? "LF" : "") << c.what;
    }
    // Feeds the decoded pairs straight to ReadingOf, without a transport. The twelfth pair is
    // swapped from "D" to "I", which must turn alternate off.
    const lamination::LaminatorReading reading =
        LaminationProtocol::ReadingOf(sheetfunction::ReadEntryList(Answer(ReadPairs("2").mid(0, 11) << "12=I")));
    EXPECT_EQ(reading.mode, "RV");
    EXPECT_TRUE(reading.notification);
    EXPECT_FALSE(reading.alternate);
    EXPECT_EQ(reading.filmLabel, "Film label");
    EXPECT_EQ(QStringList(std::begin(reading.coefficients), std::end(reading.coefficients)),
              (QStringList{"07", "8", "9", "10", "11"})); // as received
}

TEST(LaminationProtocol, WriteAndCardTypeAnswers) {
    struct WriteCase {
        QString answer;
        int status;
    };
    // A write answer counts only if it is a single pair with the key "1". A second pair spoils it
    // even when the first one is right.
    const WriteCase writes[] = {
        {Answer({"1=2"}), 2},         {Answer({"1=0"}), 0}, {Answer({"2=2"}), -1},
        {Answer({"1=2", "2=x"}), -1}, {Answer({}), -1},     {"", -1},
    };
    for (const WriteCase& c : writes) {
        EXPECT_EQ(LaminationProtocol::WriteStatusOf(sheetfunction::ReadEntryList(c.answer)), c.status)
            << c.answer.toStdString();
    }
    // The default answer is empty here too; what matters is that a transport reporting failure
    // gives -1, the same status as an answer that does not count.
    Recorder silent;
    silent.answered = false;
    EXPECT_EQ(silent.Protocol().Write("Card P1", "1", {}, false), -1);

    struct DefaultsCase {
        const char* what;
        QStringList pairs;
        bool taken;
    };
    // Exactly the keys 1 to 4 are required, in whatever order. "key 4 missing" has the right
    // number of pairs and fails on the key 5.
    const DefaultsCase defaults[] = {
        {"four", {"1=8", "2=9", "3=10", "4=11"}, true},
        {"any order", {"4=11", "2=9", "1=8", "3=10"}, true},
        {"three", {"1=8", "2=9", "3=10"}, false},
        {"five", {"1=8", "2=9", "3=10", "4=11", "5=12"}, false},
        {"key 4 missing", {"1=8", "2=9", "3=10", "5=11"}, false},
    };
    for (const DefaultsCase& c : defaults) {
        Recorder recorder;
        recorder.answer = Answer(c.pairs);
        // The array starts as 1 to 4, values found in none of the answers under test, so a refused
        // answer that wrote even one element would be noticed.
        int coefficients[lamination::kCardTypeCoefficientCount] = {1, 2, 3, 4};
        EXPECT_EQ(recorder.Protocol().CardTypeDefaults("R", "", "PVC", coefficients), c.taken) << c.what;
        const std::vector<int> expected = c.taken ? std::vector<int>{8, 9, 10, 11} : std::vector<int>{1, 2, 3, 4};
        EXPECT_EQ(std::vector<int>(std::begin(coefficients), std::end(coefficients)), expected) << c.what;
    }
}

} // namespace
