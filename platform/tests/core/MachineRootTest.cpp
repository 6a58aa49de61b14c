/*
 * Covers path handling, the folders of the machine root and, for the larger part, the SQLite
 * database kept under that root. A test that touches the root first makes a TempMachineRoot, so
 * its files are apart from those of other tests. The database tests register a schema, then work
 * through MachineDb, whose connection belongs to the calling thread; CloseThisThread lets go of
 * the file before a test changes what lies under it. Failures are provoked for real (garbage, a
 * full disk, failing writes, a read-only root) and checked twice: the error must name the cause,
 * and the rows committed earlier must still be there.
 */
#include "platform/MachineDb.h"
#include "platform/MachineRoot.h"
#include "platform/Path.h"
#include "platform/Text.h"
#include "platform/WinError.h"

#include "SmallVolume.h"
#include "TempMachineRoot.h"

#include <atomic>
#include <cerrno>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace platform;

TEST(PathTest, JoinsAndNormalisesBothSeparators) {
    // An empty part adds no separator, an absolute second part replaces the first, and a run of
    // separators becomes one slash: the first part a\\b, with two real backslashes, joined with
    // c\d.txt gives a/b/c/d.txt.
    struct Case {
        std::string a, b, joined;
    } cases[] = {
        {"a", "b", "a/b"}, {"a/", "b", "a/b"},        {"a\\\\b", "c\\d.txt", "a/b/c/d.txt"}, {"", "x", "x"},
        {"a", "", "a"},    {"a", "/abs/x", "/abs/x"}, {"C:\\dir", "f.xml", "C:/dir/f.xml"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(JoinPath(c.a, c.b), c.joined) << c.a << " + " << c.b;
    }
    EXPECT_EQ(FileNameOf("a\\b/c.txt"), "c.txt");
    // The cut is at the last separator of either kind, and what stands before it keeps its
    // backslash, unlike the result of JoinPath.
    EXPECT_EQ(FolderOf("a\\b/c.txt"), "a\\b");
    EXPECT_EQ(FolderOf("c.txt"), "");
}

TEST(MachineRootTest, FollowsTheVariableAndCreatesFolders) {
    kyvtest::TempMachineRoot root;
    EXPECT_EQ(MachineRoot(), root.Path());
    std::string reason;
    ASSERT_TRUE(PrepareMachineRoot(&reason)) << reason;
    for (const std::string& folder : {RunFolder(), LogFolder(), DataFolder(), SpoolFolder(), CertsFolder(),
                                      UserHomeFolder(), RunSubfolder("pipe")}) {
        struct stat st;
        ASSERT_EQ(::stat(folder.c_str(), &st), 0) << folder;
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        // 02770 is full access for owner and group, none for others, plus the set-group-ID bit,
        // which on Linux makes new entries take the folder's group. The mask keeps the permission
        // bits and drops the file type. Equality also means that the umask of the process must not
        // have taken the group's write access away.
        EXPECT_EQ(st.st_mode & 07777, 02770u) << folder;
    }
}

TEST(MachineRootTest, RunFolderIsWipedWhenTheBootIdChanges) {
    kyvtest::TempMachineRoot root;
    ASSERT_TRUE(PrepareMachineRoot());
    std::string stale = RunFolder() + "/stale.pid";
    std::ofstream(stale) << "1";
    // Preparing twice within one boot has to be harmless, since the second program to start finds
    // files of the first one here.
    ASSERT_TRUE(PrepareMachineRoot());
    EXPECT_TRUE(PathExists(stale)) << "same boot: run/ is kept";
    // Another text in .bootid is what a restart looks like to the next preparation: the stored id
    // no longer matches the running system's, so a pid file from before must not survive.
    std::ofstream(RunFolder() + "/.bootid") << "another-boot\n";
    ASSERT_TRUE(PrepareMachineRoot());
    EXPECT_FALSE(PathExists(stale));
}

TEST(MachineRootTest, ProgramFileMapsProgramAndPluginNames) {
    std::string dir = kyvtest::MakeTempFolder("kyvprog.");
    ::setenv(kProgramDirVariable, dir.c_str(), 1);
    std::ofstream(dir + "/libKyvBase.so") << "";
    // Names are mapped by their extension, in either case of letters: .exe is dropped, .dll
    // becomes .so, and others are kept. KyvBase.dll leads to the lib-prefixed file that was made
    // above, CoreServices.DLL to the plain name, as no file of either form exists for it.
    EXPECT_EQ(ProgramFolder(), dir);
    EXPECT_EQ(ProgramFile("QuillonSvc.exe"), dir + "/QuillonSvc");
    EXPECT_EQ(ProgramFile("KyvBase.dll"), dir + "/libKyvBase.so");
    EXPECT_EQ(ProgramFile("CoreServices.DLL"), dir + "/CoreServices.so");
    EXPECT_EQ(ProgramFile("sub\\settings.xml"), dir + "/sub/settings.xml");
    ::unsetenv(kProgramDirVariable);
    kyvtest::RemoveTree(dir);
}

TEST(MachineDbTest, CorruptFileIsReportedAndLeftAlone) {
    kyvtest::TempMachineRoot root;
    std::string path = MachineDbPath();
    // A SQLite file starts with a fixed header, which these 4096 bytes lack, so the file cannot be
    // taken for a database.
    std::string garbage(4096, 'x');
    std::ofstream(path, std::ios::binary) << garbage;
    // A connection still held by this thread would be handed out again; closing it forces the next
    // call to open the file just written.
    MachineDb::CloseThisThread();
    uint32_t error = 0;
    EXPECT_EQ(MachineDb::Connection(&error), nullptr);
    EXPECT_EQ(error, kErrorBadDb);
    // Reading back every byte shows that the failed open neither truncated the file nor put a new
    // database in its place.
    std::ifstream in(path, std::ios::binary);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, garbage);
}

