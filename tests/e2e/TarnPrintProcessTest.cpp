// PRINT end to end: a client prints a card through the running service, which renders it with the print
// processor and delivers it through the centre service (in the console) to an emulated printer. The printer
// receives the job, the centre sees the checkpoints in the stream's order, and the panels decoded from what
// the printer received are the image that was sent.
#include "TarnSvcTestSupport.h"
#include "console/Bitmap24.h"
#include "process_support/CentreProcess.h"

#include "ChildProcess.h"
#include "TempMachineRoot.h"

#include <Poco/Base64Encoder.h>
#include <Poco/JSON/Object.h>
#include <Poco/JSON/Parser.h>
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iostream>
#include <functional>
#include <sstream>

namespace {

// The bitmap is sent at this size and the decoded panel must come back at it. A row of 1016 pixels
// is 3048 bytes, already a multiple of four, so these bitmaps carry no row padding.
constexpr int kCardWidth = 1016;
constexpr int kCardHeight = 648;

using tarnconsole::MakeBmp24;
using tarnconsole::Rgb;

// The pixels of a 24-bit bitmap file, top row first, as "rgb" triplets; empty when it is not one.
std::string Pixels24(const std::string& file, int* width, int* height) {
    // 54 bytes are the file header (14) and the basic info header (40), so the fixed offsets read
    // below, up to 29, are in range. On this return width and height are left as the caller set
    // them.
    if (file.size() < 54 || file[0] != 'B' || file[1] != 'M') {
        return "";
    }
    // Reads a little-endian number: the bytes F8 03 00 00 give 0x3F8, which is 1016. The cast to
    // uint8_t comes first because a plain char above 0x7F may be negative and would fill the upper
    // bits with ones.
    auto get = [&file](size_t at, int bytes) {
        uint32_t value = 0;
        for (int i = 0; i < bytes; ++i) {
            value |= uint32_t(uint8_t(file[at + i])) << (8 * i);
        }
        return value;
    };
    const uint32_t offset = get(10, 4);
    *width = int(get(18, 4));
    // A negative height marks a bitmap stored top row first; the sign picks the row order below
    // and the caller gets the absolute value.
    const int32_t rawHeight = int32_t(get(22, 4));
    *height = rawHeight < 0 ? -rawHeight : rawHeight;
    if (get(28, 2) != 24) {
        return "";
    }
    // Rows are padded to a multiple of four bytes: 5 pixels are 15 bytes and take 16 in the file.
    const int stride = (*width * 3 + 3) & ~3;
    std::string pixels;
    for (int y = 0; y < *height; ++y) {
        // In the usual bottom-up file the top row is stored last, so y = 0 reads stored row height
        // - 1.
        const size_t row = offset + size_t(rawHeight < 0 ? y : *height - 1 - y) * size_t(stride);
        for (int x = 0; x < *width; ++x) {
            // A file cut short yields "" and not the pixels read so far, so a partial picture
            // can't pass for a whole one.
            if (row + size_t(x) * 3 + 2 >= file.size()) {
                return "";
            }
            // The file holds blue, green, red; reading offsets 2, 1, 0 turns each pixel into red,
            // green, blue.
            pixels += file[row + size_t(x) * 3 + 2];
            pixels += file[row + size_t(x) * 3 + 1];
            pixels += file[row + size_t(x) * 3];
        }
    }
    return pixels;
}

// A file that cannot be opened reads as "", the same as an empty one, so callers that care must
// check for emptiness.
std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

std::string Base64(const std::string& bytes) {
    std::ostringstream text;
    Poco::Base64Encoder encoder(text);
    encoder.rdbuf()->setLineLength(76); // line breaks are allowed in the data
    encoder << bytes;
    // The encoder holds back bytes until it has a group of three. Closing it writes the last group
    // with its padding, so the text must not be taken before this.
    encoder.close();
    return text.str();
}

// Quotes text as a JSON string: a"b becomes "a\"b". Only quotes, backslashes, line feeds and
// carriage returns are escaped; any other control character passes through unchanged, so the text
// must not hold one. The line breaks Base64 puts in are covered.
std::string JsonText(const std::string& text) {
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (c == '\n') {
            quoted += "\\n";
        } else if (c == '\r') {
            quoted += "\\r";
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

// "result" of an answer, or "error <code>".
std::string Outcome(const std::string& answer) {
    // An answer with "error":{"code":1700} becomes "error 1700", so tests compare results and
    // refusals as plain strings. Bad JSON or a missing error object raises a Poco exception, which
    // is turned into text here so that the failed comparison shows the raw answer.
    try {
        Poco::JSON::Parser parser;
        Poco::JSON::Object::Ptr object = parser.parse(answer).extract<Poco::JSON::Object::Ptr>();
        if (object->has("result")) {
            return object->getValue<std::string>("result");
        }
        return "error " + object->getObject("error")->get("code").toString();
    } catch (const Poco::Exception& e) {
        return "unreadable answer: " + answer;
    }
}

// The first file named name below folder, "" when none.
std::string FindFile(const std::string& folder, const std::string& name) {
    // Searches depth first in the order readdir gives, which is not sorted, so with several files
    // of the name any of them may be returned. A folder that has the name is searched, not
    // returned.
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        return "";
    }
    std::string found;
    while (dirent* entry = ::readdir(dir)) {
        const std::string child = entry->d_name;
        if (child == "." || child == "..") {
            continue;
        }
        const std::string path = folder + "/" + child;
        struct stat info;
        if (::stat(path.c_str(), &info) != 0) {
            continue;
        }
        if (S_ISDIR(info.st_mode)) {
            found = FindFile(path, name);
        } else if (child == name) {
            found = path;
        }
        // Leaves the loop instead of returning, so that the folder is closed on this path too.
        if (!found.empty()) {
            break;
        }
    }
    ::closedir(dir);
    return found;
}

// The centre's print-log request lines, reduced to their step ("Open Session", "Duvo Checkpoint (starting)" ...).
std::vector<std::string> CentreRequests(const std::string& printLog) {
    std::vector<std::string> steps;
    std::stringstream text(ReadFile(printLog));
    for (std::string line; std::getline(text, line);) {
        const size_t spooler = line.find("Spooler ");
        const size_t request = line.find("Request");
        // 7 is the length of "Request". When the word is absent, request + 7 wraps round to 6;
        // that result is harmless because the npos tests below come before line[mark] is read.
        const size_t mark = line.find_first_not_of(' ', request + 7);
        // A line counts only when "Spooler " comes before "Request" and the next non-blank
        // character after it is '>'. The order test also keeps the length passed to substr from
        // wrapping below zero.
        if (spooler == std::string::npos || request == std::string::npos || request < spooler ||
            mark == std::string::npos || line[mark] != '>') {
            continue;
        }
        // "Spooler Open Session   Request >" leaves "Open Session": the 8 characters of "Spooler "
        // are skipped and the padding before "Request" is trimmed.
        std::string step = line.substr(spooler + 8, request - spooler - 8);
        while (!step.empty() && step.back() == ' ') {
            step.pop_back();
        }
        steps.push_back(step);
    }
    return steps;
}

// Writes an executable script into folder.
std::string WriteScript(const std::string& folder, const std::string& name, const std::string& text) {
    const std::string path = folder + "/" + name;
    // The unnamed stream is closed at the end of this statement, so the script is completely
    // written before it is made executable and its path handed out.
    std::ofstream(path) << text;
    ::chmod(path.c_str(), 0755);
    return path;
}

// The centre, one emulated printer it supervises, and the service configured to reach both.
class PrintProcess : public ::testing::Test {
protected:
    // A fatal failure here skips the test body but TearDown still runs, so TearDown has to cope
    // with a service that was never started. The printer flag and the debug log are set before the
    // centre starts, so they hold from its first contact with the printer.
    void SetUp() override {
        ASSERT_TRUE(printer.Ok()) << printer.Error();
        // The centre holds each checkpoint until the printer says it has taken all data sent so far; keep that
        // flag up while a job streams in (the emulator would otherwise raise it only at the job's end).
        ASSERT_TRUE(printer.Control().SetJobDataFollowsJobs(false));
        centretest::CentreService::EnableDebugLog();
        ASSERT_TRUE(centre.Start());
        printerId = centre.WaitForSupervision(printer.Name(), 30000);
        ASSERT_FALSE(printerId.empty()) << "the centre did not supervise the printer";
    }
    // The order matters: the logs are read while the machine root exists, the service is ended
    // before the folder it runs from goes, then the centre stops. Temporary folders go last,
    // because the print processor's link may point into one of them.
    void TearDown() override {
        if (HasFailure()) {
            // What the service and the centre logged about the job.
            std::stringstream log(ReadFile(root.Path() + "/log/debug.log"));
            std::string lines;
            for (std::string line; std::getline(log, line);) {
                if (line.find("VirtualLMManager") != std::string::npos ||
                    line.find("QuillonPrinterJobPort") != std::string::npos ||
                    line.find("ComFlow") != std::string::npos ||
                    line.find("ServicePrintManager") != std::string::npos) {
                    lines += line.substr(0, 300) + "\n";
                }
            }
            // Only the last 20000 characters are printed: of 25000, the first 5000 are dropped.
            std::cerr << lines.substr(lines.size() > 20000 ? lines.size() - 20000 : 0);
        }
        if (service) {
            service->Kill(SIGTERM);
            int code = 0;
            service->Wait(10000, &code);
        }
        service.reset();
        folder.reset();
        centre.Stop();
        for (const std::string& temporary : temporaries) {
            kyvtest::RemoveTree(temporary);
        }
    }
    // A temporary folder removed after the test.
    std::string TemporaryFolder(const std::string& prefix) {
        temporaries.push_back(kyvtest::MakeTempFolder(prefix));
        return temporaries.back();
    }

    // Starts the service with the print processor named (a program or script in its folder).
    void StartService(const std::string& processor, const std::string& processorTarget) {
        // The process id keeps the request pipes of test programs running side by side apart. The
        // client below opens this address followed by the centre's unique id, so both settings
        // must match the name it builds.
        const std::string address = "TarnPrint" + std::to_string(::getpid()) + "_";
        folder = std::make_unique<tarntest::ProgramFolder>(std::map<std::string, std::string>{
            {"TarnServerManager.serveraddress", address},
            {"TarnServerManager.uniqueid", centre.UniqueId()},
            {"TarnServerManager.enabletcpatstart", "false"},
            {"ServiceSupervisionManager.uniqueid", centre.UniqueId()},
            {"DeviceNotificationManager.uniqueid", centre.UniqueId()},
            {"ServicePrintManager.printprocessor", processor},
            {"ServicePrintManager.printingtimeout", "60000"},
            {"TarnService.log", "true"},
        });
        // The link gives the processor its configured name inside the program folder. It is made
        // before the service starts, so it is in place whenever a print looks for it.
        ASSERT_EQ(::symlink(processorTarget.c_str(), (folder->Path() + "/" + processor).c_str()), 0);
        service = std::make_unique<kyvtest::ChildProcess>(folder->Program(), std::vector<std::string>{"/consoleMode"},
                                                          folder->Environment());
        ASSERT_TRUE(client.Open("\\\\.\\pipe\\" + address + centre.UniqueId(), 15000));
    }
    std::string Call(const std::string& method, const std::string& params) {
        // The counter is shared by all tests of this program, so no two requests carry the same
        // id. The params are pasted in as raw JSON; callers quote their own strings with JsonText.
        static int id = 0;
        const std::string request = R"({"jsonrpc":"2.0","method":")" + method + R"(","params":)" + params +
                                    R"(,"id":")" + std::to_string(++id) + "\"}";
        // The client waits 70000, longer than the service's printingtimeout of 60000, so the
        // service's limit runs out first and its answer can still arrive.
        return Outcome(client.Call(request, 70000));
    }
    // The bytes of the job the printer stored, once complete.
    std::string ReceivedJob() {
        // Waits for the first complete job in the printer's journal and returns its bytes without
        // the commands the printer answered in the middle of it. When none arrives, the
        // expectation fails and "" is returned.
        std::vector<kyvemu::EmulatorJournalEntry> entries;
        const bool arrived = printer.Control().WaitForJournal(
            [](const std::vector<kyvemu::EmulatorJournalEntry>& list) {
                for (const auto& e : list) {
                    if (e.kind == "job" && e.complete) {
                        return true;
                    }
                }
                return false;
            },
            20000, &entries);
        EXPECT_TRUE(arrived) << "no job reached the printer";
        for (const auto& e : entries) {
            if (e.kind == "job" && e.complete) {
                // The printer answers reads that come after a document's end while the job goes on (the
                // centre's checkpoint reads); they are part of the job's bytes but not of what was printed.
                std::string job = e.bytes;
                // The search goes on from the last cut, so repeated commands are removed one after
                // another in the order they came. With Q answered twice, "AAQBBQCC" is cut at 2 to
                // "AABBQCC" and then at 4 to "AABBCC".
                size_t from = 0;
                for (const auto& c : entries) {
                    // Only commands from the job's own link, journalled before it, answered and
                    // noted as "in job" are cut; any other command bytes stay part of the job.
                    if (c.kind == "command" && c.link == e.link && c.answered && c.seq < e.seq &&
                        c.note.find("in job") != std::string::npos) {
                        const size_t at = job.find(c.bytes, from);
                        if (at != std::string::npos) {
                            job.erase(at, c.bytes.size());
                            from = at;
                        }
                    }
                }
                return job;
            }
        }
        return "";
    }
    std::vector<std::string> PrintLogRequests() {
        const std::string log = FindFile(centre.ProgramFolder(), "Prnlog.log");
        EXPECT_FALSE(log.empty()) << "the centre wrote no print log";
        return log.empty() ? std::vector<std::string>() : CentreRequests(log);
    }

    // Members are destroyed in reverse order, so the machine root, declared first, outlives the
    // printer, the centre and the service.
    kyvtest::TempMachineRoot root;
    centretest::EmulatedPrinter printer{"Duvo Print " + std::to_string(::getpid())};
    centretest::CentreService centre;
    std::string printerId;
    std::unique_ptr<tarntest::ProgramFolder> folder;
    std::unique_ptr<kyvtest::ChildProcess> service;
    tarntest::PipeRpcClient client;
    std::vector<std::string> temporaries;
};

} // namespace

