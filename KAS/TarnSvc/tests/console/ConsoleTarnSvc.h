#pragma once
// TarnSvc in console mode from a temporary program folder of its own (a link to the built program and its
// "TarnSvc.properties"), and a message-mode client of its pipe. Header only, for programs that link no part of
// the service itself. Create the machine root first.
#include "ChildProcess.h"
#include "TempMachineRoot.h"

#include "platform/NamedPipe.h"
#include "platform/PipeClient.h"

#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace tarnconsole {

using Settings = std::vector<std::pair<std::string, std::string>>;

class ConsoleTarnSvc {
public:
    // Makes the folder (named after prefix), writes settings as its configuration, lets prepare add files to
    // the folder, then starts the service. Throws std::runtime_error when the program cannot be linked in.
    ConsoleTarnSvc(const std::string& prefix, const Settings& settings,
                   const std::function<void(const std::string& folder)>& prepare = {})
        : folder_(kyvtest::MakeTempFolder(prefix)) {
        const std::string program = folder_ + "/TarnSvc";
        if (::symlink((kyvtest::BinDir() + "/TarnSvc").c_str(), program.c_str()) != 0) {
            kyvtest::RemoveTree(folder_);
            throw std::runtime_error("cannot link TarnSvc");
        }
        std::ofstream config(folder_ + "/TarnSvc.properties");
        for (const auto& setting : settings) {
            config << setting.first << " = " << setting.second << "\n";
        }
        config.close();
        if (prepare) {
            prepare(folder_);
        }
        process_ = std::make_unique<kyvtest::ChildProcess>(
            program, std::vector<std::string>{"/consoleMode"},
            std::map<std::string, std::string>{{"KYVERN_PROGRAM_DIR", folder_}});
    }
    // Stops it (SIGTERM, up to 10 s) and removes the folder.
    ~ConsoleTarnSvc() {
        process_->Kill(SIGTERM);
        int code = 0;
        process_->Wait(10000, &code);
        process_.reset();
        kyvtest::RemoveTree(folder_);
    }
    ConsoleTarnSvc(const ConsoleTarnSvc&) = delete;
    ConsoleTarnSvc& operator=(const ConsoleTarnSvc&) = delete;

    const std::string& Folder() const { return folder_; }
    pid_t Pid() const { return process_->Pid(); }

private:
    std::string folder_;
    std::unique_ptr<kyvtest::ChildProcess> process_;
};

// Opens the pipe ("\\.\pipe\NAME") in message read mode, trying up to attempts times while the service comes
// up; null when it does not.
inline std::unique_ptr<platform::PipeClient> OpenMessagePipe(const std::string& name, int attempts) {
    std::unique_ptr<platform::PipeClient> client;
    for (int attempt = 0; attempt < attempts && !client; ++attempt) {
        client = platform::PipeClient::Open(name, 5000);
        if (!client) {
            platform::WaitNamedPipe(name, 1000);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    if (!client || !client->SetReadMode(platform::PipeReadMode::Message)) {
        return nullptr;
    }
    return client;
}

} // namespace tarnconsole
