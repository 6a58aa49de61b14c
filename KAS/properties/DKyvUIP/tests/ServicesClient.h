#pragma once
// Runs the independent Python client of the services pipe (services_client.py) and reads its JSON result.
#include "TestPaths.h"
#include "ChildProcess.h"
#include "platform/NamedPipe.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace hosttest {

inline std::string SocketOf(const std::u16string& pipeName) {
    std::string path;
    platform::PipeSocketPath(std::string(pipeName.begin(), pipeName.end()), &path);
    return path;
}

inline std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The client as a running child; its output goes to a file in folder.
class ServicesClient {
public:
    ServicesClient(const std::string& folder, const std::u16string& pipeName, const std::vector<std::string>& args)
        : output_(folder + "/client" + std::to_string(++counter_) + ".out") {
        std::vector<std::string> argv = {kyvtest::TestPath("KYV_SERVICES_CLIENT"), SocketOf(pipeName)};
        argv.insert(argv.end(), args.begin(), args.end());
        child_ = std::make_unique<kyvtest::ChildProcess>("/usr/bin/python3", argv, std::map<std::string, std::string>{},
                                                         output_);
    }
    // Whether the output holds text yet (events of the calling thread are processed meanwhile).
    bool WaitForOutput(const std::string& text, int timeoutMs) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < end) {
            if (ReadText(output_).find(text) != std::string::npos) {
                return true;
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return false;
    }
    // Waits for the end (processing the thread's events), then the last JSON line of the output.
    QJsonObject Result(int timeoutMs = 60000) {
        int code = -1;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!child_->Wait(10, &code) && std::chrono::steady_clock::now() < end) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        exitCode_ = code;
        std::istringstream lines(ReadText(output_));
        std::string line;
        std::string last;
        while (std::getline(lines, line)) {
            if (!line.empty()) {
                last = line;
            }
        }
        return QJsonDocument::fromJson(QByteArray::fromStdString(last)).object();
    }
    int ExitCode() const { return exitCode_; }

private:
    static inline int counter_ = 0;
    std::string output_;
    std::unique_ptr<kyvtest::ChildProcess> child_;
    int exitCode_ = -1;
};

} // namespace hosttest
