#pragma once
// The service-wide manager of print sessions and jobs, published in the context registry under "ServicePrint"
// while the service runs. Created by its factory with the configuration lists, made ready by Initialize,
// deleted by the service application after the servers have stopped.
//
// A session belongs to one device (the printer's name, compared byte for byte) and carries a job ID. Every
// session operation returns a result code ("0" success, otherwise a key of the error table) and fills out,
// which it empties first. Thread-safe: requests arrive on several threads; a session busy with one request
// answers "1702" to another at once.
#include <cstdint>
#include <string>
#include <vector>

namespace Tarn {

// Faces and panels of a session's images.
constexpr int kFaceFront = 1;
constexpr int kFaceBack = 2;
constexpr int kPanelColor = 1;
constexpr int kPanelResin = 2;
constexpr int kPanelVarnish = 3;

class IServicePrintManager {
public:
    virtual ~IServicePrintManager() = default;
    // Makes the manager ready; false when it cannot serve (the service does not start then).
    virtual bool Initialize() = 0;
    // Opens a session with a new job ID ("JOB" and six digits), written to out.
    virtual std::string BeginSession(const std::string& device, std::string& out) = 0;
    // Opens a session under the caller's job ID.
    virtual std::string BeginSessionEx(const std::string& device, const std::string& jobId, std::string& out) = 0;
    // Ends the session and deletes its files; out "OK".
    virtual std::string EndSession(const std::string& jobId, std::string& out) = 0;
    virtual std::string EndSessionEx(const std::string& device, std::string& out) = 0;
    // The device's job ID.
    virtual std::string GetSession(const std::string& device, std::string& out) = 0;
    // Stores the print settings "key=value;key=value"; out "OK".
    virtual std::string Set(const std::string& jobId, const std::string& settings, std::string& out) = 0;
    // Stores the image of a face and panel, bytes as received; out "OK".
    virtual std::string SetBitmap(const std::string& jobId, int face, int panel, const std::vector<uint8_t>& image,
                                  std::string& out) = 0;
    // Renders the session's settings and images into a job and delivers it to the device; out "OK".
    virtual std::string Print(const std::string& jobId, std::string& out) = 0;
};

} // namespace Tarn
