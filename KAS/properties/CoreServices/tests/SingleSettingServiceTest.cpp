// The single-setting service made by build/bin's plug-in, without a printer: its parameters, the request
// frame (families, answers, log lines), the subscription and what the collection requests do before a printer
// is selected.
#include "IServiceManagerFactory.h"
#include "ServiceExchange.h"
#include "SingleSettingRules01ServiceManager.h"
#include "SingleSettingServiceManager.h"
#include "TestHostContext.h"
#include "TestLogger.h"

#include "TempMachineRoot.h"

#include <QPluginLoader>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace coreservicestest;
using coreservices::SingleSettingServiceManager;

namespace {

// Joined as kPrefix, the request's own tags, then kMethod, these give one whole log line. kPrefix
// ends with a space and kMethod begins with one, so the middle part must carry no outer spaces.
// The level name is padded to seven characters, which is why two spaces follow DEBUG and three
// follow INFO in the expected lines.
constexpr char kPrefix[] = "[DEBUG  ] [SingleSettingServiceManager] [ExecuteRequest] ";
constexpr char kMethod[] = " {SingleSettingServiceManager::ExecuteRequest}";

// Loads the plug-in for each test and gives the managers a context that logs into logger_.
// Managers are locals of the test bodies, so they are destroyed before TearDown unloads the
// library. That order must stay: an object whose code comes from the plug-in cannot run its
// destructor after the unload.
class SingleSettingFrame : public ::testing::Test {
protected:
    // The ASSERT leaves SetUp when loading fails, and googletest then skips the test body, so no
    // test calls loader_.instance() on an unloaded library.
    void SetUp() override {
        loader_.setFileName(QString::fromStdString(kyvtest::BinDir() + "/libCoreServices.so"));
        ASSERT_TRUE(loader_.load()) << loader_.errorString().toStdString();
        context_.Initialize();
    }
    void TearDown() override { loader_.unload(); }

    // Goes through the plug-in's factory and does not call Initialize, so tests can look at the
    // state before it. names and values belong together by position, and the caller owns the
    // manager returned.
    std::unique_ptr<IServiceManager> Make(const QStringList& names, const QStringList& values) {
        auto* factory = qobject_cast<IServiceManagerFactory*>(loader_.instance());
        return std::unique_ptr<IServiceManager>(
            factory->create(&context_, "SingleSetting", "SvcSingleSetting", names, values));
    }
    // EXPECT is used because ASSERT needs a void function. A failed Initialize is therefore
    // reported, but the manager is still returned and the test goes on.
    std::unique_ptr<IServiceManager> MakeReady() {
        std::unique_ptr<IServiceManager> manager = Make(SingleSettingNames(), SingleSettingValues());
        EXPECT_TRUE(manager->Initialize());
        return manager;
    }
    // Compares whole lines, unlike a search for a part. logger_ keeps the lines of the entire
    // test, so callers take a count before a step and compare it with the count after.
    size_t Count(const std::string& line) {
        size_t count = 0;
        for (const std::string& each : logger_.Lines()) {
            count += each == line ? 1 : 0;
        }
        return count;
    }

    QPluginLoader loader_;
    TestLogger logger_;
    // Declared after logger_ because it takes its address. Members are destroyed in reverse order,
    // so the logger outlives the context that points to it.
    TestHostContext context_{&logger_};
};

// A next manager that records what reaches it.
class RecordingManager : public IServiceManager {
public:
    bool Initialize() override { return initializes; }
    // Records the body first and writes "next" even when it is set to return false, so a test can
    // tell whether the request arrived separately from how it was answered.
    bool ExecuteRequest(const QString& bodyText, const QStringList&, const QStringList&, QString& answerText) override {
        received.append(bodyText);
        answerText = "next";
        return answers;
    }
    void OnNotification(QString, int, QStringList) override {}

    bool initializes = true;
    bool answers = true;
    QStringList received;
};

} // namespace