// A full disk is no damage: the open and the write that find no room say so (112), and with room again the
// file is whole, the rows written before are there and writing works.
TEST(MachineDbTest, AFullDiskIsReportedAsFullAndLosesNothing) {
    kyvtest::TempMachineRoot root;
    // One MiB is small enough to fill quickly. The volume is declared after root and therefore
    // destroyed before it, while the folder it was made for still exists.
    voltest::SmallVolume volume(root.Path(), 1024 * 1024);
    if (!volume.Ok()) {
        GTEST_SKIP() << "no file system of the test's own: " << volume.Why();
    }
    MachineDb::RegisterSchema("CREATE TABLE IF NOT EXISTS t_full (k INTEGER PRIMARY KEY, v BLOB);");
    // Writes one row in a transaction of its own. The bool of the inner lambda decides between
    // commit and rollback, and error receives the reason when either the statement or the commit
    // fails.
    auto insert = [](int64_t key, size_t size, uint32_t* error) {
        return MachineDb::Transaction(
            [&](sqlite3* db) {
                std::vector<uint8_t> blob(size, static_cast<uint8_t>(key));
                DbStatement row(db, "INSERT INTO t_full VALUES (?, ?)");
                return row.Bind(1, key).BindBlob(2, blob.data(), blob.size()).Run();
            },
            error);
    };
    uint32_t error = 0;
    ASSERT_TRUE(insert(1, 1000, &error)) << error;
    MachineDb::CloseThisThread(); // the last connection: the WAL goes back into the file

    ASSERT_TRUE(volume.Fill());
    // No room for the WAL index of a new connection.
    EXPECT_EQ(MachineDb::Connection(&error), nullptr);
    EXPECT_EQ(error, kErrorDiskFull);
    EXPECT_STREQ(ErrorText(error), "There is not enough space on the disk.");

    // A connection opened with room, then a write that finds none: in the statement, or in the commit of a
    // transaction whose rows fit in the cache.
    volume.Free();
    // The connection must be open before the disk fills again, or the inserts would fail at
    // opening, which was checked just above.
    ASSERT_NE(MachineDb::Connection(&error), nullptr) << error;
    ASSERT_TRUE(volume.Fill());
    EXPECT_FALSE(insert(2, 256 * 1024, &error));
    EXPECT_EQ(error, kErrorDiskFull);
    // Even 100 bytes need room in the WAL, so a small row has to fail for the same reason as the
    // large one, on the same connection.
    EXPECT_FALSE(insert(3, 100, &error));
    EXPECT_EQ(error, kErrorDiskFull);
    // Transact takes an error code from its callback where Transaction takes a bool, so the
    // statement's own error has to come through unchanged. zeroblob makes SQLite produce the
    // 300000 bytes itself, without a bound buffer.
    error = MachineDb::Transact([](sqlite3* db) {
        DbStatement row(db, "INSERT INTO t_full VALUES (4, zeroblob(300000))");
        return row.Run() ? kErrorSuccess : row.Error();
    });
    EXPECT_EQ(error, kErrorDiskFull);
    MachineDb::CloseThisThread();

    volume.Free();
    EXPECT_EQ(voltest::IntegrityOf(MachineDbPath()), "ok");
    sqlite3* db = MachineDb::Connection(&error);
    ASSERT_NE(db, nullptr) << error;
    // Rows 2, 3 and 4 were refused, so row 1 with its 1000 bytes is the whole result. The second
    // Step returns false at the end of the rows, and Failed tells that end from an error.
    DbStatement rows(db, "SELECT k, length(v) FROM t_full ORDER BY k");
    ASSERT_TRUE(rows.Step());
    EXPECT_EQ(rows.Int(0), 1);
    EXPECT_EQ(rows.Int(1), 1000);
    EXPECT_FALSE(rows.Step());
    EXPECT_FALSE(rows.Failed());
    EXPECT_TRUE(insert(5, 1000, &error)) << error;
    MachineDb::CloseThisThread();
}

