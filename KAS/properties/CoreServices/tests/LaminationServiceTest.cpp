// The laminator service without a printer: its frame, initialisation from its parameters and matrix file,
// the function-request reader, the matrix lookup, the criticity ranges, the status table, the unit
// conversion and the report; and the standby service's refusals.
#include "Lamination01ServiceManager.h"
#include "LaminationTestSupport.h"
#include "Standby01ServiceManager.h"
#include "TestLogger.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

using coreservices::Lamination01ServiceManager;
using coreservicestest::Exchange;
using coreservicestest::Execute;
using coreservicestest::Function;
using coreservicestest::Items;

namespace {

// Drives the laminator service, and at the end the standby service, through their request entry
// point and checks the answers, the stored state and the log. Each fixture test gets a fresh
// folder with a matrix file, a full parameter set and a service that is built but not yet
// initialised. Requests that go through ExecuteRequest need Initialize first, while the
// function-request reader, the criticity ranges and the status table are called without it. Tests
// that need a different setup change a copy of the parameters, the matrix file or the host's
// texts.
class LaminationService : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.isValid());
        // The lines cover the loader's cases: a plain line with key "abc", lines of six and eight
        // fields that must be dropped, a second "abc" spelled "a" + "bc" + "" with a CRLF ending,
        // four empty values, and a key with an empty third part. Changing a line changes what the
        // matrix test expects.
        WriteMatrix("a,b,c,1,2,3,4\n"
                    "x,y,z,5,6,7\n"
                    "x,y,z,5,6,7,8,9\n"
                    "a,bc,,9,8,7,6\r\n"
                    "p,q,r,,,,\n"
                    "k,1,,10,20,30,40\n");
        // The lists must be filled before Make, which hands them to the constructor.
        coreservicestest::LaminationParameters(&names_, &values_);
        service_ = Make();
    }

    std::unique_ptr<Lamination01ServiceManager> Make() {
        return std::make_unique<Lamination01ServiceManager>(&host_, names_, values_, nullptr);
    }
    void WriteMatrix(const QByteArray& text) {
        // Opening with WriteOnly truncates, so a second call replaces the whole matrix. A failed
        // assertion here leaves only this helper, not the calling test.
        QFile file(folder_.path() + "/LaminationMatrix.csv");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    // The declaration order matters: host_ is built from the logger's address and the folder's
    // path, so both must come before it. service_ stands last and is therefore destroyed first,
    // while the host it was given still exists.
    QTemporaryDir folder_;
    coreservicestest::TestLogger logger_;
    coreservicestest::LaminationHost host_{&logger_, folder_.path()};
    QStringList names_;
    QStringList values_;
    std::unique_ptr<Lamination01ServiceManager> service_;
};

