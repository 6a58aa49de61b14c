// The sheet frames against the scripted behaviour and the recording widget plug-ins.
#include "IPrinterItemHelperManager.h"
#include "PagesTestSupport.h"
#include "SheetUIFrameManager.h"

#include <QProcess>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

using namespace pagestest;

namespace {

// Stands in for the printer helper and answers with a folder chosen by the test, from which the
// behaviour's MappingFile is read in RefreshRules.
class ModelFolderHelper : public IPrinterItemHelperManager {
public:
    explicit ModelFolderHelper(const QString& folder) : folder_(folder) {}
    bool Initialize() override { return true; }
    QString GetPrinterName() override { return QStringLiteral("Duvo"); }
    QString GetModelPath() override { return folder_; }
    QString GetModelFileName() override { return QStringLiteral("Model.xml"); }
    QString GetSettingsFileName() override { return QString(); }
    QString GetRibbonFileName() override { return QString(); }
    QString GetFullModelPath() override { return folder_; }
    QString GetDriverTypeID() override { return QStringLiteral("1"); }
    bool HasDeviceError() override { return false; }

private:
    QString folder_;
};

// Name and value alternate. "AnswerN" is what the scripted behaviour answers to request N: 9 the
// UI state, 8 the bind state, 5 the value, 10 the allowed values, 6 the default, 3 a new value and
// 7 a new bind state. An empty answer still counts as success; a request with no AnswerN entry
// fails.
const QStringList kSettingAnswers = {"Answer9",  "2",       "Answer8", "true",    "Answer5", "stored",  "Answer10",
                                     "LIST:a,b", "Answer6", "a",       "Answer3", "",        "Answer7", ""};

class FrameTest : public ::testing::Test {
protected:
    // The plug-ins' records outlive a frame, so lines from an earlier test would otherwise show up
    // in this one.
    void SetUp() override { ClearRecords(); }
    void TearDown() override {
        frame.reset();
        item.reset();
    }
    // Builds a sheet with one scripted behaviour and returns whether its frame was created and
    // initialized. A frame whose Initialize failed is kept, so that a test can still examine it.
    bool Make(const QString& kind, const QStringList& sheetParams, const QStringList& behaviorParams,
              const QString& widgetType = QStringLiteral("rec")) {
        frame.reset(); // the frame reads its sheet item until it goes
        item.reset(MakeSheet(kind, widgetType, sheetParams, behaviorParams));
        frame = CreateSheetUIManager(&host, item.get());
        return frame != nullptr && frame->Initialize();
    }
    QStringList Widget() const { return Matching(Records(kWidgetPlugin), QStringLiteral("rec: ")); }
    // Keeps posts and gets in one list in the order they happened, which shows whether a second
    // request began before the first was answered.
    QStringList Exchanges() const {
        QStringList found;
        for (const QString& each : Records(kBehaviorPlugin)) {
            if (each.startsWith(QLatin1String("post ")) || each.startsWith(QLatin1String("get "))) {
                found.append(each);
            }
        }
        return found;
    }
    QStringList Posts() const { return Matching(Records(kBehaviorPlugin), QStringLiteral("post ")); }
    // Loaders of the same plug-in file share one root object, so this reaches the very widgets the
    // frame created. The call is direct within one thread: when it returns, the frame has handled
    // the signal.
    void Emit(const QString& value) {
        QMetaObject::invokeMethod(QPluginLoader(kWidgetPlugin).instance(), "Emit", Q_ARG(QString, "rec"),
                                  Q_ARG(QString, value));
    }
    void Refresh(bool all, const QString& serviceType, const QStringList& values) {
        frame->OnRefreshSheet(all, serviceType, 1, values);
    }
    // A refresh that was turned down leaves no OnRefreshSheet line, so this one record tells
    // whether the rules let it through.
    bool Refreshed() const { return !Matching(Widget(), QStringLiteral("rec: OnRefreshSheet")).isEmpty(); }

