// The setting and information widgets of the sheet-widget plug-in in a real dialog (pages plug-in, sheet
// frames, behaviours, the host's services pipe, the pages tests' scripted service), beside bare baselines:
//   InputPageOpen        load, translation and refresh-all of a page holding one of every input widget
//                        (drop-down, radio buttons, check box, slider, integer field, area list, two-field)
//   BareInputPage        the same Qt controls built on a page and set directly
//   InfoLabelsRefresh    a refresh of a page of 20 information labels (one 3002 request each)
//   BareRoundTrips       20 request round trips through one behaviour and the pipe, no frame or widget
// Printed after the table: InputPageOpen/BareInputPage and InfoLabelsRefresh/BareRoundTrips.
#include "PagesDialog.h"
#include "IBehaviorManagerFactory.h"
#include "RunTable.h"
#include "serialization/BehaviorBodyMsg.h"
#include "serialization/BehaviorMessageText.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMap>
#include <QPluginLoader>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using kyvbench::Str;

// Sets the labels on the page, the values in the scripted answer and the round trips per bare
// iteration. Keeping them equal is what makes InfoLabelsRefresh and BareRoundTrips comparable.
constexpr int kLabels = 20;
using Pairs = std::vector<std::pair<std::string, std::string>>;

// Keeps the order of the pairs and inserts their texts unescaped, so they must not contain markup
// characters. No pairs give an empty paramList, as InfoModel uses for its behaviours.
std::string List(const Pairs& pairs) {
    std::string text = "<paramList type=\"List\" version=\"1.0\">";
    for (const auto& pair : pairs) {
        text += "<item type=\"Pair\" version=\"1.0\">" + Str("key", pair.first) + Str("value", pair.second) + "</item>";
    }
    return text + "</paramList>";
}

// Describes one widget with exactly one behaviour. The two parameter lists go to different places:
// params to the widget itself, behaviourParams into the nested behaviour item.
std::string Sheet(const std::string& kind, const std::string& type, const Pairs& params, const std::string& behaviour,
                  const Pairs& behaviourParams) {
    return "<item type=\"SheetUIItem\" version=\"1.0\">" + Str("factoryType", kind) + Str("type", type) +
           Str("file", "CoreSheetUI.dll") + Str("containerID", "") + Str("hostContainerID", "") + List(params) +
           "<behaviorItemList type=\"List\" version=\"1.0\"><item type=\"BehaviorItem\" version=\"1.0\">" +
           Str("type", behaviour) + Str("file", "CoreBehavior.dll") + List(behaviourParams) +
           "</item></behaviorItemList></item>";
}

// Wraps the already joined sheet items in a model with a single page, "1".
std::string Page(const std::string& sheets) {
    return "<Model><PageUIItemList type=\"List\" version=\"1.0\"><item type=\"PageUIItem\" version=\"1.0\">" +
           Str("pageID", "1") + Str("titleBgImageID", "T") + Str("titleBgImageIDRtL", "T") + Str("iconID", "I") +
           Str("descriptionID", "Page") + Str("minWidth", "410") + Str("hasFixedSize", "true") +
           Str("minHostHeight", "380") + Str("defaultSheetUIMinWidth", "404") +
           Str("defaultSheetUIHasFixedSize", "true") + "<sheetUIItemList type=\"List\" version=\"1.0\">" + sheets +
           "</sheetUIItemList></item></PageUIItemList></Model>";
}

std::string InputModel() {
    // The order matters: the loop below numbers the behaviours K1, K2 and so on by position, and
    // the first two entries name K1 and K2 in their own parameters as well.
    const std::vector<std::pair<std::string, Pairs>> widgets = {
        {"combobox01",
         {{"AllowedValues", "LIST:NOBLACKPOINT,ALLBLACKPOINT,TEXTINBLACK"},
          {"DefaultValue", "ALLBLACKPOINT"},
          {"SettingKey", "K1"}}},
        {"radio01",
         {{"AllowedValues", "LIST:NOBLACKPOINT,ALLBLACKPOINT"},
          {"DefaultValue", "ALLBLACKPOINT"},
          {"SettingKey", "K2"}}},
        {"checkbox01",
         {{"AllowedValues", "LIST:NOBLACKPOINT,ALLBLACKPOINT"}, {"DefaultValue", "ALLBLACKPOINT"}, {"textID", "T"}}},
        {"slider01",
         {{"AllowedValues", "RANGE:0,10"},
          {"DefaultValue", "5"},
          {"hasLineEdit", "true"},
          {"lineEditInputMask", "00"}}},
        {"int", {{"AllowedValues", "RANGE:0,10"}, {"DefaultValue", "5"}}},
        {"area01",
         {{"AllowedValues", "TEXT"},
          {"textID1", "A"},
          {"textID2", "A"},
          {"textID3", "A"},
          {"textID4", "A"},
          {"textID5", "A"},
          {"textID6", "A"},
          {"textID7", "A"},
          {"textID8", "A"},
          {"lineEditWidth", "40"},
          {"lineEditInputMask", "9999"},
          {"listHeight", "50"}}},
        {"mag01",
         {{"AllowedValues", "TEXT"},
          {"textID1", "M"},
          {"textID2", "M"},
          {"lineEditWidth", "20"},
          {"lineEditRegExp", "[0-9A-Z]"}}},
    };
    std::string sheets;
    int key = 0;
    for (const auto& widget : widgets) {
        // The counter is raised before it is used, so "combobox01" gets K1, "radio01" K2 and the
        // last entry, "mag01", K7. A widget inserted at the front would shift the numbers away
        // from the SettingKey values written above.
        sheets += Sheet("sheetui04", widget.first, widget.second, "singlesetting",
                        {{"SettingKey", "K" + std::to_string(++key)}});
    }
    return Page(sheets);
}

