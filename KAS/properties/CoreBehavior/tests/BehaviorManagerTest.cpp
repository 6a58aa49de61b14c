// The behaviours over their request transport, against the test server's stand-in service.
#include "TestPaths.h"
#include "BehaviorTestSupport.h"
#include "DeviceCom01BehaviorManager.h"
#include "Info01BehaviorManager.h"
#include "Info01NtfBehaviorManager.h"
#include "Lamination01BehaviorManager.h"
#include "SingleSetting02BehaviorManager.h"
#include "SingleSetting03BehaviorManager.h"
#include "SingleSettingBehaviorManager.h"
#include "SingleSettingMgrBehaviorManager.h"
#include "Standby01BehaviorManager.h"
#include "StdPipeClientBehaviorManager.h"
#include "StdPipeNotificationClientBehaviorManager.h"
#include "TrivialSingleSettingBehaviorManager.h"

#include <QTimer>

namespace {

using serialization::ReadBody;
using serialization::ReadHeader;

// Builds a manager on a request transport that gets the same two lists, so one pair of lists
// carries the pipe parameters and the manager's own. Returning the interface type gives every
// instantiation the same signature, which lets the tables below hold them in one std::function
// type.
template <typename Manager>
std::unique_ptr<IBehaviorManager> MakeManager(ITransversalServicesProvider* host, const QStringList& keys,
                                              const QStringList& values) {
    return std::make_unique<Manager>(host, keys, values, new StdPipeClientBehaviorManager(host, keys, values));
}

// The single parameter of an answer body, or "<none>".
QString FirstParameter(const QString& bodyText) {
    std::unique_ptr<BehaviorBodyMsg> body = ReadBody(bodyText);
    return body != nullptr && !body->GetParametersList()->isEmpty() ? body->GetParametersList()->first()
                                                                    : QStringLiteral("<none>");
}

TEST_F(BehaviorTest, SingleSettingPostPutsItsHeaderBeforeTheBodyAndGetStripsIt) {
    SetSetting("Color", QString::fromUtf8("d\xC3\xA9j\xC3\xA0"));
    auto manager = MakeManager<SingleSettingBehaviorManager>(&host_, Keys({"SettingKey"}), Values({"Color"}));
    ASSERT_TRUE(manager->Initialize());
    const QString body = Body(5);
    // Post changes its argument, so the original body is kept apart for the comparisons that
    // follow.
    QString message = body;
    ASSERT_TRUE(manager->Post(message));
    EXPECT_TRUE(message.endsWith(body));
    std::unique_ptr<BehaviorHeaderMsg> header = ReadHeader(message);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->GetServiceType(), "SingleSetting");
    EXPECT_EQ(header->GetParamKeys(), QStringList{"SettingKey"});
    EXPECT_EQ(header->GetParamValues(), QStringList{"Color"});
    EXPECT_EQ(message, serialization::WriteHeaderText(*header) + body); // nothing between header and body
    // The server is expected to see the text without surrounding white space, hence the trimmed
    // comparison.
    EXPECT_EQ(LastRequest(), message.trimmed());

    QString answer;
    ASSERT_TRUE(manager->Get(answer));
    EXPECT_FALSE(answer.contains("Behavior:Header"));
    std::unique_ptr<BehaviorBodyMsg> reply = ReadBody(answer);
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(reply->GetMsgType(), 2);
    EXPECT_EQ(reply->GetMethodType(), 5);
    EXPECT_EQ(FirstParameter(answer), QString::fromUtf8("d\xC3\xA9j\xC3\xA0"));
    QString again;
    EXPECT_FALSE(manager->Get(again)); // the transport hands an answer over once
}

TEST_F(BehaviorTest, AnAnswerUnderAnotherHeaderIsRefusedAndKeptWhole) {
    const struct {
        const char* what;
        std::function<void(BehaviorHeaderMsg&)> rewrite;
    } cases[] = {
        {"another setting key",
         [](BehaviorHeaderMsg& h) { h = BehaviorHeaderMsg(h.GetServiceType(), {"SettingKey"}, {"Other"}); }},
        {"another service type", [](BehaviorHeaderMsg& h) { h.SetServiceType("Info01"); }},
        {"no parameter", [](BehaviorHeaderMsg& h) { h = BehaviorHeaderMsg(h.GetServiceType(), {}, {}); }},
    };
    SetSetting("Color", "1");
    for (const auto& c : cases) {
        RewriteAnswerHeader(c.rewrite);
        auto manager = MakeManager<SingleSettingBehaviorManager>(&host_, Keys({"SettingKey"}), Values({"Color"}));
        ASSERT_TRUE(manager->Initialize());
        QString message = Body(5);
        // Post is expected to pass even with a foreign header on the answer: the mismatch surfaces
        // in Get.
        ASSERT_TRUE(manager->Post(message)) << c.what;
        QString answer;
        // A false result does not mean an untouched argument here. The refused answer is handed
        // over complete, header included, whereas a Get with nothing to give leaves the caller's
        // text as it was.
        EXPECT_FALSE(manager->Get(answer)) << c.what;
        EXPECT_TRUE(answer.startsWith("<Behavior:Header")) << c.what;
        EXPECT_TRUE(answer.contains("Behavior:Body")) << c.what;
    }
}

