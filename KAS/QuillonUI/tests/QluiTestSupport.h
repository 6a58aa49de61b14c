#pragma once
// What the centre window's tests share: waiting with the event loop running, and a stand-in for the centre
// service's notification pipe that serves one client at a time on its own thread.
#include "platform/Event.h"
#include "platform/PipeServer.h"
#include "centrepipes/LittleEndian.h"

#include "ProcessEventsUntil.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <functional>
#include <string>
#include <vector>

namespace qluitest {

// Runs the event loop until pred holds or timeoutMs passed; whether pred held.
inline bool WaitUntil(const std::function<bool()>& pred, int timeoutMs) {
    return kyvtest::ProcessEventsUntil(pred, timeoutMs);
}

inline std::vector<uint8_t> Le32(int32_t value) {
    const auto bytes = centrepipes::Le32Bytes(value);
    return {bytes.begin(), bytes.end()};
}

inline int32_t ReadLe32(const uint8_t* bytes) {
    return centrepipes::ReadLeInt32(bytes, 0);
}

// One instance of a notification pipe: Accept waits for a client and reads its 4-byte kind.
class FakeNotificationPipe {
public:
    explicit FakeNotificationPipe(const std::string& name) : stop_(platform::Event::CreateUnnamed(true, false)) {
        platform::PipeServerOptions options;
        server_ = platform::PipeServer::Create(name, options);
    }
    bool Valid() const { return server_ != nullptr; }

    // The client's kind, or -1 when none came within timeoutMs.
    int32_t Accept(uint32_t timeoutMs) {
        // A client that came before the call is connected all the same.
        if (!server_->Connect(timeoutMs, {stop_.get()}) && platform::GetLastError() != platform::kErrorPipeConnected) {
            return -1;
        }
        uint8_t kind[4] = {};
        size_t read = 0;
        if (!server_->Read(kind, sizeof kind, &read, timeoutMs, {stop_.get()}) || read != 4) {
            return -1;
        }
        return ReadLe32(kind);
    }
    bool Send(const std::vector<uint8_t>& record) {
        size_t written = 0;
        return server_->Write(record.data(), record.size(), &written, 5000, {stop_.get()});
    }
    // The client's 4-byte answer, or -1.
    int32_t Answer(uint32_t timeoutMs) {
        uint8_t answer[4] = {};
        size_t read = 0;
        if (!server_->Read(answer, sizeof answer, &read, timeoutMs, {stop_.get()}) || read != 4) {
            return -1;
        }
        return ReadLe32(answer);
    }
    void Drop() { server_->Disconnect(); }
    void StopWaits() { stop_->Set(); }

private:
    std::unique_ptr<platform::Event> stop_;
    std::unique_ptr<platform::PipeServer> server_;
};

// The arguments a recording program wrote: its record file holds them one after the other, each ended by a zero
// byte.
inline std::vector<std::string> ReadRecord(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::vector<std::string> parts;
    std::string part;
    for (char c : text.str()) {
        if (c == '\0') {
            parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    return parts;
}

} // namespace qluitest