// All labels ask for group 2 of function 3002 and differ only in infoKeyID, which runs from 1 to
// 20.
std::string InfoModel() {
    std::string sheets;
    for (int i = 0; i < kLabels; ++i) {
        sheets += Sheet("sheetui02", "label01",
                        {{"FunctionID", "3002"}, {"groupInfoKeyID", "2"}, {"infoKeyID", std::to_string(i + 1)}},
                        "info01", {});
    }
    return Page(sheets);
}

// The services file: "SingleSetting" and "Info01" routed to the scripted service, which answers every 3002
// request with the information group of kLabels values.
std::string Services() {
    std::string information;
    for (int i = 0; i < kLabels; ++i) {
        // Keys count from 1 and values from 0, so the text begins "2_1;#SEP2#;value
        // 0;#SEP1#;2_2;#SEP2#;value 1". The label with infoKeyID 3 belongs to the entry "2_3" and
        // its text "value 2". The separator goes in front of every entry but the first.
        information += (i > 0 ? ";#SEP1#;2_" : "2_") + std::to_string(i + 1) + ";#SEP2#;value " + std::to_string(i);
    }
    const std::string encoded = QByteArray::fromStdString(information).toBase64().toStdString();
    std::string services = "<ServiceItemList type=\"List\" version=\"1.0\">";
    // Both services come from the same plug-in file with the same scripted answer; only the type
    // and the name built from it differ.
    for (const char* type : {"SingleSetting", "Info01"}) {
        services += "<item type=\"ServiceItem\" version=\"1.0\">" + Str("name", std::string("Scripted") + type) +
                    Str("type", type) + Str("file", "PagesTestService.dll") + List({{"Function3002", encoded}}) +
                    "</item>";
    }
    return services + "</ServiceItemList>";
}

// A dialog of one page on \\.\pipe\SPsw.
class Dialog : public kyvbench::PagesDialog {
public:
    // "sw" is the last part of the pipe name. BareRoundTrips gives its behaviour the same name in
    // two parts, "SP" and "sw", so a change here must be made there too.
    explicit Dialog(const std::string& model) : PagesDialog("sw", Services(), model) {}
};

void InputPageOpen(benchmark::State& state) {
    Dialog dialog(InputModel());
    // Started once before the loop, so the start of the provider and the pages is not part of the
    // page-open time.
    if (!dialog.Start()) {
        state.SkipWithError("the provider or the pages did not start");
        return;
    }
    for (auto _ : state) {
        if (!dialog.Open()) {
            state.SkipWithError("the model did not load");
            return;
        }
    }
    // Counts the combo boxes and sliders found on the page, not all seven widgets. It is a sign
    // that the page was filled, and a count of 0 would show an empty one.
    state.counters["widgets"] = double(dialog.Pages()->GetWidget()->findChildren<QComboBox*>().size() +
                                       dialog.Pages()->GetWidget()->findChildren<QSlider*>().size());
}

void BareInputPage(benchmark::State& state) {
    for (auto _ : state) {
        // The page lives on the stack for one iteration. Its layout makes each added control a
        // child of the page, so the controls created with new are deleted with it, and that
        // deletion is part of the measured time.
        QWidget page;
        auto* layout = new QVBoxLayout(&page);
        auto* combo = new QComboBox();
        combo->addItems({"NOBLACKPOINT", "ALLBLACKPOINT", "TEXTINBLACK"});
        // Index 1 is "ALLBLACKPOINT", the default value that the model gives its drop-down.
        combo->setCurrentIndex(1);
        layout->addWidget(combo);
        auto* first = new QRadioButton("NOBLACKPOINT");
        auto* second = new QRadioButton("ALLBLACKPOINT");
        second->setChecked(true);
        layout->addWidget(first);
        layout->addWidget(second);
        auto* check = new QCheckBox("T");
        check->setChecked(true);
        layout->addWidget(check);
        auto* slider = new QSlider(Qt::Horizontal);
        // The same range and value as "slider01" has in the model.
        slider->setRange(0, 10);
        slider->setValue(5);
        layout->addWidget(slider);
        for (int i = 0; i < 3; ++i) {
            auto* field = new QLineEdit(QStringLiteral("5"));
            layout->addWidget(field);
        }
        auto* list = new QListWidget();
        list->addItem(QStringLiteral("(1,2):(3,4)"));
        layout->addWidget(list);
        for (int i = 0; i < 3; ++i) {
            layout->addWidget(new QPushButton(QStringLiteral("A")));
        }
        // The layout holds 12 items: the drop-down, two radio buttons, the check box, the slider,
        // three fields, the list and three buttons.
        benchmark::DoNotOptimize(layout->count());
    }
}