// A disk that fails a write (EIO) is a fault of the device, not of the file: it is said as an I/O error, apart
// from a corrupt file and from a full disk, and the file is sound once the device writes again. The machine's
// file functions of SQLite's own VFS are swapped for ones that fail while the test says so.
namespace eiotest {
// While this is true, the functions below set errno and return -1 without touching the file, which
// is how a failed system call looks to SQLite. Otherwise they pass the call on.
std::atomic<bool> failing{false};
// The functions SQLite used before the swap, saved by the test. One stays null when the VFS has no
// entry of that name; its replacement is then not installed, so the null pointer is not called.
sqlite3_syscall_ptr realWrite, realPwrite, realPwrite64, realFsync, realFdatasync;
ssize_t Write(int fd, const void* data, size_t size) {
    if (failing) {
        errno = EIO;
        return -1;
    }
    // sqlite3_syscall_ptr is a generic function pointer type. The cast has to restore the exact
    // signature, since a call through any other type is undefined.
    return reinterpret_cast<ssize_t (*)(int, const void*, size_t)>(realWrite)(fd, data, size);
}
ssize_t Pwrite(int fd, const void* data, size_t size, off_t offset) {
    if (failing) {
        errno = EIO;
        return -1;
    }
    return reinterpret_cast<ssize_t (*)(int, const void*, size_t, off_t)>(realPwrite)(fd, data, size, offset);
}
ssize_t Pwrite64(int fd, const void* data, size_t size, off64_t offset) {
    if (failing) {
        errno = EIO;
        return -1;
    }
    return reinterpret_cast<ssize_t (*)(int, const void*, size_t, off64_t)>(realPwrite64)(fd, data, size, offset);
}
// Common body of the two sync functions, which share a signature; the caller passes the real one
// to go on to.
int Sync(sqlite3_syscall_ptr real, int fd) {
    if (failing) {
        errno = EIO;
        return -1;
    }
    return reinterpret_cast<int (*)(int)>(real)(fd);
}
int Fsync(int fd) {
    return Sync(realFsync, fd);
}
int Fdatasync(int fd) {
    return Sync(realFdatasync, fd);
}
} // namespace eiotest

