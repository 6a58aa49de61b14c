// The update wizard's helpers: the component list, the version comparison, download file names, the firmware
// command line's splitting and the connectivity test with a stand-in "ping" first on PATH.
#include "UpdateSupport.h"
#include "updatecomponents/CmpItemManager.h"

#include "ScopedEnv.h"
#include "TempMachineRoot.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include <sys/stat.h>

namespace {

using wizard::LoadComponentList;

// The value goes in unescaped, so it must not hold markup characters.
std::string Field(const std::string& name, const std::string& value) {
    return "<" + name + " type=\"String\" version=\"1.0\">" + value + "</" + name + ">";
}

// With withSha1 false the element is left out altogether, which is a different case from an
// element with an empty value.
std::string Item(const std::string& type, const std::string& target, const std::string& version,
                 const std::string& changelog = "http://x/c", bool withSha1 = true) {
    return "<item type=\"CmpItem\" version=\"1.0\">" + Field("target", target) + Field("type", type) +
           Field("criticity", "1") + (withSha1 ? Field("sha1", "ab") : "") + Field("version", version) +
           Field("file", "http://x/f.bin") + Field("changelog", changelog) + "</item>";
}

std::string List(const std::string& items) {
    return "<?xml version=\"1.0\"?><CmpItemList type=\"List\" version=\"1.0\">" + items + "</CmpItemList>";
}

// Each test gets its own temporary root. Write always uses the same path and truncates it, so a
// later text replaces the earlier one; the file is closed when Write returns, before anything
// reads it.
class ComponentListTest : public ::testing::Test {
protected:
    QString Write(const std::string& text) {
        const QString path = QString::fromStdString(root_.Path()) + "/check.xml";
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(text.data(), static_cast<qint64>(text.size()));
        return path;
    }
    kyvtest::TempMachineRoot root_;
};

TEST_F(ComponentListTest, ReadsAppendsAndFindsTheFirstMatch) {
    const QString path =
        Write(List(Item("1", "KAS", "2.1.1.0") + Item("2", "Duvo", "F1") + Item("1", "KAS", "9.0.0.0")));
    quillon::CmpItemList list;
    ASSERT_TRUE(LoadComponentList(path, list, "CmpItemList"));
    ASSERT_EQ(list.size(), 3u);
    quillon::ICmpItemManager* suite = wizard::FindComponent(list, "1", "KAS");
    ASSERT_NE(suite, nullptr);
    EXPECT_EQ(suite->GetVersion(), "2.1.1.0");
    EXPECT_EQ(wizard::FindComponent(list, "1", "kas"), nullptr); // case-sensitive
    // The list is deliberately not cleared, so the second read must append to the first three
    // entries.
    ASSERT_TRUE(LoadComponentList(path, list, "CmpItemList"));
    EXPECT_EQ(list.size(), 6u); // read twice: every entry twice
}

// The first case puts a valid entry in front of the faulty one, so a reader that appended entries
// as it went along would be caught with one too many.
TEST_F(ComponentListTest, AFaultyListAddsNothing) {
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"entry without sha1", List(Item("1", "KAS", "1.0.0.0") + Item("1", "B", "1.0.0.0", "c", false))},
        {"list below another element", "<Root>" + List(Item("1", "KAS", "1.0.0.0")) + "</Root>"},
        {"not well-formed", List(Item("1", "KAS", "1.0.0.0")).substr(0, 60)},
        {"wrong list version",
         "<CmpItemList type=\"List\" version=\"2.0\">" + Item("1", "KAS", "1") + "</CmpItemList>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        quillon::CmpItemList list;
        // An entry from before the load: a size of 1 afterwards shows that nothing was added and
        // that nothing was removed.
        list.push_back(std::make_unique<quillon::CmpItemManager>("9", "old", "", "", "", "", ""));
        EXPECT_FALSE(LoadComponentList(Write(c.text), list, "CmpItemList"));
        EXPECT_EQ(list.size(), 1u);
    }
    quillon::CmpItemList list;
    EXPECT_FALSE(LoadComponentList(QString::fromStdString(root_.Path()) + "/missing.xml", list, "CmpItemList"));
    // An empty change log still reads (the check page rejects the entry).
    ASSERT_TRUE(LoadComponentList(Write(List(Item("1", "KAS", "1.0.0.0", ""))), list, "CmpItemList"));
    EXPECT_EQ(list.front()->GetChangelog(), "");
}

