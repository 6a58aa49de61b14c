// A notification source for tests: the service's global notification side (notification pipe and internal
// pipes) and one printer-side LocNotSupervisor for each of a few fake printers, in one process, driven by
// commands on standard input. It also plays the printers' status part: when a printer's new-client marks are
// set, it sends that printer's last state of the kind again and clears the mark.
//
//   NotificationDriver UNIQUE_ID PRINTER_COUNT
//
// It says "ready" once every printer's connection to the internal notifier is up.
// Printer p is named "Printer<p>" with the printer ID "PRINTERID<p>". Commands, one a line; each is answered
// by one line "result <answer of SendNotification>" (or "error <text>"):
//   supervised P ACTION              kind 5, actionId ACTION (1 supervised, 2 no longer)
//   message P CRITICITY MESSAGE_ID   kind 2026, action 1
//   alert P EVENT_ID                 kind 2026, action 2 (buttons 1, 2, 3; applications 11..14; windows 21..23)
//   end P                            kind 2026, action 3 (the alert of printer P has ended)
//   action4 P                        kind 2026, action 4
//   raw P KIND HEX                   any bytes as a record of the kind
//   quit                             ends the program ("bye")
// Lines written by the status part: "resent <p> <kind> <answer>".
#include "tests/FixedAppParams.h"
#include "GloNot/FactoryGloNotSupervisor.h"
#include "ExtCom/FactoryComFlowSupervisor.h"
#include "GloNot/LocNotSupervisor.h"
#include "Logger/DebugLogger.h"
#include "Logger/GlobalLogger.h"
#include "centrepipes/NotificationRecords.h"
#include "Notification/PMNewClientEventData.h"
#include "Notification/QLUINewClientEventData.h"
#include "platform/Event.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

