// The properties dialog's pages: 10 pages of 20 setting sheets opened through the real pages plug-in, sheet
// frames, sheet widgets, behaviours and the host's services pipe (to the pages tests' scripted service), beside
// the same Qt widgets built and filled bare:
//   PagesOpen             load, translation and refresh-all of the 200 sheets (each asks the service for
//                         allowed values, default and UI state while it is built, then for five values)
//   BarePagesOpen         a stack of 10 pages, each a title label and a scroll area of 20 labels, texts set
//   SingleSettingNotify   one "SingleSetting" notification that concerns one sheet (five requests)
//   BareNotify            the same label's text set bare
//   PostGet               one request and its answer through a behaviour, the pipe and the service
// Printed after the table: the ratios PagesOpen/BarePagesOpen and SingleSettingNotify/BareNotify, the
// requests per sheet and the share of PagesOpen spent in Post (requests times PostGet).
#include "PagesDialog.h"
#include "IBehaviorManagerFactory.h"
#include "RunTable.h"
#include "serialization/BehaviorBodyMsg.h"
#include "serialization/BehaviorMessageText.h"

#include <QApplication>
#include <QLabel>
#include <QMap>
#include <QMetaObject>
#include <QPluginLoader>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

using kyvbench::Str;

constexpr int kPages = 10;
constexpr int kSheets = 20;
double gRequestsPerSheet = 0;

std::string Model() {
    std::string pages;
    for (int page = 1; page <= kPages; ++page) {
        std::string sheets;
        for (int sheet = 0; sheet < kSheets; ++sheet) {
            sheets += "<item type=\"SheetUIItem\" version=\"1.0\">" + Str("factoryType", "sheetui04") +
                      Str("type", "test") + Str("file", "CoreSheetUI.dll") + Str("containerID", "") +
                      Str("hostContainerID", "") +
                      "<behaviorItemList type=\"List\" version=\"1.0\"><item type=\"BehaviorItem\" version=\"1.0\">" +
                      Str("type", "singlesetting") + Str("file", "CoreBehavior.dll") +
                      "<paramList type=\"List\" version=\"1.0\"><item type=\"Pair\" version=\"1.0\">" +
                      Str("key", "SettingKey") + Str("value", "K" + std::to_string(page * 100 + sheet)) +
                      "</item></paramList></item></behaviorItemList></item>";
        }
        pages += "<item type=\"PageUIItem\" version=\"1.0\">" + Str("pageID", std::to_string(page)) +
                 Str("titleBgImageID", "T") + Str("titleBgImageIDRtL", "T") + Str("iconID", "I") +
                 Str("descriptionID", "Page") + Str("minWidth", "410") + Str("hasFixedSize", "true") +
                 Str("minHostHeight", "380") + Str("defaultSheetUIMinWidth", "404") +
                 Str("defaultSheetUIHasFixedSize", "true") + "<sheetUIItemList type=\"List\" version=\"1.0\">" +
                 sheets + "</sheetUIItemList></item>";
    }
    return "<Model><PageUIItemList type=\"List\" version=\"1.0\">" + pages + "</PageUIItemList></Model>";
}

// The services file: "SingleSetting" routed to the scripted service.
std::string Services() {
    return "<ServiceItemList type=\"List\" version=\"1.0\"><item type=\"ServiceItem\" version=\"1.0\">"
           "<name type=\"String\" version=\"1.0\">Scripted</name>"
           "<type type=\"String\" version=\"1.0\">SingleSetting</type>"
           "<file type=\"String\" version=\"1.0\">PagesTestService.dll</file>"
           "<paramList type=\"List\" version=\"1.0\"/></item></ServiceItemList>";
}

// The dialog of the 10 pages on \\.\pipe\SPpv.
class Dialog : public kyvbench::PagesDialog {
public:
    Dialog() : PagesDialog("pv", Services(), Model()) {}
};

void PagesOpen(benchmark::State& state) {
    Dialog dialog;
    if (!dialog.Start()) {
        state.SkipWithError("the provider or the pages did not start");
        return;
    }
    const int before = dialog.Requests();
    for (auto _ : state) {
        if (!dialog.Open()) {
            state.SkipWithError("the model did not load");
            return;
        }
    }
    gRequestsPerSheet = double(dialog.Requests() - before) / double(state.iterations()) / (kPages * kSheets);
    state.counters["requests_per_sheet"] = gRequestsPerSheet;
}

