// A stand-in for the second-generation framework service, for tests: it serves \\.\pipe\Tarn2Server00 of the
// machine root (one JSON-RPC request a connection) and reaches each printer, named by its print queue,
// through portmem. Methods: "CMD.SendCommand" (the command's reply), "CMD.GetStatus" ("Rpst" ":" "Rsid"),
// "CMD.Reserve" and "CMD.Release"/"CMD.ResetCom" (the printer's session, "Psid;n;45"), "SUPERVISION.GetState"
// ("READY,DEVICE_READY" while the printer answers). Other methods get error 1001.
//
//   kyv_service_standin READY_FILE     writes "ready" into READY_FILE once it serves; ends on SIGTERM
#include "../../../KyvCore/src/Text.h"

#include "platform/PipeServer.h"
#include "portmem.h"

#include <Poco/Exception.h>
#include <Poco/JSON/Parser.h>

#include <csignal>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace {

// The signal handler does no more than set this flag, one of the few things a handler may do. The
// main loop checks it between connections.
volatile std::sig_atomic_t gStop = 0;

void OnStop(int) {
    gStop = 1;
}

// Under the key "error", the value must be a decimal number and is wrapped in an object: "1001"
// becomes {"code":1001}. With any other key the value goes out as the string "result". The id is
// "1" whatever the request carried.
std::string Answer(const std::string& key, const std::string& value) {
    Poco::JSON::Object answer;
    answer.set("id", "1");
    answer.set("jsonrpc", "2.0");
    if (key == "error") {
        Poco::JSON::Object::Ptr error = new Poco::JSON::Object;
        error->set("code", std::stoi(value));
        answer.set("error", error);
    } else {
        answer.set("result", value);
    }
    std::ostringstream text;
    answer.stringify(text);
    return text.str();
}

// Keeps one open link per device name and owns the handles. A link is opened on first use and
// shared by later requests, until an exchange on it fails or the object is destroyed.
class Printers {
public:
    ~Printers() {
        for (auto& entry : links_) {
            CloseTomble(entry.second);
        }
    }
    // The reply text of one exchange, false when the printer cannot be reached.
    bool Exchange(const std::string& device, const std::string& bytes, uint32_t timeoutMs, std::string* reply) {
        // A link that cannot be opened ends the exchange at once; only a failed write or read
        // earns the second attempt. The time-out is given to each call separately, so with 5000 ms
        // a silent printer can take up to 20 s over two writes and two reads.
        for (int attempt = 0; attempt < 2; ++attempt) {
            TombleHandle link = Link(device);
            if (link == 0) {
                return false;
            }
            char buffer[8192] = {};
            uint32_t got = 0;
            if (WriteTombleExEx(link, bytes.data(), static_cast<uint32_t>(bytes.size()), timeoutMs, nullptr, 0) != 0 &&
                ReadTombleExEx(link, buffer, sizeof buffer, &got, timeoutMs, nullptr, 0) != 0) {
                // The length comes from the read, not from a terminator, so zero bytes in a reply
                // are kept.
                reply->assign(buffer, got);
                return true;
            }
            Drop(device); // a printer that restarted: once more on a new link
        }
        return false;
    }
    // Adds the frame of a printer command: "Rsid" goes out as escape, four letters and a carriage
    // return, six bytes.
    bool Command(const std::string& device, const std::string& text, std::string* reply) {
        return Exchange(device, "\x1b" + text + "\r", 5000, reply);
    }

private:
    TombleHandle Link(const std::string& device) {
        auto found = links_.find(device);
        if (found != links_.end()) {
            return found->second;
        }
        const TombleHandle link = OpenTomble(device.c_str());
        // A failed open is not stored, so the next request for the device tries again.
        if (link != 0) {
            links_[device] = link;
        }
        return link;
    }
    void Drop(const std::string& device) {
        auto found = links_.find(device);
        if (found != links_.end()) {
            // Closing and erasing go together; an entry left behind would hand out a closed
            // handle.
            CloseTomble(found->second);
            links_.erase(found);
        }
    }
    std::map<std::string, TombleHandle> links_;
};

