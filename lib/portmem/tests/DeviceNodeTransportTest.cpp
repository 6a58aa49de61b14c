// The USB transport over a real character device node: a pseudo-terminal in raw mode stands in for the
// printer-class node, with a fake printer on its other side. Through the C interface, as the programs use it.
#include "portmem.h"

#include "TempMachineRoot.h"

#include "printerstatus/StatusBuffer.h"
#include "printerstatus/StatusTrailer.h"

#include "platform/Devices.h"
#include "platform/Spooler.h"
#include "platform/WinError.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <poll.h>
#include <string>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

using Clock = std::chrono::steady_clock;

namespace {

long MsSince(Clock::time_point start) {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// A pseudo-terminal whose slave side is the "device node"; a thread on the master side answers each command
// (bytes up to CR) with what answerFor returns (nothing for an empty string).
class FakeUsbPrinter {
public:
    explicit FakeUsbPrinter(std::function<std::string(const std::string&)> answerFor)
        : answerFor_(std::move(answerFor)) {
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
            return;
        }
        path_ = ptsname(master_);
        // Raw mode, kept by holding the slave open: no echo, no CR/NL translation.
        holder_ = open(path_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        termios mode{};
        tcgetattr(holder_, &mode);
        cfmakeraw(&mode);
        tcsetattr(holder_, TCSANOW, &mode);
        stop_ = eventfd(0, EFD_CLOEXEC);
        thread_ = std::thread([this] { Run(); });
    }
    ~FakeUsbPrinter() { Unplug(); }
    // The device goes away: the master side closes.
    void Unplug() {
        if (thread_.joinable()) {
            const uint64_t one = 1;
            (void)!write(stop_, &one, sizeof one);
            thread_.join();
        }
        for (int* fd : {&master_, &holder_, &stop_}) {
            if (*fd >= 0) {
                close(*fd);
                *fd = -1;
            }
        }
    }
    const std::string& Path() const { return path_; }
    std::string Received() const {
        std::lock_guard<std::mutex> guard(mutex_);
        return received_;
    }

private:
    void Run() {
        std::string pending;
        for (;;) {
            pollfd fds[2] = {{master_, POLLIN, 0}, {stop_, POLLIN, 0}};
            if (poll(fds, 2, -1) < 0 || (fds[1].revents & POLLIN) != 0) {
                return;
            }
            char buffer[512];
            const ssize_t n = read(master_, buffer, sizeof buffer);
            if (n <= 0) {
                return;
            }
            {
                std::lock_guard<std::mutex> guard(mutex_);
                received_.append(buffer, static_cast<size_t>(n));
            }
            pending.append(buffer, static_cast<size_t>(n));
            size_t cr;
            while ((cr = pending.find('\r')) != std::string::npos) {
                const std::string command = pending.substr(0, cr);
                pending.erase(0, cr + 1);
                const std::string answer = answerFor_(command);
                if (!answer.empty()) {
                    (void)!write(master_, answer.data(), answer.size());
                }
            }
        }
    }

    std::function<std::string(const std::string&)> answerFor_;
    int master_ = -1;
    int holder_ = -1;
    int stop_ = -1;
    std::string path_;
    mutable std::mutex mutex_;
    std::string received_;
    std::thread thread_;
};

printerstatus::RawStatus SampleStatus() {
    printerstatus::RawStatus raw{};
    raw[0] = 0x08; // one extension word
    raw[4] = 0x80;
    raw[16] = 0x01;
    raw[19] = 0x7F;
    return raw;
}

std::string AnswerWithStatus(const std::string& text) {
    const std::vector<uint8_t> bytes = printerstatus::BuildStatusBuffer(text, SampleStatus(), 0x8005);
    return std::string(bytes.begin(), bytes.end());
}

// The version command written and its reply read with status on an open handle.
struct VersionExchange {
    bool ok = false;
    std::string reply; // the reply buffer as a C string
    uint32_t replyLength = 0;
    std::string status; // the status buffer's bytes
};

VersionExchange AskVersion(TombleHandle handle) {
    VersionExchange result;
    const std::string command = "\x1bRfv\r";
    if (!WriteTombleExEx(handle, command.data(), command.size(), 2000, nullptr, 0)) {
        return result;
    }
    char reply[512] = {};
    char status[4096] = {};
    uint32_t statusLength = 0;
    result.ok = ReadWithStatus(handle, reply, sizeof reply, &result.replyLength, status, sizeof status, &statusLength,
                               2000, nullptr, 0) != 0;
    result.reply = reply;
    result.status.assign(status, statusLength);
    return result;
}

class PortmemDeviceNodeTest : public testing::Test {
protected:
    kyvtest::TempMachineRoot root_;
};

} // namespace

TEST_F(PortmemDeviceNodeTest, CommandAndReplyWithStatus) {
    FakeUsbPrinter printer(
        [](const std::string& command) { return command == "\x1bRfv" ? AnswerWithStatus("V3.2") : std::string(); });
    ASSERT_FALSE(printer.Path().empty());
    const TombleHandle handle = OpenTombleEx1(printer.Path().c_str());
    ASSERT_NE(handle, 0u) << GetTombleLastError();

    VersionExchange answer = AskVersion(handle);
    ASSERT_TRUE(answer.ok) << GetTombleLastError();
    EXPECT_EQ(answer.reply, "V3.2");
    EXPECT_EQ(answer.replyLength, 4u);
    const std::string expected = AnswerWithStatus("V3.2");
    ASSERT_EQ(answer.status.size(), expected.size());
    EXPECT_EQ(answer.status, expected);
    const printerstatus::StatusParse parse =
        printerstatus::ParseStatusBuffer(reinterpret_cast<uint8_t*>(&answer.status[0]), answer.status.size());
    EXPECT_TRUE(parse.valid);
    EXPECT_EQ(parse.session, 0x8005);
    EXPECT_EQ(parse.rawStatus, SampleStatus());
    // Exactly the command went to the device: nothing added.
    EXPECT_EQ(printer.Received(), "\x1bRfv\r");
    EXPECT_TRUE(CloseTomble(handle));
}

TEST_F(PortmemDeviceNodeTest, SilentDeviceTimesOut) {
    FakeUsbPrinter printer([](const std::string&) { return std::string(); });
    const TombleHandle handle = OpenTombleEx1(printer.Path().c_str());
    ASSERT_NE(handle, 0u);
    const std::string command = "\x1bRfv\r";
    ASSERT_TRUE(WriteTombleExEx(handle, command.data(), command.size(), 2000, nullptr, 0));
    char reply[64];
    char status[4096];
    uint32_t replyLength = 99;
    uint32_t statusLength = 99;
    const Clock::time_point start = Clock::now();
    EXPECT_FALSE(ReadWithStatus(handle, reply, sizeof reply, &replyLength, status, sizeof status, &statusLength, 300,
                                nullptr, 0));
    const long elapsed = MsSince(start);
    EXPECT_EQ(GetTombleLastError(), platform::kErrorTimeout);
    EXPECT_GE(elapsed, 300);
    EXPECT_LE(elapsed, 330);
    EXPECT_STREQ(reply, "Time out");
    EXPECT_STREQ(status, "Time out");
    EXPECT_EQ(statusLength, 9u);

    // A status read on the one channel of the node: a read without a command, answered with nothing here.
    EXPECT_FALSE(ReadStatusExEx(handle, status, sizeof status, &statusLength, 200, nullptr, 0));
    EXPECT_STREQ(status, "Time out");
    EXPECT_TRUE(CloseTomble(handle));
}

TEST_F(PortmemDeviceNodeTest, UnpluggedDeviceFailsCleanly) {
    FakeUsbPrinter printer([](const std::string&) { return std::string(); });
    const TombleHandle handle = OpenTombleEx1(printer.Path().c_str());
    ASSERT_NE(handle, 0u);
    printer.Unplug();
    const std::string command = "\x1bRfv\r";
    const Clock::time_point start = Clock::now();
    EXPECT_FALSE(WriteTombleExEx(handle, command.data(), command.size(), 5000, nullptr, 0));
    char reply[64];
    uint32_t length = 0;
    EXPECT_FALSE(ReadTombleExEx(handle, reply, sizeof reply, &length, 5000, nullptr, 0));
    EXPECT_LT(MsSince(start), 1000);
    EXPECT_TRUE(CloseTomble(handle));
}

TEST_F(PortmemDeviceNodeTest, PathsThatAreNoDevice) {
    EXPECT_EQ(OpenTombleEx1("/dev/no-such-printer-node"), 0u);
    EXPECT_EQ(GetTombleLastError(), platform::kErrorFileNotFound);
    const std::string file = root_.Path() + "/not-a-device";
    close(open(file.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600));
    EXPECT_EQ(OpenTombleEx1(file.c_str()), 0u);
    EXPECT_EQ(GetTombleLastError(), platform::kErrorInvalidParameter);
}

// A spooler printer on a USB port that names a device instance: the device table gives the node while the
// device is plugged in; otherwise the open fails with "device not connected".
TEST_F(PortmemDeviceNodeTest, UsbPortNamingADeviceInstanceReachesItsNode) {
    namespace sp = platform::spooler;
    namespace dev = platform::devices;
    FakeUsbPrinter printer(
        [](const std::string& command) { return command == "\x1bRfv" ? AnswerWithStatus("V3.2") : std::string(); });
    ASSERT_FALSE(printer.Path().empty());
    const std::string instance = "USB\\VID_0F1A&PID_0002\\KV0001";
    dev::DeviceRecord device;
    device.instanceId = instance;
    device.hardwareId = "USB\\VID_0F1A&PID_0002&REV_0100";
    device.present = true;
    device.deviceNode = printer.Path();
    ASSERT_EQ(dev::SetDevice(device), 0u);
    sp::DriverRecord driver;
    driver.name = "Kyvern Test Driver";
    ASSERT_EQ(sp::AddDriverRecord(driver), 0u);
    sp::PortRecord port;
    port.name = "USB003";
    port.monitor = sp::kMonitorUsb;
    port.address = "usb\\vid_0f1a&pid_0002\\kv0001"; // instance ids are compared without case
    ASSERT_EQ(sp::AddPortRecord(port), 0u);
    sp::PrinterRecord queue;
    queue.name = "Printer on USB003";
    queue.driver = driver.name;
    queue.port = port.name;
    ASSERT_EQ(sp::AddPrinterRecord(queue), 0u);

    const TombleHandle handle = OpenTomble("Printer on USB003");
    ASSERT_NE(handle, 0u) << GetTombleLastError();
    const VersionExchange answer = AskVersion(handle);
    ASSERT_TRUE(answer.ok) << GetTombleLastError();
    EXPECT_EQ(answer.reply, "V3.2");
    EXPECT_EQ(printer.Received(), "\x1bRfv\r");
    EXPECT_TRUE(CloseTomble(handle));
    // The port's address itself opens too (what the delivery opens).
    const TombleHandle byInstance = OpenTombleEx1(instance.c_str());
    ASSERT_NE(byInstance, 0u) << GetTombleLastError();
    EXPECT_EQ(AskVersion(byInstance).reply, "V3.2");
    EXPECT_TRUE(CloseTomble(byInstance));

    // The device absent in each way the table tells it.
    const struct {
        const char* what;
        bool present;
        const char* node;
        bool remove;
    } absent[] = {
        {"unplugged", false, "", false},
        {"present without a node", true, "", false},
        {"not in the table", true, "", true},
    };
    for (const auto& a : absent) {
        SCOPED_TRACE(a.what);
        device.present = a.present;
        device.deviceNode = a.node;
        ASSERT_EQ(dev::SetDevice(device), 0u);
        if (a.remove) {
            ASSERT_EQ(dev::RemoveDevice(instance), 0u);
        }
        EXPECT_EQ(OpenTomble("Printer on USB003"), 0u);
        EXPECT_EQ(GetTombleLastError(), platform::kErrorDeviceNotConnected);
        EXPECT_EQ(OpenTombleEx1("Printer on USB003"), 0u);
        EXPECT_EQ(GetTombleLastError(), platform::kErrorDeviceNotConnected);
        EXPECT_EQ(OpenTombleEx1(instance.c_str()), 0u);
        EXPECT_EQ(GetTombleLastError(), platform::kErrorDeviceNotConnected);
    }
}

// A node that is a terminal left in its default (cooked) mode: the link puts it in raw mode, so no byte is
// changed, swallowed or echoed either way, and asks for a fresh status by suspending and resuming its
// output, which the other side sees in packet mode.
TEST_F(PortmemDeviceNodeTest, TerminalNodeIsTakenRawAndAskedForTheStatus) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const std::string path = ptsname(master);
    const int holder = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    int packet = 1;
    ASSERT_EQ(ioctl(master, TIOCPKT, &packet), 0);
    termios mode{};
    ASSERT_EQ(tcgetattr(holder, &mode), 0);
    ASSERT_NE(mode.c_lflag & ICANON, 0u) << "a fresh terminal is cooked";

