// The automatic ribbon selection that the printer events, the print-checkpoint supervision and the
// language-monitor flow share: which settings it switches from "0" to "1", what reaches the settings library
// and the log lines each caller gets, over a settings library that records its calls.
#include "PrinterInfo/AutomaticRibbonMode.h"

#include "Printer/PrinterInstance.h"
#include "Setting/ISettingLibrary.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using quillon::FailedPull;
using quillon::RibbonModeChange;

// One printer's settings: "UIRibbonMode" present or not, enabled or not, its value; a pull, set or push that
// fails on request. The calls after the printer instance is built are recorded.
class RecordingSettings : public quillon::ISettingLibrary {
public:
    void* Create(const std::string&, const std::u16string&, const std::u16string&, const std::u16string&) override {
        // A null handle stands for a printer without settings; otherwise the address of a member
        // serves as a handle that Record can recognise.
        return withHandle ? &handle : nullptr;
    }
    void Delete(void*) override {}
    void SelectWriter(void*, const std::string&) override {}
    void SelectReader(void*, const std::string&) override {}
    // Record comes first, so a refused pull still appears in the calls; PushValue works the same
    // way.
    bool Pull(void* h) override { return Record(h, "Pull") && pullWorks; }
    bool PushValue(void* h, const std::string& key) override { return Record(h, "PushValue " + key) && pushWorks; }
    // The empty text makes Record check the handle without adding a call, so lookups never show up
    // in a case's expected calls.
    bool ContainsKey(void* h, const std::string& key) override { return Record(h, "") && values.count(key) != 0; }
    bool IsEnable(void* h, const std::string& key) override { return Record(h, "") && values.count(key) && enabled; }
    bool GetValue(void* h, const std::string& key, std::string* value) override {
        auto found = values.find(key);
        if (!Record(h, "") || found == values.end()) {
            return false;
        }
        *value = found->second;
        return true;
    }
    bool SetValue(void* h, const std::string& key, const std::string& value) override {
        // A refused set is recorded but leaves the stored value alone, which is why "set refused"
        // expects the SetValue call and still "0" afterwards.
        if (!Record(h, "SetValue " + key + " " + value) || !setWorks) {
            return false;
        }
        values[key] = value;
        return true;
    }

    bool withHandle = true;
    bool enabled = true;
    bool pullWorks = true;
    bool setWorks = true;
    bool pushWorks = true;
    std::map<std::string, std::string> values;
    std::vector<std::string> calls;
    int handle = 0;

private:
    // Returns true whatever the handle, so callers can chain it with &&; a wrong handle fails the
    // test through EXPECT_EQ without stopping it.
    bool Record(void* h, const std::string& call) {
        EXPECT_EQ(h, &handle);
        if (!call.empty()) {
            calls.push_back(call);
        }
        return true;
    }
};

// What refuses in a case.
enum class Fault { None, NoHandle, Disabled, Pull, Set, Push };

struct Case {
    const char* what;
    const char* mode; // value of "UIRibbonMode"; null: the setting does not exist
    Fault fault;
    FailedPull failedPull;
    // Compared only when ForceAutomaticRibbonMode is called directly, while the expected lines are
    // compared only through SelectRibbonAutomatically.
    RibbonModeChange change;
    const char* after; // the value the handle holds afterwards ("" for none)
    std::vector<std::string> calls;
    std::vector<std::u16string> lines; // after "[select]"
};

// Expected as soon as forcing is tried, so a refused set or push yields this line followed by
// kFailed.
const std::u16string kForced = u"[RibbonAutomaticSelection] [forced]";
const std::u16string kFailed = u"[caller] [forced] [fail]";
// Order matters: pull, set, then push. A refused push uses this list too, because the attempt is
// recorded.
const std::vector<std::string> kForcing = {"Pull", "SetValue UIRibbonMode 1", "PushValue UIRibbonMode"};
// After a refused set no push may follow.
const std::vector<std::string> kSetOnly = {"Pull", "SetValue UIRibbonMode 1"};
constexpr FailedPull kAnyway = FailedPull::TestAnyway;
constexpr RibbonModeChange kUnchanged = RibbonModeChange::Unchanged;
constexpr RibbonModeChange kFailing = RibbonModeChange::ForcingFailed;

