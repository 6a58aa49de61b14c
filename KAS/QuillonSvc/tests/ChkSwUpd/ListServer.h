#pragma once
// A loopback HTTP server for the software-update tests: serves "/KAS/check.xml" with a body, a status and an
// optional hold (the answer's first bytes go out, the rest waits until Release). Records when each request came.
#include <Poco/Net/HTTPServer.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace chkswtest {

class ListServer {
public:
    ListServer();
    ~ListServer();

    // "http://127.0.0.1:<port>/KAS"
    std::string BaseUrl() const;
    void Serve(const std::string& body, int status = 200);
    // The next answers send their first bytes, then wait (at most 10 s) until Release.
    void Hold();
    void Release();
    // Requests seen so far, and when.
    int Requests() const;
    std::vector<std::chrono::steady_clock::time_point> RequestTimes() const;
    // Waits up to timeoutMs until at least count requests have come in (for a held answer: are being held).
    bool WaitRequests(int count, int timeoutMs) const;

    // Called by the handler.
    void Answer(const std::string& path, std::ostream& out, int* status, std::string* body, bool* hold);
    void WaitRelease();

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::string body_;
    int status_ = 200;
    bool hold_ = false;
    bool released_ = false;
    std::vector<std::chrono::steady_clock::time_point> times_;
    std::unique_ptr<Poco::Net::HTTPServer> server_;
    unsigned short port_ = 0;
};

// A component list with one suite entry for "KAS" of the given version.
std::string ListWithVersion(const std::string& version, const std::string& changelog = "Fixes");

} // namespace chkswtest