    TestHost host;
    // The order of these members matters: they are destroyed from the last to the first, so the
    // frame goes before the item and the host it uses.
    std::unique_ptr<SheetUIItemManager> item;
    std::unique_ptr<ISheetUIManager> frame;
};

TEST_F(FrameTest, KindIsChosenByTheLowerCasedFactoryType) {
    // Case is ignored, but blanks are not trimmed: "SheetUI04" is accepted and " sheetui01" is
    // not. An unknown kind gives a null pointer, not a default frame.
    const std::pair<const char*, bool> cases[] = {{"sheetui01", true}, {"SheetUI04", true},  {"sheetui03", true},
                                                  {"", false},         {"sheetui05", false}, {" sheetui01", false}};
    for (const auto& each : cases) {
        std::unique_ptr<SheetUIItemManager> record(MakeSheet(each.first, "rec", {}, {}));
        std::unique_ptr<ISheetUIManager> made(CreateSheetUIManager(&host, record.get()));
        EXPECT_EQ(made != nullptr, each.second) << each.first;
    }
}

TEST_F(FrameTest, NoOrSeveralBehavioursFailWithoutOpeningTheWidget) {
    item.reset(MakeSheet("sheetui04", "rec", {}, kSettingAnswers));
    // MakeSheet has already attached one behaviour, so this makes two. The item deletes it, hence
    // the new.
    item->AddBehaviorItem(new BehaviorItemManager("scripted", kBehaviorPlugin, {}, {}));
    frame = CreateSheetUIManager(&host, item.get());
    EXPECT_FALSE(frame->Initialize());
    auto* empty = new SheetUIItemManager();
    empty->SetFactoryType("sheetui02");
    // The widget file is valid here, so the missing behaviour is the only thing that can make this
    // sheet fail.
    empty->SetFile(kWidgetPlugin);
    std::unique_ptr<ISheetUIItemManager> noBehavior(empty);
    std::unique_ptr<ISheetUIManager> other(CreateSheetUIManager(&host, empty));
    EXPECT_FALSE(other->Initialize());
    EXPECT_TRUE(Widget().isEmpty());
    EXPECT_EQ(frame->GetWidget(), nullptr);
    EXPECT_FALSE(frame->AddChildWidget(nullptr));
}

TEST_F(FrameTest, SettingFrameAddsServiceValuesAfterTheDescriptionsAndSendsOnlyTheUIState) {
    ASSERT_TRUE(Make("sheetui04", {"AllowedValues", "LIST:x"}, kSettingAnswers));
    const QStringList widget = Widget();
    ASSERT_EQ(widget.size(), 2) << widget.join('\n').toStdString();
    // The service's AllowedValues is appended, not merged, so the name stands twice: first with
    // the description's LIST:x, then with LIST:a,b.
    EXPECT_EQ(widget.at(0), "rec: params AllowedValues=LIST:x;AllowedValues=LIST:a,b;DefaultValue=a");
    EXPECT_EQ(widget.at(1), "rec: OnChangeUIState 2");
    // Requests 10 and 6 must come before the widget is made, since their answers are among its
    // parameters. Request 9 follows, as its answer is sent to the finished widget. The value and
    // the bind state are not asked for until a refresh.
    EXPECT_EQ(Posts(), (QStringList{"post 10", "post 6", "post 9"}));
    ASSERT_NE(frame->GetWidget(), nullptr);
    EXPECT_TRUE(host.logger.Has("[INFO   ] [SheetUI04Manager] [Initialize] [type: 'rec' file: '" +
                                kWidgetPlugin.toStdString() + "'] [pass] {SheetUI04Manager::Initialize}"));
}

TEST_F(FrameTest, APluginThatDoesNotLoadIsLoggedWithItsFile) {
    // The "%s" in the file name checks that the name reaches the log as it stands and is not taken
    // as a format.
    item.reset(MakeSheet("sheetui02", "rec", {}, {}, QStringLiteral("/nonexistent/100%s.so")));
    frame = CreateSheetUIManager(&host, item.get());
    EXPECT_FALSE(frame->Initialize());
    EXPECT_EQ(host.logger.Count("[ERROR  ] [SheetUI02Manager] [Initialize] [type: 'rec' file: '/nonexistent/100%s.so'] "
                                "[/nonexistent/100%s.so: "),
              1u)
        << [this] {
               std::string all;
               // Runs only when the check fails, and then prints every logged line next to the
               // expected one.
               for (const std::string& line : host.logger.Lines()) {
                   all += line + "\n";
               }
               return all;
           }();
    // The behaviour was made and is deleted with the failed frame; a root of another interface is refused.
    frame.reset();
    // This file does load as a plug-in, so the failure comes from the interface check and not from
    // the loader.
    item.reset(MakeSheet("sheetui02", "rec", {}, {}, kBehaviorPlugin));
    frame = CreateSheetUIManager(&host, item.get());
    EXPECT_FALSE(frame->Initialize());
    EXPECT_EQ(host.logger.Count("no sheet-widget factory]"), 1u);
}

TEST_F(FrameTest, OnlyTheAnsweredDefaultIsAdded) {
    // Without an Answer10 the parameters carry no AllowedValues at all, not even an empty one, and
    // Initialize still succeeds.
    ASSERT_TRUE(Make("sheetui01", {}, {"Answer9", "1", "Answer6", "d"}));
    EXPECT_EQ(Widget().first(), "rec: params DefaultValue=d");
}

TEST_F(FrameTest, FailedUIStateFailsInitializeAndDeletesTheWidget) {
    // Answer9 is left out. The UI state is asked for only once the widget exists, so the failed
    // Initialize has a widget to remove, and GetWidget must not go on returning it.
    EXPECT_FALSE(Make("sheetui04", {}, {"Answer10", "TEXT", "Answer6", "d"}));
    EXPECT_EQ(Widget().last(), "rec: deleted");
    EXPECT_EQ(frame->GetWidget(), nullptr);
    EXPECT_TRUE(host.logger.Count("[ERROR  ] [SheetUI04Manager] [Initialize]") == 1);
}

TEST_F(FrameTest, RefreshAllPullsTheSheetStateInOrderAndBodiesAreWellFormedXml) {
    ASSERT_TRUE(Make("sheetui04", {}, kSettingAnswers));
    // Drops what Initialize recorded, so that only the refresh is compared.
    ClearRecords();
    Refresh(true, QString(), {});
    EXPECT_EQ(Posts(), (QStringList{"post 9", "post 8", "post 5", "post 10", "post 6"}));
    // Each answer goes to the widget in the order of the requests, and OnRefreshSheet comes last,
    // when the widget already has its new state. Its line shows the arguments: all, an empty
    // service type, 1 and no values.
    EXPECT_EQ(Widget(), (QStringList{"rec: OnChangeUIState 2", "rec: OnSetBindState true", "rec: OnSetValue stored",
                                     "rec: OnSetAllowedValues LIST:a,b", "rec: OnSetDefaultValue a",
                                     "rec: OnRefreshSheet true||1|"}));
    QTemporaryDir dir;
    int n = 0;
    for (const QString& body : Matching(Records(kBehaviorPlugin), QStringLiteral("body "))) {
        const QString path = dir.filePath(QStringLiteral("body%1.xml").arg(n++));
        // Takes off the five characters of "body " so that the file begins with the XML itself.
        WriteFile(path, body.mid(5).toStdString());
        // The element names carry a colon without a namespace declaration: well-formed XML 1.0, which xmllint
        // accepts (exit code 0) with a namespace remark on its error output.
        QProcess xmllint;
        xmllint.setStandardErrorFile(QProcess::nullDevice());
        xmllint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), path});
        ASSERT_TRUE(xmllint.waitForFinished());
        EXPECT_EQ(xmllint.exitCode(), 0) << body.toStdString();
    }
    // Without this count the loop would also pass if no body had been recorded.
    EXPECT_EQ(n, 5);
    // sheetui01 asks for three of them only.
    ASSERT_TRUE(Make("sheetui01", {}, kSettingAnswers));
    ClearRecords();
    Refresh(true, QString(), {});
    EXPECT_EQ(Posts(), (QStringList{"post 9", "post 8", "post 5"}));
}

