// The printer-event manager and its four supervisors against the emulated printer: each event's work runs
// once in a session and resets its named event; nothing runs while the printer is not under active
// supervision; one supervisor an event at a time; destruction ends a printer dialogue at once.
#include "../BidiCom/PrinterLinkFixture.h"
#include "../Setting/OfflinePrinter.h"
#include "../StatusManager/WaitBound.h"

#include "ComSession/FactoryBidiComManager.h"
#include "PrinterEvent/PrinterEventManager.h"
#include "StatusReader/FactoryStatusReaderManager.h"

#include "platform/Event.h"
#include "platform/PrinterApi.h"

#include <map>
#include <thread>

using quillontest::ElapsedMs;
using quillontest::kWaitMs;
using quillontest::MultiString;
using quillontest::WaitUntil;

namespace {

class QuillonPrinterEvents : public quillontest::PrinterLinkFixture {
protected:
    void SetUp() override {
        PrinterLinkFixture::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        SetTuning(10, 0, 0, 0, 0);
        id_ = utility::ToNarrowString(instance_->GetPrinterId());
        // The status manager's events as they are while the printer is supervised and initialised.
        supEnabled_ = platform::Event::Create("Local\\SUPENABLED" + id_, true, false);
        offline_ = platform::Event::Create("Local\\OFFLINE" + id_, true, false);
        for (int n = 1; n <= 4; ++n) {
            ev_[n - 1] = platform::Event::Create("Local\\EV" + std::to_string(n) + id_, true, true);
        }
        reader_ = quillon::FactoryStatusReaderManager::Build(&logger_, &params_);
        ASSERT_EQ(reader_->Initialize(instance_.get()), 1);
        sessions_ = quillon::FactoryBidiComManager::Build(quillon::kBidiComSessionManager, instance_.get(), &logger_,
                                                          reader_.get());
        ASSERT_EQ(sessions_->EnableCommunication(nullptr, 1), 1);
        manager_ = quillon::FactoryPrinterEventManager::Build(&logger_);
        ASSERT_TRUE(manager_);
        ASSERT_EQ(manager_->Initialize(instance_.get(), sessions_.get()), 1);
    }
    void TearDown() override {
        manager_.reset();
        sessions_.reset();
        reader_.reset();
    }
    // Starts the event and waits until its supervisor has run.
    bool Run(int n) {
        manager_->StartEventSupervisor(n);
        return WaitUntil(
                   [&] {
                       return logger_.Contains("[EV" + std::to_string(n) + "PrinterEventSupervisor] [End processing]");
                   },
                   kWaitMs) &&
               WaitUntil([&] { return manager_->AreSupervisorsFinished() == 1; }, kWaitMs);
    }

    // A value of the printer's data under "DsUser" ("<error n>" when it cannot be read), and its writing.
    std::string PrinterValue(const std::string& name) {
        platform::PRINTER_DEFAULTSA defaults = {nullptr, nullptr, platform::PRINTER_ALL_ACCESS};
        platform::PrinterHandle printer = nullptr;
        if (!platform::OpenPrinterA(kPrinter, &printer, &defaults)) {
            return "<no printer>";
        }
        uint32_t type = 0;
        uint32_t needed = 0;
        std::vector<uint8_t> data(16384, 0);
        const uint32_t error = platform::GetPrinterDataExA(printer, "DsUser", name.c_str(), &type, data.data(),
                                                           static_cast<uint32_t>(data.size()), &needed);
        platform::ClosePrinter(printer);
        return error == platform::kErrorSuccess ? std::string(reinterpret_cast<const char*>(data.data()), needed)
                                                : "<error " + std::to_string(error) + ">";
    }
    bool SetPrinterValue(const std::string& name, const std::string& bytes) {
        platform::PRINTER_DEFAULTSA defaults = {nullptr, nullptr, platform::PRINTER_ALL_ACCESS};
        platform::PrinterHandle printer = nullptr;
        if (!platform::OpenPrinterA(kPrinter, &printer, &defaults)) {
            return false;
        }
        const uint32_t error = platform::SetPrinterDataExA(printer, "DsUser", name.c_str(), platform::REG_MULTI_SZ,
                                                           reinterpret_cast<const uint8_t*>(bytes.data()),
                                                           static_cast<uint32_t>(bytes.size()));
        platform::ClosePrinter(printer);
        return error == platform::kErrorSuccess;
    }
    // The keys and values of a settings multi-string value, whatever their order.
    std::map<std::string, std::string> Settings(const std::string& name) {
        const std::string bytes = PrinterValue(name);
        std::map<std::string, std::string> settings;
        std::vector<std::string> texts;
        for (size_t at = 0; at < bytes.size() && bytes[at] != '\0';) {
            const size_t end = bytes.find('\0', at);
            texts.push_back(bytes.substr(at, end == std::string::npos ? std::string::npos : end - at));
            at = end == std::string::npos ? bytes.size() : end + 1;
        }
        for (size_t i = 0; i + 1 < texts.size(); i += 2) {
            settings[texts[i]] = texts[i + 1];
        }
        return settings;
    }
    size_t LogCount(const std::string& text) {
        size_t count = 0;
        for (const std::string& line : logger_.Messages()) {
            count += line.find(text) != std::string::npos ? 1 : 0;
        }
        return count;
    }

