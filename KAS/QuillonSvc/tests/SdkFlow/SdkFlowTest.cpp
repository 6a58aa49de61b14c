// The SDK flow of the broker pipe against the emulated printer: an independent client's round trip and bad
// records, the answers while the printer is not offered to clients, chained transfers, the raw status, the
// cancel event of a client, and sessions that are given back when a request fails.
#include "TestPaths.h"
#include "FlowBrokerFixture.h"

#include "ChildProcess.h"
#include "ExtCom/CallerAccess.h"
#include "PipeListener/IPipeListener.h"
#include "Utility/SpoolerUtility.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <grp.h>
#include <iterator>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using centrepipes::SDKComMessage;
using quillontest::ElapsedMs;

namespace {

namespace spl = platform::spooler;

std::string ClientScript() {
    return kyvtest::TestPath("QUILLONSVC_SOURCE_DIR") + "/tests/SdkFlow/sdk_client.py";
}

class QuillonSdkFlow : public flowtest::FlowBrokerFixture {};

// The script is a separate program, so the record layout is checked without the C++ Encode and
// Decode that the other tests go through.
TEST_F(QuillonSdkFlow, IndependentClientRoundTripCarriesTheBytesIntact) {
    std::string output;
    const int code =
        kyvtest::RunProgram("/usr/bin/python3", {ClientScript(), BrokerSocket(), "roundtrip", "2500"}, 60000, &output);
    EXPECT_EQ(code, 0) << output << quillontest::Dump(logger_);
    // The 2500 bytes of the write chain reached the printer as one command.
    std::string text;
    // The command is 2500 bytes long: the escape byte, the five of "Echo;", 2493 letters and the
    // carriage return. The journal holds it without the escape and the return.
    for (int i = 0; i < 2493; ++i) {
        text.push_back(static_cast<char>('a' + i % 26));
    }
    EXPECT_EQ(CountJournal("command", "Echo;" + text), 1u) << output;
    // The write carries the whole command, 1024 + 1024 + 452 = 2500, while the reply below brings
    // back only the letters, 1024 + 1024 + 445 = 2493.
    EXPECT_NE(output.find("write 2500 bytes in pieces [1024, 1024, 452]"), std::string::npos) << output;
    EXPECT_NE(output.find("pieces [1024, 1024, 445]"), std::string::npos) << output;
    // The session was given back.
    EXPECT_EQ(PrinterSession(), 0);
}

TEST_F(QuillonSdkFlow, BadRecordsAreRefusedAndTheBrokerKeepsServing) {
    std::string output;
    const int code = kyvtest::RunProgram("/usr/bin/python3", {ClientScript(), BrokerSocket(), "bad"}, 60000, &output);
    EXPECT_EQ(code, 0) << output << quillontest::Dump(logger_);
    // A good request on a new connection shows that the broker outlived the bad ones; the log
    // lines then show that its own checks turned them down.
    EXPECT_EQ(Sdk(SdkRequest(quillon::kSdkActionCheckService)).result, 1);
    EXPECT_TRUE(logger_.Contains("[refused client suffix]"));
    EXPECT_TRUE(logger_.Contains("[refused chunk]"));
}

TEST_F(QuillonSdkFlow, WithSupervisionSignalledOnlyTheSupervisionSwitchesWork) {
    supervision_->Set();
    const struct {
        int32_t action;
        int32_t selector;
    } refused[] = {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {8, 0}, {9, 2}};
    // Sixteen bytes in one chunk make a consistent record, so the refusal comes from the
    // supervision event and not from the size checks. Session 3 was never opened, and none may be
    // open at the printer afterwards.
    for (const auto& row : refused) {
        centrepipes::SDKComMessage request = SdkRequest(row.action, 3);
        request.refreshSelector = row.selector;
        request.totalSize = 16;
        request.chunkCount = 1;
        request.chunkSize = 16;
        const centrepipes::SDKComMessage answer = Sdk(request);
        EXPECT_EQ(answer.result, 0) << row.action;
        EXPECT_EQ(answer.errorCode, quillon::kSdkErrorNotAvailable) << row.action;
    }
    EXPECT_EQ(PrinterSession(), 0);

    // 7 clears and 6 sets the spooler's bidi attribute, supervision or not.
    const struct {
        int32_t action;
        bool bidi;
    } switches[] = {{7, false}, {6, true}};
    // Clearing comes first, so action 6 has to turn the bit on itself and cannot pass on a bit
    // that was already set. Each switch adds one 1, 0 pair to the pending list and the seven
    // refusals add nothing.
    for (const auto& row : switches) {
        const centrepipes::SDKComMessage answer = Sdk(SdkRequest(row.action, 0));
        EXPECT_EQ(answer.result, 1) << row.action;
        EXPECT_EQ(answer.errorCode, 0) << row.action;
        spl::PrinterRecord record;
        ASSERT_EQ(spl::GetPrinterRecord(kPrinter, &record), platform::kErrorSuccess);
        EXPECT_EQ((record.attributes & spl::kAttributeEnableBidi) != 0, row.bidi) << row.action;
    }
    // Only the printer actions that ran marked a pending request.
    EXPECT_EQ(status_.Pending(), (std::vector<int32_t>{1, 0, 1, 0}));
}

// Runs the SDK client script under another user id (fork, drop to uid and its own group, exec): its output,
// or "" when it did not end within 60 s.
std::string RunClientAs(uid_t uid, const std::vector<std::string>& args, const std::string& outputPath) {
    // The argument array points into these strings, so the vector must not change once argv is
    // filled. All of it is built before the fork, because the broker's threads may hold the
    // allocator's lock at that moment and the child could then hang on an allocation.
    std::vector<std::string> all = {"/usr/bin/python3", ClientScript()};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& arg : all) {
        argv.push_back(&arg[0]);
    }
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    // The output file is opened while still privileged, so the other user needs no write access to
    // the directory. dup2 drops the close-on-exec flag, which keeps descriptors 1 and 2 open in
    // the script. Groups go before the user id, since they cannot be changed after setuid. The
    // child leaves through _exit, so it runs none of the test program's exit handlers and flushes
    // none of its buffers.
    if (child == 0) {
        const int out = ::open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (out < 0 || ::dup2(out, 1) < 0 || ::dup2(out, 2) < 0 || ::setgroups(0, nullptr) != 0 ||
            ::setgid(static_cast<gid_t>(uid)) != 0 || ::setuid(uid) != 0) {
            ::_exit(126);
        }
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    // Polling with WNOHANG puts a limit on the wait, which a blocking waitpid could not do.
    const bool ended =
        child > 0 && quillontest::WaitUntil([&] { return ::waitpid(child, &status, WNOHANG) == child; }, 60000);
    // A child that overran is killed and then reaped, so no zombie stays behind.
    if (child > 0 && !ended) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        return "";
    }
    std::ifstream in(outputPath);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(QuillonSdkFlow, OnlyAdministratorsMaySwitchSupervision) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to run a client under another user id";
    }
    constexpr uid_t kNobody = 65534;
    // The refusals below mean something only if this user is outside the administrators' group.
    ASSERT_FALSE(quillon::IsGroupMember(kNobody, quillon::kAdminGroup)) << "user 65534 administers printers here";
    // Let user 65534 reach the broker's socket in this private root; the flow's own rule is under test.
    ASSERT_EQ(::chmod(root_.Path().c_str(), 0711), 0);
    // Others get search permission only: they can pass through to the pipe directory but cannot
    // list this one.
    ASSERT_EQ(::chmod((root_.Path() + "/run").c_str(), 02771), 0);
    // Open to everyone, with the sticky bit so that a user cannot remove entries that belong to
    // someone else.
    ASSERT_EQ(::chmod((root_.Path() + "/run/pipe").c_str(), 01777), 0);
    const std::string output = root_.Path() + "/switch.out";
    // The whole attribute word is kept for comparison, so a change to any other bit would show as
    // well.
    spl::PrinterRecord before;
    ASSERT_EQ(spl::GetPrinterRecord(kPrinter, &before), platform::kErrorSuccess);
    // Both directions are tried because one of them matches the present state, and wrongly
    // allowing that one would leave the attributes unchanged.
    for (int32_t action : {quillon::kSdkActionDisableSupervision, quillon::kSdkActionEnableSupervision}) {
        EXPECT_EQ(RunClientAs(kNobody, {BrokerSocket(), "switch", std::to_string(action)}, output),
                  "result 0 error 1\n")
            << action << quillontest::Dump(logger_);
        spl::PrinterRecord record;
        ASSERT_EQ(spl::GetPrinterRecord(kPrinter, &record), platform::kErrorSuccess);
        EXPECT_EQ(record.attributes, before.attributes) << action;
    }
    EXPECT_TRUE(logger_.Contains("[request disable supervision] [refused caller] [65534]"));
    // The refusal comes before the request is marked as pending.
    EXPECT_TRUE(status_.Pending().empty());
    // Root (the service's own user here) may; the other actions stay open to everyone.
    EXPECT_EQ(Sdk(SdkRequest(quillon::kSdkActionDisableSupervision, 0)).result, 1);
    // Only the start of the output is compared, whatever the script prints after it.
    EXPECT_EQ(RunClientAs(kNobody, {BrokerSocket(), "check"}, output).find("result 1 error 0"), 0u);
}

