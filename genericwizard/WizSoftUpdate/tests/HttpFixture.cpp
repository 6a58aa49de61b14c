/*
 * Serves prepared HTTP answers on the loopback address. The factory makes a handler for each
 * request; the handler asks the fixture for the route of the path and writes status, headers and
 * body as the route says. Routes and counts are used by the test's thread and the server's threads
 * alike, so one mutex guards both.
 */
#include "HttpFixture.h"

#include <Poco/Net/HTTPRequestHandler.h>
#include <Poco/Net/HTTPRequestHandlerFactory.h>
#include <Poco/Net/HTTPServerParams.h>
#include <Poco/Net/HTTPServerRequest.h>
#include <Poco/Net/HTTPServerResponse.h>
#include <Poco/Net/ServerSocket.h>
#include <Poco/URI.h>

#include <chrono>
#include <thread>

namespace wzupdatetest {

namespace {

class Handler : public Poco::Net::HTTPRequestHandler {
public:
    explicit Handler(HttpFixture* owner) : owner_(owner) {}
    void handleRequest(Poco::Net::HTTPServerRequest& request, Poco::Net::HTTPServerResponse& response) override {
        // Only the path is looked up, so a query does not change the route. The route is a copy,
        // so the lock is not held while a body trickles out.
        const Route route = owner_->Take(Poco::URI(request.getURI()).getPath());
        response.setStatus(static_cast<Poco::Net::HTTPResponse::HTTPStatus>(route.status));
        if (!route.location.empty()) {
            response.set("Location", route.location);
        }
        // The full length is announced even when the body will be cut; that is how a client can
        // tell that bytes are missing.
        response.setContentLength(static_cast<std::streamsize>(route.body.size()));
        std::ostream& out = response.send();
        const size_t limit = std::min(route.cutAfter, route.body.size());
        // Without a piece size the body goes out in one write. A body of 10 with pieces of 4 is
        // sent as 4, 4 and 2, with a pause after the first two only. A limit of 0 makes the piece
        // 0 too, but then the loop does not run.
        const size_t piece = route.pieceSize > 0 ? route.pieceSize : limit;
        for (size_t at = 0; at < limit && out.good(); at += piece) {
            out.write(route.body.data() + at, static_cast<std::streamsize>(std::min(piece, limit - at)));
            out.flush();
            if (route.pauseMs > 0 && at + piece < limit) {
                std::this_thread::sleep_for(std::chrono::milliseconds(route.pauseMs));
            }
        }
        if (limit < route.body.size()) {
            // A cut body: the connection ends before the announced length.
            request.stream().setstate(std::ios::badbit);
            response.setKeepAlive(false);
            throw std::runtime_error("cut");
        }
    }

private:
    HttpFixture* owner_;
};

class Factory : public Poco::Net::HTTPRequestHandlerFactory {
public:
    explicit Factory(HttpFixture* owner) : owner_(owner) {}
    Poco::Net::HTTPRequestHandler* createRequestHandler(const Poco::Net::HTTPServerRequest&) override {
        // Poco takes ownership and deletes the handler after the request.
        return new Handler(owner_);
    }

private:
    HttpFixture* owner_;
};

} // namespace

HttpFixture::HttpFixture() {
    // Port 0 lets the system choose a free port, which is read back for BaseUrl, so fixtures
    // running side by side do not collide.
    Poco::Net::ServerSocket socket(Poco::Net::SocketAddress("127.0.0.1", 0));
    port_ = socket.address().port();
    auto params = new Poco::Net::HTTPServerParams;
    params->setMaxThreads(4);
    params->setKeepAlive(false);
    // The server takes over the factory and the parameters, so neither is deleted here.
    server_ = std::make_unique<Poco::Net::HTTPServer>(new Factory(this), socket, params);
    server_->start();
}

HttpFixture::~HttpFixture() {
    server_->stopAll(true);
}

std::string HttpFixture::BaseUrl() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}

void HttpFixture::Set(const std::string& path, const Route& route) {
    std::lock_guard<std::mutex> lock(mutex_);
    routes_[path] = route;
}

int HttpFixture::Requests(const std::string& path) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = requests_.find(path);
    return it == requests_.end() ? 0 : it->second;
}

Route HttpFixture::Take(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Counted before the lookup, so requests for unknown paths show up in Requests as well.
    ++requests_[path];
    auto it = routes_.find(path);
    if (it == routes_.end()) {
        Route missing;
        missing.status = 404;
        missing.body = "not here";
        return missing;
    }
    return it->second;
}

} // namespace wzupdatetest