TEST(MachineDbTest, AnIoErrorIsReportedAsAnIoErrorNotAsACorruptFile) {
    kyvtest::TempMachineRoot root;
    // A null name asks for the default VFS. Its system calls serve the whole process, not one
    // connection, so a replacement left in place would reach the tests that run later.
    sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
    ASSERT_NE(vfs, nullptr);
    ASSERT_NE(vfs->xSetSystemCall, nullptr);
    // Ties the name of a system call to the variable that keeps the real function and to the
    // function put in its place.
    struct Swap {
        const char* name;
        sqlite3_syscall_ptr* real;
        sqlite3_syscall_ptr replacement;
    } swaps[] = {{"write", &eiotest::realWrite, reinterpret_cast<sqlite3_syscall_ptr>(&eiotest::Write)},
                 {"pwrite", &eiotest::realPwrite, reinterpret_cast<sqlite3_syscall_ptr>(&eiotest::Pwrite)},
                 {"pwrite64", &eiotest::realPwrite64, reinterpret_cast<sqlite3_syscall_ptr>(&eiotest::Pwrite64)},
                 {"fsync", &eiotest::realFsync, reinterpret_cast<sqlite3_syscall_ptr>(&eiotest::Fsync)},
                 {"fdatasync", &eiotest::realFdatasync, reinterpret_cast<sqlite3_syscall_ptr>(&eiotest::Fdatasync)}};
    // Each real function is saved before its replacement goes in, because the replacement calls it
    // as soon as SQLite writes with failing still false.
    for (Swap& swap : swaps) {
        *swap.real = vfs->xGetSystemCall(vfs, swap.name);
        if (*swap.real != nullptr) {
            vfs->xSetSystemCall(vfs, swap.name, swap.replacement);
        }
    }
    // Runs once in the middle of the test and again at its end; putting the same saved pointers
    // back twice changes nothing.
    auto restore = [&] {
        eiotest::failing = false;
        for (Swap& swap : swaps) {
            if (*swap.real != nullptr) {
                vfs->xSetSystemCall(vfs, swap.name, *swap.real);
            }
        }
    };
    // Puts the functions back on every way out of the test, including the early return of a failed
    // ASSERT. It is declared after swaps and so destroyed before it, while the reference held by
    // the lambda is still valid.
    struct Restore {
        std::function<void()> run;
        ~Restore() { run(); }
    } restoreAtEnd{restore};
    MachineDb::RegisterSchema("CREATE TABLE IF NOT EXISTS t_eio (k INTEGER PRIMARY KEY, v BLOB);");
    auto insert = [](int64_t key, uint32_t* error) {
        return MachineDb::Transaction(
            [&](sqlite3* db) {
                std::vector<uint8_t> blob(20000, static_cast<uint8_t>(key));
                DbStatement row(db, "INSERT INTO t_eio VALUES (?, ?)");
                return row.Bind(1, key).BindBlob(2, blob.data(), blob.size()).Run();
            },
            error);
    };
    uint32_t error = 0;
    EXPECT_TRUE(insert(1, &error)) << error;

    // The first insert has opened the connection already, so the fault meets the writing of row 2
    // and not the opening.
    eiotest::failing = true;
    EXPECT_FALSE(insert(2, &error));
    // The device must work again before the connection is closed below, as closing the last one
    // moves the WAL back into the file.
    eiotest::failing = false;
    EXPECT_EQ(error, kErrorIoDevice);
    EXPECT_STREQ(ErrorText(error), "The request could not be performed because of an I/O device error.");
    // The mapping by itself, without a file: two I/O results with EIO as the system's error become
    // the device error, while SQLITE_CORRUPT stays a damaged database.
    EXPECT_EQ(MachineDb::ErrorOfResult(SQLITE_IOERR_READ, EIO), kErrorIoDevice);
    EXPECT_EQ(MachineDb::ErrorOfResult(SQLITE_IOERR_FSYNC, EIO), kErrorIoDevice);
    EXPECT_EQ(MachineDb::ErrorOfResult(SQLITE_CORRUPT, 0), kErrorBadDb);
    MachineDb::CloseThisThread();

    restore();
    EXPECT_EQ(voltest::IntegrityOf(MachineDbPath()), "ok");
    EXPECT_TRUE(insert(3, &error)) << error;
    sqlite3* db = MachineDb::Connection(&error);
    ASSERT_NE(db, nullptr) << error;
    DbStatement rows(db, "SELECT group_concat(k) FROM t_eio");
    ASSERT_TRUE(rows.Step());
    // Row 2 is missing because its transaction failed, and row 3 went in over a connection opened
    // after the fault.
    EXPECT_EQ(rows.Text(0), "1,3");
    MachineDb::CloseThisThread();
}