TEST_F(LaminationService, FrameRefusesUntilInitializedAndAnswersFailuresWithType3) {
    QString answer = "untouched";
    const QString body = "<x/>";
    // Before Initialize the same call is refused whatever the body. The next line sends a
    // well-formed 5005 request and still gets no answer text at all, not even a type 3 answer.
    EXPECT_FALSE(service_->ExecuteRequest(body, {}, {}, answer));
    EXPECT_EQ(Execute(*service_, {}, {}, 3, {coreservicestest::FunctionText(5005)}).text, "");
    ASSERT_TRUE(service_->Initialize());
    // A second Initialize succeeds as well but does no new work: the pass entry is counted once in
    // the log.
    ASSERT_TRUE(service_->Initialize());
    EXPECT_EQ(logger_.Count("[Lamination01ServiceManager] [Initialize] [pass]"), 1u);
    // Once initialised, a body that cannot be read returns false and leaves the caller's answer
    // string as it was. Type 3 answers are given only to requests that could be read.
    EXPECT_FALSE(service_->ExecuteRequest("not a body", {}, {}, answer));
    EXPECT_EQ(answer, "untouched");

    // Each row is a readable request with one thing wrong, except the last: a bare "5006" without
    // the function marker is still taken as the report request. "5006x" is not read as 5006 but as
    // function 0.
    const struct {
        const char* what;
        QStringList keys;
        int method;
        QStringList parameters;
        int type;
    } kCases[] = {
        {"unknown function", {}, 3, {";#FCT#;5007"}, 3},
        {"function 0", {}, 3, {"5006x"}, 3},
        {"header key", {"SettingKey"}, 3, {";#FCT#;5006"}, 3},
        {"two parameters", {}, 3, {";#FCT#;5006", "x"}, 3},
        {"other method", {}, 14, {}, 3},
        {"bare report code", {}, 3, {"5006"}, 2},
    };
    for (const auto& each : kCases) {
        Exchange exchange = Execute(*service_, each.keys, each.keys, each.method, each.parameters);
        EXPECT_EQ(exchange.Type(), each.type) << each.what;
        // The return value and the answer type agree: true goes with type 2, false with type 3. A
        // refusal still carries one parameter, an empty string, not an empty list.
        EXPECT_EQ(exchange.handled, each.type == 2) << each.what;
        if (each.type == 3) {
            EXPECT_EQ(exchange.Parameters(), QStringList{""}) << each.what;
        }
    }
    // A printer change keeps four values of five and empties them otherwise.
    Exchange changed = Execute(*service_, {}, {}, 13, {"P1", "Models\\", "Model", "v4", "v5"});
    EXPECT_TRUE(changed.handled);
    EXPECT_EQ(changed.Type(), 2);
    EXPECT_EQ(changed.Parameters(), QStringList{""});
    EXPECT_EQ(service_->PrinterName(), "P1");
    EXPECT_EQ(service_->ModelPath(), "Models\\");
    EXPECT_EQ(service_->ModelName(), "Model");
    EXPECT_EQ(service_->PrinterValue4(), "v4");
    // Four parameters instead of five are no error: the request is handled, yet the stored printer
    // values are emptied, so the P1 set above is gone afterwards.
    EXPECT_TRUE(Execute(*service_, {}, {}, 13, {"P1", "a", "b", "c"}).handled);
    EXPECT_EQ(service_->PrinterName(), "");
    EXPECT_EQ(service_->PrinterValue4(), "");
    EXPECT_TRUE(logger_.Has("[DEBUG  ] [Lamination01ServiceManager] [ExecuteRequest] [Lamination01Behavior] "
                            "[M_CHANGEPRINTER] {Lamination01ServiceManager::ExecuteRequest}"));
    EXPECT_TRUE(logger_.Has("[ERROR  ] [Lamination01ServiceManager] [ExecuteRequest] [fail] "
                            "{Lamination01ServiceManager::ExecuteRequest}"));
}

TEST_F(LaminationService, InitializeNeedsTheMatrixFileAndEveryText) {
    // One parameter is broken per row. "Missing.csv" is a filled-in name for which the folder
    // holds no file, so a check for empty text alone would let it pass.
    const struct {
        const char* name;
        const char* value;
    } kBreaks[] = {
        {"matrixFilename", ""},
        {"matrixFilename", "Missing.csv"},
        {"ConnectorsDescription", ""},
        {"SelectReaderDescription", ""},
        {"SyncSelectWriterDescription", ""},
        {"textID43", ""},
        {"textID1", ""},
        {"idRangeCriIco4", ""},
    };
    for (const auto& each : kBreaks) {
        // A fresh copy for each row keeps the breaks from adding up, so a refusal can be put down
        // to the one parameter named in the row.
        QStringList values = values_;
        values[names_.indexOf(each.name)] = each.value;
        Lamination01ServiceManager service(&host_, names_, values, nullptr);
        EXPECT_FALSE(service.CheckParameters()) << each.name;
        EXPECT_FALSE(service.Initialize()) << each.name;
    }
    // The ranges play no part.
    QStringList values = values_;
    // Only the numeric bound may be empty; the icon identifier of a range, idRangeCriIco4 above,
    // may not.
    values[names_.indexOf("rangeCri2")] = "";
    EXPECT_TRUE(Lamination01ServiceManager(&host_, names_, values, nullptr).Initialize());
    EXPECT_TRUE(logger_.Has("[ERROR  ] [Lamination01ServiceManager] [Initialize] [fail] "
                            "{Lamination01ServiceManager::Initialize}"));
}