TEST_F(FrameTest, AFailedRefreshRequestSendsEmptyValues) {
    // Only request 9 has an answer. The other four fail, yet the refresh goes on: the widget gets
    // false for the bind state and empty strings for the rest, so no old state stays on display.
    ASSERT_TRUE(Make("sheetui04", {}, {"Answer9", "2"}));
    ClearRecords();
    Refresh(true, QString(), {});
    EXPECT_EQ(Widget(),
              (QStringList{"rec: OnChangeUIState 2", "rec: OnSetBindState false", "rec: OnSetValue ",
                           "rec: OnSetAllowedValues ", "rec: OnSetDefaultValue ", "rec: OnRefreshSheet true||1|"}));
}

TEST_F(FrameTest, AnsweringFramesAnswerInsideTheEmitSettingFramesDoNot) {
    ASSERT_TRUE(Make("sheetui02", {}, {"Answer3", "ANSWER", "ServiceType", "Info01"}));
    ClearRecords();
    Emit(";#FCT#;3002;#SEP1#;groupIDList;#SEP2#;1");
    // OnSetValue stands between "emit" and "emit returned": the widget has its answer before its
    // own emit call comes back.
    EXPECT_EQ(Widget(), (QStringList{"rec: emit ;#FCT#;3002;#SEP1#;groupIDList;#SEP2#;1", "rec: OnSetValue ANSWER",
                                     "rec: emit returned"}));
    ASSERT_TRUE(Make("sheetui01", {}, kSettingAnswers));
    ClearRecords();
    Emit(";#FCT#;3000");
    // A setting frame posts the same text as a new value with request 3, but passes no answer back
    // to the widget.
    EXPECT_EQ(Widget(), (QStringList{"rec: emit ;#FCT#;3000", "rec: emit returned"}));
    EXPECT_EQ(Posts(), QStringList{"post 3 ;#FCT#;3000"});
}

