// The administration command kyvspool, run as users and tests run it.
#include "SpoolerTestSupport.h"

#include "ChildProcess.h"
#include "platform/Registry.h"

#include <algorithm>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace spoolertest;

namespace {

// Runs the built kyvspool program as a child process and checks its exit code, the text it prints
// and the state it leaves behind. Run, RunBoth and Out start the command; the tests then compare
// its output, or read the same printers, ports and data through the spooler's record calls, so
// that what is printed and what is stored must agree. Exit code 0 stands for success, 1 for a
// well-formed request that was refused or failed, and 2 for wrong usage. Later steps of a test
// build on the records made by earlier ones, so their order matters.
class KyvspoolTest : public SpoolerTest {
protected:
    // A null output is replaced by a local string, so callers that want only the exit code still
    // hand RunProgram a valid pointer. The env map is how a single run is made to act as an
    // ordinary user, with KYVERN_AS_USER.
    int Run(const std::vector<std::string>& args, std::string* output = nullptr,
            const std::map<std::string, std::string>& env = {}) {
        std::string ignored;
        return kyvtest::RunProgram(kyvtest::BinDir() + "/kyvspool", args, 20000, output ? output : &ignored, env);
    }
    // The command's exit code, its standard output and error in *output.
    int RunBoth(const std::vector<std::string>& args, std::string* output) {
        // After "sh -c script", the next argument becomes $0 and the rest become "$@". The quoted
        // exec therefore passes every argument on unchanged, blanks included. exec replaces the
        // shell, so the exit code is the command's own, and 2>&1 joins its messages to its output.
        std::vector<std::string> shell = {"-c", "exec \"$0\" \"$@\" 2>&1", kyvtest::BinDir() + "/kyvspool"};
        shell.insert(shell.end(), args.begin(), args.end());
        return kyvtest::RunProgram("/bin/sh", shell, 20000, output);
    }
    // Needs at least two arguments, because the failure message reads args[0] and args[1]. A
    // non-zero exit code marks the test as failed but does not stop it; whatever was printed is
    // still returned to the caller.
    std::string Out(const std::vector<std::string>& args) {
        std::string output;
        EXPECT_EQ(Run(args, &output), 0) << args[0] << " " << args[1];
        return output;
    }
};

TEST_F(KyvspoolTest, AdministersPrintersPortsDriversAndData) {
    EXPECT_EQ(Run({"driver", "add", "Card Driver", "--manufacturer", "Kyvern", "--private-size", "16"}), 0);
    EXPECT_EQ(Run({"port", "add", "IP_127.0.0.5", "--monitor", "TCPMON.DLL", "--address", "127.0.0.5"}), 0);
    EXPECT_EQ(Run({"printer", "add", kPrinter, "--driver", "Card Driver", "--port", "IP_127.0.0.5", "--bidi"}), 0);
    // In the Windows print API's attribute bits, 0x841 is 0x800 (bidirectional) + 0x40 (local) +
    // 0x1 (queued). Only --bidi was asked for, so the other two come without an option.
    EXPECT_NE(Out({"printer", "list"}).find(std::string(kPrinter) + "\tCard Driver\tIP_127.0.0.5\t0x00000841\t"),
              std::string::npos);
    EXPECT_NE(Out({"port", "list"}).find("IP_127.0.0.5\tTCPMON.DLL\t127.0.0.5"), std::string::npos);
    EXPECT_NE(Out({"driver", "list"}).find("Card Driver\tKyvern\t"), std::string::npos);
    std::string show = Out({"printer", "show", kPrinter});
    EXPECT_NE(show.find("bidi: on\n"), std::string::npos);
    EXPECT_NE(show.find("offline: off\n"), std::string::npos);

    EXPECT_EQ(Run({"printer", "set", kPrinter, "--bidi", "off", "--offline", "on", "--comment", "desk"}), 0);
    PrinterRecord record;
    ASSERT_EQ(GetPrinterRecord(kPrinter, &record), kErrorSuccess);
    // Masking with both bits and expecting exactly one of them checks two things at once: offline
    // was switched on, and the bidi bit that "printer add" had set was cleared.
    EXPECT_EQ(record.attributes & (kAttributeEnableBidi | kAttributeWorkOffline), kAttributeWorkOffline);
    EXPECT_EQ(record.comment, "desk");

    // One round trip through "data set" and "data get". The set list holds key, name, type and
    // then the data words; its first two entries are used again to read the value back. The shown
    // text is the whole output: the type on one line, then the data in the command's own notation,
    // so a dword given as 0x10 comes back as 16.
    struct Value {
        std::vector<std::string> set;
        std::string shown;
    } values[] = {
        {{"DsUser", "PrinterID", "sz", "0123ABC"}, "sz\n0123ABC\n"},
        {{"DsUser", "SessionID", "dword", "0x10"}, "dword\n16\n"},
        {{"DsUser", "UIRibbonInfo", "multi_sz", "a=1", "b=2"}, "multi_sz\na=1\nb=2\n"},
        {{"PrinterDriverData", "Logo", "binary", "00ff10"}, "binary\n00ff10\n"},
    };
    for (const Value& v : values) {
        std::vector<std::string> args = {"data", "set", kPrinter};
        args.insert(args.end(), v.set.begin(), v.set.end());
        EXPECT_EQ(Run(args), 0) << v.set[1];
        EXPECT_EQ(Out({"data", "get", kPrinter, v.set[0], v.set[1]}), v.shown);
    }
    PrinterDataValue stored;
    ASSERT_EQ(GetPrinterDataValue(kPrinter, "DsUser", "PrinterID", &stored), kErrorSuccess);
    // "0123ABC" has 7 characters; with the terminator that makes 8 units of 2 bytes, 16 in all.
    EXPECT_EQ(stored.data.size(), 16u); // UTF-16 with its terminator
    EXPECT_NE(Out({"data", "list", kPrinter}).find("DsUser\tSessionID\tdword\t4"), std::string::npos);
    EXPECT_EQ(Run({"data", "delete", kPrinter, "DsUser", "SessionID"}), 0);
    // Asking for a value that is not there is a failed request (1), not wrong usage (2).
    EXPECT_EQ(Run({"data", "get", kPrinter, "DsUser", "SessionID"}), 1);

    EXPECT_EQ(Run({"port", "remove", "IP_127.0.0.5"}), 1); // still used by the printer
    // The printer has to go first, because it holds on to both its port and its driver. Once it is
    // gone, the port removal refused above succeeds.
    EXPECT_EQ(Run({"printer", "remove", kPrinter}), 0);
    EXPECT_EQ(Run({"port", "remove", "IP_127.0.0.5"}), 0);
    EXPECT_EQ(Run({"driver", "remove", "Card Driver"}), 0);
    // An exact comparison: with no printer left, the list still prints its header and nothing
    // after it.
    EXPECT_EQ(Out({"printer", "list"}), "NAME\tDRIVER\tPORT\tATTRIBUTES\tSTATUS\tJOBS\n");
}

TEST_F(KyvspoolTest, ListsAddsAndRemovesPortMonitors) {
    std::string list = Out({"monitor", "list"});
    // The leading newline ties each name to the start of a line, so the same text in another
    // column would not count as a match.
    EXPECT_NE(list.find("\nTCPMON.DLL\t"), std::string::npos) << list;
    EXPECT_NE(list.find("\nUSB\t"), std::string::npos) << list;
    EXPECT_NE(list.find("\nLocal Monitor\t"), std::string::npos) << list;
    EXPECT_EQ(Run({"monitor", "add", "Kyvern Monitor", "--dll", "KyvMon.dll"}), 0);
    EXPECT_NE(Out({"monitor", "list"}).find("\nKyvern Monitor\tKyvMon.dll\t\n"), std::string::npos);
    std::map<std::string, std::string> user = {{"KYVERN_AS_USER", "1"}};
    // The refused removal must leave the monitor in place: the second "add" below expects 1
    // because the name is still taken.
    EXPECT_EQ(Run({"monitor", "remove", "Kyvern Monitor"}, nullptr, user), 1);
    EXPECT_EQ(Run({"monitor", "list"}, nullptr, user), 0);
    EXPECT_EQ(Run({"monitor", "add", "Kyvern Monitor", "--dll", "KyvMon.dll"}), 1); // there already
    EXPECT_EQ(Run({"monitor", "add", "Other"}), 2);                                 // no DLL
    EXPECT_EQ(Run({"monitor", "rename", "Other"}), 2);
    EXPECT_EQ(Run({"monitor", "remove", "kyvern monitor"}), 0); // names without case
    EXPECT_EQ(Out({"monitor", "list"}).find("Kyvern Monitor"), std::string::npos);
    // The monitor was removed two steps above, so removing it again is reported as a failure and
    // not passed over as already done.
    EXPECT_EQ(Run({"monitor", "remove", "Kyvern Monitor"}), 1);
}

TEST_F(KyvspoolTest, RefusesWrongUsageAndReportsFailures) {
    // Code 2 is expected where the command line alone is wrong, such as a missing option value or
    // an unknown word. Code 1 is expected where the line can be understood but names a printer,
    // driver, job or file that does not exist.
    struct Case {
        std::vector<std::string> args;
        int code;
    } cases[] = {
        {{}, 2},
        {{"printer"}, 2},
        {{"queue", "list"}, 2},
        {{"printer", "add", "X", "--port", "P"}, 2},          // no driver
        {{"printer", "set", "X", "--attributes", "many"}, 2}, // not a number
        {{"printer", "add", "X", "--driver"}, 2},             // option without value
        {{"data", "set", kPrinter, "K", "N", "float", "1"}, 2},
        {{"job", "show", "seven"}, 2},
        {{"printer", "show", "Nobody"}, 1},
        {{"printer", "add", "X", "--driver", "Nope", "--port", "P"}, 1},
        {{"job", "show", "4711"}, 1},
        {{"job", "submit", kPrinter, "/nonexistent/file"}, 1},
        {{"job", "submit", kPrinter, "--page"}, 2},         // no picture
        {{"job", "submit", kPrinter, "a.bmp", "b.bmp"}, 2}, // several files make a page job only
        {{"job", "submit", kPrinter, "--page", "/nonexistent/card.bmp"}, 1},
    };
    for (const Case& c : cases) {
        // The exit codes alone would not tell which row failed, so the arguments are joined for
        // the message.
        std::string joined;
        for (const std::string& a : c.args) {
            joined += a + " ";
        }
        EXPECT_EQ(Run(c.args), c.code) << joined;
    }
    // An ordinary user may look but not change.
    std::map<std::string, std::string> user = {{"KYVERN_AS_USER", "1"}};
    // Each change is tried as an ordinary user and then, with the same arguments, without that
    // restriction. The second run succeeding shows that the first was refused for its rights and
    // not for its arguments.
    EXPECT_EQ(Run({"port", "add", "P", "--monitor", "USB", "--address", "/dev/usb/lp0"}, nullptr, user), 1);
    EXPECT_EQ(Run({"port", "add", "P", "--monitor", "USB", "--address", "/dev/usb/lp0"}), 0);
    EXPECT_EQ(Run({"printer", "add", kPrinter, "--driver", kDriver, "--port", "P"}, nullptr, user), 1);
    // Works only because port P was added above, and because the refused attempt just before left
    // no printer of this name behind.
    EXPECT_EQ(Run({"printer", "add", kPrinter, "--driver", kDriver, "--port", "P"}), 0);
    EXPECT_EQ(Run({"data", "set", kPrinter, "DsUser", "X", "dword", "1"}, nullptr, user), 1);
    EXPECT_EQ(Run({"printer", "set", kPrinter, "--bidi", "on"}, nullptr, user), 1);
    EXPECT_EQ(Run({"printer", "list"}, nullptr, user), 0);
}

TEST_F(KyvspoolTest, SubmitsListsAndDeletesJobs) {
    std::string out = FilePath("kyvspool.out");
    AddFilePrinter(kPrinter, "FILE1", out);
    // A printer that works offline keeps its jobs queued, which gives the listing and deleting
    // steps below a job that cannot be delivered in the meantime.
    AddFilePrinter("Offline", "FILE2", FilePath("offline.out"),
                   kAttributeQueued | kAttributeLocal | kAttributeWorkOffline);
    // Writing to /dev/full always fails for want of space on Linux, so jobs for this printer
    // reliably end in an error.
    AddFilePrinter("Broken", "FULL", "/dev/full");
    std::string file = FilePath("job.prn");
    {
        // The inner block closes the stream, so the file is complete on disk before the command
        // reads it. Its size is 5 bytes of ESC "Sis" CR plus 5000 letters, which gives the 5005
        // looked for in the job list.
        std::ofstream job(file, std::ios::binary);
        job << "\x1b"
               "Sis\r"
            << std::string(5000, 'j');
    }
    std::string id;
    // With --wait the command returns only once the job has ended, so the output file can be
    // compared right after it. The first line it prints is the job's number.
    EXPECT_EQ(Run({"job", "submit", kPrinter, file, "--document", "badge", "--wait", "10000"}, &id), 0);
    EXPECT_EQ(ReadFile(out), ReadFile(file));
    std::string list = Out({"job", "list", kPrinter});
    EXPECT_NE(list.find("\tprinted\t5005\t5005\t"), std::string::npos) << list;
    EXPECT_NE(list.find("\tbadge"), std::string::npos);
    EXPECT_NE(Out({"job", "show", id.substr(0, id.find('\n'))}).find("state: printed\n"), std::string::npos);

    std::string held;
    // Without --wait, success means that the job was accepted: the command returns 0 although an
    // offline printer delivers nothing.
    EXPECT_EQ(Run({"job", "submit", "Offline", file}, &held), 0);
    held = held.substr(0, held.find('\n'));
    EXPECT_NE(Out({"job", "list", "Offline"}).find(held + "\tOffline\tqueued"), std::string::npos);
    EXPECT_NE(Out({"printer", "show", "Offline"}).find("jobs: 1\n"), std::string::npos);
    EXPECT_EQ(Run({"job", "delete", held}), 0);
    EXPECT_EQ(Run({"job", "show", held}), 1);
    EXPECT_NE(Out({"printer", "show", "Offline"}).find("jobs: 0\n"), std::string::npos);

    // A job that cannot be delivered ends the waiting submit with 1 and stays an error.
    std::string failed;
    EXPECT_EQ(Run({"job", "submit", "Broken", file, "--wait", "10000"}, &failed), 1);
    EXPECT_NE(Out({"job", "list", "Broken"}).find("\terror\t"), std::string::npos);
}

// Pictures submitted as a page job reach the printer through the driver's filter, in order, with the printer's
// DEVMODE.
TEST_F(KyvspoolTest, SubmitsPicturesAsAPageJobThroughTheDriversFilter) {
    DriverRecord driver;
    driver.name = "Filtering Driver";
    // The filter is a helper program of the tests. What it writes to the port shows what the
    // spooler handed it, which is what the comparison with pages.out relies on.
    driver.filter = kyvtest::TestsDir() + "/spooler_test_filter";
    driver.filterArguments = {"concat"};
    ASSERT_EQ(AddDriverRecord(driver), kErrorSuccess);
    std::string out = FilePath("pages.out");
    ASSERT_EQ(AddPortRecord(PortRecord{"FILE1", kMonitorLocal, out, ""}), kErrorSuccess);
    PrinterRecord printer;
    printer.name = kPrinter;
    printer.driver = driver.name;
    printer.port = "FILE1";
    ASSERT_EQ(AddPrinterRecord(printer), kErrorSuccess);
    std::vector<uint8_t> devMode;
    // The filter's first line reports the size of the DEVMODE it received, so the printer's own is
    // read here to compare with.
    ASSERT_EQ(GetGlobalDevMode(kPrinter, &devMode), kErrorSuccess);
    const std::vector<uint8_t> front = SolidBmp(2, 1, 0, 0, 0xFF), back = SolidBmp(1, 2, 0xFF, 0, 0);
    // Each temporary stream closes at the end of its statement, so the files are complete before
    // the command runs. The names are misleading on purpose: an upper-case extension, none at all,
    // and a .bmp without a picture, since the kind of a page is told by its first bytes.
    std::ofstream(FilePath("front.BMP"), std::ios::binary)
        .write(reinterpret_cast<const char*>(front.data()), front.size());
    std::ofstream(FilePath("back"), std::ios::binary).write(reinterpret_cast<const char*>(back.data()), back.size());
    std::ofstream(FilePath("notes.bmp"), std::ios::binary) << "not a picture";

    std::string id;
    ASSERT_EQ(Run({"job", "submit", kPrinter, "--page", FilePath("front.BMP"), FilePath("back"), "--document", "card",
                   "--wait", "10000"},
                  &id),
              0)
        << id;
    id = id.substr(0, id.find('\n'));
    // The expected text is a line with the job number, the page count and the DEVMODE size,
    // followed by both pictures byte for byte. Their sizes and colours differ, so swapped pages
    // would not match.
    EXPECT_EQ(ReadFile(out), "JOB " + id + " 2 " + std::to_string(devMode.size()) + "\n" +
                                 std::string(front.begin(), front.end()) + std::string(back.begin(), back.end()));
    const std::string show = Out({"job", "show", id});
    EXPECT_NE(show.find("state: printed\n"), std::string::npos) << show;
    EXPECT_NE(show.find("document: card\n"), std::string::npos) << show;
    EXPECT_NE(show.find("pages: 2\n"), std::string::npos) << show;

    // Refused at the door, each with what is wrong: a file that is no picture, a printer that is not there.
    std::string refused;
    // The good picture comes first, so this also shows that one bad page refuses the whole job,
    // and that the message names the file at fault.
    EXPECT_EQ(RunBoth({"job", "submit", kPrinter, "--page", FilePath("front.BMP"), FilePath("notes.bmp")}, &refused),
              1);
    EXPECT_EQ(refused, "kyvspool: \"" + FilePath("notes.bmp") +
                           "\" cannot be printed as a page: it is no picture of a kind a page takes (PNG, JPEG or "
                           "BMP), by its first bytes\n");
    EXPECT_EQ(RunBoth({"job", "submit", "Nowhere", "--page", FilePath("front.BMP")}, &refused), 1);
    EXPECT_EQ(refused,
              "kyvspool: no printer \"Nowhere\" on this machine; its printers: \"" + std::string(kPrinter) + "\"\n");
    EXPECT_EQ(RunBoth({"job", "submit", "Nowhere", FilePath("front.BMP")}, &refused), 1);
    EXPECT_NE(refused.find("no printer \"Nowhere\" on this machine"), std::string::npos) << refused;
    // None of the three refused submissions may have left a waiting job behind.
    EXPECT_EQ(Out({"job", "list", kPrinter}).find("\tqueued\t"), std::string::npos);
}

// A member of the machine's group for whom machine.db is read-only, on a file that has no spooler tables yet:
// the tables cannot be written (1013), and the command says so in words.
TEST(KyvspoolMemberTest, AReadOnlyMachineDbThatLacksTheSpoolerTablesCannotBeWritten) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "running the command as another user needs root";
    }
    kyvtest::TempMachineRoot root;
    // Storing one registry value creates machine.db without any spooler call, so the file exists
    // but has no spooler tables yet.
    ASSERT_EQ(platform::registry::SetDword(platform::registry::Root::LocalMachine, "Software\\Kyv", "v", 1),
              kErrorSuccess);
    MachineDb::CloseThisThread();
    // The file's group is the machine's; the root becomes the group's as an installed one is.
    struct stat file;
    ASSERT_EQ(::stat(MachineDbPath().c_str(), &file), 0);
    ASSERT_EQ(::chown(root.Path().c_str(), 0, file.st_gid), 0);
    // The group may enter and write the folder, and the set-group-ID bit gives new files the
    // folder's group. What stops the member is therefore the mode of the database file set next,
    // not the folder.
    ASSERT_EQ(::chmod(root.Path().c_str(), 02770), 0);
    ASSERT_EQ(::chmod(MachineDbPath().c_str(), 0640), 0);
    // nobody, in the machine's group.
    auto asMember = [&](const std::vector<std::string>& args, std::string* output) {
        // setpriv drops to user 65534 with the machine's group as its only group, so access comes
        // from that group and nothing else. The shell part works as in RunBoth.
        std::vector<std::string> all = {
            "--reuid=65534",           "--regid=" + std::to_string(file.st_gid), "--clear-groups", "/bin/sh", "-c",
            "exec \"$0\" \"$@\" 2>&1", kyvtest::BinDir() + "/kyvspool"};
        all.insert(all.end(), args.begin(), args.end());
        return kyvtest::RunProgram("/usr/bin/setpriv", all, 20000, output);
    };
    std::string out;
    // A trial run with --help: if even that fails, the programs cannot be started by this user,
    // and the test is skipped instead of blaming the database.
    if (asMember({"--help"}, &out) != 0) {
        GTEST_SKIP() << "the built programs cannot be run by another user here: " << out;
    }
    EXPECT_EQ(asMember({"port", "list"}, &out), 1);
    EXPECT_EQ(out, "kyvspool: cannot list the ports: The configuration registry key could not be written. (1013)\n");
    uint32_t value = 0;
    // The value stored at the start must still be readable, so the failed attempt did no harm to
    // the file.
    EXPECT_EQ(platform::registry::GetDword(platform::registry::Root::LocalMachine, "Software\\Kyv", "v", &value),
              kErrorSuccess);
    EXPECT_EQ(value, 1u);
    MachineDb::CloseThisThread();
}