// The last two rows differ only in the FailedPull choice: with "0" stored and the pull failing,
// TestAnyway goes on to set and push "1", while LeaveAlone stops after the pull and keeps "0". In
// "push refused" the handle already holds "1", since the set succeeded before the push failed.
const Case kCases[] = {
    {"chosen by hand", "0", Fault::None, kAnyway, RibbonModeChange::Forced, "1", kForcing, {kForced}},
    {"already automatic", "1", Fault::None, kAnyway, kUnchanged, "1", {"Pull"}, {}},
    {"no such setting", nullptr, Fault::None, kAnyway, kUnchanged, "", {"Pull"}, {}},
    {"setting disabled", "0", Fault::Disabled, kAnyway, kUnchanged, "0", {"Pull"}, {}},
    {"no settings handle", "0", Fault::NoHandle, kAnyway, kUnchanged, "0", {}, {}},
    {"set refused", "0", Fault::Set, kAnyway, kFailing, "0", kSetOnly, {kForced, kFailed}},
    {"push refused", "0", Fault::Push, kAnyway, kFailing, "1", kForcing, {kForced, kFailed}},
    {"failed pull, tested", "0", Fault::Pull, kAnyway, RibbonModeChange::Forced, "1", kForcing, {kForced}},
    {"failed pull, left", "0", Fault::Pull, FailedPull::LeaveAlone, kUnchanged, "0", {"Pull"}, {}},
};

TEST(QuillonAutomaticRibbonMode, ForcesOnlyARibbonChosenByHandAndLogsAsTheCallerDoes) {
    for (const Case& c : kCases) {
        // Both entry points get fresh settings, because a forced run turns "0" into "1" and would
        // leave the second run nothing to force.
        for (bool throughSelection : {false, true}) {
            RecordingSettings settings;
            // Must be set before the printer instance is built, since it decides what Create
            // returns; the other faults are switched on afterwards, so construction meets a
            // library that works.
            settings.withHandle = c.fault != Fault::NoHandle;
            if (c.mode != nullptr) {
                settings.values["UIRibbonMode"] = c.mode;
            }
            quillon::PrinterInstance printer(quillon::PrinterInfo(), u"Duvo", nullptr, std::u16string(40, u'0'),
                                             settings, quillon::RibbonListBuilder());
            settings.enabled = c.fault != Fault::Disabled;
            settings.pullWorks = c.fault != Fault::Pull;
            settings.setWorks = c.fault != Fault::Set;
            settings.pushWorks = c.fault != Fault::Push;
            // Drops whatever construction recorded, leaving the calls of the tested function alone
            // to be compared.
            settings.calls.clear();

            if (throughSelection) {
                std::vector<std::u16string> lines;
                quillon::RibbonSelectionLog log;
                log.write = [&lines](const std::u16string& text) { lines.push_back(text); };
                log.selecting = u"[select]";
                log.forcingFailed = kFailed;
                log.failedPull = c.failedPull;
                quillon::SelectRibbonAutomatically(&printer, log);
                // The selecting line is expected in each case, even without a settings handle or
                // when nothing changes.
                std::vector<std::u16string> expected = {u"[select]"};
                expected.insert(expected.end(), c.lines.begin(), c.lines.end());
                EXPECT_EQ(lines, expected) << c.what;
            } else {
                EXPECT_EQ(quillon::ForceAutomaticRibbonMode(&printer, c.failedPull), c.change) << c.what;
            }
            EXPECT_EQ(settings.calls, c.calls) << c.what;
            // For the case without the setting, operator[] inserts an empty string, which matches
            // the expected "".
            EXPECT_EQ(settings.values["UIRibbonMode"], c.after) << c.what;
        }
    }
}

} // namespace