    std::string id_;
    std::unique_ptr<platform::Event> supEnabled_;
    std::unique_ptr<platform::Event> offline_;
    std::unique_ptr<platform::Event> ev_[4];
    std::unique_ptr<quillon::IStatusReaderManager> reader_;
    std::unique_ptr<quillon::IBidiCom> sessions_;
    std::unique_ptr<quillon::IPrinterEventManager> manager_;
};

// Each event reads its printer information in a session and resets its named event.
TEST_F(QuillonPrinterEvents, EachEventRunsItsWorkOnceAndResetsItsEvent) {
    const struct {
        int event;
        const char* command; // one read of the event's work
    } kCases[] = {{2, "Rco;clp"}, {2, "Rsdc;1"}, {3, "Rfv"}, {4, "Rfv"}, {1, "Rrt;ref"}};
    EXPECT_EQ(manager_->AreSupervisorsFinished(), 1) << "an empty table";
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.event);
        ASSERT_TRUE(control_.ClearJournal());
        ev_[c.event - 1]->Set();
        ASSERT_TRUE(Run(c.event)) << quillontest::Dump(logger_);
        EXPECT_FALSE(ev_[c.event - 1]->IsSignalled());
        if (c.event != 3 && c.event != 4) {
            EXPECT_GE(CountJournal("command", c.command), 1u) << quillontest::Dump(logger_);
        }
        EXPECT_EQ(PrinterSession(), 0) << "the session was closed";
    }
    EXPECT_TRUE(logger_.Contains("[EV1PrinterEventSupervisor] [Processing] [Cover closed]"));
    manager_->StartEventSupervisor(5); // no such event: nothing is built
    EXPECT_EQ(manager_->AreSupervisorsFinished(), 1);
}

// Not under active supervision: the supervisor ends at once, leaves the printer alone and its event set.
// Cover open: event 1 reads only the status and leaves "Local\EV1" set for a later cycle.
TEST_F(QuillonPrinterEvents, NothingRunsWithoutSupervisionAndEvent1WaitsForTheCover) {
    supEnabled_->Set();
    ASSERT_TRUE(control_.ClearJournal());
    ASSERT_TRUE(Run(2));
    EXPECT_TRUE(ev_[1]->IsSignalled());
    EXPECT_EQ(CountJournal("command"), 0u);
    supEnabled_->Reset();

    ASSERT_TRUE(control_.SetFlag("cover_open", true));
    ASSERT_TRUE(Run(1));
    EXPECT_TRUE(ev_[0]->IsSignalled());
    EXPECT_TRUE(logger_.Contains("[EV1PrinterEventSupervisor] [Processing] [Cover opened]"));
    EXPECT_EQ(CountJournal("command", "Rrt;ref"), 0u);
}