// Each row gives a manager, its extra parameters and whether Initialize should pass. Keys are
// matched by exact case, an empty value counts as missing, and with a repeated key the first value
// decides: {"", "Color"} under two "SettingKey" entries fails although the second value would do.
TEST_F(BehaviorTest, InitializeNeedsTheParametersEachManagerReads) {
    const struct {
        const char* what;
        std::function<std::unique_ptr<IBehaviorManager>(ITransversalServicesProvider*, const QStringList&,
                                                        const QStringList&)>
            make;
        QStringList keys, values;
        // Whether PipeRoot and PipeID are put in front of the row's own lists. Without them the
        // transport has no pipe name, and the manager fails even with a good setting key.
        bool pipe;
        bool passes;
    } cases[] = {
        {"setting key", &MakeManager<SingleSettingBehaviorManager>, {"SettingKey"}, {"Color"}, true, true},
        {"no setting key", &MakeManager<SingleSettingBehaviorManager>, {}, {}, true, false},
        {"empty setting key", &MakeManager<SingleSettingBehaviorManager>, {"SettingKey"}, {""}, true, false},
        {"key in other capitals", &MakeManager<SingleSettingBehaviorManager>, {"settingkey"}, {"Color"}, true, false},
        {"first of two values",
         &MakeManager<SingleSettingBehaviorManager>,
         {"SettingKey", "SettingKey"},
         {"", "Color"},
         true,
         false},
        {"no pipe parameters", &MakeManager<SingleSettingBehaviorManager>, {"SettingKey"}, {"Color"}, false, false},
        {"profile manager", &MakeManager<SingleSettingMgrBehaviorManager>, {}, {}, true, true},
        {"information", &MakeManager<Info01BehaviorManager>, {}, {}, true, true},
        {"device", &MakeManager<DeviceCom01BehaviorManager>, {}, {}, true, true},
        {"information notifications without a type", &MakeManager<Info01NtfBehaviorManager>, {}, {}, true, false},
    };
    for (const auto& c : cases) {
        const QStringList keys = c.pipe ? Keys(c.keys) : c.keys;
        const QStringList values = c.pipe ? Values(c.values) : c.values;
        auto manager = c.make(&host_, keys, values);
        EXPECT_EQ(manager->Initialize(), c.passes) << c.what;
        // A repeated call must give the same result: a success is not undone, and a failure does
        // not turn into a success.
        EXPECT_EQ(manager->Initialize(), c.passes) << c.what << " (again)";
    }
    // LogHas wants all the texts within one log line, so pieces scattered over several lines would
    // not satisfy it.
    EXPECT_TRUE(host_.LogHas({"ERROR  ", "[SingleSettingBehaviorManager] [Initialize] [fail]",
                              "{SingleSettingBehaviorManager::Initialize}"}));
}