TEST(QuillonCallerAccess, MembershipComesFromTheGroupDatabase) {
    const passwd* nobody = ::getpwuid(65534);
    const group* nobodysGroup = nobody != nullptr ? ::getgrgid(nobody->pw_gid) : nullptr;
    // Copied at once, because getpwuid and getgrgid return static storage that a later lookup may
    // overwrite. The name stays empty if the account or its group does not exist, and the last
    // membership check is then skipped.
    const std::string ownGroup = nobodysGroup != nullptr ? nobodysGroup->gr_name : "";
    const struct {
        uint32_t uid;
        std::string group;
        bool member;
    } rows[] = {
        {0, "root", true},
        {65534, "root", false},
        {0, "no-such-group-of-the-suite", false},
        {quillon::kNoClientUser, "root", false},
        {4000000000u, "root", false}, // no such user
    };
    // An unknown group, an unknown user and the "no client" value must all come out as "not a
    // member" and not as an error. 4000000000 is also beyond the signed 32-bit range.
    for (const auto& row : rows) {
        EXPECT_EQ(quillon::IsGroupMember(row.uid, row.group.c_str()), row.member) << row.uid << " " << row.group;
    }
    if (!ownGroup.empty()) {
        EXPECT_TRUE(quillon::IsGroupMember(65534, ownGroup.c_str())) << ownGroup; // the account's own group
    }
    EXPECT_TRUE(quillon::MaySwitchSupervision(0));
    // The user the process runs as may switch even when the suite is not run as root.
    EXPECT_TRUE(quillon::MaySwitchSupervision(static_cast<uint32_t>(::geteuid())));
    EXPECT_FALSE(quillon::MaySwitchSupervision(quillon::kNoClientUser));
}

