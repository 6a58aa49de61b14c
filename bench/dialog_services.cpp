// The whole properties dialog (as the program assembles it) on the real plug-ins, services and an emulated
// printer with two laminators, beside bare baselines on the same services pipe:
//   LaminatorPanelRefresh   the laminator panel's refresh button: its function requests through the real
//                           frame, behaviour, services pipe, laminator service and printer
//   LaminatorBarePipe       the laminator reads (5000, 5003, 5004) as bare frames through one behaviour
//   SettingApply            a driver setting's new value (the request a setting editor emits) and the dialog's
//                           Apply, until the printer's "QLSettings" holds it
//   SettingBarePipe         the same value request alone through one behaviour and the pipe
// Printed after the table: LaminatorPanelRefresh/LaminatorBarePipe and SettingApply/SettingBarePipe.
#include "IBehaviorManagerFactory.h"
#include "PropertiesDialogRig.h"
#include "RunTable.h"
#include "serialization/BehaviorBodyMsg.h"
#include "serialization/BehaviorMessageText.h"

#include <QPluginLoader>
#include <QPushButton>

#include <cstdio>
#include <memory>

namespace {

using dialogrig::PropertiesDialogRig;

std::unique_ptr<PropertiesDialogRig> StartRig(benchmark::State& state) {
    dialogrig::Options options;
    options.profile = KYV_EMULATOR_PROFILES "/laminators.json";
    auto rig = std::make_unique<PropertiesDialogRig>(options);
    const std::string failure = rig->Start();
    if (!failure.empty()) {
        state.SkipWithError(failure.c_str());
        return nullptr;
    }
    rig->Dialog()->Show();
    return rig;
}

std::unique_ptr<IBehaviorManager> Behaviour(PropertiesDialogRig& rig, const char* type, QStringList keys = {},
                                            QStringList values = {}) {
    QPluginLoader loader(QString::fromStdString(rig.ProgramPath() + "/libCoreBehavior.so"));
    QObject* root = loader.instance();
    auto* factory = qobject_cast<IBehaviorManagerFactory*>(root);
    keys << "PipeRoot"
         << "PipeID";
    values << "SP" << rig.Config()->GetConfigValue("SPID");
    std::unique_ptr<IBehaviorManager> behaviour(factory != nullptr ? factory->create(rig.Context(), type, keys, values)
                                                                   : nullptr);
    delete root;
    if (behaviour != nullptr && !behaviour->Initialize()) {
        behaviour.reset();
    }
    return behaviour;
}

QString Request(int method, const QString& parameter) {
    return serialization::WriteBodyText(BehaviorBodyMsg(1, method, new QStringList{parameter})).trimmed();
}

constexpr int kSetValue = 3;

void LaminatorPanelRefresh(benchmark::State& state) {
    auto rig = StartRig(state);
    if (rig == nullptr) {
        return;
    }
    rig->Dialog()->OnChangePage(dialogrig::kLaminatorPage);
    QPushButton* refresh = nullptr;
    for (QPushButton* button : rig->Dialog()->PagesHost()->findChildren<QPushButton*>("RefreshStatusButton")) {
        refresh = button->isVisible() ? button : refresh;
    }
    if (refresh == nullptr || !refresh->isEnabled()) {
        state.SkipWithError("no refresh button on the laminator panel");
        return;
    }
    for (auto _ : state) {
        refresh->click();
    }
    size_t reads = 0;
    for (const std::string& command : rig->Commands()) {
        reads += command.compare(0, 13, "Clamt;1;5000;") == 0 ? 1 : 0;
    }
    state.counters["laminator_commands"] = double(reads) / double(state.iterations());
}

void LaminatorBarePipe(benchmark::State& state) {
    auto rig = StartRig(state);
    if (rig == nullptr) {
        return;
    }
    std::unique_ptr<IBehaviorManager> behaviour = Behaviour(*rig, "lamination01");
    if (behaviour == nullptr) {
        state.SkipWithError("the behaviour did not start");
        return;
    }
    const QString printer = QString::fromLatin1(PropertiesDialogRig::kPrinter);
    const QStringList requests{
        ";#FCT#;5000;#SEP1#;printerName;#SEP2#;" + printer + ";#SEP1#;laminatorID;#SEP2#;1;#SEP1#;standAlone;#SEP2#;0",
        ";#FCT#;5003;#SEP1#;printerName;#SEP2#;" + printer + ";#SEP1#;laminatorID;#SEP2#;1",
        ";#FCT#;5004;#SEP1#;printerName;#SEP2#;" + printer + ";#SEP1#;laminatorID;#SEP2#;1;#SEP1#;standAlone;#SEP2#;0"};
    for (auto _ : state) {
        for (const QString& text : requests) {
            QString request = Request(kSetValue, text);
            QString answer;
            if (!behaviour->Post(request) || !behaviour->Get(answer)) {
                state.SkipWithError("a laminator request failed");
                return;
            }
        }
    }
}

void SettingApply(benchmark::State& state) {
    auto rig = StartRig(state);
    if (rig == nullptr) {
        return;
    }
    std::unique_ptr<IBehaviorManager> editor = Behaviour(*rig, "singlesetting", {"SettingKey"}, {"FBlackManagement"});
    if (editor == nullptr) {
        state.SkipWithError("the behaviour did not start");
        return;
    }
    int n = 0;
    for (auto _ : state) {
        const QString value = (++n % 2) != 0 ? QStringLiteral("ALLBLACKPOINT") : QStringLiteral("TEXTINBLACK");
        QString request = Request(kSetValue, value);
        if (!editor->Post(request)) {
            state.SkipWithError("the value request failed");
            return;
        }
        if (!PropertiesDialogRig::WaitWithEvents([&] { return rig->Dialog()->ApplyButton()->isEnabled(); }, 10000)) {
            state.SkipWithError("Apply did not become enabled");
            return;
        }
        rig->Dialog()->OnApplyClicked();
        if (!PropertiesDialogRig::WaitWithEvents([&] { return rig->DriverSetting("FBlackManagement") == value; },
                                                 10000)) {
            state.SkipWithError("the driver settings did not take the value");
            return;
        }
    }
}

void SettingBarePipe(benchmark::State& state) {
    auto rig = StartRig(state);
    if (rig == nullptr) {
        return;
    }
    std::unique_ptr<IBehaviorManager> editor = Behaviour(*rig, "singlesetting", {"SettingKey"}, {"FBlackManagement"});
    if (editor == nullptr) {
        state.SkipWithError("the behaviour did not start");
        return;
    }
    int n = 0;
    for (auto _ : state) {
        QString request =
            Request(kSetValue, (++n % 2) != 0 ? QStringLiteral("ALLBLACKPOINT") : QStringLiteral("TEXTINBLACK"));
        QString answer;
        if (!editor->Post(request) || !editor->Get(answer)) {
            state.SkipWithError("the value request failed");
            return;
        }
    }
}

} // namespace

BENCHMARK(LaminatorPanelRefresh)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(LaminatorBarePipe)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(SettingApply)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(SettingBarePipe)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(50);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    return kyvbench::RunAndPrint(argc, argv, [](const kyvbench::RunTable& table) {
        std::printf("LaminatorPanelRefresh / LaminatorBarePipe: %.1f\n",
                    kyvbench::Ratio(table.Time("LaminatorPanelRefresh/iterations:5/real_time"),
                                    table.Time("LaminatorBarePipe/iterations:5/real_time")));
        std::printf("SettingApply / SettingBarePipe:            %.1f\n",
                    kyvbench::Ratio(table.Time("SettingApply/iterations:10/real_time"),
                                    table.Time("SettingBarePipe/iterations:50/real_time")));
    });
}
