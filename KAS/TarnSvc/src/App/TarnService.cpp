/*
 * Runs the program either under the service controller or from a console, and in both cases ends
 * up in main through Poco's Application::run. Run tries the controller first and falls back to
 * RunInteractive, which can also register or unregister the service. Option callbacks only record
 * choices in fields; initialize then loads the configuration, and the Build functions turn it into
 * parallel name and value lists for the managers. main creates the managers, starts the servers,
 * waits for a termination request and takes everything down in a fixed order.
 */
#include "TarnService.h"

#include "DeviceNotificationManager.h"
#include "ITarnServerManager.h"
#include "../../Include/PrintLog.h"
#include "RequestLog.h"
#include "ServicePrintManager.h"
#include "ServiceSettingManager.h"
#include "ServiceSupervisionKeys.h"
#include "ServiceSupervisionManager.h"
#include "TarnKeys.h"
#include "TerminationRequest.h"
#include "TransversalContextProvider.h"

#include "platform/MachineRoot.h"
#include "platform/Path.h"
#include "platform/Services.h"
#include "platform/SystemInfo.h"
#include "platform/WinError.h"

#include <Poco/AutoPtr.h>
#include <Poco/Exception.h>
#include <Poco/File.h>
#include <Poco/FileChannel.h>
#include <Poco/FormattingChannel.h>
#include <Poco/Logger.h>
#include <Poco/PatternFormatter.h>
#include <Poco/String.h>
#include <Poco/Util/HelpFormatter.h>
#include <Poco/Util/Option.h>
#include <Poco/Util/OptionCallback.h>
#include <Poco/Util/OptionSet.h>

#include <iostream>
#include <memory>
#include <unistd.h>

namespace Tarn {

namespace {

namespace svc = platform::services;

// Set by RunAsService and read by main, which does no work unless this is true or console mode was
// asked for.
constexpr const char* kRunAsService = "application.runAsService";
constexpr const char* kConfigExtensions[] = {"properties", "ini", "json", "xml"};

// Wait hint while starting or stopping, in ms.
constexpr uint32_t kPendingWaitHintMs = 10000;

} // namespace

TarnService::TarnService() = default;
TarnService::~TarnService() = default;

// Rewrites Windows-style switches for Poco: "/startup=auto" becomes "--startup=auto", while a lone
// "/" is kept. The result has at least one element even when argc is 0, because Poco's init takes
// the first one as the command name.
std::vector<std::string> TarnService::NormalizeArguments(int argc, char** argv) {
    std::vector<std::string> args;
    args.push_back(argc > 0 && argv[0] != nullptr ? argv[0] : "TarnSvc");
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i] != nullptr ? argv[i] : "";
        if (arg.size() > 1 && arg[0] == '/') {
            arg = "--" + arg.substr(1); // POCO's long options take their value after ':' or '=' as well
        }
        args.push_back(arg);
    }
    return args;
}

int TarnService::Run(int argc, char** argv) {
    // Installed before anything else, so that it is in place by the time main waits or a service
    // control arrives.
    TerminationRequest::Install();
    const std::vector<std::string> args = NormalizeArguments(argc, argv);
    // The callback holds args by reference, so args must outlive the dispatcher call. RunAsService
    // leaves its result in serviceExitCode_, which is returned below once the dispatcher is done.
    const uint32_t dispatched = svc::StartServiceCtrlDispatcher(
        {{"", [this, &args](const std::vector<std::string>& serviceArgs) { RunAsService(args, serviceArgs); }}});
    if (dispatched == platform::kErrorSuccess) {
        return serviceExitCode_;
    }
    // This one error means the process was not started by the service controller, which is the
    // normal case on a console. Other errors are real failures and end the program.
    if (dispatched != platform::kErrorFailedServiceControllerConnect) {
        std::cerr << "cannot connect to the service controller: " << platform::ErrorText(dispatched) << std::endl;
        return EXIT_SOFTWARE;
    }
    try {
        return RunInteractive(args);
    } catch (const Poco::Exception& e) {
        std::cerr << e.displayText() << std::endl;
        return EXIT_SOFTWARE;
    } catch (const std::exception& e) {
        std::cerr << e.what() << std::endl;
        return EXIT_SOFTWARE;
    }
}

