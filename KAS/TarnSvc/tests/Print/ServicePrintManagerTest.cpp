// Print sessions and jobs: the session rules, the files the manager writes and deletes, the settings and the
// argument vector it gives the print processor (a stand-in script that records its call), and how the
// monitor's outcome becomes the result.
#include "ServicePrintManager.h"
#include "TarnKeys.h"

#include "TempMachineRoot.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

using namespace Tarn;

namespace {

// What the stand-in monitor does and saw.
struct MonitorPlan {
    // The three settings are independent, so a test can pair a successful write with a short
    // count, or a failed write with some bytes taken. The fields after them are filled in by
    // FakeMonitor and read by the test once Print has returned.
    bool startOk = true;
    bool writeOk = true;
    int64_t written = -1; // -1: all of it
    std::string device;
    std::string delivered;
    int ended = 0;
};
// Global, because MakeFakeMonitor receives only the two configuration lists and has no way to be
// handed a test's own plan. SetUp puts the defaults back before each test.
MonitorPlan plan;

// Keeps nothing in the object itself: it reads its orders from plan and leaves its observations
// there, so the tests can check them without holding the monitor.
class FakeMonitor : public IVirtualLMManager {
public:
    bool Initialize(const std::string& printerName) override {
        plan.device = printerName;
        return true;
    }
    bool StartDoc() override { return plan.startOk; }
    bool EndDoc() override {
        // Counted rather than flagged, so that a second EndDoc for the same job would show up too.
        ++plan.ended;
        return true;
    }
    bool WriteDoc(const uint8_t* data, uint32_t size, uint32_t* written) override {
        // Stores the whole buffer even when the plan reports fewer bytes, and replaces what an
        // earlier call stored. A test that finds the complete job here therefore also shows that
        // it came in a single WriteDoc call.
        plan.delivered.assign(reinterpret_cast<const char*>(data), size);
        *written = plan.written < 0 ? size : static_cast<uint32_t>(plan.written);
        return plan.writeOk;
    }
};

std::unique_ptr<IVirtualLMManager> MakeFakeMonitor(const ConfigList&, const ConfigList&) {
    return std::make_unique<FakeMonitor>();
}

// Records its words (one per line, then a blank line) and its working folder in calls.txt beside itself;
// mode.txt says what it writes to the job file: "job" (default), "empty", or "sleep" (does not end).
const char* kProcessorScript = R"(#!/usr/bin/python3
import os, sys, time
here = os.path.dirname(os.path.abspath(sys.argv[0]))
with open(os.path.join(here, "calls.txt"), "a") as log:
    log.write(os.getcwd() + "\n" + "\n".join(sys.argv[1:]) + "\n\n")
mode = "job"
if os.path.exists(os.path.join(here, "mode.txt")):
    mode = open(os.path.join(here, "mode.txt")).read().strip()
if mode == "sleep":
    time.sleep(60)
with open(sys.argv[sys.argv.index("-f") + 1], "wb") as job:
    if mode == "job":
        job.write(b"\x1bPsync;1;0\r<HEADER></HEADER><END>" + open(sys.argv[-1], "rb").read())
)";

std::string ReadText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The temporary stream is closed at the end of the statement, so the content is in place before
// the next step reads the file or starts the script. An existing file is replaced.
void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// True for folders as well as files; the tests use it for both.
bool Exists(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

// A folder that cannot be opened gives an empty list, just like an empty one. The order is
// whatever readdir returns, so tests find a file by its content unless only one can be there.
std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") {
                names.push_back(name);
            }
        }
        ::closedir(dir);
    }
    return names;
}

// The recorded calls: each the working folder, then the words.
std::vector<std::vector<std::string>> Calls(const std::string& appDir) {
    // The folder is joined to the file name without a separator, so appDir has to end with a
    // slash.
    std::vector<std::vector<std::string>> calls;
    std::stringstream text(ReadText(appDir + "calls.txt"));
    std::vector<std::string> call;
    for (std::string line; std::getline(text, line);) {
        // A call counts only once its closing blank line has been read, so an unfinished record at
        // the end of the file is left out. An empty word would look like that blank line and split
        // the record.
        if (line.empty()) {
            calls.push_back(call);
            call.clear();
        } else {
            call.push_back(line);
        }
    }
    return calls;
}

class ServicePrintManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        plan = MonitorPlan();
        // Written without execute permission, which the chmod then adds; otherwise the manager
        // could not start the script.
        WriteText(appDir + "processor", kProcessorScript);
        ::chmod((appDir + "processor").c_str(), 0755);
    }
    // The managers are locals of the test bodies and are gone by now, so no manager is still using
    // the tree when it is removed.
    void TearDown() override { kyvtest::RemoveTree(appDir); }

    std::unique_ptr<ServicePrintManager> Manager(const std::string& outputDir = "out",
                                                 const std::string& relative = "true",
                                                 const std::string& timeout = "20000") {
        // Keys and values are separate lists matched by position, so a new setting needs an entry
        // at the same place in both.
        std::unique_ptr<IServicePrintManager> created = ServicePrintManager::Create(
            {kKeyPrintOutputDir, kKeyPrintIsRelativeOutputDir, kKeyPrintProcessor, kKeyPrintDir, kKeyPrintingTimeout},
            {outputDir, relative, "processor", appDir, timeout}, &MakeFakeMonitor);
        // Ownership passes over through release, so there are never two owners. The cast is
        // unchecked and holds only as long as Create makes a ServicePrintManager.
        return std::unique_ptr<ServicePrintManager>(static_cast<ServicePrintManager*>(created.release()));
    }
    // Uses EXPECT because the ASSERT macros need a function returning void. If the session is
    // refused, the failure is reported and the test goes on with whatever id came back.
    std::string Begin(ServicePrintManager& manager, const std::string& device) {
        std::string job;
        EXPECT_EQ(manager.BeginSession(device, job), "0");
        return job;
    }
    // Lets one comparison cover both results: code 0 with JOB000001 gives "0/JOB000001", and a
    // refusal that clears its output gives "1706/". The output is taken by reference and read only
    // in here, after the manager's call has filled it; taken by value, it could be copied before
    // that call ran.
    std::string Ok(const std::string& code, const std::string& out) { return code + "/" + out; }

    kyvtest::TempMachineRoot root;
    // The slash belongs to the value, since paths are built by plain concatenation and the
    // recorded working folder is compared with it after adding a slash.
    std::string appDir = kyvtest::MakeTempFolder("tarnprint.") + "/";
};

} // namespace

TEST_F(ServicePrintManagerTest, SessionsBelongToOneDeviceEach) {
    // The number is padded to six digits, which gives nine characters with the prefix.
    EXPECT_EQ(ServicePrintManager::FormatJobId(1), "JOB000001");
    EXPECT_EQ(ServicePrintManager::FormatJobId(999999), "JOB999999");

    std::unique_ptr<ServicePrintManager> manager = Manager();
    // Starts with old text to show that a refused call clears its output instead of leaving it
    // alone.
    std::string out = "stale";
    EXPECT_EQ(manager->BeginSession("Printer", out), "-32603") << "not initialised";
    EXPECT_EQ(out, "");
    ASSERT_TRUE(manager->Initialize());
    EXPECT_FALSE(manager->Initialize());

    const std::string first = Begin(*manager, "Printer");
    const std::string second = Begin(*manager, "printer");
    EXPECT_EQ(first.substr(0, 3), "JOB");
    EXPECT_EQ(first.size(), 9u);
    // Only the step of one is checked, so the test does not depend on the number the counter
    // starts from.
    EXPECT_EQ(std::stoi(second.substr(3)), std::stoi(first.substr(3)) + 1) << "letter case makes another device";

    EXPECT_EQ(manager->BeginSession("Printer", out), "1700");
    // A busy device is refused even when the proposed id is free. The refusal does not take the
    // id: MINE is accepted for Third a few lines below.
    EXPECT_EQ(manager->BeginSessionEx("Printer", "MINE", out), "1700");
    // The same code covers an empty id and, on the next line, an id that another device already
    // holds.
    EXPECT_EQ(manager->BeginSessionEx("Third", "", out), "1701");
    EXPECT_EQ(manager->BeginSessionEx("Third", first, out), "1701");
    EXPECT_EQ(Ok(manager->BeginSessionEx("Third", "MINE", out), out), "0/MINE");
    EXPECT_EQ(Ok(manager->GetSession("Printer", out), out), "0/" + first);
    // A request naming a device without a session gets 1706, while a request naming an unknown job
    // id gets 1701.
    EXPECT_EQ(Ok(manager->GetSession("Fourth", out), out), "1706/");
    EXPECT_EQ(Ok(manager->EndSessionEx("Fourth", out), out), "1706/");
    EXPECT_EQ(Ok(manager->EndSession("JOB", out), out), "1701/");
    EXPECT_EQ(Ok(manager->Set("JOB", "a=b", out), out), "1701/");
    EXPECT_EQ(Ok(manager->Print("JOB", out), out), "1701/");

    EXPECT_EQ(Ok(manager->EndSession(first, out), out), "0/OK");
    EXPECT_EQ(Ok(manager->EndSessionEx("Third", out), out), "0/OK");
    EXPECT_EQ(Ok(manager->GetSession("Printer", out), out), "1706/");
    EXPECT_EQ(Ok(manager->BeginSessionEx("Printer", "MINE", out), out), "0/MINE") << "both freed again";
}