TEST_F(QuillonSdkFlow, WithoutStatusManagerThePrinterIsNotOffered) {
    // Replaces the broker from SetUp; a missing status manager has to give the same refusal as a
    // signalled supervision event.
    StartBroker(nullptr);
    for (int32_t action :
         {quillon::kSdkActionCheckService, quillon::kSdkActionReadStatus, quillon::kSdkActionOpenSession}) {
        const centrepipes::SDKComMessage answer = Sdk(SdkRequest(action));
        EXPECT_EQ(answer.result, 0) << action;
        EXPECT_EQ(answer.errorCode, quillon::kSdkErrorNotAvailable) << action;
    }
    EXPECT_EQ(PrinterSession(), 0);
}

TEST_F(QuillonSdkFlow, SingleChunkWriteIsAnsweredOnceAndEmptyReadSendsOnlyTheFinalRecord) {
    const centrepipes::SDKComMessage opened = Sdk(SdkRequest(quillon::kSdkActionOpenSession));
    ASSERT_EQ(opened.result, 1);
    EXPECT_EQ(status_.Pending(), (std::vector<int32_t>{1, 0}));

    centrepipes::SDKComMessage write = SdkRequest(quillon::kSdkActionWrite, opened.session);
    // The literal is split because a hex escape takes every hex digit that follows, and the E of
    // "Echo" is one. The command comes to 12 bytes, so chunkSize and totalSize are both 12 with a
    // chunkCount of 1.
    const std::string command = "\x1b"
                                "Echo;Ready\r";
    std::copy(command.begin(), command.end(), write.data.begin());
    write.chunkSize = static_cast<int32_t>(command.size());
    write.totalSize = write.chunkSize;
    write.chunkCount = 1;
    // Sdk() would drop the connection after one answer; here it stays open to show that no second
    // record follows.
    auto client = Connect(2);
    ASSERT_TRUE(client && Send(client.get(), write));
    centrepipes::SDKComMessage answer;
    ASSERT_TRUE(Receive(client.get(), &answer));
    EXPECT_EQ(answer.result, 1);
    EXPECT_EQ(answer.errorCode, 0);
    // Nothing follows the final record: the connection ends.
    EXPECT_FALSE(Receive(client.get(), &answer, 3000));

    centrepipes::SDKComMessage read = SdkRequest(quillon::kSdkActionRead, opened.session);
    // In the request totalSize is the room offered, 100 bytes; in the answer it is the length that
    // came, 5 for "Ready".
    read.totalSize = 100;
    const centrepipes::SDKComMessage reply = Sdk(read);
    EXPECT_EQ(reply.result, 1);
    EXPECT_EQ(reply.totalSize, 5);
    EXPECT_EQ(reply.chunkCount, 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(reply.data.data()), 5), "Ready");

    // A read of nothing: the printer answers without text after a command with an empty reply.
    centrepipes::SDKComMessage empty = SdkRequest(quillon::kSdkActionRead, opened.session);
    empty.totalSize = 0;
    const centrepipes::SDKComMessage none = Sdk(empty);
    EXPECT_EQ(none.chunkCount, 0);
    EXPECT_EQ(none.totalSize, 0);

    // The same session has now served a write and two reads on separate connections, and it ends
    // only with this request.
    EXPECT_EQ(Sdk(SdkRequest(quillon::kSdkActionCloseSession, opened.session)).result, 1);
    EXPECT_EQ(PrinterSession(), 0);
}

