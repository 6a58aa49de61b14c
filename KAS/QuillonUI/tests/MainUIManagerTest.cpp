// The main window over the sample model data, fed by a stand-in of the centre's notification pipe: rows come
// and go with the list records, a printer's status and event records change its cells, and the printer data
// gives the ribbon text and bar. Screenshots go to build/test-output/QuillonUIMainWindow/.
#include "TestPaths.h"
#include "../AppConfigManager.h"
#include "../MainUIManager.h"
#include "../PrinterDetailsPanel.h"
#include "centrepipes/NotificationRecords.h"
#include "PrinterDataTestSupport.h"
#include "PrinterItem.h"
#include "PrinterItemModel.h"
#include "QluiTestSupport.h"
#include "../ResourceManager.h"
#include "TempMachineRoot.h"
#include "../../properties/Host/TransversalServicesProvider.h"
#include "platform/MachineRoot.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QStyleOptionViewItem>
#include <QTreeView>
#include <gtest/gtest.h>

#include <filesystem>
#include <atomic>
#include <chrono>
#include <thread>

using namespace quillonUI1;
namespace fs = std::filesystem;

namespace {

const QString kId = QStringLiteral("0123456789ABCDEF0123456789ABCDEF01234567");
const char kPipe[] = "\\\\.\\pipe\\QUILLON_NOTIFICATION";

std::vector<uint8_t> ListRecord(int action, const QString& name, const QString& id) {
    centrepipes::QLUINotification record;
    record.actionId = action;
    record.printerDrvTypeID = 1;
    record.printerPortTypeID = 1;
    record.printerName = name.toStdU16String();
    record.printerID = id.toStdU16String();
    return record.Encode();
}

std::vector<uint8_t> StatusRecord(const QString& id, int level, int message) {
    centrepipes::PMNotification record;
    record.actionId = 1;
    record.criticityLevel = level;
    record.messageID = message;
    record.printerID = id.toStdU16String();
    return record.Encode();
}

std::vector<uint8_t> EventRecord(const QString& id) {
    centrepipes::PMNotification record;
    record.actionId = 2;
    record.printerID = id.toStdU16String();
    for (int i = 0; i < 12; ++i) {
        record.values[i] = i == 0 ? 5 : -1;
    }
    return record.Encode();
}

QString OutputFolder() {
    const QString folder = QString::fromLocal8Bit(qgetenv("KYV_TEST_BIN_DIR")) + "/../test-output/QuillonUIMainWindow";
    QDir().mkpath(folder);
    return folder;
}

// Saves the window's picture and tells whether it holds more than one colour.
bool Screenshot(QWidget& window, const QString& name) {
    // Layouts are redone from the event loop after a change.
    qluitest::WaitUntil([] { return false; }, 100);
    const QPixmap picture = window.grab();
    picture.save(OutputFolder() + "/" + name + ".png");
    const QImage image = picture.toImage();
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); y += 3) {
        for (int x = 0; x < image.width(); x += 3) {
            if (image.pixel(x, y) != first) {
                return true;
            }
        }
    }
    return false;
}

// What a person reads in the window: every visible label's text and every cell of the printer list. Each text
// must be there whole: no label narrower than its text or cut with an ellipsis, no cell narrower than what it
// shows or out of the list's sight (behind the details panel).
void ExpectShownTexts(MainUIManager& window, const QStringList& wanted) {
    QStringList shown;
    for (QLabel* label : window.findChildren<QLabel*>()) {
        if (!label->isVisibleTo(&window) || label->text().isEmpty()) {
            continue;
        }
        const QString text = label->text();
        // (A caption that wraps onto a second line is not cut.)
        EXPECT_TRUE(label->wordWrap() || label->fontMetrics().horizontalAdvance(text) <= label->contentsRect().width())
            << "cut at the label's edge: " << text.toStdString();
        EXPECT_FALSE(text.endsWith(QChar(0x2026))) << "cut with an ellipsis: " << text.toStdString();
        shown << text;
    }
    QTreeView* view = window.PrinterView();
    const QAbstractItemModel* model = view->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        for (int column = 0; column < model->columnCount(); ++column) {
            const QModelIndex index = model->index(row, column);
            const QString text = model->data(index, Qt::DisplayRole).toString();
            EXPECT_FALSE(view->isColumnHidden(column)) << column;
            const QRect cell = view->visualRect(index);
            EXPECT_TRUE(view->viewport()->rect().contains(cell))
                << "out of sight: column " << column << " " << text.toStdString();
            QStyleOptionViewItem option;
            option.initFrom(view);
            EXPECT_GE(cell.width(), view->itemDelegate()->sizeHint(option, index).width())
                << "cut in the list: " << text.toStdString();
            shown << text;
        }
    }
    for (const QString& text : wanted) {
        EXPECT_TRUE(shown.contains(text))
            << "not shown: " << text.toStdString() << " among " << shown.join(" | ").toStdString();
    }
}

