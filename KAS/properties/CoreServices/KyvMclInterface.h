#pragma once
// The printer link the settings library writes through, over one of the plug-in's own printer connections:
// direct ("kyvsdk") or through the centre service ("quillon"), for one named printer.
#include "IKyvMclInterface.h"

#include <QString>

#include <memory>

namespace quillonUI1 {
class ILogger;
}

namespace coreservices {

class IDeviceCommunicationManager;

class KyvMclInterface : public IKyvMclInterface {
public:
    // Makes and initializes the connection of that key; without one every operation fails.
    KyvMclInterface(quillonUI1::ILogger* logger, const QString& key, const QString& printerName);
    // Deletes the connection, which closes a session still open.
    ~KyvMclInterface() override;
    KyvMclInterface(const KyvMclInterface&) = delete;
    KyvMclInterface& operator=(const KyvMclInterface&) = delete;

    // Opens the session on the printer, without stop event, request flag 1.
    bool Open() override;
    bool Close() override;
    // Sets the connection's command time-out (kept for later commands), then sends.
    bool SendCommand(const char* command, int commandLength, char* answer, int answerSize, int* answerLength,
                     int timeoutMs) override;
    bool IsQuillonConnection() override { return quillon_; }

private:
    QString printerName_;
    bool quillon_;
    std::unique_ptr<IDeviceCommunicationManager> manager_;
};

// A new interface for the caller for the key "kyvsdk" or "quillon" (exactly as written), else null.
std::unique_ptr<IKyvMclInterface> CreateKyvMclInterface(quillonUI1::ILogger* logger, const QString& key,
                                                        const QString& printerName);

} // namespace coreservices
