// A C program on the C interface against an emulated printer reached over TCP, over its USB node and through
// a stand-in framework service (its own process, reaching the printer through portmem): "Rfv", the status
// and a firmware download whose bytes the printer's journal holds as the file's.
#include "EmulatedPrinter.h"

#include "ChildProcess.h"

#include "platform/Devices.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sys/stat.h>
#include <thread>

namespace {

// Once the C escapes are resolved this begins \\?\USB#, the form of a Windows device interface
// path: the instance ID with # in place of each backslash, then the interface class GUID. Its VID,
// PID and KV1 parts have to stay in step with device.instanceId in SetUp().
const char kUsbPath[] = "\\\\?\\USB#VID_0F1A&PID_0002#KV1#{a5dcbf10-6530-11d2-901f-00c04fb951ed}";

// Gives each test two queues on the same emulated printer, "Oravin Net" by its TCP address and
// "Oravin USB" by its device node, so a test picks the route just by the queue name it hands to
// Probe().
class LibKyvernCProgram : public kyvtest::EmulatedPrinter {
protected:
    void SetUp() override {
        node_ = root_.Path() + "/usb-node";
        // Filled in before the base class's SetUp(), since emulator_ is put to use right after
        // that call and the node path has to be among its arguments by then.
        extraArgs_ = {"--usb-node", node_};
        EmulatedPrinter::SetUp();
        Spool({"driver", "add", "Kyvern Oravin", "--manufacturer", "Kyvern"});
        Spool({"port", "add", "IP_EMU", "--monitor", "TCPMON.DLL", "--address", emulator_->Host()});
        Spool({"port", "add", "USB001", "--monitor", "USB", "--address", "USB\\VID_0F1A&PID_0002\\KV1"});
        Spool({"printer", "add", "Oravin Net", "--driver", "Kyvern Oravin", "--port", "IP_EMU"});
        Spool({"printer", "add", "Oravin USB", "--driver", "Kyvern Oravin", "--port", "USB001"});
        platform::devices::DeviceRecord device;
        // The same string is the address of port USB001 above. Port, device record and USB
        // interface describe one device, so a change to one of them has to be made in all three.
        device.instanceId = "USB\\VID_0F1A&PID_0002\\KV1";
        device.present = true;
        ASSERT_EQ(platform::devices::SetDevice(device), 0u);
        ASSERT_EQ(platform::devices::SetUsbInterface({kUsbPath, device.instanceId, "7&KV1&0", "usbprint",
                                                      "USBPRINT\\KyvernOravin\\7&KV1&0&USB001", "Kyvern Oravin", node_,
                                                      0x18}),
                  0u);
    }
    // A failed ASSERT leaves just this helper, so SetUp() runs on to its end, but googletest then
    // skips the test body because a fatal failure was recorded.
    void Spool(const std::vector<std::string>& args) {
        std::string output;
        ASSERT_EQ(kyvtest::RunProgram(kyvtest::BinDir() + "/kyvspool", args, 20000, &output), 0) << output;
    }
    // Runs the C program; its output.
    std::string Probe(const std::vector<std::string>& args, int expectedExit = 0) {
        // EXPECT is needed here because ASSERT returns without a value and cannot be used in a
        // function that returns a string.
        std::string output;
        EXPECT_EQ(kyvtest::RunProgram(kyvtest::TestsDir() + "/kyvern_c_probe", args, 20000, &output), expectedExit)
            << output;
        return output;
    }
    // A firmware image the printer takes, restarting with the version it names.
    std::string Firmware(const std::string& version) {
        // Every call writes the same path, so a second image in one test would replace the first.
        // With a five-character version the text line is 47 bytes, which makes the file 300047
        // bytes long.
        const std::string path = root_.Path() + "/Printer.firm";
        std::ofstream out(path, std::ios::binary);
        out << "target=printer version=" << version << " checksum=5A3C0001\n";
        for (int i = 0; i < 300000; ++i) {
            // 13 is odd, so i * 13 + 1 runs through all 256 byte values before it repeats: 1, 14,
            // 27 and so on. Zeros and line feeds are therefore in the data, and a transfer that
            // treats it as text would show up.
            out.put(static_cast<char>(i * 13 + 1));
        }
        return path;
    }
    std::string FileBytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The whole image must arrive as a single data block. For a file of 300047 bytes the header is
    // "Df;300047;", ten characters, and one more byte stands before it, so the file's bytes are
    // compared from offset 11. Whatever follows them is left out of the comparison.
    void ExpectDownloaded(const std::string& path) {
        const auto blocks = JournalOf("data");
        ASSERT_EQ(blocks.size(), 1u);
        const std::string file = FileBytes(path);
        const std::string header = "Df;" + std::to_string(file.size()) + ";";
        EXPECT_EQ(blocks[0].bytes.substr(1 + header.size(), file.size()), file);
        EXPECT_EQ(blocks[0].note, "checksum header+data");
    }
    std::string node_;
};

TEST_F(LibKyvernCProgram, OverTcp) {
    // Has to come before the probe runs: the download must change the reported version from F1301
    // to the one in the file.
    Control("{\"op\":\"set_restart\",\"download_effect\":true,\"update_ms\":600,\"restart_ms\":600}");
    const std::string firmware = Firmware("F1400");
    const std::string out = Probe({"Oravin Net", "0", firmware});
    // The two queues that SetUp() added.
    EXPECT_NE(out.find("devices=2\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Rfv=5 F1301\n"), std::string::npos) << out;
    EXPECT_NE(out.find("status=0 "), std::string::npos) << out;
    // Searched as one string, so the new version has to be on the line straight after the
    // download's result; a match elsewhere in the output would not do.
    EXPECT_NE(out.find("firmware=0\nRfv=5 F1400\n"), std::string::npos) << out;
    ExpectDownloaded(firmware);
}

TEST_F(LibKyvernCProgram, OverTheUsbNode) {
    Control("{\"op\":\"set_restart\",\"download_effect\":true,\"update_ms\":600,\"restart_ms\":600}");
    const std::string firmware = Firmware("F1401");
    const std::string out = Probe({"Oravin USB", "0", firmware});
    EXPECT_NE(out.find("Rfv=5 F1301\n"), std::string::npos) << out;
    EXPECT_NE(out.find("status=0 "), std::string::npos) << out;
    EXPECT_NE(out.find("firmware=0\nRfv=5 F1401\n"), std::string::npos) << out;
    ExpectDownloaded(firmware);
}

TEST_F(LibKyvernCProgram, ThroughTheService) {
    const std::string ready = root_.Path() + "/service.ready";
    kyvtest::ChildProcess service(kyvtest::TestsDir() + "/kyv_service_standin", {ready});
    struct stat info {};
    // Waits for the ready file for up to 200 rounds of 20 ms, about four seconds, and stops as
    // soon as it exists. The loop keeps no result, hence the second stat() below.
    for (int i = 0; i < 200 && ::stat(ready.c_str(), &info) != 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_EQ(::stat(ready.c_str(), &info), 0) << "the stand-in service did not start";
    Control("{\"op\":\"set_restart\",\"download_effect\":true,\"update_ms\":600,\"restart_ms\":600}");
    const std::string firmware = Firmware("F1402");
    // The "1" sends the probe through the service; the other two tests pass "0". The service must
    // be up by now.
    const std::string out = Probe({"Oravin Net", "1", firmware});
    EXPECT_NE(out.find("Rfv=5 F1301\n"), std::string::npos) << out;
    EXPECT_NE(out.find("status=0 "), std::string::npos) << out;
    EXPECT_NE(out.find("firmware=0\nRfv=5 F1402\n"), std::string::npos) << out;
    ExpectDownloaded(firmware);
    // Still reached when ExpectDownloaded() fails, as its ASSERT returns from that helper alone.
    // The test asks that the process ends in time, not for a particular exit code.
    service.Kill(SIGTERM);
    int code = 0;
    EXPECT_TRUE(service.Wait(5000, &code));
}

} // namespace