TEST_F(BehaviorTest, RequestManagersSendTheirServiceTypeWithNoHeaderParameter) {
    const struct {
        const char* serviceType;
        std::function<std::unique_ptr<IBehaviorManager>(ITransversalServicesProvider*, const QStringList&,
                                                        const QStringList&)>
            make;
    } cases[] = {
        {"SingleSetting", &MakeManager<SingleSettingMgrBehaviorManager>},
        {"DeviceCom01", &MakeManager<DeviceCom01BehaviorManager>},
        {"Info01", &MakeManager<Info01BehaviorManager>},
        {"Standby01", &MakeManager<Standby01BehaviorManager>},
        {"Lamination01", &MakeManager<Lamination01BehaviorManager>},
    };
    for (const auto& c : cases) {
        auto manager = c.make(&host_, Keys(), Values());
        EXPECT_EQ(manager->GetServiceType(), c.serviceType);
        ASSERT_TRUE(manager->Initialize());
        QString message = Body(3, {"4000"});
        ASSERT_TRUE(manager->Post(message)) << c.serviceType;
        std::unique_ptr<BehaviorHeaderMsg> header = ReadHeader(message);
        ASSERT_NE(header, nullptr);
        EXPECT_EQ(header->GetServiceType(), c.serviceType);
        EXPECT_TRUE(header->GetParamKeys().isEmpty());
        QString answer;
        EXPECT_TRUE(manager->Get(answer)) << c.serviceType;
        EXPECT_EQ(ReadBody(answer)->GetMethodType(), 3);
    }
    // An answer that comes back under another service's header is refused.
    RewriteAnswerHeader([](BehaviorHeaderMsg& h) { h.SetServiceType("Info01"); });
    // The rewrite set just above stays in force for later answers, so this manager asks as
    // "Lamination01" and is answered as "Info01". As with the setting managers, Post passes and
    // Get refuses.
    auto lamination = MakeManager<Lamination01BehaviorManager>(&host_, Keys(), Values());
    ASSERT_TRUE(lamination->Initialize());
    QString message = Body(3, {"5000"});
    ASSERT_TRUE(lamination->Post(message));
    QString answer;
    EXPECT_FALSE(lamination->Get(answer));
}

TEST_F(BehaviorTest, PostBeforeInitializeAndRefusedRequestsFail) {
    auto manager = MakeManager<SingleSettingBehaviorManager>(&host_, Keys({"SettingKey"}), Values({"Missing"}));
    const QString body = Body(5);
    QString message = body;
    EXPECT_FALSE(manager->Post(message));
    EXPECT_EQ(message, body);
    EXPECT_TRUE(server_.Requests().empty());
    QString answer = "kept";
    EXPECT_FALSE(manager->Get(answer));
    EXPECT_EQ(answer, "kept");

    ASSERT_TRUE(manager->Initialize());
    message = body;
    EXPECT_FALSE(manager->Post(message)); // the service has no value for "Missing": the host refuses
    EXPECT_FALSE(manager->Get(answer));
    EXPECT_TRUE(host_.LogHas({"ERROR  ", "[SingleSettingBehaviorManager] [Post] [fail]"}));
}

TEST_F(BehaviorTest, TransportGetHandsOverOnceAndPipeNameFollowsItsParameters) {
    StdPipeClientBehaviorManager transport(&host_, {"PipeRoot", "PipeID"}, {"SP", "1234"});
    ASSERT_TRUE(transport.Initialize());
    // The name is the pipe prefix followed by root and ID with nothing between them: "SP" and
    // "1234" give SP1234. Initialize is expected to pass although the fixture's server listens
    // under the process number instead.
    EXPECT_EQ(transport.PipeName(), u"\\\\.\\pipe\\SP1234");
    StdPipeClientBehaviorManager emptyRoot(&host_, {"PipeRoot", "PipeID"}, {"", "1234"});
    EXPECT_FALSE(emptyRoot.Initialize());

    SetSetting("Color", "7");
    StdPipeClientBehaviorManager live(&host_, Keys(), Values());
    ASSERT_TRUE(live.Initialize());
    BehaviorHeaderMsg header("SingleSetting", {"SettingKey"}, {"Color"});
    // The bare transport sends the text it is given, so the header that a manager would normally
    // add is composed here by hand.
    QString request = serialization::ComposeMessageText(header, Body(5));
    ASSERT_TRUE(live.Post(request));
    QString first;
    QString second = "x";
    EXPECT_TRUE(live.Get(first));
    EXPECT_TRUE(first.startsWith("<Behavior:Header"));
    // The second Get succeeds and overwrites "x" with an empty text: for the transport, having no
    // answer is not a failure. A manager on top of it does report false in that situation, as the
    // first test checks.
    EXPECT_TRUE(live.Get(second));
    EXPECT_TRUE(second.isEmpty());
}

