/*
 * Runs an HTTP server on the loopback address whose one document a test can change while the
 * server runs. For each request a new handler asks the shared ListServer for status, body and hold
 * flag, then writes the answer itself. The test's calls and the server's threads meet under one
 * mutex, and one condition variable signals both a new request and a release.
 */
#include "ListServer.h"

#include <Poco/Net/HTTPRequestHandler.h>
#include <Poco/Net/HTTPRequestHandlerFactory.h>
#include <Poco/Net/HTTPServerParams.h>
#include <Poco/Net/HTTPServerRequest.h>
#include <Poco/Net/HTTPServerResponse.h>
#include <Poco/Net/ServerSocket.h>

#include <iostream>

namespace chkswtest {

namespace {

class Handler : public Poco::Net::HTTPRequestHandler {
public:
    explicit Handler(ListServer* owner) : owner_(owner) {}
    void handleRequest(Poco::Net::HTTPServerRequest& request, Poco::Net::HTTPServerResponse& response) override {
        int status = 200;
        std::string body;
        bool hold = false;
        owner_->Answer(request.getURI(), std::cout, &status, &body, &hold);
        response.setStatus(static_cast<Poco::Net::HTTPResponse::HTTPStatus>(status));
        response.setContentLength(static_cast<std::streamsize>(body.size()));
        std::ostream& out = response.send();
        // Content-Length already names the full size, so the client knows more is coming: "not
        // here" announces 8 bytes, sends 1, and the other 7 follow the release. A body of one byte
        // or none cannot be split and goes out whole.
        if (hold && body.size() > 1) {
            out << body.substr(0, 1);
            out.flush();
            owner_->WaitRelease();
            out << body.substr(1);
        } else {
            out << body;
        }
    }

private:
    ListServer* owner_;
};

class Factory : public Poco::Net::HTTPRequestHandlerFactory {
public:
    explicit Factory(ListServer* owner) : owner_(owner) {}
    Poco::Net::HTTPRequestHandler* createRequestHandler(const Poco::Net::HTTPServerRequest&) override {
        return new Handler(owner_);
    }

private:
    ListServer* owner_;
};

} // namespace

ListServer::ListServer() {
    // Port 0 lets the system pick a free port, which is read back for BaseUrl.
    Poco::Net::ServerSocket socket(Poco::Net::SocketAddress("127.0.0.1", 0));
    port_ = socket.address().port();
    auto params = new Poco::Net::HTTPServerParams;
    params->setMaxThreads(4);
    // The server takes ownership of the factory and shares the parameters and the socket, so
    // nothing is deleted here.
    server_ = std::make_unique<Poco::Net::HTTPServer>(new Factory(this), socket, params);
    server_->start();
}

ListServer::~ListServer() {
    // Comes before the stop so that a handler waiting in WaitRelease can go on.
    Release();
    server_->stopAll(true);
}

std::string ListServer::BaseUrl() const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/KAS";
}

void ListServer::Serve(const std::string& body, int status) {
    std::lock_guard<std::mutex> lock(mutex_);
    body_ = body;
    status_ = status;
}

void ListServer::Hold() {
    std::lock_guard<std::mutex> lock(mutex_);
    hold_ = true;
    // Arms the wait again after an earlier Release. Release leaves hold_ set, so later answers are
    // still split but no longer wait.
    released_ = false;
}

void ListServer::Release() {
    std::lock_guard<std::mutex> lock(mutex_);
    released_ = true;
    changed_.notify_all();
}

int ListServer::Requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(times_.size());
}

std::vector<std::chrono::steady_clock::time_point> ListServer::RequestTimes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return times_;
}

bool ListServer::WaitRequests(int count, int timeoutMs) const {
    std::unique_lock<std::mutex> lock(mutex_);
    // On time-out the result is the condition's last value.
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [&] { return static_cast<int>(times_.size()) >= count; });
}

void ListServer::Answer(const std::string& path, std::ostream&, int* status, std::string* body, bool* hold) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Requests for other paths count too.
    times_.push_back(std::chrono::steady_clock::now());
    // The URI includes any query, so "/KAS/check.xml?a=1" gets the 404.
    if (path == "/KAS/check.xml") {
        *status = status_;
        *body = body_;
    } else {
        *status = 404;
        *body = "not here";
    }
    *hold = hold_;
    changed_.notify_all();
}

void ListServer::WaitRelease() {
    std::unique_lock<std::mutex> lock(mutex_);
    // After 10 s without a release the rest is sent anyway.
    changed_.wait_for(lock, std::chrono::seconds(10), [&] { return released_; });
}

// Both texts are inserted as given, so markup in them becomes part of the XML.
std::string ListWithVersion(const std::string& version, const std::string& changelog) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<CmpItemList type=\"List\" version=\"1.0\">\n"
           "  <item type=\"CmpItem\" version=\"1.0\">\n"
           "    <type type=\"String\" version=\"1.0\">1</type>\n"
           "    <target type=\"String\" version=\"1.0\">KAS</target>\n"
           "    <criticity type=\"String\" version=\"1.0\">0</criticity>\n"
           "    <sha1 type=\"String\" version=\"1.0\">00</sha1>\n"
           "    <version type=\"String\" version=\"1.0\">" +
           version +
           "</version>\n"
           "    <file type=\"String\" version=\"1.0\">setup.exe</file>\n"
           "    <changelog type=\"String\" version=\"1.0\">" +
           changelog +
           "</changelog>\n"
           "  </item>\n"
           "</CmpItemList>\n";
}

} // namespace chkswtest