TEST_F(FrameTest, ARefusedValueOrBindStateIsReplacedByTheServicesState) {
    QStringList refusing = kSettingAnswers;
    // Makes the post of request 3 itself fail, as opposed to a request that is sent and gets a
    // failure answer.
    refusing.append({"FailPost", "3"});
    ASSERT_TRUE(Make("sheetui04", {}, refusing));
    ClearRecords();
    Emit("new");
    // The refused value is followed by the full set of refresh requests, so the widget goes back
    // to "stored" and does not keep showing "new".
    EXPECT_EQ(Posts(), (QStringList{"post 3 new", "post 9", "post 8", "post 5", "post 10", "post 6"}));
    EXPECT_TRUE(Widget().contains("rec: OnSetValue stored"));
    // A failure answer to the bind state refreshes too.
    QStringList noBind = kSettingAnswers.mid(0, 12); // without Answer7
    ASSERT_TRUE(Make("sheetui01", {}, noBind));
    ClearRecords();
    QMetaObject::invokeMethod(QPluginLoader(kWidgetPlugin).instance(), "EmitBind", Q_ARG(QString, "rec"),
                              Q_ARG(bool, true));
    EXPECT_EQ(Posts(), (QStringList{"post 7 true", "post 9", "post 8", "post 5"}));
    // An accepted value is not followed by a refresh.
    ClearRecords();
    Emit("ok");
    EXPECT_EQ(Posts(), QStringList{"post 3 ok"});
}

TEST_F(FrameTest, ARefreshArrivingDuringARequestWaitsForItsAnswer) {
    QStringList pumping = kSettingAnswers;
    // Lets the scripted behaviour process pending events inside a post, which is where the two
    // queued refreshes arrive.
    pumping.append({"Pump", "true"});
    ASSERT_TRUE(Make("sheetui04", {}, pumping));
    ClearRecords();
    // A notification queued now is delivered inside the post, as when the services notify during a request.
    ISheetUIManager* target = frame.get();
    // The frame is the timer's context object, so a pending call is dropped if the frame is
    // deleted first. Two are queued to show that waiting refreshes are merged into one.
    QTimer::singleShot(0, target, [target] { target->OnRefreshSheet(true, QString(), 1, {}); });
    QTimer::singleShot(0, target, [target] { target->OnRefreshSheet(true, QString(), 1, {}); });
    Emit("new");
    // "get 3" directly follows "post 3", so neither refresh cut into the open request. The waiting
    // refresh then runs once, before Emit returns, since nothing processes events after it here.
    EXPECT_EQ(Exchanges(), (QStringList{"post 3 new", "get 3", "post 9", "get 9", "post 8", "get 8", "post 5", "get 5",
                                        "post 10", "get 10", "post 6", "get 6"}));
    EXPECT_TRUE(Widget().contains("rec: OnChangeUIState 2"));
    EXPECT_EQ(Matching(Widget(), "rec: OnRefreshSheet").size(), 1);
}

TEST_F(FrameTest, ItemValuesNeedBothAnswers) {
    ASSERT_TRUE(Make("sheetui04", {}, kSettingAnswers + QStringList{"Answer1", "v", "Answer2", "LIST:v,w"}));
    ClearRecords();
    QMetaObject::invokeMethod(QPluginLoader(kWidgetPlugin).instance(), "EmitItem", Q_ARG(QString, "rec"),
                              Q_ARG(QString, "Other"));
    EXPECT_EQ(Posts(), (QStringList{"post 1 Other", "post 2 Other"}));
    // The widget gets the list from request 2 first and then the value from request 1.
    EXPECT_EQ(Widget(), QStringList{"rec: OnSetItemValue LIST:v,w|v"});
    ASSERT_TRUE(Make("sheetui04", {}, kSettingAnswers + QStringList{"Answer2", "LIST:v,w"}));
    ClearRecords();
    QMetaObject::invokeMethod(QPluginLoader(kWidgetPlugin).instance(), "EmitItem", Q_ARG(QString, "rec"),
                              Q_ARG(QString, "Other"));
    // With request 1 unanswered, request 2 is not even posted and the widget is told nothing.
    EXPECT_EQ(Posts(), QStringList{"post 1 Other"});
    EXPECT_TRUE(Widget().isEmpty());
}