// A Post started by an event processed while another Post waits runs its own exchange to the end; each
// returns its own answer.
TEST_F(BehaviorTest, APostInsideAnotherPostsWaitKeepsBothExchangesApart) {
    // The two settings hold different values so that swapped answers would be noticed.
    SetSetting("Outer", "outer value");
    SetSetting("Inner", "inner value");
    auto outer = MakeManager<SingleSettingBehaviorManager>(&host_, Keys({"SettingKey"}), Values({"Outer"}));
    auto inner = MakeManager<SingleSettingBehaviorManager>(&host_, Keys({"SettingKey"}), Values({"Inner"}));
    ASSERT_TRUE(outer->Initialize());
    ASSERT_TRUE(inner->Initialize());
    bool innerPosted = false;
    QString innerAnswer;
    // A zero timer fires when an event loop next runs, which is expected to be the one inside the
    // outer Post's wait. The lambda captures locals by reference, so it has to run before this
    // test returns.
    QTimer::singleShot(0, [&] {
        QString message = Body(5);
        innerPosted = inner->Post(message) && inner->Get(innerAnswer);
    });
    QString message = Body(5);
    ASSERT_TRUE(outer->Post(message));
    QString outerAnswer;
    ASSERT_TRUE(outer->Get(outerAnswer));
    // Proves that the timer really fired and the inner exchange completed; without this check the
    // test could pass on the outer value with no nesting at all.
    EXPECT_TRUE(innerPosted);
    EXPECT_EQ(FirstParameter(outerAnswer), "outer value");
    EXPECT_EQ(FirstParameter(innerAnswer), "inner value");
}

// The manager is used without Initialize on purpose, since its answers do not depend on the state.
// The order of the rows matters as well: method 7 comes right after the answered method 6, so its
// failing Get shows that the earlier answer was discarded.
TEST_F(BehaviorTest, TrivialManagerAnswersTheReadsOfAnUnservedSetting) {
    TrivialSingleSettingBehaviorManager manager(&host_, {}, {});
    EXPECT_EQ(manager.GetServiceType(), "");
    const struct {
        int method;
        bool posts;
        const char* parameter;
    } cases[] = {{5, true, ""},  {6, true, ""},  {7, false, nullptr}, {8, true, "false"},
                 {9, true, "2"}, {10, true, ""}, {3, false, nullptr}, {1, false, nullptr}};
    for (const auto& c : cases) {
        QString message = Body(c.method, {}, 0); // the request's message type plays no part
        EXPECT_EQ(manager.Post(message), c.posts) << c.method;
        QString answer;
        EXPECT_EQ(manager.Get(answer), c.posts) << c.method;
        if (c.posts) {
            std::unique_ptr<BehaviorBodyMsg> body = ReadBody(answer);
            ASSERT_NE(body, nullptr);
            EXPECT_EQ(body->GetMsgType(), 2);
            EXPECT_EQ(body->GetMethodType(), c.method);
            EXPECT_EQ(FirstParameter(answer), c.parameter) << c.method;
            QString again;
            // Unlike the pipe transport, this manager keeps its answer after handing it over, so
            // the second text must equal the first.
            EXPECT_TRUE(manager.Get(again));
            EXPECT_EQ(again, answer);
        }
    }
    QString notABody = "<nothing/>";
    EXPECT_FALSE(manager.Post(notABody));
    // An empty-handed Get is logged at debug level, not as an error.
    EXPECT_TRUE(host_.LogHas({"DEBUG  ", "[TrivialSingleSettingBehaviorManager] [Get] [fail]"}));
}

TEST_F(BehaviorTest, WithoutALoggerEverythingWorksTheSame) {
    // This host passes a null logger to its context. The pipe server and the stored settings still
    // come from the fixture, so the logger is the one thing that differs from an ordinary read.
    BehaviorTestHost silent(false);
    SetSetting("Color", "3");
    auto manager = MakeManager<SingleSettingBehaviorManager>(&silent, Keys({"SettingKey"}), Values({"Color"}));
    ASSERT_TRUE(manager->Initialize());
    QString message = Body(5);
    ASSERT_TRUE(manager->Post(message));
    QString answer;
    ASSERT_TRUE(manager->Get(answer));
    EXPECT_EQ(FirstParameter(answer), "3");
}

// The mapped behaviour against the fixture's mapping lists.
class MappedBehaviorTest : public BehaviorTest {
protected:
    MappedBehaviorTest() : helper_(QString::fromStdString(kyvtest::TestPath("KYV_COREBEHAVIOR_FIXTURES") + "/model")) {
        // Registered in the constructor body because helper_ is a member of this class and is
        // built only after the base with host_. The helper's GetFullModelPath then gives the
        // fixture's model folder.
        host_.RegisterHelper("PrinterItemHelper", &helper_);
    }