class QluiMainWindowFixture : public printerdatatest::PrinterFixture {
protected:
    void SetUp() override {
        PrinterFixture::SetUp();
        program_ = root_.Path() + "/program";
        const fs::path bin = kyvtest::BinDir();
        fs::create_directories(program_ + "/Ressource");
        for (const char* file : {"QuillonUI.dat", "QluiLng.xml"}) {
            fs::copy(bin / file, program_ + "/" + file);
        }
        fs::copy(bin / "Ressource" / "QuillonUI", program_ + "/Ressource/QuillonUI", fs::copy_options::recursive);
        fs::create_directories(program_ + "/Models/KyvernDuvo");
        fs::copy(kyvtest::TestPath("KYV_SAMPLE_MODEL_DIR") + "/ribbon_list.xml",
                 program_ + "/Models/KyvernDuvo/ribbon_list.xml");
        ::setenv(platform::kProgramDirVariable, program_.c_str(), 1);
        ASSERT_TRUE(config_.Initialize());
        const QString dir = config_.GetAppDirPath();
        resources_ = std::make_unique<ResourceManager>(
            nullptr, dir, dir + config_.GetConfigValue("UIImagePath"), dir + config_.GetConfigValue("IcoPath"),
            dir + config_.GetConfigValue("ImagePath"), dir + config_.GetConfigValue("MessagePath"),
            dir + config_.GetConfigValue("AppPath"), config_.GetConfigValue("IDDefEveImg"), "en",
            config_.GetParamValue("LanguageID"), config_.GetConfigValue("RighToLeftIDLangList").split(';'));
        ASSERT_TRUE(resources_->Initialize());
        provider_ = std::make_unique<TransversalServicesProvider>(nullptr, &config_, resources_.get());
        ASSERT_TRUE(provider_->Initialize());
    }
    void TearDown() override {
        window_.reset();
        ::unsetenv(platform::kProgramDirVariable);
        QApplication::setLayoutDirection(Qt::LeftToRight);
        PrinterFixture::TearDown();
    }

    MainUIManager& Window() {
        window_ = std::make_unique<MainUIManager>(provider_.get());
        EXPECT_TRUE(window_->Initialize(true));
        return *window_;
    }

    std::string program_;
    AppConfigManager config_{nullptr, "QuillonUI.dat", "en", "1"};
    std::unique_ptr<ResourceManager> resources_;
    std::unique_ptr<TransversalServicesProvider> provider_;
    std::unique_ptr<MainUIManager> window_;
};

} // namespace

TEST_F(QluiMainWindowFixture, CriticityRangesChooseIconsAndHideRibbons) {
    MainUIManager& window = Window();
    // The shipped bounds follow the centre's levels: 2 inactive, 10 ready, 15 warning, 30 error.
    const QString icons = QString::fromStdString(program_) + "/Ressource/QuillonUI/Icons/";
    const struct {
        int level;
        bool critical;
        const char* icon;
    } cases[] = {
        {-1, true, "unknown.ico"}, {0, false, "unknown.ico"}, {1, true, "offline.ico"},   {2, true, "offline.ico"},
        {3, false, "ok.ico"},      {10, false, "ok.ico"},     {11, false, "warning.ico"}, {15, false, "warning.ico"},
        {16, false, "error.ico"},  {30, false, "error.ico"},  {31, false, "unknown.ico"}, {-5, false, "unknown.ico"},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.level);
        EXPECT_EQ(window.IsCriticalLevel(each.level), each.critical);
        EXPECT_EQ(window.GetCriticityIcon(each.level), icons + each.icon);
    }
    config_.SetConfigValue("RangeCri1", "3");
    EXPECT_TRUE(window.IsCriticalLevel(3));
    EXPECT_FALSE(window.IsCriticalLevel(4));
    EXPECT_EQ(window.GetCriticityIcon(3), icons + "offline.ico"); // a level on a bound belongs to the lower range
    EXPECT_EQ(window.GetCriticityIcon(4), icons + "ok.ico");
}