TEST_F(FrameTest, RefreshRules) {
    QTemporaryDir model;
    // Map1 pairs the key "M" with the value "1"; the cases below try both, and only the key may
    // trigger a refresh.
    WriteFile(model.filePath("Mapping.xml"),
              "<Data><Map1 type=\"List\" version=\"1.0\"><item type=\"Pair\" version=\"1.0\">" + Str("key", "M") +
                  Str("value", "1") + "</item></Map1></Data>");
    ModelFolderHelper printer(model.path());
    host.helpers.insert("PrinterItemHelper", &printer);
    struct Case {
        const char* kind;
        QStringList behavior;
        QStringList sheet;
        bool all;
        const char* serviceType;
        QStringList values;
        bool refreshed;
    };
    const QStringList key = {"SettingKey", "K"};
    const QStringList dependants = {
        "DependantSettingKeysList", "AA;BB", "MappingFile", "Mapping.xml", "MappingName", "Map1"};
    const QStringList mapping = {"MappingFile", "Mapping.xml", "MappingName", "Map1"};
    const QStringList info = {"ServiceType", "Info01"};
    // SingleSetting is matched with its exact case, and the changed key may stand anywhere among
    // the values. Dependants are compared as whole items: of "AA;BB", "BB" matches and "B" does
    // not. For sheetui02 the changed values must contain groupInfoKeyID, here "1"; infoKeyID "2"
    // alone does not count, and a sheet without infoKeyID is not refreshed by "1".
    const Case cases[] = {
        {"sheetui04", key, {}, false, "SingleSetting", {"X", "K"}, true},
        {"sheetui04", key, {}, false, "singlesetting", {"K"}, false},
        {"sheetui04", key, {}, false, "SingleSetting", {"X"}, false},
        {"sheetui01", key, {}, true, "", {}, true},
        {"sheetui04", dependants, {}, false, "SingleSetting", {"BB"}, true},
        {"sheetui04", dependants, {}, false, "SingleSetting", {"B"}, false},
        {"sheetui04", dependants, {}, false, "SingleSetting", {"M"}, false}, // the dependants decide
        {"sheetui04", mapping, {}, false, "SingleSetting", {"M"}, true},
        {"sheetui04", mapping, {}, false, "SingleSetting", {"1"}, false},
        {"sheetui04", info + key, {}, false, "SingleSetting", {"K"}, false}, // not the behaviour's service
        {"sheetui02", info, {"groupInfoKeyID", "1", "infoKeyID", "2"}, false, "Info01", {"3", "1"}, true},
        {"sheetui02", info, {"groupInfoKeyID", "1"}, false, "Info01", {"1"}, false},
        {"sheetui02", info, {"groupInfoKeyID", "1", "infoKeyID", "2"}, false, "Info01", {"2"}, false},
        {"sheetui02", {}, {}, true, "", {}, true},
        {"sheetui03", {}, {}, true, "", {}, false},
    };
    for (const Case& each : cases) {
        QStringList behavior = kSettingAnswers + each.behavior;
        ASSERT_TRUE(Make(each.kind, each.sheet, behavior)) << each.kind;
        // Needed most for sheetui03, whose Initialize itself records an OnRefreshSheet; left in
        // place, that line would make its refused refresh look like an accepted one.
        ClearRecords();
        Refresh(each.all, each.serviceType, each.values);
        EXPECT_EQ(Refreshed(), each.refreshed)
            << each.kind << " " << each.behavior.join(',').toStdString() << " " << each.values.join(',').toStdString();
    }
}

TEST_F(FrameTest, Sheet03RefreshesOnceAtStart) {
    ASSERT_TRUE(Make("sheetui03", {}, {}));
    // The start refresh carries 0 as its third argument, where the tests' own refreshes carry 1.
    // It needs no answers, as this kind starts without posting a request.
    EXPECT_EQ(Widget(), (QStringList{"rec: params ", "rec: OnRefreshSheet true||0|"}));
    EXPECT_TRUE(Posts().isEmpty());
}

} // namespace