    // The extra keys and values pair up by position: "Selector" names the setting whose value
    // picks an entry, while file and list name the mapping to load. The concrete type is returned
    // because a test needs Mapping(), beyond the common interface.
    std::unique_ptr<SingleSetting02BehaviorManager> Make(const QString& list, const QString& file = "mapping.xml") {
        const QStringList keys = Keys({"SettingKey", "MappingFile", "MappingName"});
        const QStringList values = Values({"Selector", file, list});
        return std::make_unique<SingleSetting02BehaviorManager>(&host_, keys, values,
                                                                new StdPipeClientBehaviorManager(&host_, keys, values));
    }

    TestPrinterItemHelper helper_;
};

// The table sets the mapping name against the file. "ColorMapping" loads and "colormapping" does
// not, so list names are compared by exact case; a file that is not there fails in Initialize,
// before any Post.
TEST_F(MappedBehaviorTest, MappingListsLoadByTheirRules) {
    const struct {
        const char* list;
        const char* file;
        bool loads;
    } cases[] = {{"ColorMapping", "mapping.xml", true},   {"EmptyMapping", "mapping.xml", true},
                 {"BrokenMapping", "mapping.xml", false}, {"OldMapping", "mapping.xml", false},
                 {"colormapping", "mapping.xml", false},  {"ColorMapping", "missing.xml", false}};
    for (const auto& c : cases) {
        EXPECT_EQ(Make(c.list, c.file)->Initialize(), c.loads) << c.list << " " << c.file;
    }
    auto manager = Make("ColorMapping");
    ASSERT_TRUE(manager->Initialize());
    // An empty selector value is an entry like the others, and "a&b" must arrive with its
    // ampersand as a plain character. There is no entry for "2", which the next test relies on.
    QMap<QString, QString> expected{{"1", "KeyA"}, {"3", "KeyB"}, {"4", "KeyD"}, {"", "KeyE"}, {"a&b", "KeyAmp"}};
    EXPECT_EQ(manager->Mapping(), expected);
}

// A selector of "1" sends the request on for "KeyA", while "2" has no entry and is answered
// locally, for reads alone: method 3 fails. Selectors match exactly, so " 1" and "A&B" find
// nothing. An empty selector is expected to be answered locally although the mapping holds an
// entry for it. The local answer to method 9 is "0" here, where the trivial manager gives "2".
TEST_F(MappedBehaviorTest, TheSelectorValueChoosesTheSettingKeyOrTheLocalAnswer) {
    SetSetting("KeyA", "value of A");
    SetSetting("KeyB", "value of B");
    SetSetting("KeyD", "value of D");
    const struct {
        const char* selector;
        int method;
        bool posts;
        const char* forwardedKey; // null: answered locally
        const char* parameter;
    } cases[] = {
        {"1", 5, true, "KeyA", "value of A"}, {"3", 5, true, "KeyB", "value of B"}, {"2", 5, true, nullptr, ""},
        {"4", 5, true, "KeyD", "value of D"}, {"", 8, true, nullptr, "false"},      {" 1", 9, true, nullptr, "0"},
        {"A&B", 5, true, nullptr, ""},        {"2", 3, false, nullptr, nullptr},
    };
    auto manager = Make("ColorMapping");
    ASSERT_TRUE(manager->Initialize());
    for (const auto& c : cases) {
        // One manager serves all rows while the selector changes beneath it, so the selector has
        // to be read again for every Post; a value remembered from an earlier row would choose the
        // wrong key.
        SetSetting("Selector", c.selector);
        QString message = Body(c.method);
        const QString before = message;
        EXPECT_EQ(manager->Post(message), c.posts) << c.selector << " " << c.method;
        QString answer;
        // The failing row comes after answered ones, so a false result here also shows that no
        // older answer is left over.
        EXPECT_EQ(manager->Get(answer), c.posts) << c.selector;
        if (!c.posts) {
            continue;
        }
        if (c.forwardedKey != nullptr) {
            // The selector's value can be had from the server alone, so a forwarded Post involves
            // more than one request. The last one must be the forwarded request, bearing the
            // mapped key instead of "Selector".
            std::unique_ptr<BehaviorHeaderMsg> header = ReadHeader(LastRequest());
            ASSERT_NE(header, nullptr);
            EXPECT_EQ(header->GetParamValues(), QStringList{c.forwardedKey});
        } else {
            EXPECT_EQ(message, before); // the local path leaves the caller's text as it was
            QString again;
            EXPECT_TRUE(manager->Get(again));
            EXPECT_EQ(again, answer);
        }
        EXPECT_EQ(FirstParameter(answer), c.parameter) << c.selector;
    }
}

