// The firmware download widget: the chosen file, the 2103 request with the whole file, the pause after a
// success, the warning after a failure and the enabling rules.
#include "ActionTestSupport.h"
#include "FwUpdate01SheetUIManager.h"
#include "SheetUIWidgetFactory.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

using actiontest::ActionHost;
using actiontest::Responder;

// Pairs a widget with the scripted answers it gets. Members are destroyed in reverse order, so the
// responder goes before the manager it is attached to.
struct Widget {
    std::unique_ptr<FwUpdate01SheetUIManager> manager;
    Responder responder;
};

// The lists are parallel: the value at an index belongs to the name at the same index, so a caller
// must pass as many values as names. The defaults are appended, so a name the caller also passes
// comes first in the list, and that first occurrence counts.
std::unique_ptr<Widget> MakeFw(ActionHost& host, QStringList names = {}, QStringList values = {}) {
    names << "textID1"
          << "textID2"
          << "textID3"
          << "textID4"
          << "textID5"
          << "textID6";
    // In their roles: the warning's title; the wait dialog's title and the warning's message; the wait text.
    values << "Browse"
           << "Download"
           << "FwFailed"
           << "FwDownloading"
           << "FwRestart"
           << "FwButton";
    // Each text is its id in brackets, so an expected string such as "[FwFailed]" shows which
    // parameter supplied it.
    for (const char* id : {"Browse", "Download", "FwFailed", "FwDownloading", "FwRestart", "FwButton"}) {
        host.resources.texts.insert(id, QStringLiteral("[") + id + "]");
    }
    auto widget = std::make_unique<Widget>();
    // Ownership moves from the factory's pointer to one of the concrete type, whose buttons, path
    // field and pause setter the tests use.
    widget->manager.reset(
        dynamic_cast<FwUpdate01SheetUIManager*>(CreateSheetUIWidget(&host, "fwupdate01", &names, &values).release()));
    widget->responder.Attach(widget->manager.get());
    return widget;
}