// Each row starts from a full set of values and blanks at most one, so a failing Initialize can be
// put down to that value. The later steps cover repeated names, a second Initialize and the log
// lines.
TEST_F(SingleSettingFrame, InitializeNeedsTheFourDescriptionsAndSupervisedBothTexts) {
    const QStringList names = SingleSettingNames();
    const struct {
        const char* what;
        // Positions 0 to 3 are the four descriptions, 5 and 6 the two texts. Position 4 holds the
        // supervised value and is set through the supervised column instead.
        int blank; // index of the value made empty, -1 none
        QString supervised;
        bool initializes;
        // Expected even where Initialize fails: the last two rows want true together with
        // initializes false, so the flag follows the parameter and not the success of Initialize.
        bool isSupervised;
    } cases[] = {
        {"all given", -1, "false", true, false},
        {"supervised", -1, "true", true, true},
        {"True is not true", 6, "True", true, false},
        {"1 is not true", 6, "1", true, false},
        {"connectors empty", 0, "false", false, false},
        {"writer empty", 1, "false", false, false},
        {"reader empty", 2, "false", false, false},
        {"synchronisation writer empty", 3, "false", false, false},
        {"text 2 empty, not supervised", 6, "false", true, false},
        {"text 2 empty, supervised", 6, "true", false, true},
        {"text 1 empty, supervised", 5, "true", false, true},
    };
    for (const auto& c : cases) {
        QStringList values = SingleSettingValues(c.supervised);
        // With "True" and index 6, text 2 is empty and Initialize must still succeed. It would
        // fail if "True" counted as supervised, as the row with "true" and index 6 shows.
        if (c.blank >= 0) {
            values[c.blank].clear();
        }
        std::unique_ptr<IServiceManager> manager = Make(names, values);
        ASSERT_NE(manager, nullptr);
        EXPECT_EQ(manager->Initialize(), c.initializes) << c.what;
        // IsSupervised is not reached through the interface, hence the cast. It is unchecked and
        // relies on the factory making this class for the service name used in Make.
        EXPECT_EQ(static_cast<SingleSettingServiceManager*>(manager.get())->IsSupervised(), c.isSupervised) << c.what;
        if (!c.initializes) {
            // Not initialised: nothing is read and the caller's answer stays.
            QString answer = "kept";
            // Method 11 is the key collection, which succeeds without a printer once the manager
            // is initialised. The refusal here thus comes from the failed Initialize alone.
            EXPECT_FALSE(
                manager->ExecuteRequest(serialization::WriteBodyText(BehaviorBodyMsg(1, 11, nullptr)), {}, {}, answer))
                << c.what;
            EXPECT_EQ(answer, "kept") << c.what;
        }
    }
    // A missing parameter counts as empty; the first of a repeated name is taken.
    EXPECT_FALSE(Make({"ConnectorsDescription"}, {"DRV,RW"})->Initialize());
    // The name now stands at positions 0 and 7, with a filled value first and an empty one last.
    // Taking the last would leave the connectors empty, and Initialize would fail as in the table.
    QStringList twice = SingleSettingNames() << "ConnectorsDescription";
    QStringList twiceValues = SingleSettingValues() << "";
    EXPECT_TRUE(Make(twice, twiceValues)->Initialize());

    const std::string entry =
        "[INFO   ] [SingleSettingServiceManager] [Initialize] {SingleSettingServiceManager::Initialize}";
    const std::string pass =
        "[INFO   ] [SingleSettingServiceManager] [Initialize] [pass] {SingleSettingServiceManager::Initialize}";
    std::unique_ptr<IServiceManager> manager = MakeReady();
    // Managers made earlier in this test have logged the same lines, so only the increase counts:
    // one more entry line and no further pass line after the second call.
    const size_t entries = Count(entry);
    const size_t passes = Count(pass);
    // A second Initialize: true, and only its entry line.
    EXPECT_TRUE(manager->Initialize());
    EXPECT_EQ(Count(entry), entries + 1);
    EXPECT_EQ(Count(pass), passes);
    EXPECT_TRUE(logger_.Has("[INFO   ] [SingleSettingServiceManager] [Creating] "
                            "{SingleSettingServiceManager::SingleSettingServiceManager}"));
    manager.reset();
    EXPECT_TRUE(logger_.Has("[INFO   ] [SingleSettingServiceManager] [Destructing] "
                            "{SingleSettingServiceManager::~SingleSettingServiceManager}"));
    // With no values at all, each name counts as empty, so Initialize fails on the descriptions
    // and logs its fail line.
    EXPECT_TRUE(Make(names, {})->Initialize() == false);
    EXPECT_TRUE(logger_.Has(
        "[ERROR  ] [SingleSettingServiceManager] [Initialize] [fail] {SingleSettingServiceManager::Initialize}"));
}