TEST_F(LaminationService, FunctionRequestsKeepWholePairsOnly) {
    // In the second row "a" has no value part and "b" has two, so both are dropped, while "c" with
    // an empty value is a whole pair and stays. Dropping a pair does not spoil the code, which is
    // still 5001.
    const struct {
        const char* text;
        int code;
        QStringList names;
        QStringList values;
    } kCases[] = {
        {";#FCT#;5004;#SEP1#;printerName;#SEP2#;P1;#SEP1#;laminatorID;#SEP2#;1",
         5004,
         {"printerName", "laminatorID"},
         {"P1", "1"}},
        {";#FCT#;5001;#SEP1#;a;#SEP1#;b;#SEP2#;1;#SEP2#;2;#SEP1#;c;#SEP2#;", 5001, {"c"}, {""}},
        {"5006", 5006, {}, {}},
        {"5006x", 0, {}, {}},
        {"", 0, {}, {}},
    };
    for (const auto& each : kCases) {
        // The outputs start with leftovers, so the rows with code 0 also prove that the reader
        // resets the code and clears both lists instead of appending or returning early.
        int code = -1;
        QStringList names = {"old"};
        QStringList values = {"old"};
        Lamination01ServiceManager::ParseFunctionRequest(each.text, code, names, values);
        EXPECT_EQ(code, each.code) << each.text;
        EXPECT_EQ(names, each.names) << each.text;
        EXPECT_EQ(values, each.values) << each.text;
    }
}

TEST_F(LaminationService, MatrixLinesOfSevenFieldsAnswerTheirFourValues) {
    ASSERT_TRUE(service_->Initialize());
    const auto& matrix = service_->Matrix();
    // The key is the first three fields joined without a separator, so "a,b,c" and "a,bc," both
    // give "abc". "xyz" is missing because its two lines have six and eight fields.
    EXPECT_EQ(matrix.keys(), (QStringList{"abc", "k1", "pqr"}));
    // Of two lines with the same key the later one wins: "9" replaces "1". Its last value is "6"
    // with no carriage return left on it.
    EXPECT_EQ(matrix["abc"].value1, "9");
    EXPECT_EQ(matrix["abc"].value4, "6");

    EXPECT_EQ(Items(Function(*service_, 5002, {"1", "k1"})), (QStringList{"10", "20", "30", "40"}));
    EXPECT_EQ(Items(Function(*service_, 5002, {"1", "pqr"})), (QStringList{"", "", "", ""}));
    // The refusals in order: the key is matched with its case, an unknown key is not answered with
    // empty values, the pair must be named "1", and a second pair is not ignored. This differs
    // from "pqr", which exists and answers four empty strings.
    for (const QStringList& refused :
         {QStringList{"1", "K1"}, QStringList{"1", "xyz"}, QStringList{"2", "k1"}, QStringList{"1", "k1", "2", "x"}}) {
        Exchange exchange = Function(*service_, 5002, refused);
        EXPECT_FALSE(exchange.handled) << refused.join(",").toStdString();
        EXPECT_EQ(exchange.Type(), 3);
    }
    // Loaded once: a changed file is not read again.
    WriteMatrix("k,1,,0,0,0,0\n");
    ASSERT_TRUE(service_->Initialize());
    EXPECT_EQ(Items(Function(*service_, 5002, {"1", "k1"})).value(0), "10");
}

