#pragma once
// What the process tests of TarnSvc share: a program folder of their own with a "TarnSvc.properties", a free
// loopback port, JSON-RPC clients over TCP and over the pipe, and the resident memory of a process.
#include "WaitUntil.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace platform {
class PipeClient;
}

namespace tarntest {

// A temporary folder with a link to the built TarnSvc and its own configuration file; removed afterwards.
class ProgramFolder {
public:
    explicit ProgramFolder(const std::map<std::string, std::string>& settings);
    ~ProgramFolder();
    ProgramFolder(const ProgramFolder&) = delete;
    ProgramFolder& operator=(const ProgramFolder&) = delete;

    const std::string& Path() const { return path_; }
    std::string Program() const { return path_ + "/TarnSvc"; }
    // The environment that points a started TarnSvc at this folder.
    std::map<std::string, std::string> Environment() const;

private:
    std::string path_;
};

// The length of the first complete JSON value at the start of text (brackets balanced outside strings), or 0.
size_t CompleteJsonLength(const std::string& text);

class TcpRpcClient {
public:
    TcpRpcClient() = default;
    ~TcpRpcClient();
    TcpRpcClient(const TcpRpcClient&) = delete;
    TcpRpcClient& operator=(const TcpRpcClient&) = delete;

    // Connects to 127.0.0.1:port; retries until timeoutMs has passed (the server may still be starting).
    bool Connect(int port, int timeoutMs);
    bool Send(const std::string& bytes);
    // Reads one whole JSON answer within timeoutMs; false on time-out or when the server closed first.
    bool ReadAnswer(std::string* answer, int timeoutMs);
    // True when the server closes the connection within timeoutMs without sending anything more.
    bool ClosedByServer(int timeoutMs);
    // Request then answer.
    std::string Call(const std::string& request, int timeoutMs = 5000);
    void Close();

private:
    int fd_ = -1;
    std::string pending_;
};

class PipeRpcClient {
public:
    PipeRpcClient();
    ~PipeRpcClient();
    // Opens the pipe in message read mode, waiting up to timeoutMs for it to appear.
    bool Open(const std::string& pipeName, int timeoutMs);
    // Writes one message within timeoutMs.
    bool Send(const std::string& message, int timeoutMs = 5000);
    // Reads one whole message within timeoutMs; false when the pipe ended or the time passed.
    bool ReadMessage(std::string* message, int timeoutMs);
    // Send, then ReadMessage, each within timeoutMs; "<no answer>" when either fails.
    std::string Call(const std::string& request, int timeoutMs = 5000);

private:
    std::unique_ptr<platform::PipeClient> client_;
};

// The resident set size of a process in kB, -1 when it cannot be read.
long ResidentKb(int pid);

// The CPU time a process has used so far (user + system), in clock ticks; -1 when it cannot be read.
long CpuTicks(int pid);

// The tests' polling wait (condition, then time-out).
using kyvtest::WaitUntil;

} // namespace tarntest