// A request is placed by its message type, its single key and its method together. Changing one of
// these is enough to have it refused: method 11 without keys is accepted elsewhere, but is refused
// here with a SettingKey or with message type 0.
TEST_F(SingleSettingFrame, RequestsOutsideTheFamiliesAndTheSubscription) {
    std::unique_ptr<IServiceManager> manager = MakeReady();
    QSignalSpy notifications(manager.get(), &IServiceManager::SignalNotification);
    const struct {
        const char* what;
        QStringList keys;
        QStringList values;
        int method;
        int msgType;
        bool handled;
        // An empty list means an answer without parameters, while {""} means one parameter that is
        // empty. Refused rows here expect the second form, the accepted subscription the first.
        QStringList answer;
    } cases[] = {
        {"setting key and a second key", {"Other", "SettingKey"}, {"x", "Duplex"}, 5, 1, false, {""}},
        {"another single key", {"settingkey"}, {"Duplex"}, 5, 1, false, {""}},
        {"message type 2", {"SettingKey"}, {"Duplex"}, 5, 2, false, {""}},
        {"message type 0 without keys", {}, {}, 11, 0, false, {""}},
        {"subscription 1", {"NotificationType"}, {"1"}, 16, 1, true, {}},
        {"subscription 2", {"NotificationType"}, {"2"}, 16, 1, false, {""}},
        {"subscription not a number", {"NotificationType"}, {"one"}, 16, 1, false, {""}},
        {"end of subscription", {"NotificationType"}, {"1"}, 17, 1, false, {""}},
        {"end of subscription without keys", {}, {}, 17, 1, false, {""}},
        {"key collection with a setting key", {"SettingKey"}, {"Duplex"}, 11, 1, false, {""}},
        {"printer change with a setting key", {"SettingKey"}, {"Duplex"}, 13, 1, false, {""}},
        {"setting request without a key", {}, {}, 5, 1, false, {""}},
        {"unknown method", {}, {}, 99, 1, false, {""}},
        {"method 0 of a setting", {"SettingKey"}, {"Duplex"}, 0, 1, false, {""}},
    };
    for (const auto& c : cases) {
        // Every row sends the parameters a and b, so the comparison below also shows that they are
        // not echoed into the answer.
        Exchange exchange = Execute(*manager, c.keys, c.values, c.method, {"a", "b"}, c.msgType);
        EXPECT_EQ(exchange.handled, c.handled) << c.what;
        ASSERT_NE(exchange.answer, nullptr) << c.what;
        // Answer type 2 goes with a handled request and 3 with a refused one. A refusal still
        // yields a full answer body that repeats the method number of the request.
        EXPECT_EQ(exchange.Type(), c.handled ? 2 : 3) << c.what;
        EXPECT_EQ(exchange.answer->GetMethodType(), c.method) << c.what;
        EXPECT_EQ(exchange.Parameters(), c.answer) << c.what;
    }
    EXPECT_EQ(notifications.count(), 0);
    EXPECT_TRUE(logger_.Has(std::string(kPrefix) + "[SingleSettingNtfBehavior] [StdServiceType1Ntf1]" + kMethod));

    // A text that is no body: false, the caller's answer as it was.
    QString answer = "kept";
    // One text cannot be parsed as XML, the other is well formed but has a different root element.
    // Without a body there is no method to answer, so no refusal body is written, unlike in the
    // rows above.
    EXPECT_FALSE(manager->ExecuteRequest("not xml <", {}, {}, answer));
    EXPECT_FALSE(manager->ExecuteRequest("<Other/>", {}, {}, answer));
    EXPECT_EQ(answer, "kept");
    EXPECT_TRUE(logger_.Has("[ERROR  ] [SingleSettingServiceManager] [ExecuteRequest] [fail] "
                            "{SingleSettingServiceManager::ExecuteRequest}"));
    EXPECT_TRUE(logger_.Has("[DEBUG  ] [SingleSettingServiceManager] [ExecuteRequest] [pass] "
                            "{SingleSettingServiceManager::ExecuteRequest}"));
}