TEST_F(LaminationService, CriticityRangesAndStatusTable) {
    // The bounds are 10, 20, 30 and 100, each belonging to its own range: 10 is still the first
    // icon and 11 already the second. Below 1 and above 100 the answer is the text "0", not an
    // empty string.
    const struct {
        int value;
        const char* icon;
    } kRanges[] = {{-5, "0"},
                   {0, "0"},
                   {1, "IDI_LAM_CRI1"},
                   {10, "IDI_LAM_CRI1"},
                   {11, "IDI_LAM_CRI2"},
                   {15, "IDI_LAM_CRI2"},
                   {30, "IDI_LAM_CRI3"},
                   {31, "IDI_LAM_CRI4"},
                   {100, "IDI_LAM_CRI4"},
                   {101, "0"}};
    for (const auto& each : kRanges) {
        EXPECT_EQ(service_->GetRangeCriIcon(each.value), each.icon) << each.value;
    }

    // Each bit alone chooses its row; with none the last row.
    const struct {
        int byte;
        uint8_t mask;
        int criticity;
        int text;
    } kRows[] = {
        {5, 0x20, 10, 42},  {14, 0x80, 30, 43}, {21, 0x08, 10, 3},  {21, 0x04, 10, 4},  {23, 0x20, 30, 11},
        {23, 0x10, 30, 8},  {23, 0x40, 30, 9},  {23, 0x08, 30, 16}, {23, 0x80, 30, 14}, {22, 0x10, 15, 15},
        {22, 0x40, 15, 12}, {22, 0x08, 15, 10}, {22, 0x20, 15, 8},  {22, 0x80, 15, 5},  {21, 0x40, 15, 6},
        {18, 0x80, 15, 13}, {17, 0x02, 10, 2},  {0, 0x00, 10, 1},
    };
    for (const auto& each : kRows) {
        uint8_t bytes[24] = {};
        bytes[17] = 0x08;
        // The bit is added with OR because one row uses byte 17 itself: 0x08 and 0x02 give 0x0A
        // there. A plain assignment would drop the 0x08 that the other rows run with.
        bytes[each.byte] |= each.mask;
        const auto row = Lamination01ServiceManager::LaminatorStatus(bytes);
        EXPECT_EQ(row.criticity, each.criticity) << each.byte << "/" << int(each.mask);
        EXPECT_EQ(row.textNumber, each.text) << each.byte << "/" << int(each.mask);
    }
    // The first bit set wins.
    uint8_t bytes[24] = {};
    // Order decides, not criticity: in byte 21, 0x08 alone gives text 3 with criticity 10 and 0x40
    // alone gives text 6 with 15, yet together they give 3. Byte 5 comes before both, so it must
    // be cleared to see the second choice. Reordering the checks would change the answers.
    bytes[21] = 0x08 | 0x40;
    bytes[5] = 0x20;
    EXPECT_EQ(Lamination01ServiceManager::LaminatorStatus(bytes).textNumber, 42);
    bytes[5] = 0;
    EXPECT_EQ(Lamination01ServiceManager::LaminatorStatus(bytes).textNumber, 3);
}

