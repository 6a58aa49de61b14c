#pragma once
// A loopback HTTP server for the update wizard's tests, grown from the centre service's list server: each path
// answers with a status, a body, an optional "Location", and may send its body in pieces with pauses
// (trickle) or stop after some bytes and close the connection (cut). Counts the requests per path.
#include <Poco/Net/HTTPServer.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace wzupdatetest {

struct Route {
    int status = 200;
    std::string body;
    std::string location;                // sent as "Location" when not empty
    size_t pieceSize = 0;                // >0: the body goes out in pieces of this size ...
    int pauseMs = 0;                     // ... with this pause between them
    size_t cutAfter = std::string::npos; // the connection closes after this many body bytes
};

class HttpFixture {
public:
    HttpFixture();
    ~HttpFixture();

    // "http://127.0.0.1:<port>"
    std::string BaseUrl() const;
    void Set(const std::string& path, const Route& route);
    int Requests(const std::string& path) const;
    // Called by the handler: the route of a path (a 404 when unknown), counted.
    Route Take(const std::string& path);

private:
    mutable std::mutex mutex_;
    std::map<std::string, Route> routes_;
    std::map<std::string, int> requests_;
    std::unique_ptr<Poco::Net::HTTPServer> server_;
    unsigned short port_ = 0;
};

} // namespace wzupdatetest
