/*
 * Gives process tests a private program folder, two JSON-RPC clients and two readers of a
 * process's figures in /proc. ProgramFolder comes first, since its link and settings file must
 * exist before a program is started from it. TcpRpcClient has only a byte stream, so it collects
 * bytes in pending_ and lets CompleteJsonLength find where an answer ends; PipeRpcClient relies on
 * the pipe's message borders instead. Both clients retry while connecting, and must be connected
 * before anything is sent or read.
 */
#include "TarnSvcTestSupport.h"

#include "TempMachineRoot.h"

#include "platform/NamedPipe.h"
#include "platform/PipeClient.h"
#include "platform/WinError.h"

#include <arpa/inet.h>
#include <chrono>
#include <fstream>
#include <sstream>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace tarntest {

namespace {
using Clock = std::chrono::steady_clock;

// Never negative: poll takes a negative time-out as "wait forever", so a deadline already passed
// must give 0.
int MillisecondsLeft(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}
} // namespace

ProgramFolder::ProgramFolder(const std::map<std::string, std::string>& settings) {
    path_ = kyvtest::MakeTempFolder("tarnprog.");
    const std::string program = kyvtest::BinDir() + "/TarnSvc";
    if (::symlink(program.c_str(), Program().c_str()) != 0) {
        throw std::runtime_error("cannot link " + program);
    }
    // The stream closes when the constructor returns, so the settings are on disk before a test
    // can start the program.
    std::ofstream file(path_ + "/TarnSvc.properties");
    for (const auto& entry : settings) {
        file << entry.first << " = " << entry.second << "\n";
    }
}

ProgramFolder::~ProgramFolder() {
    kyvtest::RemoveTree(path_);
}

std::map<std::string, std::string> ProgramFolder::Environment() const {
    return {{"KYVERN_PROGRAM_DIR", path_}};
}

// Brackets inside strings do not count: {"a":"}"} gives 9, not 7. A bare value such as 7 never
// sets started and gives 0, like an unfinished one.
size_t CompleteJsonLength(const std::string& text) {
    size_t depth = 0;
    bool inString = false;
    bool started = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                // Steps over the escaped character, so that \" does not end the string.
                ++i;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            ++depth;
            started = true;
        } else if ((c == '}' || c == ']') && started && --depth == 0) {
            // The order matters: started is tested before --depth, so a stray closing bracket
            // ahead of the first opening one cannot wrap the unsigned depth below 0.
            return i + 1;
        }
    }
    return 0;
}

TcpRpcClient::~TcpRpcClient() {
    Close();
}

void TcpRpcClient::Close() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    // Bytes left from the old connection must not pass for an answer on the next one.
    pending_.clear();
}

bool TcpRpcClient::Connect(int port, int timeoutMs) {
    Close();
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(port));
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
            int one = 1;
            ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
            return true;
        }
        // Each try gets a fresh socket, and after a failure fd_ is back at -1. The deadline is
        // checked only after a try, so even a time-out of 0 makes one attempt.
        Close();
        if (Clock::now() >= deadline) {
            return false;
        }
        // The server is not listening yet: try again shortly (bounded by the deadline).
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

bool TcpRpcClient::Send(const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed
        // connection into a false result instead of a SIGPIPE that would end the test process.
        ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            return false;
        }
        sent += static_cast<size_t>(n);
    }
    return true;
}

bool TcpRpcClient::ReadAnswer(std::string* answer, int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    char buffer[65536];
    for (;;) {
        // Looks at pending_ before waiting: one recv may have brought two answers, and the second
        // would otherwise wait for bytes that never come.
        const size_t length = CompleteJsonLength(pending_);
        if (length > 0) {
            *answer = pending_.substr(0, length);
            pending_.erase(0, length);
            return true;
        }
        pollfd fd{fd_, POLLIN, 0};
        if (::poll(&fd, 1, MillisecondsLeft(deadline)) <= 0) {
            return false;
        }
        ssize_t n = ::recv(fd_, buffer, sizeof(buffer), 0);
        if (n <= 0) {
            return false;
        }
        pending_.append(buffer, static_cast<size_t>(n));
    }
}

bool TcpRpcClient::ClosedByServer(int timeoutMs) {
    pollfd fd{fd_, POLLIN, 0};
    if (::poll(&fd, 1, timeoutMs) <= 0) {
        return false;
    }
    char byte;
    // An orderly close gives 0 and a reset gives -1; both count as closed. A byte that does arrive
    // is consumed and not put into pending_.
    return ::recv(fd_, &byte, 1, 0) <= 0;
}

std::string TcpRpcClient::Call(const std::string& request, int timeoutMs) {
    std::string answer;
    if (!Send(request) || !ReadAnswer(&answer, timeoutMs)) {
        return "<no answer>";
    }
    return answer;
}

// Defined here because the header only forward-declares PipeClient, and the unique_ptr needs the
// complete type to delete it.
PipeRpcClient::PipeRpcClient() = default;
PipeRpcClient::~PipeRpcClient() = default;

bool PipeRpcClient::Open(const std::string& pipeName, int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        uint32_t error = 0;
        client_ = platform::PipeClient::Open(pipeName, 1000, &error);
        if (client_) {
            return client_->SetReadMode(platform::PipeReadMode::Message);
        }
        if (Clock::now() >= deadline) {
            return false;
        }
        if (error == platform::kErrorPipeBusy) {
            // The added 1 keeps the wait above 0 if the deadline passes just now. The result is
            // not needed, as the next Open decides.
            platform::WaitNamedPipe(pipeName, static_cast<uint32_t>(MillisecondsLeft(deadline) + 1));
        } else {
            // Absent: the server is still starting (bounded by the deadline).
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
}

bool PipeRpcClient::Send(const std::string& message, int timeoutMs) {
    size_t written = 0;
    return client_->Write(message.data(), message.size(), &written, static_cast<uint32_t>(timeoutMs)) &&
           written == message.size();
}

bool PipeRpcClient::ReadMessage(std::string* message, int timeoutMs) {
    message->clear();
    char buffer[65536];
    for (;;) {
        size_t got = 0;
        const bool whole = client_->Read(buffer, sizeof(buffer), &got, static_cast<uint32_t>(timeoutMs));
        // A message larger than the buffer arrives in parts: kErrorMoreData means this part is
        // valid and more follows, so it is appended and reading goes on.
        if (!whole && platform::GetLastError() != platform::kErrorMoreData) {
            return false;
        }
        message->append(buffer, got);
        if (whole) {
            return true;
        }
    }
}

std::string PipeRpcClient::Call(const std::string& request, int timeoutMs) {
    std::string answer;
    if (!Send(request, timeoutMs) || !ReadMessage(&answer, timeoutMs)) {
        return "<no answer>";
    }
    return answer;
}

long ResidentKb(int pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            // stol skips the blanks after the label and stops before the unit.
            return std::stol(line.substr(6));
        }
    }
    return -1;
}

long CpuTicks(int pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(stat, text);
    const size_t end = text.rfind(')'); // the command name may hold spaces
    if (end == std::string::npos) {
        return -1;
    }
    // Skips ") ", so the first word read is field 3, the process state; fields 14 and 15 are the
    // user and system time.
    std::istringstream fields(text.substr(end + 2));
    std::string field;
    long user = 0, system = 0;
    for (int index = 3; fields >> field; ++index) {
        if (index == 14) {
            user = std::stol(field);
        } else if (index == 15) {
            system = std::stol(field);
            return user + system;
        }
    }
    return -1;
}

} // namespace tarntest