int TarnService::RunInteractive(const std::vector<std::string>& args) {
    try {
        // Parses the command line and runs the option callbacks, so action_ is settled only after
        // this. A bad option throws and ends up as a message and EXIT_SOFTWARE.
        init(args);
    } catch (const Poco::Exception& e) {
        std::cerr << e.displayText() << std::endl;
        return EXIT_SOFTWARE;
    }
    switch (action_) {
    case Action::Register:
        return RegisterService();
    case Action::Unregister:
        return UnregisterService();
    case Action::Run:
        break;
    }
    // Only this path goes on to initialize, main and uninitialize, which Application::run calls in
    // turn. Registering and unregistering work with what init alone has set up, before
    // LoadConfigurationFiles has run.
    return Application::run();
}

// Builds a complete status from the state alone. Stop and shutdown are accepted only while
// running, so the controller does not send them during a pending phase.
void TarnService::ReportStatus(uint32_t state, uint32_t exitCode) {
    svc::ServiceStatus status;
    status.currentState = state;
    status.controlsAccepted = state == svc::kServiceRunning ? (svc::kAcceptStop | svc::kAcceptShutdown) : 0;
    // A nonzero exit code is the program's own, not a system error. An exit code of 69 is
    // therefore reported as the "service specific" error with 69 in the second field; 0 gives 0 in
    // both.
    status.win32ExitCode = exitCode == 0 ? 0 : platform::kErrorServiceSpecificError;
    status.serviceSpecificExitCode = exitCode;
    const bool pending = state == svc::kServiceStartPending || state == svc::kServiceStopPending;
    // Each pending report raises the checkpoint, which tells the controller that work is advancing
    // within the wait hint. Settled states must report 0 for both values.
    status.checkPoint = pending ? ++checkPoint_ : 0;
    status.waitHint = pending ? kPendingWaitHintMs : 0;
    svc::SetServiceStatus(statusHandle_.load(), status);
}

// Service entry point: registers the control handler, runs the application and reports each state
// on the way. The first service argument is the service name; the rest extend the command line.
void TarnService::RunAsService(const std::vector<std::string>& args, const std::vector<std::string>& serviceArgs) {
    const std::string name = serviceArgs.empty() ? std::string() : serviceArgs.front();
    statusHandle_ = svc::RegisterServiceCtrlHandler(name, [this](uint32_t control) {
        if (control == svc::kControlStop || control == svc::kControlShutdown) {
            // Reported before the request wakes main, since stopping servers and managers takes
            // time and the controller should see the pending state first. Controls other than stop
            // and shutdown are ignored.
            ReportStatus(svc::kServiceStopPending);
            TerminationRequest::Request();
        }
    });
    // Without a handle no status can be reported, so the exit code is the only trace of this
    // failure.
    if (statusHandle_.load() == 0) {
        serviceExitCode_ = EXIT_SOFTWARE;
        return;
    }
    ReportStatus(svc::kServiceStartPending);
    std::vector<std::string> all = args;
    // Skips the service name: {"TarnSvc", "-c"} adds only "-c". With one argument or none the
    // range is empty and nothing is added.
    all.insert(all.end(), serviceArgs.size() > 1 ? serviceArgs.begin() + 1 : serviceArgs.end(), serviceArgs.end());
    int rc = EXIT_SOFTWARE;
    try {
        init(all);
        // Has to be set before run, or main would return at once with EXIT_OK.
        config().setBool(kRunAsService, true);
        // Running is reported before main builds its managers. A failed start-up therefore shows
        // as a service that ran and then stopped with an exit code, not as one that never left the
        // pending state.
        ReportStatus(svc::kServiceRunning);
        rc = Application::run();
    } catch (const Poco::Exception& e) {
        std::cerr << e.displayText() << std::endl;
        rc = EXIT_SOFTWARE;
    } catch (const std::exception& e) {
        std::cerr << e.what() << std::endl;
        rc = EXIT_SOFTWARE;
    }
    // Stored before the stopped report, so that Run finds the code whenever the dispatcher
    // returns.
    serviceExitCode_ = rc;
    ReportStatus(svc::kServiceStopped, static_cast<uint32_t>(rc));
}

// Poco sets application.baseName to the executable's name without its extension. The same name
// serves as service name, as base name of the configuration files and as last part of
// application.path, so renaming the executable changes all of them.
std::string TarnService::ServiceName() {
    return config().getString("application.baseName", "TarnSvc");
}

