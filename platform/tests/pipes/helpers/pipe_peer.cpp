// The other process of the pipe tests.
//
//   pipe_peer server NAME [instances=N] [max=N] [type=byte|message] [access=local|user|process]
//                         [timeout=MS] [uid=U]
//       Serves NAME with N instances (one thread each) that echo every message (byte pipes: every read) back
//       to its client, until killed. Prints "created=<error>" for an instance it cannot create.
//   pipe_peer client NAME [uid=U] STEP...
//       Runs the steps in order, printing "<step>=<error>[ <text>]" for each:
//       open, message (message read mode), write=TEXT, read (one message), hold (read until an error),
//       wait=MS (WaitNamedPipe), peer (prints the server's uid,pid).
//   pipe_peer stopper GO STOP
//       Waits for the named event GO, prints the monotonic clock in ns as "set=<ns>", then sets the event STOP.
// uid=U switches to that user (and group) before anything else. Exit code 0 unless the arguments are wrong.
#include "platform/Event.h"
#include "platform/NamedPipe.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <grp.h>
#include <memory>
#include <string>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

using namespace platform;

namespace {

void Print(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

bool SwitchUser(const std::string& value) {
    uid_t uid = static_cast<uid_t>(std::strtoul(value.c_str(), nullptr, 10));
    return ::setgroups(0, nullptr) == 0 && ::setgid(uid) == 0 && ::setuid(uid) == 0;
}

bool Option(const std::string& arg, const char* key, std::string* value) {
    std::string prefix = std::string(key) + "=";
    if (arg.compare(0, prefix.size(), prefix) != 0) {
        return false;
    }
    *value = arg.substr(prefix.size());
    return true;
}

// Reads one whole message (or, on a byte pipe, what one read brings) into data.
bool ReadWhole(PipeServer& server, std::vector<uint8_t>* data) {
    data->clear();
    std::vector<uint8_t> chunk(8 * 1024 * 1024);
    for (;;) {
        size_t got = 0;
        bool ok = server.Read(chunk.data(), chunk.size(), &got);
        data->insert(data->end(), chunk.begin(), chunk.begin() + static_cast<long>(got));
        if (ok) {
            return true;
        }
        if (GetLastError() != kErrorMoreData) {
            return false;
        }
    }
}

void Serve(PipeServer* server) {
    std::vector<uint8_t> data;
    for (;;) {
        if (!server->Connect() && GetLastError() != kErrorPipeConnected) {
            server->Disconnect(); // a client that came and went
            continue;
        }
        while (ReadWhole(*server, &data)) {
            if (!server->Write(data.data(), data.size(), nullptr)) {
                break;
            }
        }
        server->Flush(1000);
        server->Disconnect();
    }
}

int RunServer(const std::string& name, const std::vector<std::string>& args) {
    PipeServerOptions options;
    int instances = 1;
    std::string value;
    for (const std::string& arg : args) {
        if (Option(arg, "instances", &value)) {
            instances = std::atoi(value.c_str());
        } else if (Option(arg, "max", &value)) {
            options.maxInstances = static_cast<uint32_t>(std::atoi(value.c_str()));
        } else if (Option(arg, "type", &value)) {
            options.type = value == "byte" ? PipeType::Byte : PipeType::Message;
            options.readMode = value == "byte" ? PipeReadMode::Byte : PipeReadMode::Message;
        } else if (Option(arg, "access", &value)) {
            options.access = value == "local"  ? PipeAccess::LocalUsers
                             : value == "user" ? PipeAccess::SameUser
                                               : PipeAccess::SameProcess;
        } else if (Option(arg, "timeout", &value)) {
            options.defaultTimeoutMs = static_cast<uint32_t>(std::atoi(value.c_str()));
        } else if (!Option(arg, "uid", &value)) {
            return 1;
        }
    }
    std::vector<std::unique_ptr<PipeServer>> servers;
    for (int i = 0; i < instances; ++i) {
        uint32_t error = 0;
        auto server = PipeServer::Create(name, options, &error);
        if (!server) {
            Print("created=" + std::to_string(error));
        } else {
            servers.push_back(std::move(server));
        }
    }
    std::vector<std::thread> threads;
    for (auto& server : servers) {
        threads.emplace_back(Serve, server.get());
    }
    for (auto& thread : threads) {
        thread.join(); // the instances serve until the process is killed
    }
    return 0;
}

int RunClient(const std::string& name, const std::vector<std::string>& steps) {
    std::unique_ptr<PipeClient> client;
    std::string value;
    for (const std::string& step : steps) {
        if (Option(step, "uid", &value)) {
            continue;
        }
        if (step == "open") {
            uint32_t error = 0;
            client = PipeClient::Open(name, 5000, &error);
            Print("open=" + std::to_string(error));
            continue;
        }
        if (Option(step, "wait", &value)) {
            bool ok = WaitNamedPipe(name, static_cast<uint32_t>(std::atoi(value.c_str())));
            Print("wait=" + std::to_string(ok ? 0 : GetLastError()));
            continue;
        }
        if (!client) {
            Print(step + "=" + std::to_string(kErrorInvalidHandle));
            continue;
        }
        if (step == "message") {
            client->SetReadMode(PipeReadMode::Message);
            Print("message=" + std::to_string(GetLastError()));
        } else if (Option(step, "write", &value)) {
            client->Write(value.data(), value.size(), nullptr);
            Print("write=" + std::to_string(GetLastError()));
        } else if (step == "read" || step == "hold") {
            char buffer[65536];
            size_t got = 0;
            bool ok;
            do {
                ok = client->Read(buffer, sizeof(buffer), &got);
            } while (ok && step == "hold");
            Print(step + "=" + std::to_string(GetLastError()) + " " + std::string(buffer, got));
        } else if (step == "peer") {
            Print("peer=" + std::to_string(client->PeerUid()) + "," + std::to_string(client->PeerPid()));
        } else {
            return 1;
        }
    }
    return 0;
}

int RunStopper(const std::string& goName, const std::string& stopName) {
    auto go = Event::Open(goName);
    auto stop = Event::Open(stopName);
    if (!go || !stop) {
        Print("set=open failed");
        return 1;
    }
    if (WaitForOne(go.get(), 10000) != kWaitObject0) {
        Print("set=no go");
        return 1;
    }
    timespec now;
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    long long ns = static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
    stop->Set();
    Print("set=" + std::to_string(ns));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: pipe_peer server|client|stopper NAME ...\n");
        return 1;
    }
    std::string mode = argv[1];
    std::string name = argv[2];
    std::vector<std::string> args(argv + 3, argv + argc);
    std::string value;
    for (const std::string& arg : args) {
        if (Option(arg, "uid", &value) && !SwitchUser(value)) {
            Print("uid=failed");
            return 1;
        }
    }
    if (mode == "server") {
        return RunServer(name, args);
    }
    if (mode == "client") {
        return RunClient(name, args);
    }
    if (mode == "stopper" && argc == 4) {
        return RunStopper(name, args[0]);
    }
    return 1;
}