TEST_F(QuillonSdkFlow, WriteChainEndsWhenSupervisionStopsDuringIt) {
    centrepipes::SDKComMessage record = SdkRequest(quillon::kSdkActionWrite, 3);
    // Three chunks are announced, 1024 + 1024 + 952 = 3000, so the broker must acknowledge the
    // first one and wait for more.
    record.totalSize = 3000;
    record.chunkCount = 3;
    record.chunkSize = 1024;
    auto client = Connect(2);
    ASSERT_TRUE(client && Send(client.get(), record));
    centrepipes::SDKComMessage ack;
    ASSERT_TRUE(Receive(client.get(), &ack));
    EXPECT_EQ(ack.result, 1);
    // Set between two records of one chain, so the flow has to look at the event again for the
    // next record and not just at the start. The empty pending list shows that the write never
    // became a printer action.
    supervision_->Set();
    // The acknowledgement itself goes back as the second record; its data does not matter, since
    // the chain is to end here.
    ASSERT_TRUE(Send(client.get(), ack));
    centrepipes::SDKComMessage final;
    ASSERT_TRUE(Receive(client.get(), &final));
    EXPECT_EQ(final.result, 0);
    EXPECT_EQ(final.errorCode, quillon::kSdkErrorNotAvailable);
    EXPECT_TRUE(status_.Pending().empty());
}

TEST_F(QuillonSdkFlow, StatusCarriesTheRawBytesAndThePrintersSession) {
    // The request below names session 0 and the printer reports 7, so a 7 in the answer can only
    // come from the printer's status.
    ASSERT_TRUE(control_.SetRawByte(6, 0x02));
    ASSERT_TRUE(control_.SetSession(7));
    centrepipes::SDKComMessage request = SdkRequest(quillon::kSdkActionReadStatus, 0);
    request.force = 1;
    request.retry = 1;
    const centrepipes::SDKComMessage answer = Sdk(request);
    EXPECT_EQ(answer.result, 1);
    EXPECT_EQ(answer.errorCode, 0);
    // Masked, so the other bits of this byte may have any value.
    EXPECT_EQ(answer.rawStatus[6] & 0x02, 0x02);
    EXPECT_EQ(answer.session, 7);
    EXPECT_TRUE(status_.Pending().empty());
}

TEST_F(QuillonSdkFlow, RefreshOpensReadsAndGivesTheSessionBack) {
    for (int32_t selector : {quillon::kSdkRefreshCleaning, quillon::kSdkRefreshPrinter, quillon::kSdkRefreshRibbon,
                             quillon::kSdkRefreshStandby}) {
        // Without this the second round would find 1, 0, 1, 0 in the pending list.
        status_.Clear();
        centrepipes::SDKComMessage request = SdkRequest(quillon::kSdkActionRefresh);
        request.refreshSelector = selector;
        const centrepipes::SDKComMessage answer = Sdk(request);
        EXPECT_EQ(answer.result, 1) << selector;
        EXPECT_EQ(answer.errorCode, 0) << selector;
        // The request carried session -1, so this is the number the flow opened for itself; it is
        // reported even though the session is closed again by now.
        EXPECT_GE(answer.session, quillon::kSessionFirstClient) << selector;
        EXPECT_EQ(PrinterSession(), 0) << selector;
        EXPECT_EQ(status_.Pending(), (std::vector<int32_t>{1, 0})) << selector;
    }
    EXPECT_TRUE(logger_.Contains("[request the refreshing of information] [standby]"));
}

