// A printer's broker run inside the bench process, as the centre runs it for one printer: the real pipe
// listener, flows, session manager and status reader, with a status manager that always offers the printer.
// The printers it serves are spooler records on a TCP port of the emulator, in the bench's own machine root.
#pragma once

#include "AppParam/IAppParamManager.h"
#include "ComSession/FactoryBidiComManager.h"
#include "ExtCom/FactoryExtComManager.h"
#include "Printer/PrinterInstance.h"
#include "StatusManager/IStatusManager.h"
#include "StatusReader/FactoryStatusReaderManager.h"
#include "UnavailableSettingLibrary.h"
#include "Utility/TextUtility.h"

#include "platform/Event.h"
#include "platform/Spooler.h"
#include "platform/Text.h"

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace kyvbench {

// Adds the suite's driver, a TCP port "IP_BENCH" to the emulator at address and one printer a (name, printer id)
// pair, each with its id in the printer data as the centre reads it.
inline bool RegisterBenchPrinters(const std::string& address,
                                  std::initializer_list<std::pair<const char*, const char*>> printers) {
    namespace spl = platform::spooler;
    spl::DriverRecord driver;
    driver.name = "Kyvern Duvo Card Printer";
    spl::PortRecord port;
    port.name = "IP_BENCH";
    port.monitor = spl::kMonitorTcp;
    port.address = address;
    if (spl::AddDriverRecord(driver) != 0 || spl::AddPortRecord(port) != 0) {
        return false;
    }
    for (const auto& [name, id] : printers) {
        spl::PrinterRecord printer;
        printer.name = name;
        printer.driver = driver.name;
        printer.port = port.name;
        spl::PrinterDataValue value;
        value.key = "DsUser";
        value.name = "PrinterID";
        value.type = 1;
        value.data = platform::Utf16ToBytes(platform::Utf8ToUtf16(id), true);
        if (spl::AddPrinterRecord(printer) != 0 || spl::SetPrinterDataValue(name, value) != 0) {
            return false;
        }
    }
    return true;
}

class InProcessBroker {
public:
    // pause: the status reader's SRMMTVP in ms, or its default when absent.
    InProcessBroker(const char* printer, const char* printerId, std::optional<int> pause = std::nullopt)
        : params_(pause), instance_(Info(), utility::ToWideString(printer), nullptr, utility::ToWideString(printerId),
                                    settings_, quillon::RibbonListBuilder([](const std::wstring&) { return nullptr; })),
          printerId_(printerId) {}

    ~InProcessBroker() {
        broker_.reset();
        com_.reset();
        reader_.reset();
    }

    // Starts serving on pipe; false with error() naming the piece that did not start.
    bool Start(const std::string& pipe) {
        reader_ = quillon::FactoryStatusReaderManager::Build(nullptr, &params_);
        if (!reader_ || reader_->Initialize(&instance_) != 1) {
            error_ = "status reader";
            return false;
        }
        com_ =
            quillon::FactoryBidiComManager::Build(quillon::kBidiComSessionManager, &instance_, nullptr, reader_.get());
        com_->EnableCommunication(nullptr, 1);
        supervision_ = platform::Event::Create(std::string("Local\\SUPENABLED") + printerId_, true, false);
        offline_ = platform::Event::Create(std::string("Local\\OFFLINE") + printerId_, true, false);
        broker_ = quillon::FactoryExtComManager::Build(nullptr, utility::ToWideString(pipe));
        if (!broker_ || broker_->Initialize(&instance_, com_.get(), &status_, nullptr) != 1) {
            error_ = "broker";
            return false;
        }
        return true;
    }

    const std::string& error() const { return error_; }

private:
    class OfferingStatusManager : public quillon::IStatusManager {
    public:
        int32_t Initialize(quillon::PrinterInstance*, quillon::IStatusNotifier*, quillon::IStatusReaderManager*,
                           quillon::IPrinterEventManager*, quillon::IBidiCom*) override {
            return 1;
        }
        int32_t RequestStop() override { return 1; }
        void GetStatus(quillon::ComRequest*, quillon::PrinterStatus*, int32_t, int32_t) override {}
        int32_t CheckPrinterStatus(quillon::ComRequest*, const int32_t*, uint32_t) override { return 1; }
        void SetPendingRequest(int32_t) override {}
    };

    class FixedParams : public quillon::IAppParamManager {
    public:
        explicit FixedParams(std::optional<int> pause) : pause_(pause) {}
        bool Initialize(const utility::DataMapW&) override { return true; }
        quillon::AppParam GetAppParam() const override {
            quillon::AppParam param;
            if (pause_) {
                param.SRMMTVP = *pause_;
            }
            return param;
        }

    private:
        std::optional<int> pause_;
    };

    static quillon::PrinterInfo Info() {
        quillon::PrinterInfo info;
        info.driverType = 3;
        info.portName = u"IP_BENCH";
        info.portType = quillon::kPortTypeTcpIp;
        info.supervisionFlag = 0x800;
        return info;
    }

    FixedParams params_;
    quillon::UnavailableSettingLibrary settings_;
    quillon::PrinterInstance instance_;
    std::string printerId_;
    std::string error_;
    std::unique_ptr<quillon::IStatusReaderManager> reader_;
    std::unique_ptr<quillon::IBidiCom> com_;
    std::unique_ptr<platform::Event> supervision_;
    std::unique_ptr<platform::Event> offline_;
    OfferingStatusManager status_;
    std::unique_ptr<quillon::IExtComManager> broker_;
};

} // namespace kyvbench