TEST_F(QluiMainWindowFixture, DriverTableAndBarGeometry) {
    config_.SetConfigValue("NbDriver", "2");
    config_.SetConfigValue("Driver_Type_2", "1");
    config_.SetConfigValue("Driver_ImageID1_2", "21");
    config_.SetConfigValue("Driver_ModelPath_2", "Models/");
    config_.SetConfigValue("Driver_ModelFileName_2", "Other");
    config_.SetConfigValue("Driver_RibbonFileName_2", "ribbon_list.xml");
    MainUIManager& window = Window();
    EXPECT_EQ(window.DriverImageIds().value("1"), 21); // the later index wins
    EXPECT_EQ(window.GetRibbonFilePaths().value(1),
              (QString::fromStdString(program_) + "/Models/Other/ribbon_list.xml").toStdWString());
    EXPECT_EQ(PrinterViewDelegate::BarRect(QRect(QPoint(0, 0), QPoint(199, 19))),
              QRect(QPoint(45, 4), QPoint(153, 14)));
    EXPECT_EQ(window.PrinterView()->model()->rowCount(), 0);
    EXPECT_EQ(window.windowTitle(), "Quillon Printer Centre");
}

TEST_F(QluiMainWindowFixture, PrintersComeAndGoWithTheCentreAndShowTheirState) {
    Store(u"UIRibbonInfo", printerdatatest::Encode({{u"UIRibbonBrand", u"1"},
                                                    {u"UIRibbonCode", u"YMCKO"},
                                                    {u"UIRibbonType", u"1"},
                                                    {u"UIRibbonCap", u"45"},
                                                    {u"UIRibbonCap1", u"250"},
                                                    {u"UIRibbonIntCode", u"A1"},
                                                    {u"UIRibbonSN", u"SN1"},
                                                    {u"UIRibbonK7", u"K7"},
                                                    {u"UIRibbonLabel", u"Colour"}}));
    qluitest::FakeNotificationPipe list(kPipe);
    qluitest::FakeNotificationPipe printer(kPipe);
    ASSERT_TRUE(list.Valid());
    ASSERT_TRUE(printer.Valid());
    std::vector<int32_t> kinds;
    std::vector<int32_t> answers;
    std::atomic<int> answered{0};
    std::thread centre([&] {
        kinds.push_back(list.Accept(10000));
        list.Send(ListRecord(1, "Card Printer Data", kId));
        list.Send(ListRecord(1, "Card Printer Data", kId)); // listed already: refused
        kinds.push_back(printer.Accept(10000));
        printer.Send(StatusRecord(kId, 5, 203));
        answers.push_back(printer.Answer(10000));
        printer.Send(EventRecord(kId));
        answers.push_back(printer.Answer(10000));
        answered = 2;
    });
    MainUIManager& window = Window();
    window.Show();
    PrinterItemModel& model = *window.GetPrinterModel();
    ASSERT_TRUE(qluitest::WaitUntil([&] { return model.rowCount() == 1 && answered == 2; }, 20000));
    centre.join();
    // A second printer, announced once the first one's client holds the only printer instance.
    window.ReceivePCMNotification(1, 1, 1, "Second printer", "ID2");
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(answers, (std::vector<int32_t>{1, 1}));
    PrinterItem* item = model.GetItem(model.index(0, 0));
    ASSERT_EQ(item->GetPrinterID(), kId);
    EXPECT_EQ(item->GetDriverTypeName(), "Kyvern Duvo Card Printer");
    ASSERT_TRUE(qluitest::WaitUntil([&] { return item->GetRibbonInfo().capacity == 45; }, 20000));
    EXPECT_EQ(model.data(model.index(0, 0), Qt::DisplayRole).toString(), "Card Printer Data");
    EXPECT_EQ(model.data(model.index(0, 1), Qt::DisplayRole).toString(), "The printer is ready.");
    EXPECT_EQ(model.data(model.index(0, 2), Qt::DisplayRole).toString(), "Ribbon installed (YMCKO)");
    EXPECT_TRUE(model.StatusIconPath(*item).endsWith("/Icons/ok_ov.ico")); // level 5 with an event pending
    EXPECT_EQ(model.data(model.index(0, 1), Qt::AccessibleDescriptionRole).toString(), "ok (event)");
    EXPECT_EQ(model.data(model.index(1, 1), Qt::DisplayRole).toString(), "The printer is not supervised.");
    EXPECT_EQ(model.data(model.index(1, 2), Qt::DisplayRole).toString(), ""); // no level yet: critical
    EXPECT_EQ(model.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "Status");

    // The first printer is selected and its details shown, the bar at the ribbon's capacity (known since the
    // printer was listed) once its state says the printer is active.
    window.PrinterView()->setCurrentIndex(model.index(0, 1));
    ASSERT_TRUE(qluitest::WaitUntil([&] { return window.Details()->RibbonProgressBar()->isVisible(); }, 20000));
    // The name and the values are shown whole, the tooltips hold them too.
    EXPECT_EQ(window.Details()->PrinterNameLabel()->text(), "Card Printer Data");
    EXPECT_EQ(window.Details()->PrinterNameLabel()->toolTip(), "Card Printer Data");
    EXPECT_EQ(window.Details()->ValueLabel(1)->text(), "Ribbon installed (YMCKO)");
    EXPECT_EQ(window.Details()->ValueLabel(1)->toolTip(), "Ribbon installed (YMCKO)");
    EXPECT_EQ(window.Details()->ValueLabel(3)->text(), "Colour");
    EXPECT_EQ(window.Details()->RibbonProgressBar()->value(), 45);
    // The window took the width its four columns and the details need.
    EXPECT_FALSE(window.SizedByUser());
    EXPECT_TRUE(Screenshot(window, "panel-open"));
    // The centre here is a stand-in on the pipes, not the installed service: the status bar says what the
    // service control says.
    ExpectShownTexts(window, {"Card Printer Data", "The printer is ready.", "Printer details",
                              "Ribbon :", "Ribbon installed (YMCKO)", "Colour", "The centre service is stopped."});

    const int openWidth = window.width();
    QMetaObject::invokeMethod(&window, "OpenCloseFrame");
    EXPECT_FALSE(window.Details()->PrinterNameLabel()->isVisible());
    EXPECT_FALSE(window.PrinterView()->isColumnHidden(3));
    EXPECT_EQ(config_.GetParamValue("ShowFrame"), "0");
    EXPECT_TRUE(Screenshot(window, "panel-closed"));
    // Without the panel the window narrows to the list, whose columns keep what they show.
    EXPECT_LT(window.width(), openWidth);
    ExpectShownTexts(window, {"Card Printer Data", "The printer is ready.", "Ribbon installed (YMCKO)",
                              "The centre service is stopped."});
    QMetaObject::invokeMethod(&window, "OpenCloseFrame");
    EXPECT_TRUE(window.Details()->PrinterNameLabel()->isVisible());
    EXPECT_EQ(window.width(), openWidth);

    resources_->SetLanguage("ar");
    window.TranslateUI();
    EXPECT_EQ(QApplication::layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(model.data(model.index(0, 1), Qt::DisplayRole).toString(), QString::fromUtf8("الطابعة جاهزة."));
    EXPECT_TRUE(Screenshot(window, "panel-open-rtl"));
    ExpectShownTexts(window, {QString::fromUtf8("الطابعة جاهزة."), "Colour"});

    // A size a person gives the window is kept: a longer text widens the column, not the window. The fits the
    // language change asked for are done first, as they are before a person can take the window's edge.
    ASSERT_TRUE(qluitest::WaitUntil([&] { return !window.FitPending(); }, 20000));
    qluitest::WaitUntil([] { return false; }, 100);
    const QSize given(window.width() - 300, window.height());
    window.resize(given);
    ASSERT_TRUE(qluitest::WaitUntil([&] { return window.SizedByUser(); }, 20000));
    window.ReceivePCMNotification(1, 1, 1, "A printer with a much longer name than the others", "ID3");
    qluitest::WaitUntil([] { return false; }, 100);
    EXPECT_EQ(window.size(), given);
    window.ReceivePCMNotification(2, 1, 1, "", "ID3");

    // The centre drops a printer, then cannot be reached: the list empties.
    window.ReceivePCMNotification(2, 1, 1, "Second printer", "ID2");
    EXPECT_EQ(model.rowCount(), 1);
    window.ReceivePCMNoCommunication();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(window.Details()->PrinterNameLabel()->text(), "");
    list.StopWaits();
    printer.StopWaits();
}

// The label row shows the ribbon label the printer reports (in English): one the message files know in the
// window's language, any other as the printer gives it, and a label that could not be read as unknown.
TEST_F(QluiMainWindowFixture, TheRibbonLabelIsShownInTheLanguageWhereTheMessageFilesKnowIt) {
    const QMap<QString, int> images;
    PrinterDetailsPanel panel(provider_.get(), &images);
    PrinterItem item(provider_.get(), PrinterItem::kNoPipe, "Card Printer Data", kId, 1, "Kyvern Duvo Card Printer", 1,
                     "USB001", nullptr);
    const std::vector<uint8_t> ready = StatusRecord(kId, 10, 203);
    ASSERT_EQ(item.OnNotification(ready.data(), ready.size()), 1);
    const struct {
        const char16_t* label;
        const char* language;
        const char* shown;
    } kCases[] = {
        {u"YMCKO colour ribbon", "en", "YMCKO colour ribbon"},
        {u"YMCKO colour ribbon", "fr", "Ruban couleur YMCKO"},
        {u"YMCKO colour ribbon", "ar", "شريط ألوان YMCKO"},
        {u"Special ribbon 7", "fr", "Special ribbon 7"},
        {u"<re>", "fr", "Inconnu"},
    };
    for (const auto& each : kCases) {
        SCOPED_TRACE(each.shown);
        // The brand changes with each case, so the item takes the values anew.
        Store(u"UIRibbonInfo",
              printerdatatest::Encode({{u"UIRibbonBrand", item.GetRibbonInfo().brand == 1 ? u"2" : u"1"},
                                       {u"UIRibbonCode", u"R5F008E1"},
                                       {u"UIRibbonType", u"4"},
                                       {u"UIRibbonCap", u"87"},
                                       {u"UIRibbonCap1", u"250"},
                                       {u"UIRibbonIntCode", u"M3A0"},
                                       {u"UIRibbonSN", u"RS0000123456"},
                                       {u"UIRibbonK7", u"12345"},
                                       {u"UIRibbonLabel", each.label}}));
        item.ReadRibbonPrinterData();
        ASSERT_EQ(item.GetRibbonInfo().label, QString::fromStdU16String(each.label));
        resources_->SetLanguage(each.language);
        panel.ShowPrinter(item);
        EXPECT_EQ(panel.ValueLabel(3)->toolTip().toStdString(), each.shown);
    }
}

TEST_F(QluiMainWindowFixture, ThirtyTwoPrintersListedThenAPromptEnd) {
    constexpr int kPrinters = 32;
    // One instance for the list client and one for each printer's client; whichever instance a client
    // takes, its kind says what it is served.
    std::vector<std::unique_ptr<qluitest::FakeNotificationPipe>> pipes;
    for (int i = 0; i <= kPrinters; ++i) {
        pipes.push_back(std::make_unique<qluitest::FakeNotificationPipe>(kPipe));
        ASSERT_TRUE(pipes.back()->Valid());
    }
    std::atomic<int> connected{0};
    std::vector<std::thread> desks;
    for (int i = 0; i <= kPrinters; ++i) {
        desks.emplace_back([&, i] {
            const int32_t kind = pipes[i]->Accept(20000);
            if (kind == 5) {
                for (int p = 0; p < kPrinters; ++p) {
                    pipes[i]->Send(ListRecord(1, QStringLiteral("Printer %1").arg(p), QStringLiteral("ID%1").arg(p)));
                }
            } else if (kind == 2026) {
                ++connected;
            }
        });
    }
    auto window = std::make_unique<MainUIManager>(provider_.get());
    ASSERT_TRUE(window->Initialize(true));
    EXPECT_TRUE(qluitest::WaitUntil([&] { return window->GetPrinterModel()->rowCount() == kPrinters; }, 20000));
    EXPECT_TRUE(qluitest::WaitUntil([&] { return connected == kPrinters; }, 20000));
    for (auto& desk : desks) {
        desk.join();
    }
    // Every printer's client waits on its pipe; closing the window stops them all at once.
    const auto closing = std::chrono::steady_clock::now();
    window.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - closing, std::chrono::seconds(2));
}