TEST_F(LaminationService, UnitChangeConvertsInSinglePrecisionAndTheReportShowsIt) {
    ASSERT_TRUE(service_->Initialize());
    // The texts are set after Initialize and still show up in the answers, so they are not fixed
    // at that point. The literal is split before "C" because C is a hex digit and would otherwise
    // be read as part of the \xb0 escape.
    host_.resources.texts = {{"IDS_LAM_17", QString::fromUtf8("\xc2\xb0"
                                                              "C")},
                             {"IDS_LAM_18", "F"},
                             {"IDS_LAM_19", "in"},
                             {"IDS_LAM_20", "mm"}};
    // Inputs are hundredths: 1234 is 12.34 and shows as "12.3 mm". Units 1 and 4 give millimetres,
    // 2 and 3 inches; 1 and 3 give Celsius, 2 and 4 Fahrenheit. So 2540 is 25.4 mm or 1.000 in,
    // and 10000 is 100 degrees or 212 F. Text that is no number counts as 0, which is 32 F. 1235
    // guards the single precision: the float nearest 12.35 lies just above it and rounds to 12.4,
    // while the double lies just below and would give 12.3.
    const struct {
        const char* unit;
        const char* v1;
        const char* v2;
        const char* v3;
        QStringList items;
    } kCases[] = {
        {"1",
         "1234",
         "50",
         "2540",
         {"12.3 mm", "0.5 mm",
          QString::fromUtf8("25 \xc2\xb0"
                            "C")}},
        {"1",
         "1235",
         "1245",
         "x",
         {"12.4 mm", "12.4 mm",
          QString::fromUtf8("0 \xc2\xb0"
                            "C")}},
        {"2", "2540", "x", "10000", {"1.000 in", "0.000 in", "212 F"}},
        {"3",
         "2540",
         "100",
         "10000",
         {"1.000 in", "0.039 in",
          QString::fromUtf8("100 \xc2\xb0"
                            "C")}},
        {"4", "2540", "100", "x", {"25.4 mm", "1.0 mm", "32 F"}},
    };
    for (const auto& each : kCases) {
        Exchange exchange = Function(*service_, 5005, {"unit", each.unit, "1", each.v1, "2", each.v2, "3", each.v3});
        EXPECT_TRUE(exchange.handled) << each.unit;
        EXPECT_EQ(Items(exchange), each.items) << each.unit;
    }
    // The answer travels as the Base64 of the text's UTF-8 bytes.
    EXPECT_EQ(Function(*service_, 5005, {"unit", "1", "1", "0", "2", "0", "3", "0"}).Parameters().value(0),
              QString::fromLatin1(QString::fromUtf8("1;#SEP2#;0.0 mm;#SEP1#;2;#SEP2#;0.0 mm;#SEP1#;3;#SEP2#;0 \xc2\xb0"
                                                    "C")
                                      .toUtf8()
                                      .toBase64()));
    // The two refusals treat the stored values differently. A missing pair leaves the last
    // conversion in place, "0.0 mm", whereas an unknown unit with all four pairs empties the
    // values.
    EXPECT_FALSE(Function(*service_, 5005, {"unit", "1", "1", "0", "2", "0"}).handled);
    EXPECT_EQ(service_->GetLaminatorInfo().unitValue1, "0.0 mm");
    EXPECT_FALSE(Function(*service_, 5005, {"unit", "5", "1", "0", "2", "0", "3", "0"}).handled);
    EXPECT_EQ(service_->GetLaminatorInfo().unitValue1, "");
    EXPECT_EQ(service_->GetLaminatorInfo().unitValue3, "");
}

TEST_F(LaminationService, ReportBeforeAnyInformationShowsEveryLabelWithAnEmptyValue) {
    ASSERT_TRUE(service_->Initialize());
    for (int number = 1; number <= 43; ++number) {
        host_.resources.texts.insert(QString("IDS_LAM_%1").arg(number), QString("L%1").arg(number));
    }
    // These must follow the loop, which would otherwise overwrite them with "L20", "L17" and
    // "L40".
    host_.resources.texts["IDS_LAM_20"] = "mm";
    host_.resources.texts["IDS_LAM_17"] = "C";
    host_.resources.texts["IDS_LAM_40"] = "A label that is longer than the field of the report";
    // The unit comes last here and first in the conversion test, so the pairs are found by name
    // and not by position. This request also fills the three converted values that the report
    // shows at L35 to L37.
    ASSERT_TRUE(Function(*service_, 5005, {"1", "1234", "2", "50", "3", "2540", "unit", "1"}).handled);
    Exchange report = Function(*service_, 5006);
    ASSERT_TRUE(report.handled);
    // Labels are right-aligned in 37 columns: 34 spaces plus the three characters of "L22". The
    // 51-character label is neither cut nor padded, and the headings L21 and L30 are not padded
    // either.
    const QString pad(34, ' ');
    const QString expected =
        "L21\n\n" + pad + "L22: \n" + pad + "L23: \n" + pad + "L24: \n" + pad + "L41: \n" + pad + "L25: \n" + pad +
        "L26: \n" + pad + "L27: \n" + pad + "L28: \n" + pad + "L29: \n\n\nL30\n\n" + pad + "L22: \n" + pad + "L31: \n" +
        pad + "L32: \n" + pad + "L33: \n" + pad + "L34: \n" + pad + "L35: 12.3 mm\n" + pad + "L36: 0.5 mm\n" + pad +
        "L37: 25 C\n" + pad + "L38: \n" + pad + "L39: \n" + "A label that is longer than the field of the report: \n";
    EXPECT_EQ(coreservicestest::AnswerText(report), expected);
    // The report takes no pairs; one extra pair is enough for a refusal.
    EXPECT_FALSE(Function(*service_, 5006, {"x", "1"}).handled);
}

