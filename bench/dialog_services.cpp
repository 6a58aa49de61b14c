// The whole properties dialog (as the program assembles it) on the real plug-ins, services and an emulated
// printer with two laminators, beside bare baselines:
//   LaminatorRefresh        the laminator editor's read (5000), the status panel's status (5003) and information
//                           (5004, then 5005 for its units) refreshes: buttons, frames, behaviours, services
//                           pipe, laminator service, printer
//   LaminatorBareFrames     the same four function requests as bare frames through one behaviour and the pipe
//   DriverSettingApply      a driver setting's new value (the request its editor emits) and the dialog's Apply,
//                           until the printer's "QLSettings" holds it
//   PrinterSettingApply     the same for a printer setting, until the printer answered its command
//   BareSetValuePush        KyvSetting_SetValue + KyvSetting_Push of the driver setting on a settings handle
//   BareSettingFrames       the value request and the apply request alone through behaviours and the pipe
// Printed after the table: the dialog's rows over their bare rows.
#include "TestPaths.h"
#include "IBehaviorManagerFactory.h"
#include "KyvSetting.h"
#include "PropertiesDialogRig.h"
#include "RunTable.h"
#include "serialization/BehaviorBodyMsg.h"
#include "serialization/BehaviorMessageText.h"

#include <QPluginLoader>
#include <QPushButton>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

using dialogrig::PropertiesDialogRig;

// Starts a fresh rig for one benchmark run. On failure it has already marked the run as skipped
// and returns null, so callers simply return. The dialog is shown here because ShownButton accepts
// only visible buttons.
std::unique_ptr<PropertiesDialogRig> StartRig(benchmark::State& state) {
    dialogrig::Options options;
    options.profile = kyvtest::TestPath("KYV_EMULATOR_PROFILES") + "/laminators.json";
    auto rig = std::make_unique<PropertiesDialogRig>(options);
    const std::string failure = rig->Start();
    if (!failure.empty()) {
        state.SkipWithError(failure.c_str());
        return nullptr;
    }
    rig->Dialog()->Show();
    return rig;
}

// Creates and initializes one behaviour from the core plug-in, returning null if loading, creation
// or Initialize fails. The caller's keys come first and the pipe's two are appended, with the
// values in the same order: {"SettingKey"} becomes {"SettingKey", "PipeRoot", "PipeID"}.
std::unique_ptr<IBehaviorManager> Behaviour(PropertiesDialogRig& rig, const char* type, QStringList keys = {},
                                            QStringList values = {}) {
    QPluginLoader loader(QString::fromStdString(rig.ProgramPath() + "/libCoreBehavior.so"));
    QObject* root = loader.instance();
    // qobject_cast accepts null, so a plug-in that failed to load ends in the same null result as
    // one without this interface.
    auto* factory = qobject_cast<IBehaviorManagerFactory*>(root);
    keys << "PipeRoot"
         << "PipeID";
    values << "SP" << rig.Config()->GetConfigValue("SPID");
    std::unique_ptr<IBehaviorManager> behaviour(factory != nullptr ? factory->create(rig.Context(), type, keys, values)
                                                                   : nullptr);
    // Only the plug-in's root object goes. QPluginLoader leaves the library loaded when it is
    // destroyed, so the behaviour's code remains available, and a later call to instance() makes a
    // new root.
    delete root;
    if (behaviour != nullptr && !behaviour->Initialize()) {
        behaviour.reset();
    }
    return behaviour;
}

QString Request(int method, const QString& parameter) {
    return serialization::WriteBodyText(BehaviorBodyMsg(1, method, new QStringList{parameter})).trimmed();
}

// The laminator's function requests use this method number too, with the function text as their
// parameter.
constexpr int kSetValue = 3;
constexpr int kApply = 14;