TEST(UpdateVersions, CompareNumberByNumber) {
    const struct {
        const char* installed;
        const char* offered;
        bool upToDate;
    } cases[] = {
        {"2.1.0.5", "2.1.0.5", true},
        {"2.1.0.5", "2.1.1.0", false},
        {"2.1.0.5", "2.0.9.9", true},
        {"", "2.1.1.0", false},
        {"", "0.0.0.0", true},
        {"2.1.0.5", "2.1", true},
        {"2.0.0.0", "1.65536.0.0", true},
        {"1.65536.0.0", "2.0.0.0", false},
        {"2.1.0.5", "2.1.0.99999999999", true}, // a number past 32 bits reads as 0
        {"10.0.0.0", "9.99.99.99", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(wizard::IsUpToDate(c.installed, c.offered), c.upToDate) << c.installed << " / " << c.offered;
    }
}

TEST(UpdateDownloadNames, OnlyAPlainLastSegment) {
    EXPECT_EQ(wizard::DownloadFileName(QUrl("http://h/pkg/Setup-2.1.1.0.exe")), "Setup-2.1.1.0.exe");
    // The query is not part of the path, so "?x=1" does not end up in the name.
    EXPECT_EQ(wizard::DownloadFileName(QUrl("http://h/a/b.bin?x=1")), "b.bin");
    for (const char* address :
         {"http://h/", "http://h/a/..", "http://h/a/.", "http://h/a/%2E%2E", "http://h/a/x%5Cy"}) {
        // An empty QString equals a null one, so this checks for "no usable name" in either form.
        EXPECT_EQ(wizard::DownloadFileName(QUrl(address)), QString()) << address;
    }
    // An encoded separator splits the segment: only the part after it is the name.
    EXPECT_EQ(wizard::DownloadFileName(QUrl("http://h/a/..%2Fb")), "b");
}

// The lines carry C++ escapes on top of their own. The third one reads a\\"b c" d: the two
// backslashes become one, the quote opens a group that keeps the blank, and the result is a\b c
// and d. Placeholders between percent signs come through unchanged.
TEST(UpdateCommandLine, SplitsByTheWindowsRules) {
    const struct {
        const char* line;
        QStringList arguments;
    } cases[] = {
        {"KyvCom -p %NOM_IMPR% -f %FW_FILE%", {"KyvCom", "-p", "%NOM_IMPR%", "-f", "%FW_FILE%"}},
        {"\"C:\\Program Files\\K\\KyvCom.exe\"  -p \"%NOM_IMPR%\"",
         {"C:\\Program Files\\K\\KyvCom.exe", "-p", "%NOM_IMPR%"}},
        {"a\\\\\"b c\" d", {"a\\b c", "d"}},
        {"a\\\"b", {"a\"b"}},
        {"\"a\"\"b\"", {"a\"b"}},
        {"x \"\" y", {"x", "", "y"}},
        {"", {}},
        {"   ", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(wizard::SplitCommandLine(c.line), c.arguments) << c.line;
    }
}

TEST(UpdateConnectivity, AnswerWithTtlInAnyLetterCase) {
    kyvtest::TempMachineRoot root;
    const std::string bin = root.Path() + "/fakebin";
    QDir().mkpath(QString::fromStdString(bin));
    // The stand-in answers for the hosts listed in its folder's "answering" file.
    const std::string script =
        "#!/bin/sh\nfor last; do :; done\nif grep -qx \"$last\" " + bin +
        "/answering 2>/dev/null; then echo \"64 bytes from $last: icmp_seq=1 ttl=57 time=1 ms\"; "
        "exit 0; fi\necho \"no answer from $last\"\nexit 1\n";
    {
        QFile file(QString::fromStdString(bin + "/ping"));
        file.open(QIODevice::WriteOnly);
        file.write(script.c_str());
    }
    ::chmod((bin + "/ping").c_str(), 0755);
    kyvtest::ScopedEnv path("PATH", bin + ":" + std::getenv("PATH"));
    const QStringList hosts{"h1", "h2", "h3", "h4", "h5"};
    // The "answering" file does not exist yet, so each of the five hosts fails and the sweep runs
    // to its end.
    EXPECT_FALSE(wizard::IsInternetReachable(hosts));
    {
        QFile file(QString::fromStdString(bin + "/answering"));
        file.open(QIODevice::WriteOnly);
        // Only the last host answers, so a true result needs the sweep to go on past four
        // failures.
        file.write("h5\n");
    }
    EXPECT_TRUE(wizard::IsInternetReachable(hosts));
    wizard::SettingsMap settings;
    // The setting names count from 1 and the list from 0, so PingHost_2 is entry 1. The other four
    // places are filled with defaults, hence the size of 5.
    settings.insert("PingHost_2", "10.0.0.1");
    const QStringList fromSettings = wizard::PingHostsFromSettings(settings);
    ASSERT_EQ(fromSettings.size(), 5);
    EXPECT_EQ(fromSettings[1], "10.0.0.1");
}

// A sweep whose pings never end (no network answers) is ended as soon as it is told to stop, not after every
// host's 30 s time-out.
TEST(UpdateConnectivity, AStoppedSweepEndsAtOnce) {
    kyvtest::TempMachineRoot root;
    const std::string bin = root.Path() + "/fakebin";
    QDir().mkpath(QString::fromStdString(bin));
    // Each start appends a line, so the file counts the hosts tried. exec puts sleep in the place
    // of the shell, so killing the started process ends the sleep itself and leaves no child
    // behind.
    const std::string script = "#!/bin/sh\necho started >> " + bin + "/started\nexec sleep 120\n";
    {
        QFile file(QString::fromStdString(bin + "/ping"));
        file.open(QIODevice::WriteOnly);
        file.write(script.c_str());
    }
    ::chmod((bin + "/ping").c_str(), 0755);
    kyvtest::ScopedEnv path("PATH", bin + ":" + std::getenv("PATH"));
    std::atomic<bool> stop{false};
    // The sweep blocks, so it runs on a thread of its own. The flag is declared before the future,
    // whose destructor waits for that thread, so the flag outlives its reader even when an
    // assertion leaves the test early.
    auto sweep = std::async(std::launch::async, [&stop] {
        return wizard::IsInternetReachable({"h1", "h2", "h3", "h4", "h5"}, &stop);
    });
    const auto started = [&bin] { return QFile::exists(QString::fromStdString(bin + "/started")); };
    // Waits up to about 10 s (1000 times 10 ms) until the first ping runs. A stop set earlier
    // could end the sweep before any ping was started and would show nothing about ending a
    // running one.
    for (int i = 0; i < 1000 && !started(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(started());
    stop = true;
    // 10 s is well below the 30 s that the first ping alone may take, so a sweep that ignores the
    // flag fails here.
    ASSERT_EQ(sweep.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_FALSE(sweep.get());
    // Only the first host was tried.
    QFile marks(QString::fromStdString(bin + "/started"));
    ASSERT_TRUE(marks.open(QIODevice::ReadOnly));
    // A second line would mean that the sweep had gone on to the next host after the stop.
    EXPECT_EQ(marks.readAll(), QByteArray("started\n"));
}

} // namespace