// While a supervisor runs, starting its event again changes nothing; destroying the manager during its
// printer dialogue ends it at once.
TEST_F(QuillonPrinterEvents, OneSupervisorAnEventAndABoundedDestruction) {
    ASSERT_TRUE(control_.Delay(40));
    manager_->StartEventSupervisor(2);
    ASSERT_TRUE(WaitUntil([&] { return logger_.Contains("[EV2PrinterEventSupervisor] [Begin processing]"); }, kWaitMs));
    manager_->StartEventSupervisor(2);
    EXPECT_EQ(manager_->AreSupervisorsFinished(), 0);
    ASSERT_TRUE(WaitUntil([&] { return manager_->AreSupervisorsFinished() == 1; }, 20000));
    EXPECT_EQ(CountJournal("command", "Rco;clp"), 1u);

    ASSERT_TRUE(control_.Delay(5000));
    ev_[1]->Set();
    manager_->StartEventSupervisor(2);
    ASSERT_TRUE(
        WaitUntil([&] { return logger_.Contains("[Open session] [pass]") && CountJournal("command") > 0; }, kWaitMs));
    const auto start = std::chrono::steady_clock::now();
    manager_.reset();
    EXPECT_LT(ElapsedMs(start), 3000);
}

// Event 1 keeps the driver's ribbon-dependent settings per ribbon code: it saves them for the driver's ribbon
// before managing the ribbon type (only once the published ribbon information shows a known ribbon), and loads
// the copy of the driver's ribbon afterwards; without a driver ribbon code it does neither.
TEST_F(QuillonPrinterEvents, Event1SavesAndLoadsTheRibbonSettingsOfTheDriversRibbon) {
    const std::string driver = MultiString({"GRibbonType", "YMCKO", "Contrast", "7", "GDuplexType", "DUPLEX_CM"});
    ASSERT_TRUE(SetPrinterValue("QLSettings", driver));
    // A copy kept from an earlier time with this ribbon, with a key the driver's settings lack now.
    ASSERT_TRUE(SetPrinterValue("YMCKO", MultiString({"BBlackManagement", "ALLBLACKPOINT"})));

    const struct {
        const char* step;
        size_t saves; // "[SaveRibbonSettings]" lines so far
        size_t loads;
        std::map<std::string, std::string> copy;   // "YMCKO" after the run
        std::map<std::string, std::string> driver; // "QLSettings" after the run
    } kRuns[] = {
        // The ribbon group was never published: nothing is saved; the ribbon read publishes it, and the copy is
        // loaded into the driver's settings.
        {"unknown ribbon at first",
         0,
         1,
         {{"BBlackManagement", "ALLBLACKPOINT"}},
         {{"GRibbonType", "YMCKO"},
          {"Contrast", "7"},
          {"GDuplexType", "DUPLEX_CM"},
          {"BBlackManagement", "ALLBLACKPOINT"}}},
        // Known now: the driver's ribbon keys are saved into the copy, which keeps its other keys.
        {"known ribbon",
         1,
         2,
         {{"BBlackManagement", "ALLBLACKPOINT"}, {"GDuplexType", "DUPLEX_CM"}},
         {{"GRibbonType", "YMCKO"},
          {"Contrast", "7"},
          {"GDuplexType", "DUPLEX_CM"},
          {"BBlackManagement", "ALLBLACKPOINT"}}},
    };
    for (const auto& run : kRuns) {
        SCOPED_TRACE(run.step);
        ev_[0]->Set();
        ASSERT_TRUE(Run(1)) << quillontest::Dump(logger_);
        EXPECT_EQ(LogCount("[EV1PrinterEventSupervisor] [Processing] [SaveRibbonSettings]"), run.saves);
        EXPECT_EQ(LogCount("[EV1PrinterEventSupervisor] [Processing] [LoadRibbonSettings]"), run.loads);
        EXPECT_EQ(Settings("YMCKO"), run.copy);
        EXPECT_EQ(Settings("QLSettings"), run.driver);
    }

    // Without a ribbon code in the driver's settings nothing is saved or loaded.
    ASSERT_TRUE(SetPrinterValue("QLSettings", MultiString({"Contrast", "7", "GDuplexType", "DUPLEX_MM"})));
    ev_[0]->Set();
    ASSERT_TRUE(Run(1));
    EXPECT_EQ(LogCount("[EV1PrinterEventSupervisor] [Processing] [SaveRibbonSettings]"), 1u);
    EXPECT_EQ(LogCount("[EV1PrinterEventSupervisor] [Processing] [LoadRibbonSettings]"), 2u);
    EXPECT_EQ(Settings("YMCKO")["GDuplexType"], "DUPLEX_CM");
    EXPECT_EQ(Settings("QLSettings"),
              (std::map<std::string, std::string>{{"Contrast", "7"}, {"GDuplexType", "DUPLEX_MM"}}));
}

} // namespace