// Several pages may hold buttons of the same name, so the first one both visible and enabled is
// taken. Null means "not yet" to the callers that poll.
QPushButton* ShownButton(PropertiesDialogRig& rig, const char* name) {
    for (QPushButton* button : rig.Dialog()->PagesHost()->findChildren<QPushButton*>(name)) {
        if (button->isVisible() && button->isEnabled()) {
            return button;
        }
    }
    return nullptr;
}

int LaminatorCommands(PropertiesDialogRig& rig) {
    int count = 0;
    for (const std::string& command : rig.Commands()) {
        // 13 is the length of the prefix, so whatever follows the last semicolon is ignored:
        // "Clamt;1;5000;" with any ending counts, "Clamt;1;5003;" does not.
        count += command.compare(0, 13, "Clamt;1;5000;") == 0 ? 1 : 0;
    }
    return count;
}

void LaminatorRefresh(benchmark::State& state) {
    auto rig = StartRig(state);
    if (rig == nullptr) {
        return;
    }
    rig->Dialog()->OnChangePage(dialogrig::kLaminatorPage);
    // Lets events queued by the page change run before the buttons are looked for.
    QApplication::processEvents();
    // The editor's read is its first button; the panel has its status and information refreshes.
    std::vector<QPushButton*> buttons;
    for (const char* name : {"Button1", "RefreshStatusButton", "RefreshInformationButton"}) {
        QPushButton* button = nullptr;
        // The lambda stores each lookup in button, so after the wait the pointer itself tells
        // whether the button was found in time.
        PropertiesDialogRig::WaitWithEvents([&] { return (button = ShownButton(*rig, name)) != nullptr; }, 10000);
        if (button == nullptr) {
            state.SkipWithError(name);
            return;
        }
        buttons.push_back(button);
    }
    // Cleared only once the buttons are ready, so commands sent while the page opened don't enter
    // the count.
    rig->Printer().Control().ClearJournal();
    for (auto _ : state) {
        for (QPushButton* button : buttons) {
            // click() runs directly connected handlers before it returns, and the loop adds no
            // wait of its own. On a disabled button it does nothing, which would show as a lower
            // printer_commands figure.
            button->click();
        }
    }
    // An average per iteration: 10 commands in 5 iterations give 2.
    state.counters["printer_commands"] = double(LaminatorCommands(*rig)) / double(state.iterations());
    state.counters["boxes"] = double(rig->PluginBoxes().size());
}

void LaminatorBareFrames(benchmark::State& state) {
    auto rig = StartRig(state);
    if (rig == nullptr) {
        return;
    }
    std::unique_ptr<IBehaviorManager> behaviour = Behaviour(*rig, "lamination01");
    if (behaviour == nullptr) {
        state.SkipWithError("the behaviour did not start");
        return;
    }
    // %1 takes the function number, so printer.arg(5003) starts with ";#FCT#;5003;". The
    // laminator's fields are appended after arg() has been applied.
    const QString printer = ";#FCT#;%1;#SEP1#;printerName;#SEP2#;" + QString::fromLatin1(PropertiesDialogRig::kPrinter);
    const QString laminator = ";#SEP1#;laminatorID;#SEP2#;1;#SEP1#;standAlone;#SEP2#;0";
    // 5005 names no printer: it passes a unit and three fixed values, so it doesn't depend on the
    // answer to 5004.
    const QStringList requests{
        printer.arg(5000) + laminator, printer.arg(5003), printer.arg(5004) + laminator,
        ";#FCT#;5005;#SEP1#;unit;#SEP2#;1;#SEP1#;1;#SEP2#;1234;#SEP1#;2;#SEP2#;1245;#SEP1#;3;#SEP2#;2540"};
    rig->Printer().Control().ClearJournal();
    for (auto _ : state) {
        for (const QString& text : requests) {
            QString request = Request(kSetValue, text);
            QString answer;
            // Each answer is fetched before the next request is posted, so the four requests run
            // strictly one after another.
            if (!behaviour->Post(request) || !behaviour->Get(answer)) {
                state.SkipWithError(text.left(10).toStdString().c_str());
                return;
            }
        }
    }
    state.counters["printer_commands"] = double(LaminatorCommands(*rig)) / double(state.iterations());
}

