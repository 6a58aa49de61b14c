#pragma once
// What the in-test stand-ins for the centre's broker pipes share: printer IDs of the centre's length, a spooler
// printer that stores one, and a pipe server for "\\.\pipe\ExtCom" + a printer ID that takes one client at a
// time and hands each connection to its owner. Header only.
#include "centrepipes/SDKComMessage.h"

#include "platform/Event.h"
#include "platform/NamedPipe.h"
#include "platform/PipeServer.h"
#include "platform/Spooler.h"
#include "platform/Text.h"
#include "platform/Thread.h"
#include "platform/WinError.h"
#include "centrepipes/PipeNames.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tarntest {

// A printer ID of exactly 40 characters, as the centre stores them; prefix keeps each test program's IDs (and so
// its broker pipes) apart from the others'.
inline std::string MakeTestPrinterId(const std::string& prefix, int n) {
    std::string id = prefix + std::to_string(100000000000LL + n) + "}";
    id.resize(40, '0');
    return id;
}

inline std::string BrokerPipe(const std::string& printerId) {
    return centrepipes::kExtComPipePrefix + printerId;
}

// Adds the driver, a port and the printer `name` to the test's spooler; stores printerId under "DsUser"
// "PrinterID" (as the string it is, so that a test may store one of another length) unless storeEmptyId is
// false and the ID is empty.
inline bool AddSpoolerPrinter(const std::string& name, const std::string& driverName, const std::string& printerId,
                              bool storeEmptyId) {
    namespace spl = platform::spooler;
    spl::DriverRecord driver;
    driver.name = driverName;
    spl::AddDriverRecord(driver, true);
    spl::PortRecord port;
    port.name = "IP_" + name;
    port.monitor = spl::kMonitorTcp;
    port.address = "127.0.0.1:9";
    spl::AddPortRecord(port, true);
    spl::PrinterRecord printer;
    printer.name = name;
    printer.driver = driver.name;
    printer.port = port.name;
    if (spl::AddPrinterRecord(printer) != 0) {
        return false;
    }
    if (printerId.empty() && !storeEmptyId) {
        return true;
    }
    spl::PrinterDataValue value;
    value.key = "DsUser";
    value.name = "PrinterID";
    value.type = 1; // REG_SZ
    value.data = platform::Utf16ToBytes(platform::Utf8ToUtf16(printerId), true);
    return spl::SetPrinterDataValue(name, value) == 0;
}

// Waits for the next client of a listening pipe instance; false when stop is signalled or the pipe failed.
inline bool AcceptPipeClient(platform::PipeServer& server, platform::Event& stop) {
    while (!stop.IsSignalled()) {
        if (server.Connect(platform::kInfinite, {&stop}) || platform::GetLastError() == platform::kErrorPipeConnected) {
            return true;
        }
        if (platform::GetLastError() != platform::kErrorNoData) {
            return false;
        }
        server.Disconnect(); // a client that came and went before it was taken
    }
    return false;
}

// The broker pipe of one printer: a thread takes one connection at a time, passes it to onConnection and
// disconnects it afterwards. Every read and write waits at most 10 s and ends early on destruction. Declare it
// after everything onConnection uses, so that its thread is joined before those go.
class BrokerPipeServer {
public:
    BrokerPipeServer(const std::string& printerId, const std::string& threadName,
                     std::function<void(BrokerPipeServer&)> onConnection)
        : onConnection_(std::move(onConnection)), stop_(platform::Event::CreateUnnamed(true, false)),
          server_(platform::PipeServer::Create(BrokerPipe(printerId), platform::PipeServerOptions())),
          thread_(threadName) {
        if (server_) {
            thread_.Start([this] { Serve(); });
        }
    }
    ~BrokerPipeServer() {
        stop_->Set();
        thread_.Join();
        if (server_) {
            server_->Close();
        }
    }
    BrokerPipeServer(const BrokerPipeServer&) = delete;
    BrokerPipeServer& operator=(const BrokerPipeServer&) = delete;

    bool Ok() const { return server_ != nullptr; }
    int Connections() const { return connections_.load(); }

    bool Read(void* bytes, size_t size, size_t* read) {
        return server_->Read(bytes, size, read, kTimeoutMs, {stop_.get()});
    }
    bool Write(const void* bytes, size_t size) {
        size_t written = 0;
        return server_->Write(bytes, size, &written, kTimeoutMs, {stop_.get()});
    }
    // The flow number that opens every connection (its first byte; false when 4 bytes did not come).
    bool ReadFlow(uint8_t* flow) {
        uint8_t bytes[4];
        size_t read = 0;
        if (!Read(bytes, sizeof(bytes), &read) || read != sizeof(bytes)) {
            return false;
        }
        *flow = bytes[0];
        return true;
    }
    bool ReadSdkRecord(centrepipes::SDKComMessage* record) {
        uint8_t bytes[centrepipes::kSdkMessageSize];
        size_t read = 0;
        return Read(bytes, sizeof(bytes), &read) && centrepipes::SDKComMessage::Decode(bytes, read, record);
    }
    bool WriteSdkRecord(const centrepipes::SDKComMessage& record) {
        const std::vector<uint8_t> bytes = record.Encode();
        return Write(bytes.data(), bytes.size());
    }

private:
    static constexpr int kTimeoutMs = 10000;

    void Serve() {
        while (AcceptPipeClient(*server_, *stop_)) {
            ++connections_;
            onConnection_(*this);
            server_->Disconnect();
        }
    }

    std::function<void(BrokerPipeServer&)> onConnection_;
    std::unique_ptr<platform::Event> stop_;
    std::unique_ptr<platform::PipeServer> server_;
    std::atomic<int> connections_{0};
    platform::Thread thread_;
};

} // namespace tarntest
