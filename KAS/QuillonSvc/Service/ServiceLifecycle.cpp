#include "Service/ServiceLifecycle.h"

#include "AppParam/FactoryAppParamManager.h"
#include "ChkSwUpd/FactoryChkSwUpdSupervisor.h"
#include "ExtCom/FactoryComFlowSupervisor.h"
#include "GloNot/FactoryGloNotSupervisor.h"
#include "Logger/GlobalLogger.h"
#include "Logger/LogLevel.h"
#include "Logger/PrintLog.h"
#include "PrinterConnection/FactoryPrinterConnectionManager.h"
#include "Service/ConsoleStopWaiter.h"
#include "Service/ServiceTexts.h"

#include <chrono>
#include <thread>

namespace quillon {

namespace {

template <typename... Args> void LogLine(const char16_t* format, const Args&... args) {
    ILogger* logger = GlobalLogger();
    if (logger != nullptr) {
        logger->Log(format, args...);
    }
}

} // namespace

ServiceComponents::~ServiceComponents() {
    connectionManager.reset();
    gloNotSupervisor.reset();
    chkSwUpdSupervisor.reset();
    params.reset();
}

void InitKyvQL(ServiceComponents* components, const utility::DataMapW& settings) {
    LogLine(u"[%s] [Service] [Initializing] {%s}", kLevelInfo, u"InitKyvQL");
    components->params = FactoryAppParamManager::Build();
    if (components->params) {
        components->params->Initialize(settings);
    }
    const AppParam param = components->params ? components->params->GetAppParam() : AppParam();
    std::string reason;
    if (!utility::OpenPrintLog(quillon::PrintLogOptionsOf(param), &reason)) {
        LogLine(u"[%s] [Service] [Initializing] [fail] [no print logger] {%s}", kLevelInfo, u"InitKyvQL");
        LogLine(u"[%s] [Service] [Initializing] [print log \"%S\": %S] {%s}", kLevelDebug,
                utility::PrintLogPath(quillon::PrintLogOptionsOf(param)), reason, u"InitKyvQL");
    }
}

void StartKyvQL(ServiceComponents* components) {
    LogLine(u"[%s] [Service] [Starting] {%s}", kLevelInfo, u"StartKyvQL");
    utility::WritePrintLog(utility::kPrintLogHeader);
    utility::WritePrintLog(kPrintLogStarting);

    components->chkSwUpdSupervisor =
        FactoryChkSwUpdSupervisor::Build(components->params.get(), &FactoryComFlowSupervisor::Build);
    if (components->chkSwUpdSupervisor) {
        components->chkSwUpdSupervisor->Initialize();
    }
    components->gloNotSupervisor =
        FactoryGloNotSupervisor::Build(components->params.get(), &FactoryComFlowSupervisor::Build);
    if (components->gloNotSupervisor) {
        components->gloNotSupervisor->Initialize();
    }
    // The notification pipes are up before the first printer is enumerated.
    std::this_thread::sleep_for(std::chrono::milliseconds(kStartPauseMs));
    components->connectionManager = FactoryPrinterConnectionManager::Build(components->params.get());
    if (components->connectionManager) {
        components->connectionManager->Initialize();
    }
}

void StopKyvQL(ServiceComponents* components) {
    components->connectionManager.reset();
    components->gloNotSupervisor.reset();
    components->chkSwUpdSupervisor.reset();
    components->params.reset();
    utility::WritePrintLog(kPrintLogEnding);
    LogLine(u"[%s] [Service] [Ending] {%s}", kLevelInfo, u"StopKyvQL");
}

int RunConsole(const utility::DataMapW& settings) {
    try {
        ConsoleStopWaiter waiter;
        ServiceComponents components;
        InitKyvQL(&components, settings);
        StartKyvQL(&components);
        waiter.Wait();
        StopKyvQL(&components);
        return 1;
    } catch (...) {
        return 0;
    }
}

} // namespace quillon