// Gives the tests below KyvspoolTest's helpers on a small volume, volume_, whose room is used up
// by Fill and given back by Free.
class KyvspoolOnASmallDiskTest : public OnASmallDisk<KyvspoolTest> {};

// A full disk is reported as full (112), not as a corrupt database: a port and a job refused on it leave
// nothing behind, and with room again the database is whole and what was there before is as it was.
TEST_F(KyvspoolOnASmallDiskTest, AFullDiskIsReportedAsFullAndLosesNothing) {
    AddFilePrinter("Offline", "FILE1", FilePath("offline.out"),
                   kAttributeQueued | kAttributeLocal | kAttributeWorkOffline);
    const std::string file = FilePath("job.prn");
    std::ofstream(file, std::ios::binary) << std::string(3000, 'j');
    std::string first;
    ASSERT_EQ(Run({"job", "submit", "Offline", file}, &first), 0);
    first = first.substr(0, first.find('\n'));
    // Taken as the reference: after the refused submission the spool folder must hold exactly the
    // same files.
    const std::vector<std::string> spooled = SpoolFiles();
    ASSERT_EQ(spooled.size(), 1u);
    MachineDb::CloseThisThread();

    ASSERT_TRUE(volume_.Fill());
    std::string out;
    EXPECT_EQ(RunBoth({"port", "add", "IP_127.0.0.5", "--monitor", "TCPMON.DLL", "--address", "127.0.0.5"}, &out), 1);
    EXPECT_EQ(out, "kyvspool: cannot add port \"IP_127.0.0.5\": There is not enough space on the disk. (112)\n");
    EXPECT_EQ(RunBoth({"job", "submit", "Offline", file}, &out), 1);
    EXPECT_EQ(out, "kyvspool: cannot submit \"" + file +
                       "\" to \"Offline\": There is not enough space on the disk. (112)\n");

    volume_.Free();
    EXPECT_EQ(voltest::IntegrityOf(MachineDbPath()), "ok");
    EXPECT_EQ(Out({"port", "list"}).find("IP_127.0.0.5"), std::string::npos);
    const std::string jobs = Out({"job", "list", "Offline"});
    EXPECT_NE(jobs.find(first + "\tOffline\tqueued"), std::string::npos) << jobs;
    EXPECT_EQ(std::count(jobs.begin(), jobs.end(), '\n'), 2) << jobs; // the header and the first job
    EXPECT_EQ(SpoolFiles(), spooled);
    // The requests that failed on the full disk are repeated with room again; success shows that
    // the refusals left nothing in the way.
    EXPECT_EQ(Run({"port", "add", "IP_127.0.0.5", "--monitor", "TCPMON.DLL", "--address", "127.0.0.5"}), 0);
    EXPECT_EQ(Run({"job", "submit", "Offline", file}), 0);
}