    // The printer's side: records the data it gets, answers each command end (CR) with a reply full of
    // line-editing bytes, and a status request with its status.
    const int stop = eventfd(0, EFD_CLOEXEC);
    std::mutex mutex;
    std::string received;
    int statusRequests = 0;
    std::thread side([&] {
        for (;;) {
            pollfd fds[2] = {{master, POLLIN | POLLPRI, 0}, {stop, POLLIN, 0}};
            if (poll(fds, 2, -1) < 0 || (fds[1].revents & POLLIN) != 0) {
                return;
            }
            char buffer[512];
            const ssize_t n = read(master, buffer, sizeof buffer);
            if (n <= 0) {
                continue;
            }
            std::string answer;
            {
                std::lock_guard<std::mutex> guard(mutex);
                if (buffer[0] == TIOCPKT_DATA) {
                    received.append(buffer + 1, static_cast<size_t>(n - 1));
                    if (buffer[n - 1] == '\r') {
                        answer = AnswerWithStatus("A\r\nB\x03\x7f");
                    }
                } else if ((buffer[0] & TIOCPKT_START) != 0) {
                    ++statusRequests;
                    answer = AnswerWithStatus("");
                }
            }
            if (!answer.empty()) {
                (void)!write(master, answer.data(), answer.size());
            }
        }
    });