int TarnService::RegisterService() {
    svc::ServiceConfig service;
    service.name = ServiceName();
    service.displayName = displayName_.empty() ? service.name : displayName_;
    service.description = description_;
    service.program = config().getString("application.path");
    // The configured path may not exist on disk; the link to the running executable then takes its
    // place. If that cannot be read either, the configured path is kept.
    if (!platform::PathExists(service.program)) {
        char self[4096];
        const ssize_t n = ::readlink("/proc/self/exe", self, sizeof(self) - 1);
        // readlink writes no terminating zero, so the string is built from the returned length.
        service.program = n > 0 ? std::string(self, static_cast<size_t>(n)) : service.program;
    }
    // Anything but "auto", including no startup option at all, registers the service for manual
    // start.
    service.startType = startup_ == "auto" ? svc::StartType::Auto : svc::StartType::Demand;
    const uint32_t error = svc::InstallService(service);
    if (error != platform::kErrorSuccess) {
        std::cerr << "cannot register service \"" << service.name << "\": " << platform::ErrorText(error) << " ("
                  << error << ")" << std::endl;
        return EXIT_SOFTWARE;
    }
    std::cout << "The application has been successfully registered as a service." << std::endl;
    return EXIT_OK;
}

int TarnService::UnregisterService() {
    const std::string name = ServiceName();
    const uint32_t error = svc::RemoveService(name);
    if (error != platform::kErrorSuccess) {
        std::cerr << "cannot unregister service \"" << name << "\": " << platform::ErrorText(error) << " (" << error
                  << ")" << std::endl;
        return EXIT_SOFTWARE;
    }
    std::cout << "The service has been successfully unregistered." << std::endl;
    return EXIT_OK;
}

// Loads at most one file for each extension, so up to four in all. With the program in /opt/tarn,
// TarnSvc.ini is looked for in /opt/tarn, then /opt, then /, and the first hit ends the search for
// that extension only.
void TarnService::LoadConfigurationFiles() {
    // Beside the program first, then in each parent folder in turn.
    const std::string baseName = ServiceName();
    for (const char* extension : kConfigExtensions) {
        std::string folder = platform::ProgramFolder();
        for (;;) {
            const std::string path = platform::JoinPath(folder.empty() ? "/" : folder, baseName + "." + extension);
            if (platform::PathExists(path)) {
                loadConfiguration(path);
                break;
            }
            // Tested after the lookup, so that the root folder is searched too before the loop
            // ends.
            if (folder.empty() || folder == "/") {
                break;
            }
            folder = platform::FolderOf(folder);
        }
    }
}

void TarnService::initialize(Poco::Util::Application& self) {
    // The program folder is the platform's (it may be moved by KYVERN_PROGRAM_DIR).
    const std::string programFolder = platform::ProgramFolder();
    // The trailing slash is part of the value: BuildSettingLists appends the model path to it
    // without adding a separator.
    config().setString("application.dir", programFolder + "/");
    config().setString("application.path", platform::JoinPath(programFolder, ServiceName()));
    LoadConfigurationFiles();
    // Comes last because it initialises Poco's subsystems, which can then read the loaded
    // configuration.
    Application::initialize(self);
}

void TarnService::uninitialize() {
    Application::uninitialize();
}

// The callbacks run while init reads the command line, before any configuration file is loaded.
// They therefore only store values, which RunInteractive, RegisterService and main use later.
void TarnService::defineOptions(Poco::Util::OptionSet& options) {
    Application::defineOptions(options);
    using Poco::Util::Option;
    using Poco::Util::OptionCallback;
    options.addOption(Option("registerService", "", "Register the application as a service.")
                          .required(false)
                          .repeatable(false)
                          .callback(OptionCallback<TarnService>(this, &TarnService::HandleRegisterService)));
    options.addOption(Option("unregisterService", "", "Unregister the application as a service.")
                          .required(false)
                          .repeatable(false)
                          .callback(OptionCallback<TarnService>(this, &TarnService::HandleUnregisterService)));
    options.addOption(Option("displayName", "", "Specify a display name for the service (only with /registerService).")
                          .required(false)
                          .repeatable(false)
                          .argument("name")
                          .callback(OptionCallback<TarnService>(this, &TarnService::HandleDisplayName)));
    options.addOption(Option("description", "", "Specify a description for the service (only with /registerService).")
                          .required(false)
                          .repeatable(false)
                          .argument("text")
                          .callback(OptionCallback<TarnService>(this, &TarnService::HandleDescription)));
    options.addOption(Option("startup", "", "Specify the startup mode for the service (only with /registerService).")
                          .required(false)
                          .repeatable(false)
                          .argument("automatic|manual")
                          .callback(OptionCallback<TarnService>(this, &TarnService::HandleStartup)));
    options.addOption(Option("help", "h", "Display help information on command line arguments")
                          .required(false)
                          .repeatable(false)
                          .callback(OptionCallback<TarnService>(this, &TarnService::HandleHelp)));
    options.addOption(Option("consoleMode", "c", "Start the Server in console mode")
                          .required(false)
                          .repeatable(false)
                          .callback(OptionCallback<TarnService>(this, &TarnService::HandleConsoleMode)));
}