TEST_F(ServicePrintManagerTest, KeepsOneFileForTheSettingsAndEachImage) {
    std::unique_ptr<ServicePrintManager> manager = Manager();
    ASSERT_TRUE(manager->Initialize());
    const std::string work = manager->WorkFolder();
    // A relative output folder is resolved against the configured program folder, and the manager
    // adds its own subfolder to it.
    EXPECT_EQ(work, appDir + "out/TarnSvcPrint");
    const std::string job = Begin(*manager, "Printer");
    std::string out;
    EXPECT_EQ(Ok(manager->Set(job, "first=1", out), out), "0/OK");
    EXPECT_EQ(Ok(manager->Set(job, "GRibbonType=RC_YMCKO;Resolution=DPI300", out), out), "0/OK");
    std::vector<std::string> files = FilesIn(work);
    ASSERT_EQ(files.size(), 1u);
    // The pairs become alternating key and value lines, so two pairs make four lines with three
    // line breaks and none at the end. Nothing of first=1 remains, because a later Set replaces
    // the earlier one.
    EXPECT_EQ(ReadText(work + "/" + files[0]), "GRibbonType\r\nRC_YMCKO\r\nResolution\r\nDPI300");

    // The settings file is read by lines, so a break inside a value would shift every key and
    // value after it, or slip in a pair of its own. A lone CR or LF is refused as well as the two
    // together.
    for (const std::string bad : {"a=b\r\nc=d", "a=b\nc", "a=b\r"}) {
        EXPECT_EQ(Ok(manager->Set(job, bad, out), out), "-32602/") << "a line break in the settings";
    }
    EXPECT_EQ(FilesIn(work).size(), 1u);

    EXPECT_EQ(Ok(manager->SetBitmap(job, kFaceFront, kPanelColor, {1, 2}, out), out), "0/OK");
    EXPECT_EQ(Ok(manager->SetBitmap(job, kFaceFront, kPanelColor, {3, 0, 4}, out), out), "0/OK");
    // An image without bytes is accepted and still gets its file, which is why three files are
    // expected below.
    EXPECT_EQ(Ok(manager->SetBitmap(job, kFaceBack, kPanelVarnish, {}, out), out), "0/OK");
    // A face or panel outside the known values is refused and leaves no file behind.
    EXPECT_EQ(Ok(manager->SetBitmap(job, 3, kPanelColor, {5}, out), out), "-32603/");
    EXPECT_EQ(Ok(manager->SetBitmap(job, kFaceFront, 4, {5}, out), out), "-32603/");
    files = FilesIn(work);
    EXPECT_EQ(files.size(), 3u) << "settings, the second front colour, the back varnish";
    bool found = false;
    for (const std::string& name : files) {
        // The length is given because the bytes contain a zero; without it the string would end
        // after the first byte.
        found = found || ReadText(work + "/" + name) == std::string("\3\0\4", 3);
    }
    EXPECT_TRUE(found);

    EXPECT_EQ(manager->EndSession(job, out), "0");
    EXPECT_TRUE(FilesIn(work).empty());
}