// Turns one request into one answer. The codes separate the cases: 1000 for text that is not a
// JSON object, 1001 for an unknown method, 1002 for a printer that could not be reached and 1003
// for one that refused the session.
std::string Handle(Printers& printers, const std::string& request) {
    Poco::JSON::Object::Ptr call;
    try {
        call = Poco::JSON::Parser().parse(request).extract<Poco::JSON::Object::Ptr>();
    } catch (const Poco::Exception&) {
        return Answer("error", "1000");
    }
    const std::string method = call->optValue<std::string>("method", "");
    Poco::JSON::Object::Ptr params = call->getObject("params");
    const std::string device = params ? params->optValue<std::string>("device", "") : "";
    std::string reply;
    if (method == "CMD.SendCommand") {
        const std::string command = params->optValue<std::string>("command", "");
        const int timeout = params->optValue<int>("timeout", 30000);
        // The text after the seven characters "base64:" is decoded and sent as it is, so the
        // client supplies the escape and the carriage return itself. A time-out of 0 or less
        // becomes 30000 ms.
        if (command.compare(0, 7, "base64:") != 0 ||
            !printers.Exchange(device, kyvcore::base64Decode(command.substr(7)), timeout > 0 ? timeout : 30000,
                               &reply)) {
            return Answer("error", "1002");
        }
        return Answer("result", reply);
    }
    if (method == "CMD.GetStatus") {
        std::string session;
        // Two exchanges make up one answer, so if either fails there is no partial status.
        if (!printers.Command(device, "Rpst", &reply) || !printers.Command(device, "Rsid", &session)) {
            return Answer("error", "1002");
        }
        return Answer("result", reply + ":" + session);
    }
    if (method == "CMD.Reserve" || method == "CMD.Release" || method == "CMD.ResetCom") {
        // Releasing and resetting both set session 0 ("Psid;0;45"). A reservation that asks for no
        // session, or for 0, gets 10 ("Psid;10;45"), and the number chosen is returned to the
        // client.
        int session = method == "CMD.Reserve" ? params->optValue<int>("session", 0) : 0;
        if (method == "CMD.Reserve" && session == 0) {
            session = 10;
        }
        if (!printers.Command(device, "Psid;" + std::to_string(session) + ";45", &reply)) {
            return Answer("error", "1002");
        }
        if (reply != "OK") {
            return Answer("error", "1003");
        }
        return Answer("result", method == "CMD.Reserve" ? std::to_string(session) : "OK");
    }
    if (method == "SUPERVISION.GetState") {
        // Any reply to Rsid counts as ready; its content is not looked at.
        return printers.Command(device, "Rsid", &reply) ? Answer("result", "READY,DEVICE_READY")
                                                        : Answer("error", "1002");
    }
    return Answer("error", "1001");
}

// Finds the end of a request on a byte pipe, which has no message limits: as long as the text does
// not parse, more is still to come.
bool IsWholeJson(const std::string& text) {
    try {
        Poco::JSON::Parser().parse(text);
        return true;
    } catch (const Poco::Exception&) {
        return false;
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: kyv_service_standin READY_FILE\n");
        return 2;
    }
    std::signal(SIGTERM, OnStop);
    std::signal(SIGINT, OnStop);
    platform::PipeServerOptions options;
    options.type = platform::PipeType::Byte;
    options.readMode = platform::PipeReadMode::Byte;
    options.access = platform::PipeAccess::SameUser;
    // One instance means one client at a time, so the links need no lock.
    options.maxInstances = 1;
    uint32_t error = 0;
    auto server = platform::PipeServer::Create("\\\\.\\pipe\\Tarn2Server00", options, &error);
    if (!server) {
        std::fprintf(stderr, "kyv_service_standin: cannot serve the pipe (error %u)\n", error);
        return 1;
    }
    // The temporary stream is closed at the end of this statement. As the pipe already exists by
    // then, a test that sees the file can connect.
    std::ofstream(argv[1]) << "ready\n";
    Printers printers;
    while (gStop == 0) {
        // The wait ends every 200 ms so that a stop signal is noticed. The "pipe connected" error
        // means that a client arrived before the call, and it is served like any other.
        if (!server->Connect(200) && platform::GetLastError() != platform::kErrorPipeConnected) {
            continue;
        }
        std::string request;
        char piece[65536];
        size_t got = 0;
        // Ends with a whole request or when a read fails, for example after 30 s. A request cut
        // short in this way is answered with error 1000.
        while (!IsWholeJson(request) && server->Read(piece, sizeof piece, &got, 30000)) {
            request.append(piece, got);
        }
        const std::string answer = Handle(printers, request);
        size_t written = 0;
        server->Write(answer.data(), answer.size(), &written, 30000);
        // Disconnecting a named pipe throws away what the client has not read yet, so the answer
        // is flushed first.
        server->Flush();
        server->Disconnect();
    }
    return 0;
}