void TarnService::HandleHelp(const std::string&, const std::string&) {
    helpRequested = true;
    // Arguments after the help option are left unparsed, so a mistake in them cannot keep the help
    // text from being shown by main.
    stopOptionsProcessing();
}

void TarnService::HandleConsoleMode(const std::string&, const std::string&) {
    consoleMode = true;
}
void TarnService::HandleRegisterService(const std::string&, const std::string&) {
    // Registering and unregistering share this field, so if both options are given the later one
    // on the command line wins.
    action_ = Action::Register;
}
void TarnService::HandleUnregisterService(const std::string&, const std::string&) {
    action_ = Action::Unregister;
}
void TarnService::HandleDisplayName(const std::string&, const std::string& value) {
    displayName_ = value;
}
void TarnService::HandleDescription(const std::string&, const std::string& value) {
    description_ = value;
}

void TarnService::HandleStartup(const std::string&, const std::string& value) {
    // Only the first four characters count, in any case: "auto", "Automatic" and "AUTO" all match,
    // but "aut" does not. "manual" has to match as a whole word.
    if (Poco::icompare(value, 4, std::string("auto")) == 0) {
        startup_ = "auto";
    } else if (Poco::icompare(value, std::string("manual")) == 0) {
        startup_ = "manual";
    } else {
        // Thrown from within init, so RunInteractive prints the text and returns EXIT_SOFTWARE
        // before anything is registered.
        throw Poco::InvalidArgumentException("argument to startup option must be 'auto[matic]' or 'manual'");
    }
}

void TarnService::DisplayHelp() {
    Poco::Util::HelpFormatter helpFormatter(options());
    helpFormatter.setCommand(commandName());
    helpFormatter.setUsage("OPTIONS");
    helpFormatter.setHeader("Tarn Service.");
    helpFormatter.format(std::cout);
}

// The fallback applies only when the key is absent. A key present with an empty value yields the
// empty string, which is why BuildPrintLists tests for emptiness itself.
std::string TarnService::Setting(const std::string& key, const std::string& fallback) {
    return config().getString(key, fallback);
}

// Returns whether request logging really works, not just whether it was asked for. main passes the
// result to BuildServerLists, so the servers see logging as off when the folder or file could not
// be opened. A failure here never stops the service.
bool TarnService::SetUpRequestLog() {
    if (Setting(kKeyLogRequest, kFalse) != kTrue) {
        return false;
    }
    std::string folder = Setting(kKeyLogRequestOutputDir, "");
    if (Setting(kKeyIsRelativeOutputDir, kTrue) == kTrue) {
        // Relative folders are taken in the machine's log folder, which the service may write.
        folder = platform::JoinPath(platform::LogFolder(), folder);
    } else {
        folder = platform::NormalizePath(folder);
    }
    if (folder.empty()) {
        PrintLog(kLogWarning,
                 u"[ThreadID: %d] [TarnService] [Starting Tarn Service] [cannot create request log directory, disable "
                 u"log request]",
                 CurrentThreadId());
        return false;
    }
    try {
        Poco::File(folder).createDirectories();
        // AutoPtr takes over the new object's reference, and formatter, channels and logger each
        // keep references of their own. The chain therefore stays alive after these locals are
        // gone.
        Poco::AutoPtr<Poco::FileChannel> file(new Poco::FileChannel(platform::JoinPath(folder, kRequestLogFile)));
        // A file is archived under a timestamp once it reaches 15 MB and ten archives are kept, so
        // the log takes about 10 x 15 + 15 = 165 MB at most.
        file->setProperty("rotation", "15 M");
        file->setProperty("archive", "timestamp");
        file->setProperty("purgeCount", "10");
        // Opened now so that an unwritable file throws inside this try block and not at the first
        // logged request.
        file->open();
        Poco::AutoPtr<Poco::PatternFormatter> formatter(new Poco::PatternFormatter(kRequestLogPattern));
        Poco::AutoPtr<Poco::FormattingChannel> channel(new Poco::FormattingChannel(formatter, file));
        Poco::Logger& logger = Poco::Logger::get(kRequestLogName);
        logger.setChannel(channel);
        logger.setLevel(Poco::Message::PRIO_INFORMATION);
        return true;
    } catch (const Poco::Exception&) {
        PrintLog(kLogWarning,
                 u"[ThreadID: %d] [TarnService] [Starting Tarn Service] [cannot create request log directory %S, "
                 u"disable log request]",
                 CurrentThreadId(), folder);
        return false;
    }
}