// DriverBench serves at both ends: linked in as the service's print processor it renders the card,
// and run with -d it decodes the bytes the printer received. The round trip must give back the
// exact pixels.
TEST_F(PrintProcess, PrintsABitmapCardThroughTheCentre) {
    StartService("renderer", kyvtest::BinDir() + "/DriverBench");
    // Each channel follows its own formula in x and y, so a flipped, shifted or channel-swapped
    // picture differs from the one sent. The pixel at x = 20, y = 5 is 265 cut to 9, then 55, then
    // 17.
    auto colour = [](int x, int y) { return Rgb{uint8_t(x * 13 + y), uint8_t(x + y * 7), uint8_t(x ^ y)}; };
    const std::string bitmap = MakeBmp24(kCardWidth, kCardHeight, colour);
    const std::string device = JsonText(printer.Name());

    const std::string job = Call("PRINT.Begin", R"({"device":)" + device + "}");
    ASSERT_EQ(job.rfind("JOB", 0), 0u) << job;
    // A device takes one job at a time: a second Begin is refused, and GetJobID shows that the
    // first job is still the current one.
    EXPECT_EQ(Call("PRINT.Begin", R"({"device":)" + device + "}"), "error 1700");
    EXPECT_EQ(Call("PRINT.GetJobID", R"({"device":)" + device + "}"), job);
    const std::string session = JsonText(job);
    EXPECT_EQ(Call("PRINT.Set", R"({"session":)" + session + R"(,"data":"GHighQualityMode=ON;GRibbonType=RC_YMCKO"})"),
              "OK");
    // In the raw string \n is a JSON escape, so the service receives a real line feed inside the
    // data and must refuse it as invalid params.
    EXPECT_EQ(Call("PRINT.Set", R"({"session":)" + session + R"(,"data":"a=b\nc=d"})"), "error -32602");
    EXPECT_EQ(Call("PRINT.SetBitmap", R"({"session":)" + session + R"(,"face":"front","panel":"color","data":)" +
                                          JsonText("base64:" + Base64(bitmap)) + "}"),
              "OK");
    EXPECT_EQ(Call("PRINT.Print", R"({"session":)" + session + "}"), "OK");
    EXPECT_EQ(Call("PRINT.End", R"({"session":)" + session + "}"), "OK");
    EXPECT_EQ(Call("PRINT.GetJobID", R"({"device":)" + device + "}"), "error 1706");

    // Decode what the printer received and compare the colour panel with the image sent.
    const std::string received = ReceivedJob();
    ASSERT_FALSE(received.empty());
    const std::string work = TemporaryFolder("tarnprintjob.");
    { std::ofstream(work + "/job.prn", std::ios::binary) << received; }
    std::string output;
    // The block above closed job.prn, so the decoder finds it complete. The decoded panel's file
    // name starts with the prefix given after -f.
    ASSERT_EQ(kyvtest::RunProgram(kyvtest::BinDir() + "/DriverBench", {"-d", "-f", work + "/card", work + "/job.prn"},
                                  30000, &output),
              0)
        << output;
    int width = 0, height = 0;
    const std::string decoded = Pixels24(ReadFile(work + "/card_1_color.bmp"), &width, &height);
    int sentWidth = 0, sentHeight = 0;
    const std::string sent = Pixels24(bitmap, &sentWidth, &sentHeight);
    EXPECT_EQ(width, kCardWidth);
    EXPECT_EQ(height, kCardHeight);
    // EXPECT_TRUE keeps nearly two million bytes (1016 x 648 x 3) out of a failure message. The
    // pixel text has no row marks, so the sizes are compared separately above.
    EXPECT_TRUE(decoded == sent) << "the decoded colour panel differs from the bitmap sent";

    // The centre saw the session and the card's checkpoints in the stream's order.
    const std::vector<std::string> requests = PrintLogRequests();
    // This must be fatal, because front() and back() on an empty list are undefined.
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.front(), "Open Session");
    EXPECT_EQ(requests.back(), "Close Session");
    std::vector<std::string> expected = {"Open Session"};
    // The expected steps come from the received bytes themselves: at each '<' the whole tag is
    // compared, so "<DOC Duplex=1><DUVO></DUVO>" gives duplex, starting, ending. A tag outside the
    // table, such as "<DOC Duplex=0>", adds no step.
    for (size_t at = received.find('<'); at != std::string::npos; at = received.find('<', at + 1)) {
        for (const auto& tag :
             std::vector<std::pair<std::string, std::string>>{{"<DOC Duplex=1>", "Duvo Checkpoint (duplex)"},
                                                              {"<OPTION Dpi=600x300>", "Duvo Checkpoint (optionDpi)"},
                                                              {"<DUVO>", "Duvo Checkpoint (starting)"},
                                                              {"<MAG ", "Duvo Checkpoint (startMag)"},
                                                              {"</DUVO>", "Duvo Checkpoint (ending)"},
                                                              {"</DOC>", "Duvo Checkpoint (ref.info)"},
                                                              {"<END>", "Duvo Checkpoint (end)"}}) {
            if (received.compare(at, tag.first.size(), tag.first) == 0) {
                expected.push_back(tag.second);
            }
        }
    }
    expected.push_back("Close Session");
    EXPECT_EQ(requests, expected);
}