TEST_F(ServicePrintManagerTest, WorksOnlyInItsOwnSubfolder) {
    const std::string output = appDir + "shared";
    // Sets up an output folder that others use too, together with a subfolder left from an earlier
    // run. The first must keep its content, the second must be emptied.
    ASSERT_EQ(::mkdir(output.c_str(), 0700), 0);
    WriteText(output + "/keep.txt", "someone else's");
    ASSERT_EQ(::mkdir((output + "/TarnSvcPrint").c_str(), 0700), 0);
    WriteText(output + "/TarnSvcPrint/left-over", "from an earlier run");
    {
        std::unique_ptr<ServicePrintManager> manager = Manager(output, "false");
        ASSERT_TRUE(manager->Initialize());
        EXPECT_TRUE(FilesIn(manager->WorkFolder()).empty()) << "the work folder starts empty";
        const std::string job = Begin(*manager, "Printer");
        std::string out;
        // The session is deliberately left open, so the manager is destroyed while it still has a
        // settings file to remove.
        manager->Set(job, "a=b", out);
    }
    EXPECT_TRUE(Exists(output + "/keep.txt"));
    EXPECT_FALSE(Exists(output + "/TarnSvcPrint")) << "removed with the manager";

    // Missing parents are created.
    std::unique_ptr<ServicePrintManager> nested = Manager("deep/er/out");
    ASSERT_TRUE(nested->Initialize());
    EXPECT_TRUE(Exists(appDir + "deep/er/out/TarnSvcPrint"));

    // Never the root, nor the program folder.
    for (const auto& refused : std::vector<std::pair<std::string, std::string>>{
             {"/", "false"}, {"/tmp/..", "false"}, {appDir, "false"}, {".", "true"}, {"sub/..", "true"}}) {
        // The path "/tmp/.." leads to the root and "sub/.." to the program folder, although sub
        // does not exist. The refusal therefore has to look at the resolved path, not at the text
        // given.
        EXPECT_FALSE(Manager(refused.first, refused.second)->Initialize()) << refused.first;
    }
    EXPECT_FALSE(Manager("")->Initialize());
}

TEST_F(ServicePrintManagerTest, PrintNeedsSettingsAndAFrontImage) {
    std::unique_ptr<ServicePrintManager> manager = Manager();
    ASSERT_TRUE(manager->Initialize());
    struct Case {
        bool settings;
        std::vector<std::pair<int, int>> images;
        const char* code;
    };
    // Either a colour or a resin image on the front is enough. Varnish alone is not, and neither
    // is any number of back images.
    const Case cases[] = {
        {false, {{kFaceFront, kPanelColor}}, "1703"},
        {true, {}, "1703"},
        {true, {{kFaceBack, kPanelColor}, {kFaceBack, kPanelResin}}, "1703"},
        {true, {{kFaceFront, kPanelVarnish}}, "1703"},
        {true, {{kFaceFront, kPanelResin}}, "0"},
    };
    for (const Case& c : cases) {
        const std::string job = Begin(*manager, "Printer");
        std::string out;
        if (c.settings) {
            manager->Set(job, "a=b", out);
        }
        for (const auto& image : c.images) {
            manager->SetBitmap(job, image.first, image.second, {'B', 'M'}, out);
        }
        EXPECT_EQ(manager->Print(job, out), c.code);
        // Ends the session after refusals too; otherwise the next case could not begin one for the
        // same device and would get 1700.
        manager->EndSession(job, out);
    }
    EXPECT_EQ(Calls(appDir).size(), 1u) << "the processor runs only for a complete session";
}