TEST(StandbyService, RefusesOtherCodesAndParameterSetsWithType3) {
    coreservicestest::TestLogger logger;
    QTemporaryDir folder;
    coreservicestest::LaminationHost host(&logger, folder.path());
    coreservices::Standby01ServiceManager service(&host, {"isInSupervisedMode"}, {"true"}, nullptr);
    // The mode comes from the constructor's parameters and can be read before Initialize.
    EXPECT_TRUE(service.IsInSupervisedMode());
    QString answer = "untouched";
    EXPECT_FALSE(service.ExecuteRequest("<x/>", {}, {}, answer));
    EXPECT_EQ(answer, "untouched");
    ASSERT_TRUE(service.Initialize());
    // This is a complete set of six pairs for 4000; the cases below cut it to five with mid(0,
    // 10), which counts names and values, or add a seventh.
    const QStringList refresh = {
        "printerName",           "P",   "isAtStart",           "0", "sleepModeDefaultState", "1",
        "sleepModeDefaultValue", "600", "standbyDefaultState", "1", "standbyDefaultValue",   "1800"};
    const struct {
        const char* what;
        QString text;
    } kCases[] = {
        {"4003", coreservicestest::FunctionText(4003, refresh)},
        {"code 0", "x" + coreservicestest::FunctionText(4000, refresh)},
        {"five pairs", coreservicestest::FunctionText(4000, refresh.mid(0, 10))},
        {"seventh pair", coreservicestest::FunctionText(4000, refresh + QStringList{"extra", "1"})},
        {"apply with four", coreservicestest::FunctionText(4004, {"printerName", "P", "1", "1", "2", "3", "3", "0"})},
        {"delay ending the command",
         coreservicestest::FunctionText(4004, {"printerName", "P", "1", "1", "2", QString("300\r\x1b") + "Psdc;d"})},
    };
    for (const auto& each : kCases) {
        // The last row's delay begins with valid digits, but the carriage return and escape after
        // them would end one printer command and start another, so the value has to be refused as
        // a whole.
        Exchange exchange = Execute(service, {}, {}, 3, {each.text});
        EXPECT_FALSE(exchange.handled) << each.what;
        EXPECT_EQ(exchange.Type(), 3) << each.what;
        EXPECT_EQ(exchange.Parameters(), QStringList{""}) << each.what;
    }
    EXPECT_EQ(Execute(service, {}, {}, 5, {""}).Type(), 3);
    // All requests in this test are refused, so the entry shows that the debug line naming the
    // request is written even when the answer is type 3.
    EXPECT_TRUE(logger.Has("[DEBUG  ] [Standby01ServiceManager] [ExecuteRequest] [Standby01Behavior] [M_SETVALUE] "
                           "[M_APPLYSTDBY] {Standby01ServiceManager::ExecuteRequest}"));
}

} // namespace
