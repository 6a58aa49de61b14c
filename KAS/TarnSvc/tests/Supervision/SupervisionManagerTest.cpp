// The supervision manager and the SUPERVISION service against an in-test notification pipe (and, for the
// supervision switches, an in-test broker): the printer list, state words and names, pending events and their
// buttons, and the loss of the printer-list connection.
#include "Cmd/FakeCentre.h"
#include "IServiceSupervisionManager.h"
#include "ServiceSupervisionInterpreter.h"
#include "ServiceSupervisionManager.h"
#include "TarnKeys.h"
#include "TarnSvcTestSupport.h"
#include "TransversalContextProvider.h"

#include "TempMachineRoot.h"

#include "platform/Event.h"

#include <Poco/Exception.h>

#include <gtest/gtest.h>

using namespace Tarn;

namespace {

// Drives the supervision manager from both sides at once. Requests enter through the interpreter,
// which reaches the manager through the context registry, while printers, states and events arrive
// from a fake notification pipe in the same process. Kind 5 carries the printer list; an announced
// printer then gets a kind 2026 client that takes the records for its own printer id. So the pipe
// tests keep one order: initialize, wait for the list client, announce printers, wait for their
// clients, send records, then ask. The table test and the interpreter test need no pipe.
constexpr const char* kDuvo = "Kyvern Duvo Card Printer";

TEST(SupervisionTablesTest, StateWordsAndNames) {
    // An empty configuration leaves the built-in thresholds in force, so the table below pins the
    // defaults.
    std::unique_ptr<IServiceSupervisionManager> made = ServiceSupervisionManager::Create({}, {});
    auto* manager = static_cast<ServiceSupervisionManager*>(made.get());
    // The pairs sit on both sides of each boundary: up to 2 is OFF, 3 to 10 READY, 11 to 15
    // WARNING, 16 to 30 ERROR, and from 31 it is OFF again. Moving a default threshold by one
    // breaks a pair.
    const std::pair<int32_t, const char*> words[] = {{-1, "OFF"},   {0, "OFF"},      {2, "OFF"},      {3, "READY"},
                                                     {10, "READY"}, {11, "WARNING"}, {15, "WARNING"}, {16, "ERROR"},
                                                     {30, "ERROR"}, {31, "OFF"}};
    for (const auto& w : words) {
        EXPECT_EQ(w.second, manager->StateWord(w.first)) << w.first;
    }
    // Thresholds from the configuration; one that does not parse keeps its default.
    std::unique_ptr<IServiceSupervisionManager> custom = ServiceSupervisionManager::Create(
        {kKeySupervisionCriticityMaxS0, kKeySupervisionCriticityMaxS1, kKeySupervisionCriticityMaxS2},
        {"-1", "1,000", "x"});
    auto* tuned = static_cast<ServiceSupervisionManager*>(custom.get());
    // With s0 at -1, level 0 is already above the OFF range, where the default thresholds gave
    // OFF.
    EXPECT_EQ("READY", tuned->StateWord(0));
    // "1,000" is read with its thousands separator as 1000, and the upper bound itself still
    // belongs to READY.
    EXPECT_EQ("READY", tuned->StateWord(1000));
    EXPECT_EQ("OFF", tuned->StateWord(1001)); // above s1, but not within s2 (15) .. s3 (30)

    // Several codes may share a name, as 206 and 260 do, and a code outside the table, here -1,
    // falls back to PRINTER_NOT_SUPERVISED.
    const std::pair<int32_t, const char*> names[] = {{200, "PRINTER_NOT_SUPERVISED"}, {202, "PRINTER_NOT_SUPERVISED"},
                                                     {206, "INF_SLEEP_MODE"},         {260, "INF_SLEEP_MODE"},
                                                     {233, "DEF_COVER_OPEN"},         {352, "DEF_POWER_SUPPLY"},
                                                     {-1, "PRINTER_NOT_SUPERVISED"}};
    for (const auto& n : names) {
        EXPECT_EQ(n.second, ServiceSupervisionManager::StateName(n.first)) << n.first;
    }

    // Device types: a later entry of the same name replaces an earlier one; a missing name is "Kyvern Unknown".
    std::unique_ptr<IServiceSupervisionManager> typed = ServiceSupervisionManager::Create(
        {kKeySupervisionDeviceTypeNb, "ServiceSupervisionManager.devicetype1drvname",
         "ServiceSupervisionManager.devicetype1drvid", "ServiceSupervisionManager.devicetype2drvname",
         "ServiceSupervisionManager.devicetype2drvid", "ServiceSupervisionManager.devicetype3drvid"},
        {"3", kDuvo, "4", kDuvo, "5", "9"});
    // Entry 1 maps the Duvo name to 4, entry 2 overwrites it with 5, and entry 3 has an id but no
    // name, so 9 lands under the fallback name. Three configured entries leave two in the map.
    const std::map<std::string, int32_t> expected = {{kDuvo, 5}, {"Kyvern Unknown", 9}};
    EXPECT_EQ(expected, static_cast<ServiceSupervisionManager*>(typed.get())->DeviceTypes());
}

class SupervisionTest : public ::testing::Test {
protected:
    // Brings up the notifier before the manager, so that the pipe exists when Initialize starts
    // the list client. The process id in the address keeps test processes running side by side
    // apart. The manager is given the address and "UID" as separate settings, and together they
    // must spell the name the notifier was created with.
    void SetUp() override {
        address_ = "TEST_QN_" + std::to_string(::getpid()) + "_";
        notifier_ = std::make_unique<centrefake::FakeNotifier>(address_ + "UID");
        names_ = {kKeySupervisionServerAddress,
                  kKeySupervisionUniqueId,
                  kKeySupervisionPollingInterval,
                  kKeySupervisionDeviceTypeNb,
                  "ServiceSupervisionManager.devicetype1drvname",
                  "ServiceSupervisionManager.devicetype1drvid",
                  "ServiceSupervisionManager.devicetype2drvname",
                  "ServiceSupervisionManager.devicetype2drvid",
                  "DeviceNotificationManager.serveraddress",
                  "DeviceNotificationManager.uniqueid",
                  "DeviceNotificationManager.cntpollinginterval"};
        // Values pair with names_ by position, so an entry added to one list needs its partner at
        // the same place in the other. Type 4 is the Duvo printer and type 7 is "Other", which the
        // list test relies on.
        values_ = {address_, "UID", "50", "2", kDuvo, "4", "Other", "7", address_, "UID", "50"};
        manager_ = ServiceSupervisionManager::Create(names_, values_);
        ASSERT_TRUE(manager_->Initialize());
        // A second Initialize is refused, and the wait below shows that the first one still brings
        // its list client.
        EXPECT_FALSE(manager_->Initialize());
        ASSERT_TRUE(notifier_->WaitForClients(5, 1, 5000));
        registry_ = TransversalContextProvider::Create();
        registry_->Initialize();
        // The registry gets a plain pointer; manager_ stays the owner, so requests may go through
        // registry_ only while manager_ is set.
        registry_->AddContext(kContextSupervision, manager_.get());
    }
    // The manager goes first, so its clients end while the notifier is still there to serve them.
    void TearDown() override {
        manager_.reset();
        notifier_.reset();
    }