    const TombleHandle handle = OpenTombleEx1(path.c_str());
    ASSERT_NE(handle, 0u) << GetTombleLastError();
    ASSERT_EQ(tcgetattr(holder, &mode), 0);
    EXPECT_EQ(mode.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
    EXPECT_EQ(mode.c_iflag & (ICRNL | INLCR | IGNCR | IXON | ISTRIP), 0u);
    EXPECT_EQ(mode.c_oflag & OPOST, 0u);

    const std::string command = "\x1bPkn;a\nb\x03\x7f\x04\r";
    ASSERT_TRUE(WriteTombleExEx(handle, command.data(), command.size(), 2000, nullptr, 0));
    char reply[64] = {};
    uint32_t replyLength = 0;
    ASSERT_TRUE(ReadTombleExEx(handle, reply, sizeof reply, &replyLength, 5000, nullptr, 0)) << GetTombleLastError();
    EXPECT_EQ(std::string(reply, replyLength), "A\r\nB\x03\x7f");

    char status[4096] = {};
    uint32_t statusLength = 0;
    ASSERT_TRUE(ReadStatusExEx(handle, status, sizeof status, &statusLength, 5000, nullptr, 0)) << GetTombleLastError();
    const printerstatus::StatusParse parse =
        printerstatus::ParseStatusBuffer(reinterpret_cast<const uint8_t*>(status), statusLength);
    EXPECT_TRUE(parse.valid);
    EXPECT_EQ(parse.session, 0x8005);
    EXPECT_TRUE(CloseTomble(handle));
    {
        std::lock_guard<std::mutex> guard(mutex);
        EXPECT_EQ(received, command) << "nothing echoed into the printer's input, nothing changed";
        EXPECT_EQ(statusRequests, 1);
    }
    const uint64_t one = 1;
    (void)!write(stop, &one, sizeof one);
    side.join();
    close(stop);
    close(holder);
    close(master);
}