// Fills two parallel lists: the value of names[i] is values[i], so entries must always be added in
// pairs. The pipe and the TCP server both receive the same lists and pick their own keys.
void TarnService::BuildServerLists(bool requestLogOn, ConfigList& names, ConfigList& values) {
    auto add = [&](const char* name, const std::string& value) {
        names.push_back(name);
        values.push_back(value);
    };
    add(kKeyVersion, platform::GetFileVersionText(config().getString("application.path")));
    add(kKeyRequestLanguageVersion, kRequestLanguageVersion);
    // Takes the outcome of SetUpRequestLog, not the configured wish.
    add(kKeyLogRequest, requestLogOn ? kTrue : kFalse);
    add(kKeyPort, Setting(kKeyPort, kDefaultPort));
    add(kKeyMaxQueued, Setting(kKeyMaxQueued, kDefaultMaxQueued));
    add(kKeyMaxThreads, Setting(kKeyMaxThreads, kDefaultMaxThreads));
    add(kKeyThreadIdleTime, Setting(kKeyThreadIdleTime, kDefaultThreadIdleTime));
    add(kKeyTcpReceiveBufferSize, Setting(kKeyTcpReceiveBufferSize, kDefaultReceiveBufferSize));
    add(kKeyTcpReceiveTimeout, Setting(kKeyTcpReceiveTimeout, kDefaultReceiveTimeout));
    add(kKeyServerAddress, Setting(kKeyServerAddress, ""));
    add(kKeyUniqueId, Setting(kKeyUniqueId, ""));
    add(kKeyShutdownTimeout, Setting(kKeyShutdownTimeout, kDefaultShutdownTimeout));
    add(kKeyPipeServerCleanTimeout, Setting(kKeyPipeServerCleanTimeout, kDefaultPipeServerCleanTimeout));
    add(kKeyPipeReceiveBufferSize, Setting(kKeyPipeReceiveBufferSize, kDefaultReceiveBufferSize));
    add(kKeyPipeShutdownTimeout, Setting(kKeyPipeShutdownTimeout, kDefaultShutdownTimeout));
    add(kKeyBindAddress, Setting(kKeyBindAddress, kDefaultBindAddress));
    add(kKeyAllowRemoteClients, Setting(kKeyAllowRemoteClients, kFalse));
    add(kKeyTcpMaxRequestSize, Setting(kKeyTcpMaxRequestSize, kDefaultMaxRequestSize));
    add(kKeyPipeMaxRequestSize, Setting(kKeyPipeMaxRequestSize, kDefaultMaxRequestSize));
    add(kKeyMaxConnections, Setting(kKeyMaxConnections, kDefaultMaxConnections));
}

