// The single-instance application object, run as separate programs (one application object per process), and
// the printer list's sort-and-filter proxy.
#include "TestPaths.h"
#include "PrinterItemModel.h"
#include "QluiTestSupport.h"
#include "TempMachineRoot.h"
#include "platform/Process.h"

#include <QStandardItemModel>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace quillonUI1;
namespace fs = std::filesystem;

namespace {

int RunProbe(const std::vector<std::string>& argv) {
    std::unique_ptr<platform::Process> started = platform::Process::Start(argv);
    int exitCode = -1;
    if (started == nullptr || started->Wait(30000, &exitCode) != platform::WaitResult::Exited) {
        return -1;
    }
    return exitCode;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

TEST(QluiSingleApplication, ALaterStartHandsItsMessageToTheRunningOneAndOtherKeysRunSideBySide) {
    kyvtest::TempMachineRoot root;
    const std::string ready = root.Path() + "/ready";
    const std::string result = root.Path() + "/result";
    std::unique_ptr<platform::Process> first =
        platform::Process::Start({kyvtest::TestPath("KYV_SINGLE_APP_PROBE"), "KyvernProbe1", "first", ready, result});
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(qluitest::WaitUntil([&] { return fs::exists(ready); }, 20000));

    // Another key is a first instance of its own; with nobody running it has nobody to hand a message to.
    EXPECT_EQ(RunProbe({kyvtest::TestPath("KYV_SINGLE_APP_PROBE"), "KyvernProbe2", "second", "hello"}), 3);
    // The same key: the message reaches the running instance at its next poll.
    EXPECT_EQ(RunProbe({kyvtest::TestPath("KYV_SINGLE_APP_PROBE"), "KyvernProbe1", "second", "KyvernQuillonUINotif"}),
              0);
    int exitCode = -1;
    ASSERT_EQ(first->Wait(20000, &exitCode), platform::WaitResult::Exited);
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(ReadFile(result), "KyvernQuillonUINotif");

    // Once the first has ended, the key is free again.
    EXPECT_EQ(RunProbe({kyvtest::TestPath("KYV_SINGLE_APP_PROBE"), "KyvernProbe1", "second", "late"}), 3);

    // A key the lock cannot be made for: the program says so in the debug output and runs without the lock.
    EXPECT_EQ(RunProbe({kyvtest::TestPath("KYV_SINGLE_APP_PROBE"), "", "second", "hello"}), 3);
    EXPECT_NE(ReadFile(root.Path() + "/log/debug.log").find("Unable to create single instance"), std::string::npos);
}

TEST(QluiSortFilterProxy, EveryRowPassesHeadersComeFromTheSourceAndSortingIsTheBaseClasss) {
    QStandardItemModel source(0, 2);
    for (const char* name : {"Duvo B", "Duvo C", "Duvo A"}) {
        source.appendRow({new QStandardItem(name), new QStandardItem("ready")});
    }
    source.setHorizontalHeaderLabels({"Printer", "Status"});
    PrinterItemSortFilterProxyModel proxy(7, nullptr);
    proxy.setSourceModel(&source);
    proxy.setFilterFixedString("nothing matches this"); // the rows pass whatever the base class would filter
    EXPECT_EQ(proxy.rowCount(), 3);
    EXPECT_EQ(proxy.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "Status");
    EXPECT_EQ(proxy.Parameter(), 7);
    proxy.sort(0, Qt::AscendingOrder);
    QStringList order;
    for (int row = 0; row < proxy.rowCount(); ++row) {
        order << proxy.index(row, 0).data().toString();
    }
    EXPECT_EQ(order, (QStringList{"Duvo A", "Duvo B", "Duvo C"}));

    PrinterItemSortFilterProxyModel empty(0, nullptr);
    EXPECT_FALSE(empty.headerData(0, Qt::Horizontal, Qt::DisplayRole).isValid());
}