TEST_F(ServicePrintManagerTest, GivesTheProcessorItsWordsAndCompletedSettings) {
    std::unique_ptr<ServicePrintManager> manager = Manager();
    ASSERT_TRUE(manager->Initialize());
    const std::string job = Begin(*manager, "Card printer");
    std::string out;
    // A value holding "=" shifts the pairs; a dangling key is dropped; file keys from the client are not taken.
    ASSERT_EQ(manager->Set(job,
                           "GRibbonType=RC_YMCKO;IFBlackCustom=/etc/passwd;FBlackManagement=TEXTINBLACK;"
                           "IBOverlayCustom=/etc/shadow;dangling",
                           out),
              "0");
    // Each image has its own two letters, so the test can tell by content which file went to which
    // place.
    ASSERT_EQ(manager->SetBitmap(job, kFaceFront, kPanelColor, {'F', 'C'}, out), "0");
    ASSERT_EQ(manager->SetBitmap(job, kFaceFront, kPanelResin, {'F', 'R'}, out), "0");
    ASSERT_EQ(manager->SetBitmap(job, kFaceFront, kPanelVarnish, {'F', 'V'}, out), "0");
    ASSERT_EQ(manager->SetBitmap(job, kFaceBack, kPanelResin, {'B', 'R'}, out), "0");
    EXPECT_EQ(Ok(manager->Print(job, out), out), "0/OK");

    const std::vector<std::vector<std::string>> calls = Calls(appDir);
    ASSERT_EQ(calls.size(), 1u);
    const std::vector<std::string>& call = calls[0];
    // The working folder and seven words: -e, -o with the settings file, -f with the job file,
    // then the front and back images. Without a back image there is one fewer, as in the next
    // test.
    ASSERT_EQ(call.size(), 8u);
    EXPECT_EQ(call[0] + "/", appDir) << "runs in the program folder";
    EXPECT_EQ(call[1], "-e");
    EXPECT_EQ(call[2], "-o");
    EXPECT_EQ(call[4], "-f");
    const std::string settings = call[3];
    EXPECT_EQ(ReadText(call[6]), "FC") << "front colour as the front image";
    EXPECT_EQ(ReadText(call[7]), "BR") << "back resin alone as the back image";
    EXPECT_FALSE(Exists(call[5])) << "the job file is deleted";
    EXPECT_EQ(plan.device, "Card printer");
    EXPECT_EQ(plan.delivered, "\x1bPsync;1;0\r<HEADER></HEADER><END>BR") << "the job file as it was written";

    std::map<std::string, std::string> pairs;
    std::stringstream text(ReadText(settings));
    std::vector<std::string> lines;
    for (std::string line; std::getline(text, line);) {
        ASSERT_FALSE(line.empty());
        // getline removes only the LF, so the CR must still be there. The check also covers the
        // last line, so the completed file has to end with a line break.
        ASSERT_EQ(line.back(), '\r');
        lines.push_back(line.substr(0, line.size() - 1));
    }
    ASSERT_EQ(lines.size() % 2, 0u);
    for (size_t i = 0; i < lines.size(); i += 2) {
        if (i > 0) {
            // Strictly ascending, so the same key cannot appear twice either.
            EXPECT_LT(lines[i - 2], lines[i]) << "keys in ascending order";
        }
        pairs[lines[i]] = lines[i + 1];
    }
    std::string frontResin, frontVarnish;
    // The test does not know the names the manager chose, so it finds the two extra front images
    // by their content.
    for (const std::string& name : FilesIn(manager->WorkFolder())) {
        const std::string path = manager->WorkFolder() + "/" + name;
        if (ReadText(path) == "FR")
            frontResin = path;
        if (ReadText(path) == "FV")
            frontVarnish = path;
    }
    // The client's TEXTINBLACK gives way to BMPBLACK because a resin image came along with the
    // colour one, and IFBlackCustom names the manager's file instead of the client's path.
    // IBOverlayCustom is gone, as the back has no varnish image. The back resin image gets no key
    // because it is already the back image itself.
    const std::map<std::string, std::string> expected = {
        {"GRibbonType", "RC_YMCKO"},  {"FBlackManagement", "BMPBLACK"},  {"IFBlackCustom", frontResin},
        {"IGMonoReaderType", "FILE"}, {"IFOverlayCustom", frontVarnish}, {"FOverlayManagement", "BMPVARNISH"},
    };
    EXPECT_EQ(pairs, expected);

    // Printing again runs the processor again on the same, completed files.
    EXPECT_EQ(Ok(manager->Print(job, out), out), "0/OK");
    ASSERT_EQ(Calls(appDir).size(), 2u);
    EXPECT_EQ(Calls(appDir)[1][3], settings);
}

TEST_F(ServicePrintManagerTest, KeepsClientManagementValuesWithoutImages) {
    std::unique_ptr<ServicePrintManager> manager = Manager();
    ASSERT_TRUE(manager->Initialize());
    const std::string job = Begin(*manager, "Printer");
    std::string out;
    manager->Set(job, "FBlackManagement=ALLBLACKPOINT", out);
    // With no colour image, the resin image takes the place of the front image. There is then no
    // separate black image to announce, so the client's FBlackManagement stays as it was sent.
    manager->SetBitmap(job, kFaceFront, kPanelResin, {'R'}, out);
    EXPECT_EQ(manager->Print(job, out), "0");
    const std::vector<std::string> call = Calls(appDir).at(0);
    ASSERT_EQ(call.size(), 7u);
    EXPECT_EQ(ReadText(call[6]), "R") << "the resin image is the front image";
    EXPECT_EQ(ReadText(call[3]), "FBlackManagement\r\nALLBLACKPOINT\r\nIGMonoReaderType\r\nFILE\r\n");
}