    // Announces printers and waits until each has its kind-2026 client.
    void Add(const std::vector<std::tuple<std::string, int32_t, std::string>>& printers) {
        // The expected client total is cumulative: with 2 items already present, announcing 3 more
        // waits for 5. A failed wait returns from this helper only, not from the calling test, and
        // leaves items_ unchanged.
        const size_t before = Items();
        for (const auto& p : printers) {
            notifier_->Send(5, centrefake::PrinterListRecord(1, std::get<1>(p), std::get<0>(p), std::get<2>(p)));
        }
        ASSERT_TRUE(notifier_->WaitForClients(2026, before + printers.size(), 5000))
            << notifier_->Announcements(2026) << " announced";
        items_ += printers.size();
    }
    size_t Items() const { return items_; }
    // Sends to every item; true when exactly one took it.
    bool Notify(const std::vector<uint8_t>& record) {
        int taken = 0;
        for (int32_t ack : notifier_->Send(2026, record)) {
            taken += ack == 1 ? 1 : 0;
        }
        return taken == 1;
    }
    // Builds a fresh interpreter for one request and returns its code. "(none)" marks a response
    // without a result field, which keeps it distinct from an empty result.
    std::string Call(RpcFields request, std::string* result = nullptr) {
        ServiceSupervisionInterpreter interpreter(request, registry_.get());
        RpcFields response;
        const std::string code = interpreter.Interpret(response);
        if (result != nullptr) {
            *result = response.count("result") != 0 ? response["result"] : "(none)";
        }
        return code;
    }