// The zero bytes are added with an explicit count, since a string literal would end at the first
// zero when turned into a std::string.
TEST_F(PrintProcess, DeliversEveryByteOfAJobWithABlankPanel) {
    // A print processor that writes a fixed job: a two-sided document with an option, a blank panel (zero
    // bytes: neither ESC nor CR) and a magnetic block.
    const std::string stream = std::string("\x1bPsync;1;0\r<HEADER>\x1bPps;0\r</HEADER><DOC Duplex=1>") +
                               "<OPTION Res=600x300><DUVO><FACE><BINARY Size=4096>" + std::string(4096, '\0') +
                               "</BINARY></FACE><MAG Size=5>12345</MAG></DUVO></DOC><END>\x1bPsync;1;1\r";
    const std::string script = TemporaryFolder("tarnprintproc.");
    { std::ofstream(script + "/job.prn", std::ios::binary) << stream; }
    // The script ignores its input and copies the fixed job to the path that follows -f in its
    // arguments. It reads job.prn only when a print runs, so its folder must last as long as the
    // service.
    StartService("blankjob",
                 WriteScript(script, "blankjob",
                             "#!/usr/bin/python3\nimport shutil, sys\nshutil.copyfile(" +
                                 JsonText(script + "/job.prn") + ", sys.argv[sys.argv.index('-f') + 1])\n"));

    const std::string device = JsonText(printer.Name());
    const std::string session = JsonText("MYJOB");
    // Here the caller names the session and gets the same name back, where the other test lets the
    // service make one up.
    EXPECT_EQ(Call("PRINT.Begin", R"({"device":)" + device + R"(,"session":)" + session + "}"), "MYJOB");
    // Nothing has been set for this job yet, so Print is refused; the same call succeeds once the
    // settings and a bitmap are in.
    EXPECT_EQ(Call("PRINT.Print", R"({"session":)" + session + "}"), "error 1703");
    EXPECT_EQ(Call("PRINT.Set", R"({"session":)" + session + R"(,"data":"GRibbonType=RC_YMCKO"})"), "OK");
    EXPECT_EQ(Call("PRINT.SetBitmap",
                   R"({"session":)" + session + R"(,"face":"front","panel":"resin","data":"base64,Qk0="})"),
              "OK");
    EXPECT_EQ(Call("PRINT.Print", R"({"session":)" + session + "}"), "OK");
    EXPECT_EQ(Call("PRINT.End", R"({"device":)" + device + "}"), "OK");

    EXPECT_TRUE(ReceivedJob() == stream) << "the printer received another job than the processor wrote";
    // The steps follow the tags of the fixed stream. Its option is "Res", not "Dpi", and has no
    // checkpoint in this list.
    const std::vector<std::string> expected = {
        "Open Session",
        "Duvo Checkpoint (duplex)",
        "Duvo Checkpoint (starting)",
        "Duvo Checkpoint (startMag)",
        "Duvo Checkpoint (ending)",
        "Duvo Checkpoint (ref.info)",
        "Duvo Checkpoint (end)",
        "Close Session",
    };
    EXPECT_EQ(PrintLogRequests(), expected);
}