// Management requests carry no key, setting requests carry SettingKey. Both are recognised and
// logged under their own tags before the absent printer makes most of them fail.
TEST_F(SingleSettingFrame, WithoutPrinterOnlyTheKeyListAndTheReleaseSucceed) {
    std::unique_ptr<IServiceManager> manager = MakeReady();
    QSignalSpy notifications(manager.get(), &IServiceManager::SignalNotification);
    const struct {
        const char* what;
        QStringList keys;
        int method;
        QStringList parameters;
        bool handled;
        // Refused management requests answer with one empty parameter, refused setting requests
        // with none. The key collection succeeds with an empty list, and the release succeeds with
        // one empty parameter.
        QStringList answer;
        // The function code in the first parameter picks the last tag: 1000 gives M_LOAD, 1001
        // M_SAVE, 1002 M_SYNC and 1004 M_REFRESH. A text without a numeric code, such as
        // ";#FCT#;load", stays at plain M_SETVALUE.
        const char* line; // the request's own log line after the prefix
    } cases[] = {
        {"key collection", {}, 11, {"ignored"}, true, {}, "[SingleSettingMgrBehavior] [M_GETKEYCOLLECTION]"},
        {"release", {}, 13, {}, true, {""}, "[SingleSettingMgrBehavior] [M_CHANGEPRINTER]"},
        {"release with three", {}, 13, {"a", "b", "c"}, true, {""}, "[SingleSettingMgrBehavior] [M_CHANGEPRINTER]"},
        {"apply", {}, 14, {}, false, {""}, "[SingleSettingMgrBehavior] [M_APPLY]"},
        // Nothing to reset: not reported as done.
        {"reset", {}, 15, {}, false, {""}, "[SingleSettingMgrBehavior] [M_RESET]"},
        {"reset with a parameter", {}, 15, {"x"}, false, {""}, "[SingleSettingMgrBehavior] [M_RESET]"},
        {"set value without function", {}, 3, {}, false, {""}, "[SingleSettingMgrBehavior] [M_SETVALUE]"},
        {"set value with two", {}, 3, {"a", "b"}, false, {""}, "[SingleSettingMgrBehavior] [M_SETVALUE]"},
        {"load",
         {},
         3,
         {FunctionText(1000, {"inbuffer", "<Data/>"})},
         false,
         {""},
         "[SingleSettingMgrBehavior] [M_SETVALUE] [M_LOAD]"},
        {"save", {}, 3, {FunctionText(1001)}, false, {""}, "[SingleSettingMgrBehavior] [M_SETVALUE] [M_SAVE]"},
        {"sync", {}, 3, {FunctionText(1002)}, false, {""}, "[SingleSettingMgrBehavior] [M_SETVALUE] [M_SYNC]"},
        {"refresh",
         {},
         3,
         {FunctionText(1004, {"uiRibbonModeValue", "1", "forceUIRibbonMode", "0"})},
         false,
         {""},
         "[SingleSettingMgrBehavior] [M_SETVALUE] [M_REFRESH]"},
        {"code 0", {}, 3, {";#FCT#;load"}, false, {""}, "[SingleSettingMgrBehavior] [M_SETVALUE]"},
        {"value", {"SettingKey"}, 5, {}, false, {}, "[SingleSettingBehavior] [M_GETVALUE]"},
        {"ui state", {"SettingKey"}, 9, {}, false, {}, "[SingleSettingBehavior] [M_GETUISTATE]"},
        {"set", {"SettingKey"}, 3, {"x"}, false, {}, "[SingleSettingBehavior] [M_SETVALUE]"},
        {"bind", {"SettingKey"}, 7, {"false"}, false, {}, "[SingleSettingBehavior] [M_SETBINDSTATE]"},
    };
    for (const auto& c : cases) {
        // Keys and values must have the same length, so the value IComment is sent only in rows
        // that have a key.
        QStringList values = c.keys.isEmpty() ? QStringList{} : QStringList{"IComment"};
        Exchange exchange = Execute(*manager, c.keys, values, c.method, c.parameters);
        EXPECT_EQ(exchange.handled, c.handled) << c.what;
        EXPECT_EQ(exchange.Type(), c.handled ? 2 : 3) << c.what;
        EXPECT_EQ(exchange.Parameters(), c.answer) << c.what;
        // Turning c.line into a std::string makes the + signs join text, since two char pointers
        // cannot be added.
        EXPECT_TRUE(logger_.Has(kPrefix + std::string(c.line) + kMethod)) << c.what;
    }
    EXPECT_EQ(notifications.count(), 0);
}