void BarePagesOpen(benchmark::State& state) {
    for (auto _ : state) {
        QWidget main;
        auto* layout = new QVBoxLayout(&main);
        auto* stack = new QStackedWidget();
        layout->addWidget(stack);
        for (int page = 0; page < kPages; ++page) {
            auto* widget = new QWidget();
            auto* column = new QVBoxLayout(widget);
            auto* title = new QLabel(QStringLiteral("  Page"));
            title->setStyleSheet(QStringLiteral("color: white; font: bold;"));
            column->addWidget(title);
            auto* scroll = new QScrollArea();
            auto* sheets = new QWidget();
            auto* sheetLayout = new QVBoxLayout(sheets);
            for (int sheet = 0; sheet < kSheets; ++sheet) {
                auto* top = new QWidget();
                auto* line = new QVBoxLayout(top);
                line->addWidget(new QLabel(QStringLiteral("4916")));
                sheetLayout->addWidget(top);
            }
            scroll->setWidget(sheets);
            column->addWidget(scroll);
            stack->addWidget(widget);
        }
        benchmark::DoNotOptimize(stack->count());
    }
}

void SingleSettingNotify(benchmark::State& state) {
    Dialog dialog;
    if (!dialog.Start() || !dialog.Open()) {
        state.SkipWithError("the dialog did not open");
        return;
    }
    for (auto _ : state) {
        dialog.Pages()->OnRefreshPage(false, QStringLiteral("SingleSetting"), 1, {QStringLiteral("K505")});
    }
}

void BareNotify(benchmark::State& state) {
    QLabel label;
    int n = 0;
    for (auto _ : state) {
        label.setText(QString::number(++n));
        benchmark::DoNotOptimize(label.text().size());
    }
}

void PostGet(benchmark::State& state) {
    Dialog dialog;
    QPluginLoader loader(QString::fromStdString(kyvtest::BinDir() + "/libCoreBehavior.so"));
    QObject* root = loader.instance();
    auto* factory = qobject_cast<IBehaviorManagerFactory*>(root);
    QStringList keys{"PipeRoot", "PipeID", "SettingKey"};
    QStringList values{"SP", "pv", "K101"};
    std::unique_ptr<IBehaviorManager> behaviour(
        factory != nullptr ? factory->create(dialog.Context(), "singlesetting", keys, values) : nullptr);
    delete root;
    if (!dialog.Start() || behaviour == nullptr || !behaviour->Initialize()) {
        state.SkipWithError("the behaviour did not start");
        return;
    }
    const QString body = serialization::WriteBodyText(BehaviorBodyMsg(1, 9, new QStringList)).trimmed();
    for (auto _ : state) {
        QString request = body;
        QString answer;
        if (!behaviour->Post(request) || !behaviour->Get(answer)) {
            state.SkipWithError("Post failed");
            return;
        }
    }
}

} // namespace

BENCHMARK(PagesOpen)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BarePagesOpen)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(SingleSettingNotify)->UseRealTime()->Unit(benchmark::kMicrosecond)->Iterations(50);
BENCHMARK(BareNotify)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(PostGet)->UseRealTime()->Unit(benchmark::kMicrosecond)->Iterations(200);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    return kyvbench::RunAndPrint(argc, argv, [](const kyvbench::RunTable& table) {
        const double open = table.Time("PagesOpen/iterations:3/real_time");
        const double postGet = table.Time("PostGet/iterations:200/real_time");
        std::printf("PagesOpen / BarePagesOpen:            %.1f\n",
                    kyvbench::Ratio(open, table.Time("BarePagesOpen/real_time")));
        std::printf("SingleSettingNotify / BareNotify:     %.1f\n",
                    kyvbench::Ratio(table.Time("SingleSettingNotify/iterations:50/real_time"),
                                    table.Time("BareNotify/real_time")));
        std::printf("requests per sheet (open):            %.2f\n", gRequestsPerSheet);
        // PostGet is in microseconds, PagesOpen in milliseconds.
        std::printf("share of PagesOpen in Post:           %.0f %%\n",
                    100.0 * kyvbench::Ratio(gRequestsPerSheet * kPages * kSheets * postGet / 1000.0, open));
    });
}