// One widget goes through success, no answer and cancel in turn, and the later phases rely on the
// file chosen in the first.
TEST(FwUpdate01, DownloadsTheWholeFileThenPauses) {
    QTemporaryDir dir;
    const QString path = dir.filePath("fw/printer.firm");
    QDir().mkpath(dir.filePath("fw"));
    QByteArray firmware(3000, '\0');
    // The bytes run from 0 to 250 and start again at 251, so byte 256 is 5, not 0. Zero bytes
    // inside the data would expose a read that stops at a terminator, and the odd period would
    // expose a block repeated at a power of two.
    for (int i = 0; i < firmware.size(); ++i) {
        firmware[i] = static_cast<char>(i % 251);
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(firmware);
    file.close();

    ActionHost host;
    auto widget = MakeFw(host);
    ASSERT_TRUE(widget->manager->Initialize());
    widget->manager->OnRefreshSheet(true, QString(), 0, {});
    // Rights and state allow the download here; the missing file alone keeps the button disabled.
    EXPECT_FALSE(widget->manager->DownloadButton()->isEnabled());
    host.interaction.files = QStringList{path};
    widget->manager->Button1Clicked();
    EXPECT_EQ(host.interaction.shown, QStringList{"open|(*.firm)"});
    EXPECT_EQ(widget->manager->PathField()->text(), path); // shown with "/", as chosen
    EXPECT_TRUE(widget->manager->DownloadButton()->isEnabled());

    widget->manager->SetRestartPause(300);
    // The entry itself makes the request answered, even with a null text; clearing the map further
    // down turns the same click into a failure.
    widget->responder.answers.insert(2103, QString());
    QElapsedTimer timer;
    timer.start();
    widget->manager->Button2Clicked();
    EXPECT_GE(timer.elapsed(), 300);
    // The size counts the 3000 raw bytes, not the 4000 characters of their base64 form.
    EXPECT_EQ(widget->responder.requests,
              QStringList{";#FCT#;2103;#SEP1#;printerName;#SEP2#;Card Printer;#SEP1#;buffer;#SEP2#;" +
                          QString::fromLatin1(firmware.toBase64()) + ";#SEP1#;bufferSize;#SEP2#;3000"});
    EXPECT_EQ(host.interaction.shown.size(), 1); // no message on success
    EXPECT_EQ(host.waitDialog.calls,
              (QStringList{"reset", "title|Card Printer - [FwDownloading]", "text|[FwRestart]", "show", "hide"}));

    // Unanswered: the warning at once, no pause.
    widget->responder.answers.clear();
    // With a pause of 60 seconds and a limit of 5, a failure that still paused could not pass.
    widget->manager->SetRestartPause(60000);
    timer.restart();
    widget->manager->Button2Clicked();
    EXPECT_LT(timer.elapsed(), 5000);
    EXPECT_EQ(host.interaction.shown.last(), "warning|Card Printer - [FwFailed]|[FwDownloading]|[FwButton]");

    // Cancelling empties the field and disables the download.
    widget->manager->Button1Clicked();
    // No new path was supplied after the first choice, so this dialog returns nothing, which
    // stands for a cancel.
    EXPECT_TRUE(widget->manager->PathField()->text().isEmpty());
    EXPECT_FALSE(widget->manager->DownloadButton()->isEnabled());
}

TEST(FwUpdate01, AnEmptyFileSendsNothingAndWarns) {
    QTemporaryDir dir;
    const QString path = dir.filePath("empty.bin");
    // The temporary QFile creates the file with no content and closes it at the end of the
    // statement.
    QFile(path).open(QIODevice::WriteOnly);
    ActionHost host;
    auto widget = MakeFw(host, {"fileMask"}, {"*.bin"});
    ASSERT_TRUE(widget->manager->Initialize());
    host.interaction.files = QStringList{path};
    widget->manager->Button1Clicked();
    widget->manager->Button2Clicked();
    EXPECT_TRUE(widget->responder.requests.isEmpty());
    EXPECT_EQ(host.interaction.shown,
              (QStringList{"open|(*.bin)", "warning|Card Printer - [FwFailed]|[FwDownloading]|[FwButton]"}));
}

TEST(FwUpdate01, EnablingFollowsRightsMainStateAndDeviceError) {
    struct Case {
        uint32_t rights;
        QString minUserRight;
        // Rights of 8 fall short of the default minimum but satisfy a minUserRight of "8".
        bool enabled;
    } cases[] = {{0x000F000C, "", true}, {8, "", false}, {8, "8", true}};
    for (const Case& c : cases) {
        ActionHost host;
        host.rights.rights = c.rights;
        auto widget = c.minUserRight.isEmpty() ? MakeFw(host) : MakeFw(host, {"minUserRight"}, {c.minUserRight});
        ASSERT_TRUE(widget->manager->Initialize());
        widget->manager->OnRefreshSheet(true, QString(), 0, {});
        EXPECT_EQ(widget->manager->BrowseButton()->isEnabled(), c.enabled);
        EXPECT_EQ(widget->manager->PathField()->isEnabled(), c.enabled);
        EXPECT_FALSE(widget->manager->DownloadButton()->isEnabled());
    }
    ActionHost host;
    auto widget = MakeFw(host);
    ASSERT_TRUE(widget->manager->Initialize());
    widget->manager->OnChangeMainUIState(false);
    EXPECT_FALSE(widget->manager->BrowseButton()->isEnabled());
    // The error is set before the state is reported because the button is worked out again inside
    // that call: a true main state does not enable it while the device is in error.
    host.printerItem.deviceError = true;
    widget->manager->OnChangeMainUIState(true);
    EXPECT_FALSE(widget->manager->BrowseButton()->isEnabled());
    host.printerItem.deviceError = false;
    widget->manager->OnChangeMainUIState(true);
    EXPECT_TRUE(widget->manager->BrowseButton()->isEnabled());

    ActionHost noText;
    // The empty textID3 precedes the default "FwFailed" and is the one read, so a required text is
    // missing and Initialize refuses.
    auto broken = MakeFw(noText, {"textID3"}, {""});
    EXPECT_FALSE(broken->manager->Initialize());
}

} // namespace