TEST_F(SingleSettingFrame, ANextManagerExecutesEverySuccessfulRequestAgain) {
    auto* next = new RecordingManager;
    // Built directly and not through Make, because the factory call there has no place for a next
    // manager.
    SingleSettingServiceManager manager(&context_, SingleSettingNames(), SingleSettingValues(), next);
    // The next manager's failure makes the whole Initialize fail. The manager does not stay
    // failed: the same object is initialised with success once the next one agrees.
    next->initializes = false;
    EXPECT_FALSE(manager.Initialize());
    next->initializes = true;
    ASSERT_TRUE(manager.Initialize());

    Exchange passed = Execute(manager, {}, {}, 11, {});
    EXPECT_TRUE(passed.handled);
    // The next manager writes into the same answer text, so its "next" replaces the key list that
    // the first manager had answered with.
    EXPECT_EQ(passed.text, "next");
    ASSERT_EQ(next->received.size(), 1);
    // The body reaches the next manager without blanks or line breaks around it.
    EXPECT_EQ(next->received[0], next->received[0].trimmed());
    EXPECT_NE(next->received[0].indexOf("Behavior:Body"), -1);

    // The first manager still succeeds here, so the count rises to 2, but the result returned to
    // the caller is that of the next manager.
    next->answers = false;
    EXPECT_FALSE(Execute(manager, {}, {}, 11, {}).handled);
    EXPECT_EQ(next->received.size(), 2);

    // A failed request does not reach it.
    Exchange failed = Execute(manager, {}, {}, 14, {});
    EXPECT_FALSE(failed.handled);
    EXPECT_EQ(failed.Type(), 3);
    EXPECT_EQ(next->received.size(), 2);
}

