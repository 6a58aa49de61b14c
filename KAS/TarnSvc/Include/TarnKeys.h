#pragma once
// The configuration keys of the framework service ("TarnSvc.properties" and the start-up lists) and their
// service defaults.

namespace Tarn {

// Service application.
constexpr const char* kKeyLog = "TarnService.log";
constexpr const char* kKeyLogLevel = "TarnService.loglevel";
constexpr const char* kKeyLogRequest = "TarnService.logrequest";
constexpr const char* kKeyLogRequestOutputDir = "TarnService.logrequestoutputdir";
constexpr const char* kKeyIsRelativeOutputDir = "TarnService.isrelativeoutputdir";
constexpr const char* kKeyVersion = "TarnService.version";
constexpr const char* kKeyRequestLanguageVersion = "TarnService.requestlanguageversion";
constexpr const char* kKeyDisablePipeServer = "TarnServerManager.disablepipeserver";
constexpr const char* kKeyEnableTcpAtStart = "TarnServerManager.enabletcpatstart";
constexpr int kDefaultLogLevel = 7;
constexpr const char* kRequestLanguageVersion = "3.0";

// TCP request server.
constexpr const char* kKeyPort = "TarnServerManager.port";
constexpr const char* kKeyMaxQueued = "TarnServerManager.maxqueued";
constexpr const char* kKeyMaxThreads = "TarnServerManager.maxthreads";
constexpr const char* kKeyThreadIdleTime = "TarnServerManager.threadidletime";
constexpr const char* kKeyMaxConnections = "TarnServerManager.maxconnections";
constexpr const char* kKeyBindAddress = "TarnServerManager.bindaddress";
constexpr const char* kKeyTcpReceiveBufferSize = "TarnTcpServerConnectionSupervisor.receivebuffersize";
constexpr const char* kKeyTcpReceiveTimeout = "TarnTcpServerConnectionSupervisor.receivetimeout";
constexpr const char* kKeyTcpMaxRequestSize = "TarnTcpServerConnectionSupervisor.maxrequestsize";
constexpr const char* kKeyTcpEnabled = "TarnServerManager.tcpenabled";
// Clients of other machines are served over TCP only when this is exactly "true".
constexpr const char* kKeyAllowRemoteClients = "TarnServerManager.allowremoteclients";
constexpr const char* kDefaultPort = "9000";
// The listen backlog: connections the system holds until the server accepts them.
constexpr const char* kDefaultMaxQueued = "256";
// Request workers at once; 0: TarnTcpServerManager::kDefaultWorkers.
constexpr const char* kDefaultMaxThreads = "0";
// Seconds an idle request worker waits for work before it ends.
constexpr const char* kDefaultThreadIdleTime = "10";
// Connections open at once; one more is closed at once.
constexpr const char* kDefaultMaxConnections = "512";
// The TCP server listens on loopback unless the configuration names another local address.
constexpr const char* kDefaultBindAddress = "127.0.0.1";
constexpr const char* kDefaultReceiveBufferSize = "1024";
constexpr const char* kDefaultReceiveTimeout = "5000";
// The largest request a session accepts, in bytes: a card image at 600 dpi in 24 bits (about 8 MB, 10.5 MB in
// base64) with room to spare.
constexpr const char* kDefaultMaxRequestSize = "16777216";

// Named-pipe request server.
constexpr const char* kKeyServerAddress = "TarnServerManager.serveraddress";
constexpr const char* kKeyUniqueId = "TarnServerManager.uniqueid";
constexpr const char* kKeyShutdownTimeout = "TarnServerManager.shutdowntimeout";
constexpr const char* kKeyPipeServerCleanTimeout = "TarnServerManager.pipeservercleantimeout";
constexpr const char* kKeyPipeReceiveBufferSize = "TarnPipeServerConnectionSupervisor.receivebuffersize";
constexpr const char* kKeyPipeShutdownTimeout = "TarnPipeServerConnectionSupervisor.shutdowntimeout";
constexpr const char* kKeyPipeMaxRequestSize = "TarnPipeServerConnectionSupervisor.maxrequestsize";
constexpr const char* kDefaultShutdownTimeout = "3000";
constexpr const char* kDefaultPipeServerCleanTimeout = "50";

// Supervision manager.
constexpr const char* kKeySupervisionServerAddress = "ServiceSupervisionManager.serveraddress";
constexpr const char* kKeySupervisionUniqueId = "ServiceSupervisionManager.uniqueid";
constexpr const char* kKeySupervisionPollingInterval = "ServiceSupervisionManager.cntpollingintervalqlui";
constexpr const char* kKeySupervisionShutdownTimeout = "ServiceSupervisionManager.shutdowntimeout";
constexpr const char* kKeySupervisionCriticityMaxS0 = "ServiceSupervisionManager.criticitymaxs0";
constexpr const char* kKeySupervisionCriticityMaxS1 = "ServiceSupervisionManager.criticitymaxs1";
constexpr const char* kKeySupervisionCriticityMaxS2 = "ServiceSupervisionManager.criticitymaxs2";
constexpr const char* kKeySupervisionCriticityMaxS3 = "ServiceSupervisionManager.criticitymaxs3";
constexpr const char* kKeySupervisionDeviceTypeNb = "ServiceSupervisionManager.devicetypenb";

// Setting manager.
constexpr const char* kKeySettingModelPathName = "ServiceSettingManager.modelpathname";
constexpr const char* kKeySettingDrvNb = "ServiceSettingManager.drvnb";
constexpr const char* kKeySettingConnectors = "ServiceSettingManager.connectorsdescription";
constexpr const char* kKeySettingSelectWriter = "ServiceSettingManager.selectwriterdescription";
constexpr const char* kKeySettingSelectReader = "ServiceSettingManager.selectreaderdescription";

// Print manager.
constexpr const char* kKeyPrintOutputDir = "ServicePrintManager.outputdir";
constexpr const char* kKeyPrintIsRelativeOutputDir = "ServicePrintManager.isrelativeoutputdir";
constexpr const char* kKeyPrintProcessor = "ServicePrintManager.printprocessor";
constexpr const char* kKeyPrintDir = "ServicePrintManager.dir";
constexpr const char* kKeyPrintingTimeout = "ServicePrintManager.printingtimeout";

// Context registry names.
constexpr const char* kContextSupervision = "ServiceSupervision";
constexpr const char* kContextPrint = "ServicePrint";
constexpr const char* kContextSetting = "ServiceSetting";
constexpr const char* kContextTcp = "tcp";

// Switch values: compared exactly, letter case included.
constexpr const char* kTrue = "true";
constexpr const char* kFalse = "false";

} // namespace Tarn
