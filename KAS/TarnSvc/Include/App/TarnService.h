#pragma once
// The framework service application on POCO's server application: command line, configuration file
// "TarnSvc.properties" (or .ini, .json, .xml) beside the program, debug and request logs, the service-wide
// managers, the named-pipe and TCP request servers, the wait for termination and the ordered shutdown.
//
// Command line: "help" ("h"), "consoleMode" ("c"), and the service options "registerService",
// "unregisterService", "displayName" (name), "description" (text), "startup" (automatic|manual), written in
// the Windows form ("/consoleMode", "/startup:automatic") or POCO's Unix form ("--consoleMode",
// "--startup=automatic"). Started by the platform's service controller the program runs as that service;
// from a console it runs only with "consoleMode", until SIGINT, SIGTERM or SIGQUIT.
//
// Exit codes: 0 normal stop, help, registration done, interactive start without "consoleMode"; 69 a request
// server could not start; 70 an exception ended the run (unknown option, unreadable configuration, failed
// registration); 71 the registry, a manager or a request server could not be created or initialised.
#include "ConfigurationList.h"

#include "platform/ServiceDispatcher.h"

#include <Poco/Util/ServerApplication.h>

#include <atomic>
#include <string>
#include <vector>

namespace Tarn {

class TarnService : public Poco::Util::ServerApplication {
public:
    TarnService();
    ~TarnService() override;

    // The program entry: runs the service main under the service controller, else parses the command line and
    // runs main. Never throws; returns the exit code.
    int Run(int argc, char** argv);

    // The arguments (without the program) with the Windows form "/name[:value]" rewritten as "--name[:value]".
    static std::vector<std::string> NormalizeArguments(int argc, char** argv);

protected:
    void initialize(Poco::Util::Application& self) override;
    void uninitialize() override;
    void defineOptions(Poco::Util::OptionSet& options) override;
    int main(const std::vector<std::string>& args) override;

private:
    enum class Action { Run, Register, Unregister };

    void HandleHelp(const std::string& name, const std::string& value);
    void HandleConsoleMode(const std::string& name, const std::string& value);
    void HandleRegisterService(const std::string& name, const std::string& value);
    void HandleUnregisterService(const std::string& name, const std::string& value);
    void HandleDisplayName(const std::string& name, const std::string& value);
    void HandleDescription(const std::string& name, const std::string& value);
    void HandleStartup(const std::string& name, const std::string& value);

    void DisplayHelp();
    int RunInteractive(const std::vector<std::string>& args);
    void RunAsService(const std::vector<std::string>& args, const std::vector<std::string>& serviceArgs);
    void ReportStatus(uint32_t state, uint32_t exitCode = 0);
    int RegisterService();
    int UnregisterService();
    std::string ServiceName();

    void LoadConfigurationFiles();
    bool SetUpRequestLog();
    std::string Setting(const std::string& key, const std::string& fallback);
    void BuildServerLists(bool requestLogOn, ConfigList& names, ConfigList& values);
    void BuildSupervisionLists(ConfigList& names, ConfigList& values);
    void BuildSettingLists(ConfigList& names, ConfigList& values);
    void BuildPrintLists(ConfigList& names, ConfigList& values);

    bool helpRequested = false;
    bool consoleMode = false;
    Action action_ = Action::Run;
    std::string displayName_;
    std::string description_;
    std::string startup_;
    std::atomic<platform::services::ServiceStatusHandle> statusHandle_{0};
    std::atomic<uint32_t> checkPoint_{0};
    int serviceExitCode_ = 0;
};

} // namespace Tarn