// Posts each value in turn as the setting's editor does, presses Apply, and waits until done(value) holds.
void ApplyRounds(benchmark::State& state, const char* key, const QStringList& values,
                 const std::function<bool(PropertiesDialogRig&, const QString&)>& done) {
    auto rig = StartRig(state);
    if (rig == nullptr) {
        return;
    }
    // This behaviour stands in for the setting's editor widget, so the value goes in without any
    // page being opened.
    std::unique_ptr<IBehaviorManager> editor = Behaviour(*rig, "singlesetting", {"SettingKey"}, {key});
    if (editor == nullptr) {
        state.SkipWithError("the behaviour did not start");
        return;
    }
    int round = 0;
    for (auto _ : state) {
        // The increment comes first, so the first round takes the second value: with {"HICO",
        // "LOCO"} the rounds go LOCO, HICO, LOCO. Neighbouring rounds must differ to give Apply
        // something to do, so the list needs at least two distinct values.
        const QString value = values.at(++round % values.size());
        QString request = Request(kSetValue, value);
        QString answer;
        if (!editor->Post(request) || !editor->Get(answer)) {
            state.SkipWithError("the value request failed");
            return;
        }
        // The wait keeps processing events, which lets the dialog notice the change and enable
        // Apply. This time is part of the measurement.
        if (!PropertiesDialogRig::WaitWithEvents([&] { return rig->Dialog()->ApplyButton()->isEnabled(); }, 10000)) {
            state.SkipWithError("Apply did not become enabled");
            return;
        }
        rig->Dialog()->OnApplyClicked();
        // done is called repeatedly until it holds, so it must tolerate being asked before the
        // value has arrived.
        if (!PropertiesDialogRig::WaitWithEvents([&] { return done(*rig, value); }, 20000)) {
            state.SkipWithError("the value did not arrive");
            return;
        }
    }
}

void DriverSettingApply(benchmark::State& state) {
    ApplyRounds(
        state, "FBlackManagement", {"TEXTINBLACK", "ALLBLACKPOINT"},
        [](PropertiesDialogRig& rig, const QString& value) { return rig.DriverSetting("FBlackManagement") == value; });
}

void PrinterSettingApply(benchmark::State& state) {
    ApplyRounds(state, "GMagCoercivity", {"HICO", "LOCO"}, [](PropertiesDialogRig& rig, const QString& value) {
        // The setting's value maps to the command's last letter: LOCO is expected as "Pmcc;l",
        // anything else as "Pmcc;h".
        const std::string command = value == "LOCO" ? "Pmcc;l" : "Pmcc;h";
        std::vector<kyvemu::EmulatorJournalEntry> entries;
        if (!rig.Printer().Control().Journal(&entries)) {
            // An unreadable journal counts as "not yet", and the next poll tries again until the
            // wait runs out.
            return false;
        }
        for (const auto& entry : entries) {
            // A command that is logged but not yet answered doesn't end the round.
            if (entry.kind == "command" && entry.text == command && entry.answered) {
                // The same value returns every second round. Without clearing, the entry from two
                // rounds before would satisfy the check at once.
                rig.Printer().Control().ClearJournal();
                return true;
            }
        }
        return false;
    });
}