// A job whose row fits but whose data does not (RAW and pages): 112, and neither a row nor a file of it is left.
TEST_F(KyvspoolOnASmallDiskTest, AJobWhoseDataFindsNoRoomLeavesNoHalfJob) {
    AddFilePrinter("Offline", "FILE1", FilePath("offline.out"),
                   kAttributeQueued | kAttributeLocal | kAttributeWorkOffline);
    // The input files live outside the small volume: the big one is twice the volume's size and
    // could not be written there.
    const std::string outside = kyvtest::MakeTempFolder("kyvbig.");
    const std::string big = outside + "/big.prn";
    std::ofstream(big, std::ios::binary) << std::string(2 * kVolumeBytes, 'b');
    const std::vector<uint8_t> front = SolidBmp(1, 1, 0, 0, 0);
    std::ofstream(outside + "/front.bmp", std::ios::binary)
        .write(reinterpret_cast<const char*>(front.data()), front.size());
    // A picture whose card bitmap does not fit either.
    const std::vector<uint8_t> large = SolidBmp(1200, 1200, 0x80, 0x80, 0x80);
    std::ofstream(outside + "/large.bmp", std::ios::binary)
        .write(reinterpret_cast<const char*>(large.data()), large.size());
    std::string out;
    EXPECT_EQ(RunBoth({"job", "submit", "Offline", big}, &out), 1);
    EXPECT_EQ(out,
              "kyvspool: cannot submit \"" + big + "\" to \"Offline\": There is not enough space on the disk. (112)\n");
    // The small page comes first, so the job has already been begun when a large page finds no
    // room, and there is something to undo.
    EXPECT_EQ(RunBoth({"job", "submit", "Offline", "--page", outside + "/front.bmp", outside + "/large.bmp",
                       outside + "/large.bmp"},
                      &out),
              1);
    EXPECT_NE(out.find("There is not enough space on the disk. (112)"), std::string::npos) << out;
    kyvtest::RemoveTree(outside);

    EXPECT_EQ(Out({"job", "list", "Offline"}).find("\tOffline\t"), std::string::npos);
    EXPECT_TRUE(SpoolFiles().empty());
    EXPECT_EQ(voltest::IntegrityOf(MachineDbPath()), "ok");
    // One byte is enough to show that the room taken by the failed jobs was given back.
    std::ofstream(FilePath("small.prn"), std::ios::binary) << "s";
    EXPECT_EQ(Run({"job", "submit", "Offline", FilePath("small.prn")}), 0);
}

} // namespace