TEST_F(QuillonSdkFlow, UnknownRefreshSelectorSendsTheRecordBackUnchanged) {
    centrepipes::SDKComMessage request = SdkRequest(quillon::kSdkActionRefresh);
    request.refreshSelector = 7;
    // Values other than the usual 0 and 1, so that a flow that filled in a result of its own would
    // be noticed. The request is still marked as pending and released.
    request.result = 5;
    request.errorCode = 9;
    const centrepipes::SDKComMessage answer = Sdk(request);
    EXPECT_EQ(answer.result, 5);
    EXPECT_EQ(answer.errorCode, 9);
    EXPECT_EQ(status_.Pending(), (std::vector<int32_t>{1, 0}));
}

TEST_F(QuillonSdkFlow, ClientCancelEventEndsAWaitingRead) {
    const centrepipes::SDKComMessage opened = Sdk(SdkRequest(quillon::kSdkActionOpenSession));
    ASSERT_EQ(opened.result, 1);
    // The name ends in the suffix that the read request carries below, which is how the broker
    // finds the event. It is created before the request goes out.
    auto cancel = platform::Event::Create("Global\\KyvSDKSEclient_7-a", true, false);
    ASSERT_TRUE(cancel);
    // No command is waiting for its reply: the read waits for the whole time-out unless cancelled.
    centrepipes::SDKComMessage read = SdkRequest(quillon::kSdkActionRead, opened.session);
    read.totalSize = 100;
    // Below the 20000 ms that Receive waits, so even an uncancelled read would be answered, and it
    // would then fail on the elapsed time.
    read.timeout = 15000;
    const std::u16string suffix = u"client_7-a";
    std::copy(suffix.begin(), suffix.end(), read.clientSuffix.begin());
    // Sdk() blocks until the answer arrives, so the event has to be set from another thread. No
    // fatal assertion may stand before the join: an early return would destroy a running thread
    // object and end the program.
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        cancel->Set();
    });
    const auto started = std::chrono::steady_clock::now();
    const centrepipes::SDKComMessage answer = Sdk(read);
    canceller.join();
    EXPECT_EQ(answer.result, 0);
    // It ended on the client's event, well before its own time-out.
    EXPECT_GE(ElapsedMs(started), 400);
    // The event falls about 500 ms in. The lower bound of 400 allows for the clock starting after
    // the thread, and 5000 is still far from the read's 15000.
    EXPECT_LT(ElapsedMs(started), 5000);
}

TEST_F(QuillonSdkFlow, SessionOpenedForAFailedAnswerIsGivenBack) {
    flowtest::PrinterLostOnOpen lost(com_.get(), offline_.get());
    broker_.reset();
    broker_ = quillon::FactoryExtComManager::Build(&logger_, BrokerPipe16());
    // Initialized directly because StartBroker passes com_ and not the wrapper. No wait for the
    // pipe is needed, since Connect retries by itself.
    ASSERT_EQ(broker_->Initialize(instance_.get(), &lost, &status_, nullptr), 1);

    const centrepipes::SDKComMessage answer = Sdk(SdkRequest(quillon::kSdkActionOpenSession));
    EXPECT_EQ(answer.result, 0);
    EXPECT_EQ(answer.errorCode, quillon::kSdkErrorNotAvailable);
    // Exactly one close: the session must not leak, and it must not be given back twice either.
    EXPECT_EQ(lost.closes.load(), 1);
    EXPECT_EQ(PrinterSession(), 0);
    // The broker holds a pointer to the local wrapper, so it must end before this function returns
    // and not in TearDown.
    broker_.reset();
}

TEST(QuillonSdkSuffix, SuffixIsCutAtItsLastUnitAndMustBePlain) {
    const struct {
        std::u16string units;
        bool accepted;
        std::string text;
    } rows[] = {
        {u"", true, ""},
        {u"abc_XYZ-09", true, "abc_XYZ-09"},
        {std::u16string(32, u'A'), true, std::string(31, 'A')},
        {std::u16string(31, u'B') + u"/", true, std::string(31, 'B')},
        {u"..\\x", false, ""},
        {u"a b", false, ""},
        {u"caf\u00e9", false, ""},
    };
    // The field holds 32 units and the last is always dropped: 32 letters give 31, and a "/" in
    // the last place is cut off before it could be refused. Dots, a backslash, a blank or a letter
    // outside ASCII within the first 31 refuse the suffix.
    for (const auto& row : rows) {
        centrepipes::SDKComMessage message;
        std::copy(row.units.begin(), row.units.end(), message.clientSuffix.begin());
        // A refusal must empty the text, and this start value would show up if it were left alone.
        std::string text = "untouched";
        EXPECT_EQ(quillon::ClientSuffixText(message, &text), row.accepted) << row.text;
        EXPECT_EQ(text, row.text);
    }
}

} // namespace