void TarnService::BuildSupervisionLists(ConfigList& names, ConfigList& values) {
    // Both notification clients read the centre's notification pipe unless the configuration names another:
    // with an empty address nothing would ever be listed.
    const std::pair<const char*, const char*> keys[] = {
        {kKeySupervisionServerAddress, kDefaultNotificationServerAddress},
        {kKeySupervisionUniqueId, ""},
        {kKeySupervisionPollingInterval, "2000"},
        {kKeySupervisionShutdownTimeout, "10000"},
        {kKeySupervisionCriticityMaxS0, "2"},
        {kKeySupervisionCriticityMaxS1, "10"},
        {kKeySupervisionCriticityMaxS2, "15"},
        {kKeySupervisionCriticityMaxS3, "30"},
        {kKeySupervisionDeviceTypeNb, "0"},
        {kKeyDeviceNotificationServerAddress, kDefaultNotificationServerAddress},
        {kKeyDeviceNotificationUniqueId, ""},
        {kKeyDeviceNotificationPollingInterval, "2000"},
        {kKeyDeviceNotificationShutdownTimeout, "3000"},
    };
    // The table's second column is used only for keys the configuration does not mention.
    for (const auto& key : keys) {
        names.push_back(key.first);
        values.push_back(Setting(key.first, key.second));
    }
    // The device types, read here as the configuration holds them (the ID with its integer reader).
    int32_t types = 0;
    if (!ParseConfigInt32(Setting(kKeySupervisionDeviceTypeNb, "0"), &types)) {
        types = 0;
    }
    // Keys are numbered from 1: a count of 2 adds name and ID for types 1 and 2. A zero, negative
    // or unreadable count adds none, and kMaxDeviceTypes bounds the loop however large the
    // configured count is.
    for (int32_t n = 1; n <= types && n <= kMaxDeviceTypes; ++n) {
        const std::string nameKey = DeviceTypeKey(kKeySupervisionDeviceTypeDrvName, n);
        const std::string idKey = DeviceTypeKey(kKeySupervisionDeviceTypeDrvId, n);
        int id = 0;
        try {
            // getInt throws when the text is not a number, and such an ID becomes 0. Writing the
            // parsed number back as text gives the manager plain decimal digits whatever form the
            // configuration used.
            id = config().getInt(idKey, 0);
        } catch (const Poco::Exception&) {
            id = 0;
        }
        names.push_back(nameKey);
        values.push_back(Setting(nameKey, kDefaultDeviceTypeDrvName));
        names.push_back(idKey);
        values.push_back(std::to_string(id));
    }
}

void TarnService::BuildSettingLists(ConfigList& names, ConfigList& values) {
    auto add = [&](const std::string& name, const std::string& value) {
        names.push_back(name);
        values.push_back(value);
    };
    // Plain joining of two texts: "/opt/tarn/" and "models" give "/opt/tarn/models". If the key is
    // absent, the value is the program folder itself.
    add(kKeySettingModelPathName, config().getString("application.dir") + Setting(kKeySettingModelPathName, ""));
    add(kKeySettingDrvNb, Setting(kKeySettingDrvNb, "0"));
    // A configuration without these keys still starts, with the driver's settings lists; an empty value is
    // refused by the manager.
    add(kKeySettingConnectors, Setting(kKeySettingConnectors, kDefaultSettingConnectors));
    add(kKeySettingSelectWriter, Setting(kKeySettingSelectWriter, kDefaultSettingSelectWriter));
    add(kKeySettingSelectReader, Setting(kKeySettingSelectReader, kDefaultSettingSelectReader));
    // The numbered driver entries follow, so that the manager reads everything from its lists.
    uint32_t drivers = 0;
    if (!ParseConfigUInt32(Setting(kKeySettingDrvNb, "0"), &drivers)) {
        drivers = 0;
    }
    // Driver keys count from 1 as well. The cap keeps a huge configured count from flooding the
    // lists; an unreadable count adds no drivers.
    for (uint32_t n = 1; n <= drivers && n <= kMaxSettingDrivers; ++n) {
        const std::string name = SettingDriverKey(kKeySettingDrvName, n);
        const std::string model = SettingDriverKey(kKeySettingDrvModelName, n);
        add(name, Setting(name, kDefaultSettingDrvName));
        add(model, Setting(model, ""));
    }
}

void TarnService::BuildPrintLists(ConfigList& names, ConfigList& values) {
    // Without an output folder of its own the print service works in the machine's spool folder, in a folder
    // named after its pipe (two services of one machine never share it); without a print processor it runs
    // the card renderer beside the program.
    std::string outputDir = Setting(kKeyPrintOutputDir, "");
    std::string relative = Setting(kKeyPrintIsRelativeOutputDir, "");
    if (outputDir.empty()) {
        // Uses the same address and unique ID as the pipe name: "tarn" and "7" give the folder
        // TarnSvc-tarn7 below the spool folder.
        outputDir = platform::SpoolFolder() + "/TarnSvc-" + Setting(kKeyServerAddress, "") + Setting(kKeyUniqueId, "");
        // The configured flag describes a configured folder. It must not be applied to this path,
        // which already starts at the spool folder.
        relative.clear();
    }
    std::string processor = Setting(kKeyPrintProcessor, "");
    if (processor.empty()) {
        processor = kDefaultPrintProcessor;
    }
    names.push_back(kKeyPrintOutputDir);
    values.push_back(outputDir);
    names.push_back(kKeyPrintIsRelativeOutputDir);
    values.push_back(relative);
    names.push_back(kKeyPrintProcessor);
    values.push_back(processor);
    names.push_back(kKeyPrintDir);
    values.push_back(config().getString("application.dir"));
    names.push_back(kKeyPrintingTimeout);
    values.push_back(Setting(kKeyPrintingTimeout, kDefaultPrintingTimeout));
}