// A root on a read-only file system is no damage either: access denied, the file as it was, and readable once
// the root can be written again.
TEST(MachineDbTest, AReadOnlyRootIsReportedAsSuchAndLosesNothing) {
    kyvtest::TempMachineRoot root;
    voltest::SmallVolume volume(root.Path(), 1024 * 1024);
    if (!volume.Ok()) {
        GTEST_SKIP() << "no file system of the test's own: " << volume.Why();
    }
    MachineDb::RegisterSchema("CREATE TABLE IF NOT EXISTS t_read_only (v INTEGER);");
    ASSERT_TRUE(MachineDb::Transaction(
        [](sqlite3* db) { return DbStatement(db, "INSERT INTO t_read_only VALUES (7)").Run(); }));
    // Linux refuses to remount a file system read-only while a file on it is open for writing, so
    // the connection has to go first.
    MachineDb::CloseThisThread();
    ASSERT_TRUE(volume.MakeReadOnly()) << volume.Why();

    uint32_t error = 0;
    // The refusal comes when the connection is opened, so a caller learns of it before running any
    // statement, even one that would just read.
    EXPECT_EQ(MachineDb::Connection(&error), nullptr);
    EXPECT_EQ(error, kErrorAccessDenied);

    volume.MakeWritable();
    EXPECT_EQ(voltest::IntegrityOf(MachineDbPath()), "ok");
    sqlite3* db = MachineDb::Connection(&error);
    ASSERT_NE(db, nullptr) << error;
    DbStatement row(db, "SELECT v FROM t_read_only");
    ASSERT_TRUE(row.Step());
    EXPECT_EQ(row.Int(0), 7);
    MachineDb::CloseThisThread();
}

TEST(MachineDbTest, TransactionsCommitOrRollBack) {
    kyvtest::TempMachineRoot root;
    MachineDb::RegisterSchema("CREATE TABLE IF NOT EXISTS t_probe (v INTEGER);");
    ASSERT_NE(MachineDb::Connection(), nullptr);
    EXPECT_TRUE(
        MachineDb::Transaction([](sqlite3* db) { return DbStatement(db, "INSERT INTO t_probe VALUES (1)").Run(); }));
    EXPECT_FALSE(MachineDb::Transaction([](sqlite3* db) {
        // This insert succeeds on its own; the false returned after it is what undoes it.
        DbStatement(db, "INSERT INTO t_probe VALUES (2)").Run();
        return false;
    }));
    DbStatement count(MachineDb::Connection(), "SELECT COUNT(*), SUM(v) FROM t_probe");
    ASSERT_TRUE(count.Step());
    EXPECT_EQ(count.Int(0), 1);
    // The count alone would not tell which row was kept: with 2 in place of 1 it would still be 1,
    // but the sum would be 2.
    EXPECT_EQ(count.Int(1), 1);
}