    // Declared first, so it is set up before the other members and outlives them.
    kyvtest::TempMachineRoot root_;
    std::string address_;
    std::unique_ptr<centrefake::FakeNotifier> notifier_;
    ConfigList names_, values_;
    std::unique_ptr<IServiceSupervisionManager> manager_;
    std::unique_ptr<ITransversalContextProvider> registry_;
    // Counts printers announced to the current notifier; a removal does not lower it, and a new
    // notifier needs it back at 0.
    size_t items_ = 0;
};

TEST_F(SupervisionTest, ListsSupervisedPrintersWithTheirStates) {
    const std::string idA = centrefake::MakePrinterId(21), idB = centrefake::MakePrinterId(22),
                      idC = centrefake::MakePrinterId(23), idD = centrefake::MakePrinterId(24);
    // B gets no status record below, so it stays unsupervised. D has type 0, which no configured
    // device type uses.
    Add({{"A", 4, idA}, {"B", 4, idB}, {"C", 7, idC}, {"D", 0, idD}});
    ASSERT_TRUE(Notify(centrefake::StatusChangeRecord(idA, 5, 203)));
    ASSERT_TRUE(Notify(centrefake::StatusChangeRecord(idC, 16, 235)));
    ASSERT_TRUE(Notify(centrefake::StatusChangeRecord(idD, 3, 202)));
    std::string result;
    // Without a level the answer holds names only; "1" adds the state word and "2" the state name
    // as well. For C, level 16 gives ERROR and code 235 gives ERR_COVER_OPEN. A device type that
    // is not configured selects D, the printer of type 0.
    const struct {
        const char* device;
        const char* level;
        const char* expected;
    } lists[] = {
        {kDuvo, nullptr, "A"},
        {kDuvo, "1", "A,READY"},
        {kDuvo, "2", "A,READY,PRINTER_READY"},
        {"Other", "2", "C,ERROR,ERR_COVER_OPEN"},
        {"Unknown type", "2", "D,READY,PRINTER_NOT_SUPERVISED"},
    };
    for (const auto& l : lists) {
        RpcFields request{{"method", "SUPERVISION.List"}, {"device", l.device}};
        if (l.level != nullptr) {
            request["level"] = l.level;
        }
        ASSERT_EQ("0", Call(request, &result)) << l.device;
        EXPECT_EQ(l.expected, result) << l.device << " " << (l.level ? l.level : "");
    }
    // The level is matched as exact text: "00" and " 1" would pass if it were parsed as a number.
    for (const char* level : {"3", "00", " 1"}) {
        EXPECT_EQ("-32602", Call({{"method", "SUPERVISION.List"}, {"device", kDuvo}, {"level", level}})) << level;
    }
    // B is not supervised: not listed, but its state is answered.
    ASSERT_EQ("0", Call({{"method", "SUPERVISION.GetState"}, {"device", "B"}}, &result));
    EXPECT_EQ("OFF,PRINTER_NOT_SUPERVISED", result);
    ASSERT_EQ("0", Call({{"method", "SUPERVISION.GetState"}, {"device", "C"}}, &result));
    EXPECT_EQ("ERROR,ERR_COVER_OPEN", result);

    // A second add under a listed name changes nothing; a remove drops the item.
    notifier_->Send(5, centrefake::PrinterListRecord(1, 7, "A", centrefake::MakePrinterId(29)));
    notifier_->Send(5, centrefake::PrinterListRecord(2, 4, "B", idB));
    // List records are handled in the background, so the test has to poll. B's removal was sent
    // after the second add of A, so once B is unknown the ignored add has been dealt with too.
    ASSERT_TRUE(tarntest::WaitUntil(
        [&] {
            return Call({{"method", "SUPERVISION.GetState"}, {"device", "B"}}) == "1100";
        },
        5000));
    ASSERT_EQ("0", Call({{"method", "SUPERVISION.List"}, {"device", kDuvo}, {"level", "1"}}, &result));
    EXPECT_EQ("A,READY", result);
    // A still answers to its first printer id, which shows that the second add did not replace the
    // item. Level 11 is the lowest WARNING.
    EXPECT_TRUE(Notify(centrefake::StatusChangeRecord(idA, 11, 233)));
    ASSERT_EQ("0", Call({{"method", "SUPERVISION.GetState"}, {"device", "A"}}, &result));
    EXPECT_EQ("WARNING,DEF_COVER_OPEN", result);
}

TEST_F(SupervisionTest, PendingEventsAndTheirButtons) {
    const std::string id = centrefake::MakePrinterId(31);
    Add({{"A", 4, id}});
    std::string result;
    ASSERT_EQ("0", Call({{"method", "SUPERVISION.GetEvent"}, {"device", "A"}}, &result));
    EXPECT_EQ("NONE", result);
    EXPECT_EQ("1103", Call({{"method", "SUPERVISION.SetEvent"}, {"device", "A"}, {"action", "DEF_COVER_OPEN:OK"}}));
    EXPECT_EQ("1100", Call({{"method", "SUPERVISION.GetEvent"}, {"device", "Z"}}));

    // The centre holds the button events open while it waits on them.
    std::unique_ptr<platform::Event> ok = platform::Event::Create("Global\\SMB1" + id, true, false);
    std::unique_ptr<platform::Event> cancel = platform::Event::Create("Global\\SMB2" + id, true, false);
    std::unique_ptr<platform::Event> retry = platform::Event::Create("Global\\SMB3" + id, true, false);
    // The last three numbers describe buttons: 13 yields OK, 16 yields CANCEL, and -1 adds none.
    ASSERT_TRUE(Notify(centrefake::PrinterEventRecord(id, 233, 13, 16, -1)));
    ASSERT_EQ("0", Call({{"method", "SUPERVISION.GetEvent"}, {"device", "A"}}, &result));
    EXPECT_EQ("DEF_COVER_OPEN:OK,CANCEL", result);
    // The form is checked before the pending event: an unknown button, wrong case or a leading
    // space gives -32602. A well-formed action then fails with 1104 when the button is not
    // offered, or 1105 when the event name does not match.
    const struct {
        const char* action;
        const char* code;
    } refused[] = {{"DEF_COVER_OPEN:RETRY", "1104"},    {"ERR_COVER_OPEN:OK", "1105"},
                   {"DEF_COVER_OPEN:RETRYY", "-32602"}, {"def_cover_open:OK", "-32602"},
                   {"DEF_COVER_OPEN:NONE", "-32602"},   {" DEF_COVER_OPEN:OK", "-32602"}};
    for (const auto& r : refused) {
        EXPECT_EQ(r.code, Call({{"method", "SUPERVISION.SetEvent"}, {"device", "A"}, {"action", r.action}}))
            << r.action;
    }
    // None of the refused actions may have reached a button event.
    EXPECT_FALSE(ok->IsSignalled() || cancel->IsSignalled() || retry->IsSignalled());
    std::string out;
    // Calls the manager directly, so the refusal of an unknown button is its own and does not
    // depend on the interpreter checking first.
    EXPECT_EQ("-32602", manager_->SetDeviceEvent("DEF_COVER_OPEN", "YES", "A", out));
    // The event name is a plain substring of the pending text.
    ASSERT_EQ("0", Call({{"method", "SUPERVISION.SetEvent"}, {"device", "A"}, {"action", "DEF:CANCEL"}}, &result));
    EXPECT_EQ("OK", result);
    EXPECT_TRUE(cancel->IsSignalled());
    EXPECT_FALSE(ok->IsSignalled());
    // The event stays pending until the centre withdraws it.
    ASSERT_EQ("0", Call({{"method", "SUPERVISION.GetEvent"}, {"device", "A"}}, &result));
    EXPECT_EQ("DEF_COVER_OPEN:OK,CANCEL", result);

    // A new event replaces the pending one without an end record in between. 99 is no known button
    // and is skipped like -1, which leaves OK alone.
    ASSERT_TRUE(Notify(centrefake::PrinterEventRecord(id, 253, 13, -1, 99)));
    ASSERT_EQ("0", Call({{"method", "SUPERVISION.GetEvent"}, {"device", "A"}}, &result));
    EXPECT_EQ("INF_CLEANING_REQUIRED:OK", result);
    ASSERT_EQ("0", Call({{"method", "SUPERVISION.SetEvent"}, {"device", "A"}, {"action", "INF_CLEANING:OK"}}));
    EXPECT_TRUE(ok->IsSignalled());
    ASSERT_TRUE(Notify(centrefake::PrinterEventRecord(id, 253, -1, 99, -1)));
    ASSERT_EQ("0", Call({{"method", "SUPERVISION.GetEvent"}, {"device", "A"}}, &result));
    // With no usable button the event is still reported, with nothing after the colon; this
    // differs from NONE, which means no event is pending.
    EXPECT_EQ("INF_CLEANING_REQUIRED:", result);

    ASSERT_TRUE(Notify(centrefake::EndOfEventRecord(id)));
    ASSERT_EQ("0", Call({{"method", "SUPERVISION.GetEvent"}, {"device", "A"}}, &result));
    EXPECT_EQ("NONE", result);
}

TEST_F(SupervisionTest, SupervisionSwitchesGoThroughTheBroker) {
    const std::string id = centrefake::MakePrinterId(41);
    // Makes printer A known to the spooler. "No broker" is announced on the list but not
    // registered this way, which sets up the failure near the end.
    ASSERT_TRUE(centrefake::AddTestPrinter("A", id));
    centrefake::FakeBroker broker(id);
    ASSERT_TRUE(broker.Ok());
    Add({{"A", 4, id}, {"No broker", 4, centrefake::MakePrinterId(42)}});
    std::string result;
    // A is not supervised yet, so removing it is refused locally; the broker's action list below
    // holds just the 6 from AddDevice, with no trace of this call.
    EXPECT_EQ("1102", Call({{"method", "SUPERVISION.RemoveDevice"}, {"device", "A"}}));
    ASSERT_EQ("0", Call({{"method", "SUPERVISION.AddDevice"}, {"device", "A"}}, &result));
    EXPECT_EQ("OK", result);
    EXPECT_EQ(std::vector<int32_t>{6}, broker.Actions());
    // Nothing changes until the centre reports the new state.
    EXPECT_EQ("0", Call({{"method", "SUPERVISION.AddDevice"}, {"device", "A"}}));
    // Level 5 is READY, which makes A supervised in the manager's eyes; from here a further
    // AddDevice answers 1101 instead of going out.
    ASSERT_TRUE(Notify(centrefake::StatusChangeRecord(id, 5, 203)));
    EXPECT_EQ("1101", Call({{"method", "SUPERVISION.AddDevice"}, {"device", "A"}}));
    broker.Configure([](centrefake::FakeBroker::Config& c) {
        // Makes the broker turn the switch down. The request still gets there, as the recorded
        // action 7 shows, and the refusal comes back as 1000.
        c.supervisionResult = 0;
        c.supervisionError = 1;
    });
    EXPECT_EQ("1000", Call({{"method", "SUPERVISION.RemoveDevice"}, {"device", "A"}}));
    EXPECT_EQ(7, broker.Actions().back());
    // A printer the spooler does not know fails on this side.
    EXPECT_EQ("1000", Call({{"method", "SUPERVISION.AddDevice"}, {"device", "No broker"}}));
    EXPECT_EQ("1100", Call({{"method", "SUPERVISION.AddDevice"}, {"device", "Z"}}));
}

TEST_F(SupervisionTest, LostPrinterListEmptiesTheListUntilItIsBack) {
    const std::string id = centrefake::MakePrinterId(51);
    Add({{"A", 4, id}});
    ASSERT_TRUE(Notify(centrefake::StatusChangeRecord(id, 5, 203)));
    std::string result;
    ASSERT_EQ("0", Call({{"method", "SUPERVISION.List"}, {"device", kDuvo}}, &result));
    EXPECT_EQ("A", result);
    notifier_->Shutdown(); // the pipe is gone: after its attempts the client reports no connection
    // The manager drops its printers once the client gives up, so a known name turning into 1100
    // is the sign that the loss was noticed.
    ASSERT_TRUE(tarntest::WaitUntil(
        [&] {
            return Call({{"method", "SUPERVISION.GetState"}, {"device", "A"}}) == "1100";
        },
        10000));
    // Same name as before, so the running manager finds it again without a second Initialize.
    notifier_ = std::make_unique<centrefake::FakeNotifier>(address_ + "UID");
    ASSERT_TRUE(notifier_->WaitForClients(5, 1, 10000));
    // The new notifier has seen no item clients. Left at 1, the count would make Add wait for two
    // clients when only one comes.
    items_ = 0;
    Add({{"A", 4, id}});
    // The item is new and has no state yet; without this record A would be unsupervised and
    // missing from the list.
    ASSERT_TRUE(Notify(centrefake::StatusChangeRecord(id, 5, 203)));
    ASSERT_EQ("0", Call({{"method", "SUPERVISION.List"}, {"device", kDuvo}}, &result));
    EXPECT_EQ("A", result);
}

TEST(SupervisionInterpreterTest, ParametersMethodsAndMissingManager) {
    kyvtest::TempMachineRoot root;
    // Never initialized, so its printer list is empty and any well-formed request about a printer
    // ends in 1100.
    std::unique_ptr<IServiceSupervisionManager> manager = ServiceSupervisionManager::Create({}, {});
    std::unique_ptr<ITransversalContextProvider> registry = TransversalContextProvider::Create();
    registry->Initialize();
    registry->AddContext(kContextSupervision, manager.get());
    // -32602 stands for a missing or malformed parameter, -32601 for a method that is absent or
    // not matched exactly, including its case. "X:OK" passes the form check and fails only on the
    // unknown printer.
    const struct {
        RpcFields request;
        const char* code;
    } cases[] = {
        {{{"method", "SUPERVISION.List"}}, "-32602"},
        {{{"method", "SUPERVISION.List"}, {"device", kDuvo}}, "0"},
        {{{"method", "SUPERVISION.GetState"}, {"device", "A"}}, "1100"},
        {{{"method", "SUPERVISION.SetEvent"}, {"device", "A"}}, "-32602"},
        {{{"method", "SUPERVISION.SetEvent"}, {"device", "A"}, {"action", "X:OK"}}, "1100"},
        {{{"method", "SUPERVISION.RemoveDevice"}}, "-32602"},
        {{{"method", "SUPERVISION.getstate"}, {"device", "A"}}, "-32601"},
        {{{"method", "SUPERVISION"}, {"device", "A"}}, "-32601"},
        {{{"device", "A"}}, "-32601"},
    };
    for (const auto& c : cases) {
        ServiceSupervisionInterpreter interpreter(c.request, registry.get());
        RpcFields response;
        EXPECT_EQ(c.code, interpreter.Interpret(response)) << c.request.begin()->second;
        // A result field comes with code 0 and with no other code; the empty printer list still
        // counts as a result.
        EXPECT_EQ(std::string(c.code) == "0", response.count("result") == 1);
    }
    std::unique_ptr<ITransversalContextProvider> empty = TransversalContextProvider::Create();
    // Initialized but given no supervision manager. That is a setup error rather than a bad
    // request, so it surfaces as an exception and not as a code.
    empty->Initialize();
    RpcFields request{{"method", "SUPERVISION.GetState"}, {"device", "A"}};
    ServiceSupervisionInterpreter interpreter(request, empty.get());
    RpcFields response;
    EXPECT_THROW(interpreter.Interpret(response), Poco::ApplicationException);
}

} // namespace