// Steps run only while result is still EXIT_OK, but the teardown at the end runs after a failure
// at any of them. Each stage therefore records what it did in a pointer or flag instead of
// returning early.
int TarnService::main(const std::vector<std::string>&) {
    if (helpRequested) {
        DisplayHelp();
        return EXIT_OK;
    }
    // Started from a console without the console option, the program ends here quietly and
    // successfully.
    if (!config().getBool(kRunAsService, false) && !consoleMode) {
        return EXIT_OK;
    }
    // The log switches are set before the first message, so that they apply to all that follows.
    SetLogEnabled(Setting(kKeyLog, kFalse) == kTrue);
    SetLogLevel(config().getInt(kKeyLogLevel, kDefaultLogLevel));
    PrintLog(kLogInformation, u"[ThreadID: %d] [TarnService] [Starting Tarn Service]", CurrentThreadId());
    const bool requestLogOn = SetUpRequestLog();

    int result = EXIT_OK;
    std::unique_ptr<IServiceSupervisionManager> supervision;
    std::unique_ptr<IServiceSettingManager> setting;
    std::unique_ptr<IServicePrintManager> print;
    std::unique_ptr<ITarnServerManager> pipeServer;
    std::unique_ptr<ITarnServerManager> tcpServer;
    // These flags pair each RemoveContext with an earlier AddContext. They also keep the teardown
    // from touching a registry that could not be created, since they are then still false.
    bool managersRegistered = false;
    bool tcpRegistered = false;

    PrintLog(kLogDebug, u"[ThreadID: %d] [TarnService] [main] [create TransversalContextProvider]", CurrentThreadId());
    std::unique_ptr<ITransversalContextProvider> registry = TransversalContextProvider::Create();
    if (!registry || !registry->Initialize()) {
        PrintLog(kLogFatal, u"[ThreadID: %d] [TarnService] [run] [create TransversalContextProvider] [fail]",
                 CurrentThreadId());
        result = EXIT_OSERR;
    }

    // Creates the managers one after another and stops at the first failure. Those already created
    // stay in the outer pointers, where the teardown finds them.
    auto startManagers = [&]() -> bool {
        ConfigList names, values;
        PrintLog(kLogDebug, u"[ThreadID: %d] [TarnService] [main] [create ServiceSupervisionManager]",
                 CurrentThreadId());
        BuildSupervisionLists(names, values);
        supervision = ServiceSupervisionManager::Create(names, values);
        if (!supervision || !supervision->Initialize()) {
            PrintLog(kLogFatal, u"[ThreadID: %d] [TarnService] [run] [create ServiceSupervisionManager] [fail]",
                     CurrentThreadId());
            return false;
        }
        // The lists are reused, so they are emptied to keep one manager's keys from reaching the
        // next.
        names.clear();
        values.clear();
        PrintLog(kLogDebug, u"[ThreadID: %d] [TarnService] [main] [create ServiceSettingManager]", CurrentThreadId());
        BuildSettingLists(names, values);
        setting = ServiceSettingManager::Create(names, values);
        if (!setting || !setting->Initialize()) {
            PrintLog(kLogFatal, u"[ThreadID: %d] [TarnService] [run] [create ServiceSettingManager] [fail]",
                     CurrentThreadId());
            return false;
        }
        names.clear();
        values.clear();
        PrintLog(kLogDebug, u"[ThreadID: %d] [TarnService] [main] [create ServicePrintManager]", CurrentThreadId());
        BuildPrintLists(names, values);
        print = ServicePrintManager::Create(names, values);
        if (!print || !print->Initialize()) {
            PrintLog(kLogFatal, u"[ThreadID: %d] [TarnService] [run] [create ServicePrintManager] [fail]",
                     CurrentThreadId());
            return false;
        }
        return true;
    };

    if (result == EXIT_OK && !startManagers()) {
        result = EXIT_OSERR;
    }
    bool pipeStarted = false;
    bool tcpStarted = false;
    if (result == EXIT_OK) {
        // The registry is given raw pointers while ownership stays with this function. The
        // contexts must be removed again before the managers are destroyed.
        registry->AddContext(kContextSupervision, supervision.get());
        registry->AddContext(kContextPrint, print.get());
        registry->AddContext(kContextSetting, setting.get());
        managersRegistered = true;
        ConfigList names, values;
        BuildServerLists(requestLogOn, names, values);

        PrintLog(kLogDebug, u"[ThreadID: %d] [TarnService] [run] [create TarnPipeServerManager]", CurrentThreadId());
        pipeServer = ITarnServerManager::Create("pipe", registry.get(), names, values);
        // A missing pipe server is only logged here; result changes after the TCP server has been
        // tried too, so both failures reach the log.
        if (!pipeServer) {
            PrintLog(kLogFatal, u"[ThreadID: %d] [TarnService] [run] [create TarnPipeServerManager] [fail]",
                     CurrentThreadId());
        }
        PrintLog(kLogDebug, u"[ThreadID: %d] [TarnService] [run] [create TarnTcpServerManager]", CurrentThreadId());
        tcpServer = ITarnServerManager::Create("tcp", registry.get(), names, values);
        if (!tcpServer) {
            PrintLog(kLogFatal, u"[ThreadID: %d] [TarnService] [run] [create TarnTcpServerManager] [fail]",
                     CurrentThreadId());
            result = EXIT_OSERR;
        } else if (!pipeServer) {
            result = EXIT_OSERR;
        }
    }
    if (result == EXIT_OK) {
        // Registered before the pipe server starts, since a request that comes in over the pipe
        // may start the TCP server later.
        registry->AddContext(kContextTcp, tcpServer.get());
        tcpRegistered = true;
        bool failed = false;
        // The two switches treat odd values differently: the pipe server starts only if its
        // disabling key equals kFalse exactly, and TCP starts only if its enabling key equals
        // kTrue exactly. Any other text leaves that server off.
        if (Setting(kKeyDisablePipeServer, kFalse) == kFalse) {
            PrintLog(kLogDebug, u"[ThreadID: %d] [TarnService] [run] [start TarnPipeServerManager]", CurrentThreadId());
            pipeStarted = pipeServer->Start();
            if (!pipeStarted) {
                PrintLog(kLogFatal, u"[ThreadID: %d] [TarnService] [run] [start TarnPipeServerManager] [fail]",
                         CurrentThreadId());
                result = EXIT_UNAVAILABLE;
                failed = true;
            }
        }
        if (!failed && Setting(kKeyEnableTcpAtStart, kFalse) == kTrue) {
            PrintLog(kLogDebug, u"[ThreadID: %d] [TarnService] [run] [start TarnTcpServerManager]", CurrentThreadId());
            tcpStarted = tcpServer->Start();
            if (!tcpStarted) {
                PrintLog(kLogFatal, u"[ThreadID: %d] [TarnService] [run] [start TarnTcpServerManager] [fail]",
                         CurrentThreadId());
                result = EXIT_UNAVAILABLE;
                failed = true;
            }
        }
        if (!failed) {
            // Blocks until termination is requested, in service mode by the control handler in
            // RunAsService. After a failed start the wait is skipped and the servers already
            // started are stopped at once.
            TerminationRequest::Wait();
        }
        if (pipeStarted) {
            PrintLog(kLogDebug, u"[ThreadID: %d] [TarnService] [run] [stop TarnPipeServerManager]", CurrentThreadId());
            pipeServer->Stop();
        }
        if (tcpStarted) {
            PrintLog(kLogDebug, u"[ThreadID: %d] [TarnService] [run] [stop TarnTcpServerManager]", CurrentThreadId());
            tcpServer->Stop();
        }
    }
    // A started pipe server has been stopped by now, so its sessions are gone before the TCP
    // context is withdrawn.
    if (tcpRegistered) {
        registry->RemoveContext(kContextTcp);
    }
    tcpServer.reset(); // ends its listening and connections also when a request started it later
    // The destructor calls Stop again, which returns at once when the server no longer runs.
    pipeServer.reset();
    // Done only after both servers are gone, because their sessions work with the registry.
    if (managersRegistered) {
        registry->RemoveContext(kContextPrint);
        registry->RemoveContext(kContextSetting);
        registry->RemoveContext(kContextSupervision);
    }
    print.reset();
    setting.reset();
    supervision.reset();
    // Goes last, as the servers were given a raw pointer to it and the contexts had to be removed
    // from it first.
    registry.reset();
    PrintLog(kLogInformation, u"[ThreadID: %d] [TarnService] [Stopping Tarn Service]", CurrentThreadId());
    return result;
}

} // namespace Tarn
