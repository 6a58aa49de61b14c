/*
 * Runs the pipe server through which clients reach one printer, for the language monitor and SDK
 * flows. Initialize stores the printer's objects, bundles those the flows need into one
 * collaborators record and starts serving; if the start fails, it drops them again. The object
 * pointers are borrowed: they are cleared here but never deleted.
 */
#include "ExtCom/ExtComManager.h"

#include "ExtCom/FactoryComFlowSupervisor.h"
#include "ExtCom/FactoryExtComManager.h"
#include "ExtCom/SDKComFlowSupervisor.h"
#include "Logger/LogLevel.h"
#include "Printer/PrinterInstance.h"

namespace quillon {

std::unique_ptr<IExtComManager> FactoryExtComManager::Build(ILogger* logger, const std::u16string& pipeName) {
    if (logger != nullptr) {
        logger->Log(u"[%s] [FactoryExtComManager] [Building] {%s}", kLevelInfo,
                    u"quillon::FactoryExtComManager::Build");
    }
    // Construction can throw, for instance when memory runs out; callers get null instead of the
    // exception.
    try {
        return std::make_unique<ExtComManager>(logger, pipeName);
    } catch (const std::exception&) {
        return nullptr;
    }
}

ExtComManager::ExtComManager(ILogger* logger, const std::u16string& pipeName)
    : FlowPipeServer(logger, pipeName, u"ExtComManager", {kFlowLanguageMonitor, kFlowSdk},
                     &FactoryComFlowSupervisor::Build) {
    if (logger != nullptr) {
        logger->Log(u"[%s] [ExtComManager] [Creating] {%s}", kLevelInfo, u"quillon::ExtComManager::ExtComManager");
    }
}

ExtComManager::~ExtComManager() {
    if (Logger() != nullptr) {
        Logger()->Log(u"[%s] [ExtComManager] [Destructing] {%s}", kLevelInfo,
                      u"quillon::ExtComManager::~ExtComManager");
    }
    // Serving has to end first, while the flow events and the printer's objects are still in place
    // for flows that are running.
    StopServing();
    flowEvents_.reset();
    printer_ = nullptr;
    communication_ = nullptr;
    statusManager_ = nullptr;
    notifier_ = nullptr;
}

int ExtComManager::Initialize(PrinterInstance* printer, IBidiCom* communication, IStatusManager* statusManager,
                              ILocNotSupervisor* notifier) {
    printerName_ = printer != nullptr ? printer->GetName() : std::u16string();
    ILogger* logger = Logger();
    if (logger != nullptr) {
        logger->Log(u"[%s] [ExtComManager] [Initializing] [Printer instance: \"%s\"] {%s}", kLevelInfo, printerName_,
                    u"quillon::ExtComManager::Initialize");
    }
    // Only a server still in its created state can be initialized. A later call returns 0 here,
    // before the stored pointers and flow events are touched, so a running server keeps its own.
    if (ServerState() != kStateCreated) {
        return 0;
    }
    printer_ = printer;
    communication_ = communication;
    statusManager_ = statusManager;
    notifier_ = notifier;
    FlowCollaborators collaborators;
    collaborators.printer = printer;
    collaborators.communication = communication;
    collaborators.statusManager = statusManager;
    // The flow events are obtained under the printer's id before serving starts, so they already
    // exist when the first client connects. Without a printer there is no id to use and this step
    // is skipped, but the start is still attempted.
    if (printer != nullptr) {
        flowEvents_ = ClientFlowEvents::Keep(printer->GetPrinterId());
    }
    if (StartServing(collaborators, u" [Printer instance: \"" + printerName_ + u"\"]") == 1) {
        if (logger != nullptr) {
            logger->Log(u"[%s] [ExtComManager] [Initializing] [pass] [Printer instance: \"%s\"] {%s}", kLevelInfo,
                        printerName_, u"quillon::ExtComManager::Initialize");
        }
        return 1;
    }
    if (logger != nullptr) {
        logger->Log(u"[%s] [ExtComManager] [Initializing] [fail] [Printer instance: \"%s\"] {%s}", kLevelInfo,
                    printerName_, u"quillon::ExtComManager::Initialize");
    }
    // Undoes the assignments made above, so that after a failed start this object refers to none
    // of the caller's objects and the caller may destroy them.
    flowEvents_.reset();
    printer_ = nullptr;
    communication_ = nullptr;
    statusManager_ = nullptr;
    notifier_ = nullptr;
    return 0;
}

} // namespace quillon