void InfoLabelsRefresh(benchmark::State& state) {
    Dialog dialog(InfoModel());
    // Opening is tried only after a successful start. Both happen before the loop, so the
    // iterations time the refresh alone.
    if (!dialog.Start() || !dialog.Open()) {
        state.SkipWithError("the dialog did not open");
        return;
    }
    for (auto _ : state) {
        dialog.Pages()->OnRefreshPage(true, QString(), 0, {});
    }
    // The scripted values run from "value 0" to "value 19", so a refresh that reached each label
    // reports 20. The number is only reported; a lower one does not fail the run.
    int filled = 0;
    for (QLabel* label : dialog.Pages()->GetWidget()->findChildren<QLabel*>()) {
        filled += label->text().startsWith(QLatin1String("value ")) ? 1 : 0;
    }
    state.counters["labels_filled"] = filled;
}

void BareRoundTrips(benchmark::State& state) {
    // Supplies the context and the scripted service. Its page is never opened here, so no widget
    // takes part in the round trips.
    Dialog dialog(InfoModel());
    QPluginLoader loader(QString::fromStdString(kyvtest::BinDir() + "/libCoreBehavior.so"));
    // A plug-in that does not load gives null here. The cast then gives null as well, no behaviour
    // is created, and the test below ends the run with an error.
    QObject* root = loader.instance();
    auto* factory = qobject_cast<IBehaviorManagerFactory*>(root);
    QStringList keys{"PipeRoot", "PipeID"};
    QStringList values{"SP", "sw"};
    std::unique_ptr<IBehaviorManager> behaviour(
        factory != nullptr ? factory->create(dialog.Context(), "info01", keys, values) : nullptr);
    // The root object is needed only to create the behaviour, and factory points into it, so
    // factory must not be used after this line. Deleting null is harmless if the plug-in did not
    // load.
    delete root;
    // The order of the tests counts: the dialog is started before the behaviour is initialised,
    // and the null test guards the Initialize call.
    if (!dialog.Start() || behaviour == nullptr || !behaviour->Initialize()) {
        state.SkipWithError("the behaviour did not start");
        return;
    }
    // Asks function 3002 for group 2, the group that the labels of InfoModel belong to.
    auto* parameters = new QStringList{QStringLiteral(";#FCT#;3002;#SEP1#;groupIDList;#SEP2#;2")};
    // Written once outside the loop, so building the message text is not part of the round-trip
    // time.
    const QString body = serialization::WriteBodyText(BehaviorBodyMsg(1, 3, parameters)).trimmed();
    for (auto _ : state) {
        for (int i = 0; i < kLabels; ++i) {
            // Post gets a fresh copy each time, so the prepared body stays the same for all round
            // trips whatever Post does with its argument.
            QString request = body;
            QString answer;
            // Get runs only after a successful Post, so each pass is one complete request and
            // answer. A failure of either ends the benchmark.
            if (!behaviour->Post(request) || !behaviour->Get(answer)) {
                state.SkipWithError("Post failed");
                return;
            }
        }
    }
}

} // namespace

// Real time is used because a run that waits for an answer over the pipe spends little processor
// time of its own, and the default measure would leave the waiting out. It also adds "/real_time"
// to the reported name, after "/iterations:20" where the count is fixed.
BENCHMARK(InputPageOpen)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BareInputPage)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(InfoLabelsRefresh)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(BareRoundTrips)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(50);

int main(int argc, char** argv) {
    // A platform chosen in the environment is kept, so the pages can be run on a real display. The
    // variable must be settled before the QApplication is constructed, which reads it.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    return kyvbench::RunAndPrint(argc, argv, [](const kyvbench::RunTable& table) {
        // The lookup names repeat the suffixes of the registrations above. BareInputPage has no
        // fixed count and so carries only "/real_time"; changing an Iterations() value means
        // changing the name here.
        std::printf("InputPageOpen / BareInputPage:        %.1f\n",
                    kyvbench::Ratio(table.Time("InputPageOpen/iterations:20/real_time"),
                                    table.Time("BareInputPage/real_time")));
        std::printf("InfoLabelsRefresh / BareRoundTrips:   %.1f\n",
                    kyvbench::Ratio(table.Time("InfoLabelsRefresh/iterations:50/real_time"),
                                    table.Time("BareRoundTrips/iterations:50/real_time")));
    });
}