TEST_F(SingleSettingFrame, RulesServiceInitialisesItsInnerServiceOnceAndAnswersUIStatesItself) {
    auto* factory = qobject_cast<IServiceManagerFactory*>(loader_.instance());
    // Differs from Make in the service name, which selects the rules service that wraps a
    // single-setting service.
    auto make = [&](const QStringList& values) {
        return std::unique_ptr<IServiceManager>(
            factory->create(&context_, "SingleSetting", "SvcSingleSettingRules01", SingleSettingNames(), values));
    };
    std::unique_ptr<IServiceManager> rules = make(SingleSettingValues());
    ASSERT_NE(rules, nullptr);
    // Before Initialize nothing reaches the inner service.
    QString answer = "kept";
    EXPECT_FALSE(rules->ExecuteRequest(serialization::WriteBodyText(BehaviorBodyMsg(1, 11, nullptr)), {}, {}, answer));
    EXPECT_EQ(answer, "kept");
    // The inner service logs this entry line when a request reaches it. A count of zero shows that
    // the rules service refused the request itself.
    EXPECT_EQ(
        Count("[DEBUG  ] [SingleSettingServiceManager] [ExecuteRequest] {SingleSettingServiceManager::ExecuteRequest}"),
        0u);
    EXPECT_TRUE(logger_.Has("[ERROR  ] [SingleSettingRules01ServiceManager] [ExecuteRequest] [fail] "
                            "{SingleSettingRules01ServiceManager::ExecuteRequest}"));

    const std::string innerPass =
        "[INFO   ] [SingleSettingServiceManager] [Initialize] [pass] {SingleSettingServiceManager::Initialize}";
    const size_t passes = Count(innerPass);
    ASSERT_TRUE(rules->Initialize());
    ASSERT_TRUE(rules->Initialize());
    EXPECT_EQ(Count(innerPass), passes + 1);
    // Only the connectors description is empty here. The inner service refuses it, and the outer
    // Initialize returns that failure.
    EXPECT_FALSE(make({"", "VAR", "VAR", "PRN", "false", "", ""})->Initialize()) << "the inner service's parameters";
    for (const char* supervised : {"True", "1"}) {
        // The temporary unique_ptr lives until the end of the full expression, so the pointer from
        // get() is still valid when IsSupervised runs. Do not split this into two statements
        // without keeping the manager in a variable.
        EXPECT_FALSE(
            static_cast<coreservices::SingleSettingRules01ServiceManager*>(make(SingleSettingValues(supervised)).get())
                ->IsSupervised());
    }

    // No printer yet: no UI state (an answer all the same), a reset that did not happen, forwarded requests.
    Exchange state = Execute(*rules, {"SettingKey"}, {"IContrast"}, coreservices::M_GETUISTATE, {});
    EXPECT_TRUE(state.handled);
    EXPECT_EQ(state.Type(), 3);
    EXPECT_EQ(state.Parameters(), QStringList{});
    EXPECT_FALSE(Execute(*rules, {}, {}, coreservices::M_RESET, {}).handled);
    // The inner service's answer comes back unchanged: success with an empty list, as when it is
    // asked directly.
    Exchange keys = Execute(*rules, {}, {}, coreservices::M_GETKEYCOLLECTION, {});
    EXPECT_TRUE(keys.handled);
    EXPECT_EQ(keys.Parameters(), QStringList{});
    Exchange subscription = Execute(*rules, {"NotificationType"}, {"1"}, coreservices::M_CONNECTNTF, {});
    EXPECT_TRUE(subscription.handled);
    EXPECT_EQ(subscription.Parameters(), QStringList{});
    EXPECT_FALSE(
        Execute(*rules, {}, {}, coreservices::M_SETVALUE, {FunctionText(1003, {"printerName", "P", "isAtStart", "1"})})
            .handled)
        << "not supervised: forwarded, and refused there";
    // After code 1000 come three parts, inbuffer, a and b, so they do not form complete pairs of
    // name and value as in the load request of the earlier table. The inner service then refuses
    // the request for want of a printer.
    EXPECT_FALSE(
        Execute(*rules, {}, {}, coreservices::M_SETVALUE, {";#FCT#;1000;#SEP1#;inbuffer;#SEP2#;a;#SEP2#;b"}).handled)
        << "no name left: forwarded";
}