void BareSetValuePush(benchmark::State& state) {
    auto rig = StartRig(state);
    if (rig == nullptr) {
        return;
    }
    const std::u16string printer = u"Duvo Emulated";
    const std::u16string models = QString::fromStdString(rig->ProgramPath() + "/Models").toStdU16String();
    KyvSettingHandle handle = KyvSetting_Create("DRV,RW", printer.c_str(), u"KyvernDuvo", models.c_str(), nullptr);
    if (handle == nullptr || KyvSetting_Pull(handle) != 1) {
        KyvSetting_Delete(handle);
        state.SkipWithError("no settings handle");
        return;
    }
    int round = 0;
    for (auto _ : state) {
        const char* value = ++round % 2 != 0 ? "ALLBLACKPOINT" : "TEXTINBLACK";
        // SetValue changes the handle and Push writes it out; both report success with 1, and a
        // failed SetValue skips the push.
        if (KyvSetting_SetValue(handle, "FBlackManagement", value) != 1 || KyvSetting_Push(handle) != 1) {
            state.SkipWithError("the value was not written");
            // Breaks instead of returning, so that the handle is deleted below.
            break;
        }
    }
    KyvSetting_Delete(handle);
    // Reads the setting back through the rig after the run; 0 means that nothing was found there.
    state.counters["written"] = rig->DriverSetting("FBlackManagement").isEmpty() ? 0 : 1;
}

void BareSettingFrames(benchmark::State& state) {
    auto rig = StartRig(state);
    if (rig == nullptr) {
        return;
    }
    std::unique_ptr<IBehaviorManager> editor = Behaviour(*rig, "singlesetting", {"SettingKey"}, {"FBlackManagement"});
    // The editor behaviour accepts the value and this one the apply request, so a round needs
    // both.
    std::unique_ptr<IBehaviorManager> manager = Behaviour(*rig, "singlesettingmgr");
    if (editor == nullptr || manager == nullptr) {
        state.SkipWithError("the behaviours did not start");
        return;
    }
    int round = 0;
    for (auto _ : state) {
        QString set =
            Request(kSetValue, ++round % 2 != 0 ? QStringLiteral("ALLBLACKPOINT") : QStringLiteral("TEXTINBLACK"));
        // Built without Request(), which always adds one parameter; the apply request has none.
        QString apply = serialization::WriteBodyText(BehaviorBodyMsg(1, kApply, new QStringList())).trimmed();
        QString answer;
        // The chain keeps the order: the value must be answered before apply is posted, and the
        // first failure stops the rest.
        if (!editor->Post(set) || !editor->Get(answer) || !manager->Post(apply) || !manager->Get(answer)) {
            state.SkipWithError("a request failed");
            return;
        }
    }
}

} // namespace

// The fixed count is part of the row name, as in "LaminatorRefresh/iterations:5/real_time", which
// main looks up; change both together. It also makes the library call the function once without
// trial runs, so the rig isn't started repeatedly to find a count.
BENCHMARK(LaminatorRefresh)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(LaminatorBareFrames)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(DriverSettingApply)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(6);
BENCHMARK(PrinterSettingApply)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(6);
BENCHMARK(BareSetValuePush)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(BareSettingFrames)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(20);

int main(int argc, char** argv) {
    // Must come before QApplication, which picks its platform plug-in when constructed. Offscreen
    // lets the dialog run without a display, while a platform set by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    return kyvbench::RunAndPrint(argc, argv, [](const kyvbench::RunTable& table) {
        const double laminator = table.Time("LaminatorRefresh/iterations:5/real_time");
        const double driver = table.Time("DriverSettingApply/iterations:6/real_time");
        const double printer = table.Time("PrinterSettingApply/iterations:6/real_time");
        const double push = table.Time("BareSetValuePush/iterations:50/real_time");
        const double frames = table.Time("BareSettingFrames/iterations:20/real_time");
        std::printf("LaminatorRefresh / LaminatorBareFrames:  %.2f\n",
                    kyvbench::Ratio(laminator, table.Time("LaminatorBareFrames/iterations:5/real_time")));
        std::printf("DriverSettingApply / BareSetValuePush:   %.1f\n", kyvbench::Ratio(driver, push));
        std::printf("DriverSettingApply / BareSettingFrames:  %.1f\n", kyvbench::Ratio(driver, frames));
        // The bare frames carry the driver setting, not the printer setting, and serve as the
        // baseline for both apply rows.
        std::printf("PrinterSettingApply / BareSettingFrames: %.1f\n", kyvbench::Ratio(printer, frames));
    });
}