std::u16string Wide(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

std::mutex gOutput;

void Say(const std::string& line) {
    std::lock_guard<std::mutex> guard(gOutput);
    std::cout << line << std::endl;
}

struct FakePrinter {
    std::unique_ptr<quillon::ILocNotSupervisor> supervisor;
    std::mutex stateLock;
    std::map<int32_t, std::vector<uint8_t>> lastState; // kind -> last state record sent
};

bool ParseHex(const std::string& hex, std::vector<uint8_t>* bytes) {
    if (hex.size() % 2 != 0) {
        return false;
    }
    for (size_t i = 0; i < hex.size(); i += 2) {
        try {
            bytes->push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
        } catch (const std::exception&) {
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: NotificationDriver UNIQUE_ID PRINTER_COUNT\n";
        return 2;
    }
    const std::u16string uniqueId = Wide(argv[1]);
    const int count = std::atoi(argv[2]);
    if (count < 1 || count > 16) {
        std::cerr << "PRINTER_COUNT must be 1 to 16\n";
        return 2;
    }
    // NOTIFICATION_DRIVER_LOG=1: the service's debug log lines of both sides (<root>/log/debug.log).
    quillon::DebugLogger logger;
    const char* logSwitch = std::getenv("NOTIFICATION_DRIVER_LOG");
    const bool logging = logSwitch != nullptr && *logSwitch == '1';
    if (logging) {
        logger.Enable();
        quillon::SetGlobalLogger(&logger);
    }
    quillon::ILogger* printerLogger = logging ? &logger : nullptr;
    quillontest::FixedAppParams params(uniqueId);
    std::unique_ptr<quillon::IGloNotSupervisor> global =
        quillon::FactoryGloNotSupervisor::Build(&params, &quillon::FactoryComFlowSupervisor::Build);
    if (!global || !global->Initialize()) {
        Say("error global side did not start");
        return 1;
    }
    std::vector<std::unique_ptr<FakePrinter>> printers;
    for (int p = 0; p < count; ++p) {
        auto printer = std::make_unique<FakePrinter>();
        printer->supervisor =
            quillon::FactoryLocNotSupervisor::Build(printerLogger, u"\\\\.\\pipe\\GloNotIntComListener" + uniqueId,
                                                    u"\\\\.\\pipe\\GloNotIntComNotifier" + uniqueId);
        if (!printer->supervisor || printer->supervisor->Initialize(nullptr) != 1) {
            Say("error printer side did not start");
            return 1;
        }
        printers.push_back(std::move(printer));
    }

    auto send = [&](int p, int32_t kind, const std::vector<uint8_t>& record, bool isState) {
        FakePrinter& printer = *printers[static_cast<size_t>(p)];
        if (isState) {
            std::lock_guard<std::mutex> guard(printer.stateLock);
            printer.lastState[kind] = record;
        }
        return quillon::SendNotificationRecord(printer.supervisor.get(), kind, record);
    };

    // Ready once every printer's connection to the internal notifier is up: each printer sends a probe of
    // both kinds (nobody takes them, but the kinds' marks now exist), then the new-client event is raised
    // until every printer's marks are set; the marks are cleared again.
    {
        centrepipes::QLUINotification probe;
        probe.actionId = 2;
        centrepipes::PMNotification probeMessage;
        probeMessage.actionId = 4;
        for (int p = 0; p < count; ++p) {
            if (send(p, centrepipes::kClientKindSupervision, probe.Encode(), false) == -1 ||
                send(p, centrepipes::kClientKindPrinterMessages, probeMessage.Encode(), false) == -1) {
                Say("error the internal listener did not answer");
                return 1;
            }
        }
        std::unique_ptr<platform::Event> newClient =
            platform::Event::Create("Global\\GloNotECMNewClient" + std::string(argv[1]), true, false);
        bool allSet = false;
        for (int attempt = 0; attempt < 100 && !allSet && newClient; ++attempt) {
            newClient->Set();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            allSet = true;
            for (const auto& printer : printers) {
                auto* qlui = dynamic_cast<quillon::QLUINewClientEventData*>(
                    printer->supervisor->GetNewClientEventData(centrepipes::kClientKindSupervision));
                auto* pm = dynamic_cast<quillon::PMNewClientEventData*>(
                    printer->supervisor->GetNewClientEventData(centrepipes::kClientKindPrinterMessages));
                allSet =
                    allSet && qlui != nullptr && pm != nullptr && qlui->IsNewClient() && pm->IsNewClientForStatus();
            }
        }
        if (!allSet) {
            Say("error the printers did not reach the internal notifier");
            return 1;
        }
        // A round of the notifier still under way when the last check passed ends within this pause.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        for (const auto& printer : printers) {
            static_cast<quillon::QLUINewClientEventData*>(
                printer->supervisor->GetNewClientEventData(centrepipes::kClientKindSupervision))
                ->ResetNewClient();
            auto* pm = static_cast<quillon::PMNewClientEventData*>(
                printer->supervisor->GetNewClientEventData(centrepipes::kClientKindPrinterMessages));
            pm->ResetNewClientForStatus();
            pm->ResetNewClientForEvent();
        }
    }

    // The status part: a set mark makes the printer send its current state of that kind again.
    std::atomic<bool> stopping{false};
    std::thread statusPart([&]() {
        while (!stopping.load()) {
            for (int p = 0; p < count && !stopping.load(); ++p) {
                FakePrinter& printer = *printers[static_cast<size_t>(p)];
                for (int32_t kind : {centrepipes::kClientKindSupervision, centrepipes::kClientKindPrinterMessages}) {
                    quillon::INewClientEventData* marks = printer.supervisor->GetNewClientEventData(kind);
                    bool isNew = false;
                    if (auto* qlui = dynamic_cast<quillon::QLUINewClientEventData*>(marks)) {
                        isNew = qlui->IsNewClient();
                        if (isNew) {
                            qlui->ResetNewClient();
                        }
                    } else if (auto* pm = dynamic_cast<quillon::PMNewClientEventData*>(marks)) {
                        isNew = pm->IsNewClientForStatus();
                        if (isNew) {
                            pm->ResetNewClientForStatus();
                        }
                    }
                    if (!isNew) {
                        continue;
                    }
                    std::vector<uint8_t> state;
                    {
                        std::lock_guard<std::mutex> guard(printer.stateLock);
                        auto found = printer.lastState.find(kind);
                        if (found != printer.lastState.end()) {
                            state = found->second;
                        }
                    }
                    if (!state.empty()) {
                        const int result = send(p, kind, state, false);
                        Say("resent " + std::to_string(p) + " " + std::to_string(kind) + " " + std::to_string(result));
                    }
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });

    Say("ready");
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string command;
        int p = -1;
        in >> command;
        if (command == "quit") {
            break;
        }
        in >> p;
        if (!in || p < 0 || p >= count) {
            Say("error bad command");
            continue;
        }
        const std::u16string name = u"Printer" + Wide(std::to_string(p));
        const std::u16string id = u"PRINTERID" + Wide(std::to_string(p));
        int result = 0;
        if (command == "supervised") {
            centrepipes::QLUINotification record;
            in >> record.actionId;
            record.printerDrvTypeID = 1;
            record.printerPortTypeID = 2;
            record.printerName = name;
            record.printerID = id;
            result = send(p, centrepipes::kClientKindSupervision, record.Encode(), true);
        } else if (command == "message" || command == "alert" || command == "end" || command == "action4") {
            centrepipes::PMNotification record;
            record.printerName = name;
            record.printerID = id;
            if (command == "message") {
                record.actionId = 1;
                in >> record.criticityLevel >> record.messageID;
            } else if (command == "alert") {
                record.actionId = 2;
                in >> record.values[0];
                const int32_t rest[11] = {1, 2, 3, 11, 12, 13, 14, 21, 22, 23, 1};
                for (int i = 0; i < 11; ++i) {
                    record.values[i + 1] = rest[i];
                }
            } else {
                record.actionId = command == "end" ? 3 : 4;
            }
            result = send(p, centrepipes::kClientKindPrinterMessages, record.Encode(), record.actionId == 1);
        } else if (command == "raw") {
            int32_t kind = 0;
            std::string hex;
            std::vector<uint8_t> bytes;
            in >> kind >> hex;
            if (!ParseHex(hex, &bytes)) {
                Say("error bad hex");
                continue;
            }
            result = send(p, kind, bytes, false);
        } else {
            Say("error unknown command");
            continue;
        }
        Say("result " + std::to_string(result));
    }
    stopping = true;
    statusPart.join();
    printers.clear();
    global.reset();
    quillon::SetGlobalLogger(nullptr);
    Say("bye");
    return 0;
}