TEST_F(ServicePrintManagerTest, OnlyTheWholeJobCountsAsPrinted) {
    std::unique_ptr<ServicePrintManager> manager = Manager();
    ASSERT_TRUE(manager->Initialize());
    const std::string job = Begin(*manager, "Printer");
    std::string out;
    manager->Set(job, "a=b", out);
    manager->SetBitmap(job, kFaceFront, kPanelColor, {'C'}, out);
    struct Case {
        bool startOk, writeOk;
        int64_t written;
        const char* result;
    };
    const Case cases[] = {
        {true, true, -1, "0/OK"},  {true, true, 0, "1705/"},  {true, true, 5, "1600/"},
        {true, false, 5, "1600/"}, {true, false, 0, "1600/"}, {false, true, -1, "1705/"},
    };
    for (const Case& c : cases) {
        plan.startOk = c.startOk;
        plan.writeOk = c.writeOk;
        plan.written = c.written;
        // All cases share one session and one plan, so the count has to start again for each
        // Print.
        plan.ended = 0;
        EXPECT_EQ(Ok(manager->Print(job, out), out), c.result) << c.startOk << c.writeOk << c.written;
        EXPECT_EQ(plan.ended, 1) << "the document is always ended";
    }

    // The script now creates the job file but leaves it empty, which is reported as 1704.
    WriteText(appDir + "mode.txt", "empty");
    EXPECT_EQ(Ok(manager->Print(job, out), out), "1704/");
    const std::vector<std::vector<std::string>> calls = Calls(appDir);
    EXPECT_FALSE(Exists(calls.back()[5])) << "an empty job file is deleted too";
    // Only the settings and the front image remain, so none of the seven Print calls left a job
    // file behind.
    EXPECT_EQ(FilesIn(manager->WorkFolder()).size(), 2u);
}

TEST_F(ServicePrintManagerTest, EndsAProcessorPastThePrintingTimeOutAndKeepsTheSessionBusyMeanwhile) {
    std::unique_ptr<ServicePrintManager> manager = Manager("out", "true", "1500");
    ASSERT_TRUE(manager->Initialize());
    const std::string job = Begin(*manager, "Printer");
    std::string out;
    manager->Set(job, "a=b", out);
    manager->SetBitmap(job, kFaceFront, kPanelColor, {'C'}, out);
    // Must be in place before Print starts, as the script reads its mode only once.
    WriteText(appDir + "mode.txt", "sleep");

    // Written by the printing thread and read here only after join. The calls made meanwhile use
    // strings of their own, so the two threads never share one.
    std::string printCode, printOut;
    const auto started = std::chrono::steady_clock::now();
    std::thread printing([&] { printCode = manager->Print(job, printOut); });
    // The processor has been started once its call is recorded; the session is busy until Print returns.
    while (Calls(appDir).empty() && std::chrono::steady_clock::now() - started < std::chrono::seconds(10)) {
        // The script records its call before it sleeps, so a record means the processor is
        // running. The loop gives up after ten seconds, so a script that never starts cannot hang
        // the test.
        std::this_thread::yield();
    }
    std::string busy;
    // Ending the session now would delete files the processor is still using, and a new Set would
    // replace its settings.
    EXPECT_EQ(manager->EndSession(job, busy), "1702");
    EXPECT_EQ(manager->Set(job, "c=d", busy), "1702");
    std::string other;
    EXPECT_EQ(manager->GetSession("Printer", other), "0") << "other requests go on";
    printing.join();
    const auto elapsed = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(printCode, "-32603");
    EXPECT_EQ(printOut, "");
    EXPECT_LT(elapsed, std::chrono::seconds(10));
    EXPECT_TRUE(plan.delivered.empty()) << "nothing of a stopped processor is delivered";
    // The failed Print has released the session, so it can be ended normally.
    EXPECT_EQ(manager->EndSession(job, out), "0");
}
