#include "KyvernEthernetExplorer.h"
#include "KyvernServerConnectionFactory.h"
#include "PrinterLine.h"

#include <Poco/Exception.h>
#include <Poco/Net/ServerSocket.h>
#include <Poco/Net/SocketAddress.h>
#include <Poco/Net/StreamSocket.h>
#include <Poco/Net/TCPServer.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

const std::string kDescription("\x02\x00\x02\x02\x00\x07\x04"
                               "ABC\x00\x03"
                               "12\x00\x03"
                               "hn\x00\x04\xC0\xA8\x01\x0A\x01\x01\x01\x05",
                               28);

// Many printers answering one request at once: every description is judged, none is turned away unread.
TEST(KyvernServerConnectionTest, TwoHundredCallBacksAtOnceAreAllTaken) {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> lines;
    auto handler = [&](kyvdiscovery::EthernetPrinterDescriptor* d) {
        std::lock_guard<std::mutex> lock(mutex);
        lines.push_back(kyvdiscovery::PrinterLine(*d));
        delete d;
        changed.notify_all();
    };
    Poco::Net::ServerSocket socket(Poco::Net::SocketAddress("127.0.0.1", 0), 256);
    Poco::Net::TCPServer server(new kyvdiscovery::KyvernServerConnectionFactory(handler), socket,
                                kyvdiscovery::KyvernEthernetExplorer::ServerParams());
    server.start();
    const Poco::Net::SocketAddress address("127.0.0.1", socket.address().port());
    // Every printer connects first and sends once all are connected, so that the connections wait for
    // workers together, as they do when many printers answer one request.
    constexpr int kPrinters = 200;
    int connected = 0;
    std::condition_variable allConnected;
    std::vector<std::thread> printers;
    for (int i = 0; i < kPrinters; ++i) {
        printers.emplace_back([&] {
            try {
                Poco::Net::StreamSocket printer(address);
                {
                    std::unique_lock<std::mutex> lock(mutex);
                    ++connected;
                    allConnected.notify_all();
                    allConnected.wait(lock, [&] { return connected == kPrinters; });
                }
                printer.sendBytes(kDescription.data(), static_cast<int>(kDescription.size()));
                char byte;
                printer.receiveBytes(&byte, 1); // the server closes without writing
            } catch (const Poco::Exception&) {
                // a connection turned away: its line is missing below
            }
        });
    }
    {
        std::unique_lock<std::mutex> lock(mutex);
        EXPECT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return lines.size() >= kPrinters; }));
    }
    for (std::thread& t : printers) {
        t.join();
    }
    server.stop();
    ASSERT_EQ(lines.size(), static_cast<size_t>(kPrinters));
    for (const std::string& line : lines) {
        EXPECT_EQ(line, "###> VERSION:2|PID:7|PN:ABC|SN:12|HN:hn|IP:192.168.1.10|DHCP:1|OEM:5");
    }
}

} // namespace