// The ribbon behaviour against the fixture's ribbon lists.
class RibbonBehaviorTest : public MappedBehaviorTest {
protected:
    // "DuplexPreset" is the setting being served, and "RibbonCode" is the name of the setting that
    // holds the code of the ribbon, not a code itself.
    std::unique_ptr<SingleSetting03BehaviorManager> MakeRibbon(const QString& file = "ribbons.xml") {
        const QStringList keys = Keys({"SettingKey", "RibbonFile", "RibbonKey"});
        const QStringList values = Values({"DuplexPreset", file, "RibbonCode"});
        return std::make_unique<SingleSetting03BehaviorManager>(&host_, keys, values,
                                                                new StdPipeClientBehaviorManager(&host_, keys, values));
    }
};

// Method 10 gives the allowed presets as "LIST:" and comma-separated numbers, method 6 the default
// one. "KO" shows that an empty list and a default of "-1" are still successful answers. An
// unknown code falls back to ribbon 0, and Post fails if the file has none; a known code such as
// "YMCKO" works without that fallback.
TEST_F(RibbonBehaviorTest, DefaultAndAllowedPresetsFollowTheRibbonInThePrinter) {
    const struct {
        const char* file;
        const char* code;
        int method;
        bool posts;
        const char* parameter;
    } cases[] = {
        {"ribbons.xml", "YMCKO", 10, true, "LIST:0,1,2"},
        {"ribbons.xml", "YMCKO", 6, true, "2"},
        {"ribbons.xml", "KO", 10, true, "LIST:"},
        {"ribbons.xml", "KO", 6, true, "-1"},
        {"ribbons.xml", "ymcko", 10, true, "LIST:0"}, // codes compare exactly: ribbon 0 stands in
        {"ribbons.xml", "UNKNOWN", 6, true, "0"},
        {"ribbons_without_zero.xml", "UNKNOWN", 10, false, nullptr},
        {"ribbons_without_zero.xml", "YMCKO", 10, true, "LIST:0,1,2"},
    };
    for (const auto& c : cases) {
        SetSetting("RibbonCode", c.code);
        // The manager is made anew for each row because the ribbon file is fixed by its
        // parameters, while the code is looked up on the server.
        auto manager = MakeRibbon(c.file);
        ASSERT_TRUE(manager->Initialize()) << c.file;
        QString message = Body(c.method);
        EXPECT_EQ(manager->Post(message), c.posts) << c.code << " " << c.method;
        if (!c.posts) {
            continue;
        }
        QString answer;
        ASSERT_TRUE(manager->Get(answer));
        EXPECT_EQ(FirstParameter(answer), c.parameter) << c.code << " " << c.method;
        QString again;
        EXPECT_TRUE(manager->Get(again));
        EXPECT_EQ(again, answer);
        std::unique_ptr<BehaviorHeaderMsg> header = ReadHeader(LastRequest());
        ASSERT_NE(header, nullptr);
        EXPECT_EQ(header->GetParamValues(), QStringList{"DuplexPreset"}); // the code is read for the fixed key
    }
    // A missing ribbon file is reported by Initialize, not put off until the first Post.
    EXPECT_FALSE(MakeRibbon("missing.xml")->Initialize());
}

// Method 5 is neither of the two locally answered codes, so it goes to the service and brings back
// the stored "1". The second half checks that forwarded answers get the same header test as in the
// plain setting manager.
TEST_F(RibbonBehaviorTest, OtherRequestsGoToTheServiceForTheFixedKey) {
    SetSetting("DuplexPreset", "1");
    auto manager = MakeRibbon();
    ASSERT_TRUE(manager->Initialize());
    QString message = Body(5);
    ASSERT_TRUE(manager->Post(message));
    EXPECT_EQ(ReadHeader(message)->GetParamValues(), QStringList{"DuplexPreset"});
    QString answer;
    ASSERT_TRUE(manager->Get(answer));
    EXPECT_EQ(FirstParameter(answer), "1");
    RewriteAnswerHeader([](BehaviorHeaderMsg& h) { h = BehaviorHeaderMsg(h.GetServiceType(), {"SettingKey"}, {"X"}); });
    // The first Post put a header into the text, so the second needs a fresh body.
    message = Body(5);
    ASSERT_TRUE(manager->Post(message));
    // The rewritten header still has the key "SettingKey" but the value "X" in place of
    // "DuplexPreset", and that difference alone must make Get refuse.
    EXPECT_FALSE(manager->Get(answer));
}

} // namespace