// Statements are kept for their next use on the thread's connection: one made again takes its new bindings and
// starts from its first row, two of the same text at once have their own rows, and another root's connection
// never gets the old one's.
TEST(MachineDbTest, AStatementMadeAgainStartsAfreshAndStaysWithItsConnection) {
    {
        // This root ends with the block, after which a second one with a database of its own takes
        // over in the same thread.
        kyvtest::TempMachineRoot root;
        MachineDb::RegisterSchema("CREATE TABLE IF NOT EXISTS t_kept (k INTEGER, v TEXT);");
        sqlite3* db = MachineDb::Connection();
        ASSERT_NE(db, nullptr);
        for (int k = 0; k < 3; ++k) {
            EXPECT_TRUE(
                DbStatement(db, "INSERT INTO t_kept VALUES (?, ?)").Bind(1, k).Bind(2, "v" + std::to_string(k)).Run());
        }
        // The same text runs three times with different keys, in reverse order. A binding or row
        // left from the round before would give the text of another key.
        for (int k = 2; k >= 0; --k) {
            DbStatement select(db, "SELECT v FROM t_kept WHERE k = ?");
            select.Bind(1, k);
            ASSERT_TRUE(select.Step());
            EXPECT_EQ(select.Text(0), "v" + std::to_string(k));
        }
        {
            // Given up after one of three rows. Without a reset before its next use, outer below,
            // which has the same text, would begin at k = 1.
            DbStatement partial(db, "SELECT k FROM t_kept ORDER BY k");
            ASSERT_TRUE(partial.Step()); // left at its first row
        }
        DbStatement outer(db, "SELECT k FROM t_kept ORDER BY k");
        ASSERT_TRUE(outer.Step());
        EXPECT_EQ(outer.Int(0), 0);
        {
            // outer is still in use with this text, so inner needs a statement of its own; sharing
            // one would make inner miss k = 0 or run outer to its end.
            DbStatement inner(db, "SELECT k FROM t_kept ORDER BY k");
            int rows = 0;
            while (inner.Step()) {
                EXPECT_EQ(inner.Int(0), rows++);
            }
            EXPECT_EQ(rows, 3);
        }
        // outer goes on to its second row, undisturbed by inner's walk through all three.
        ASSERT_TRUE(outer.Step());
        EXPECT_EQ(outer.Int(0), 1);
    }
    kyvtest::TempMachineRoot other;
    // The schema is not registered again: the registration made under the first root also creates
    // the table in this new file. The count of 0 shows that the query reached the new file and not
    // the three rows of the old one.
    DbStatement count(MachineDb::Connection(), "SELECT COUNT(*) FROM t_kept");
    ASSERT_TRUE(count.Step());
    EXPECT_EQ(count.Int(0), 0);
}

TEST(TextTest, FoldsCaseBeyondAscii) {
    EXPECT_TRUE(EqualsNoCase("Software\\Kyvern Duvo Printer", "SOFTWARE\\kyvern duvo printer"));
    // In UTF-8 the capital letter is C3 89 and the small one C3 A9, so folding just the ASCII
    // letters would leave the two words different.
    EXPECT_TRUE(EqualsNoCase("\xC3\x89T\xC3\x89", "\xC3\xA9t\xC3\xA9")); // ÉTÉ / été
    EXPECT_FALSE(EqualsNoCase("abc", "abd"));
}

TEST(MachineDbTest, ProcessesOpeningAFreshFileAtOnceAllSucceed) {
    kyvtest::TempMachineRoot root;
    // A SQLite connection must not be carried across a fork, so the parent lets go of its own
    // before it makes the children.
    MachineDb::CloseThisThread();
    std::vector<pid_t> children;
    // Eight processes race to create the file, apply the schema and commit a row. The loser of a
    // race has to wait for the lock, not fail.
    for (int i = 0; i < 8; ++i) {
        pid_t pid = ::fork();
        // The child leaves by _exit and not by returning, which would destroy its copy of root and
        // go on with the rest of the test program in every child.
        if (pid == 0) {
            MachineDb::RegisterSchema("CREATE TABLE IF NOT EXISTS t_fresh (v INTEGER);");
            bool ok = MachineDb::Connection() != nullptr && MachineDb::Transaction([](sqlite3* db) {
                          return DbStatement(db, "INSERT INTO t_fresh VALUES (1)").Run();
                      });
            ::_exit(ok ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        // An exit status has a meaning just after a normal exit, so WIFEXITED comes first; a child
        // killed by a signal counts as a failure.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
}
