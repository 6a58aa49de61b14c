#pragma once
// The device-communication service ("SvcDeviceCom01", service type "DeviceCom01"): the device-action widgets'
// printer traffic. Every request is an M_SETVALUE whose one parameter is a function request (2000 to 2150):
// - 2000 to 2006 drive a long-lived raw link (always direct, "kyvsdk");
// - 2100 to 2103 send a prompted command, eject, a print-head key or a firmware image, 2104 and 2105 read and
//   write the magnetic tracks, 2050 to 2052 push settings, 2150 reads the printer's options; each of them
//   over a connection of its own (through the centre service when the printer is supervised), and, for a
//   printer the centre service does not supervise, inside the error-management bracket (the printer's value
//   saved, set to 2 and restored). A prompted reset ("Srs") that the printer answered "OK" is not followed by
//   the restore: the printer restarts at once, dropping the connection, and starts again with its own value.
// The answer body holds one text value.
//
// One request at a time on the caller's thread; printer traffic blocks it. No lock, no thread.
#include "BehaviorCodes.h"
#include "KyvSetting.h"
#include "ServiceLog.h"
#include "ServiceManagerBase.h"

#include <QByteArray>

#include <cstdint>
#include <functional>
#include <memory>

class BehaviorBodyMsg;
class ITransversalServicesProvider;

namespace coreservices {

class IDeviceCommunicationManager;

class DeviceCom01ServiceManager : public ServiceManagerBase {
public:
    // provider: the host context, not owned. The parameter lists are parallel (the services file's entry).
    // next: a manager that executes every successful request again (owned, may be null).
    DeviceCom01ServiceManager(ITransversalServicesProvider* provider, const QStringList& paramNames,
                              const QStringList& paramValues, IServiceManager* next);
    // Deletes the raw link (closing it when open) and the next manager.
    ~DeviceCom01ServiceManager() override;
    DeviceCom01ServiceManager(const DeviceCom01ServiceManager&) = delete;
    DeviceCom01ServiceManager& operator=(const DeviceCom01ServiceManager&) = delete;

    // True once the three connector descriptions are given, the next manager is initialised and the raw link
    // is made.
    bool Initialize() override;
    bool IsInitialized() const override { return initialized_ == 1; }

    static FunctionRequest ParseFunctionRequest(const QString& text) {
        return coreservices::ParseFunctionRequest(text);
    }

    bool IsSupervised() const { return supervised_; }
    uint32_t GetPromptTimeout() const { return promptTimeout_; }

    // The largest raw command reply, raw status buffer and firmware image a request may ask for.
    static constexpr uint32_t kMaxRawAnswer = 64 * 1024;
    static constexpr uint32_t kMaxRawStatus = 4 * 1024;
    static constexpr uint32_t kMaxFirmware = 64 * 1024 * 1024;

    // The frame of a firmware image: ESC "Df;" length ";", the bytes, ";", their XOR, CR, ".".
    static QByteArray FirmwareFrame(const QByteArray& image);

public slots:
    void OnNotification(QString serviceType, int notificationType, QStringList valuesList) override;

private:
    ComponentLog Log() const override;
    bool HandleRequest(BehaviorBodyMsg& body, const QStringList& headerKeys, const QStringList& headerValues) override;
    IServiceManager* NextManager() const override { return next_.get(); }
    void LogOperation(const char16_t* name) const;

    bool RunFunction(BehaviorBodyMsg& body);
    bool Open(BehaviorBodyMsg& body, const FunctionRequest& request);
    bool SendRawCommand(BehaviorBodyMsg& body, const FunctionRequest& request);
    bool GetRawStatus(BehaviorBodyMsg& body, const FunctionRequest& request);
    bool GetOption(BehaviorBodyMsg& body, const FunctionRequest& request);
    bool SendPromptingCommand(BehaviorBodyMsg& body, const FunctionRequest& request);
    bool EjectClear(BehaviorBodyMsg& body, const FunctionRequest& request);
    bool ChangePkn(BehaviorBodyMsg& body, const FunctionRequest& request);
    bool UploadFirmware(BehaviorBodyMsg& body, const FunctionRequest& request);
    bool SyncSettings(BehaviorBodyMsg& body, const FunctionRequest& request, bool one);
    bool SyncMagneticSettings(BehaviorBodyMsg& body, const FunctionRequest& request);
    bool ReadMagnetic(BehaviorBodyMsg& body, const FunctionRequest& request);
    bool WriteMagnetic(BehaviorBodyMsg& body, const FunctionRequest& request);
    // Runs the work on the printer's settings, read through the selected readers: false without running it
    // when the printer link, the handle or the read cannot be had.
    bool WithSettings(const FunctionRequest& request, const std::function<bool(KyvSettingHandle)>& work) const;
    // Pushes the magnetic settings that are not switched off; false at the first failed push.
    static bool PushMagneticSettings(KyvSettingHandle handle);

    // The temporary connection on the printer: made with the connection key, initialised and opened, the
    // work run, closed and deleted. False without running the work when the connection cannot be had.
    bool WithConnection(const QString& printerName,
                        const std::function<void(IDeviceCommunicationManager&)>& work) const;
    // The error-management bracket around the commands (only when not supervised): false when the value
    // could not be saved or set to 2 (the commands are then not run). restore tells afterwards whether the
    // saved value is written back; *restored is false when that write failed. When the commands failed and the
    // write could not even go over this connection (it takes nothing more after a command the printer never
    // answered), *unsent is the saved value, for RestoreOnAFreshConnection once this one is closed; otherwise
    // it is left as it was.
    bool Bracketed(IDeviceCommunicationManager& connection, int timeoutMs, const std::function<bool()>& commands,
                   const std::function<bool()>& restore, bool* restored, int* unsent) const;
    // WithConnection and Bracketed together: the commands run on the temporary connection inside the bracket,
    // and a write-back its connection could not send follows over a fresh one (RestoreOnAFreshConnection).
    // Bracketed's result; false also when the connection cannot be had.
    bool WithBracket(const QString& printerName, int timeoutMs,
                     const std::function<bool(IDeviceCommunicationManager&)>& commands,
                     const std::function<bool()>& restore, bool* restored) const;
    // The magnetic sequence inside the bracket: "Ss" answered "OK", the tracks' exchanges, then "Ste" (sent
    // whenever "Ss" was taken) answered "OK". The tracks' result, false also when one of the others fails.
    bool InMagneticSequence(const QString& printerName, int timeoutMs,
                            const std::function<bool(IDeviceCommunicationManager&)>& tracks) const;
    // Writes back an error-management value that its own connection could not (unsent from Bracketed; nothing
    // when it is negative) over a connection of its own, so that the printer does not keep the bracket's value
    // until it restarts. The request's outcome stays what it was.
    void RestoreOnAFreshConnection(const QString& printerName, int unsent) const;
    // One printer exchange of ESC text CR within commandRoom bytes and a reply of replyRoom bytes: false
    // when the framed command does not fit (nothing is sent) or SendCommand fails; *reply the reply text.
    static bool Exchange(IDeviceCommunicationManager& connection, const QString& text, int commandRoom, int replyRoom,
                         int timeoutMs, QString* reply);

    int initialized_ = 0;
    ITransversalServicesProvider* provider_;
    std::unique_ptr<IServiceManager> next_;
    std::unique_ptr<IDeviceCommunicationManager> link_;
    uint32_t promptTimeout_ = 120000;
    QString connectors_;
    QString reader_;
    QString writer_;
    bool supervised_;
};

} // namespace coreservices
