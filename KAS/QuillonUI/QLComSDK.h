#pragma once
// A client of the centre service's broker pipe "\\.\pipe\ExtCom" + printer ID, SDK flow 2: open a session
// on a supervised printer, write to it and read its replies in 1024-byte chunks, read its 32-byte raw
// status, close the session, and switch the service's supervision of a printer. Every operation makes its
// own connection and blocks the calling thread for the whole exchange (up to about 9 s of open retries
// while the pipe is missing). One thread at a time; failures return 0.
#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace platform {
class Event;
}
namespace centrepipes {
struct SDKComMessage;
} // namespace centrepipes

namespace quillonUI1 {

class ILogger;

class IQLComSDK {
public:
    virtual int OpenPrn(const QString& printerName, const QString& suffix, int flag, int parameterA,
                        int parameterB) = 0;
    virtual int ClosePrn(const QString& suffix) = 0;
    virtual int WritePrn(const uint8_t* data, int length, const QString& suffix) = 0;
    // The reply's full length goes to *length even when it exceeds capacity; capacity bytes are copied.
    virtual int ReadPrn(uint8_t* buffer, int capacity, int* length, const QString& suffix) = 0;
    virtual int ReadStatusPrn(uint8_t* status32, const QString& suffix, int argument1, int argument2) = 0;
    virtual void SetPrnCmdTimeout(int milliseconds) = 0;
    virtual int GetPrnCmdTimeout() = 0;
    virtual int GetSessionID() = 0;
    virtual int SetPrinterWatch(const QString& printerName, int enable) = 0;
    virtual ~IQLComSDK() = default;
};

class QLComSDK : public IQLComSDK {
public:
    static const QString kPipePrefix;
    // The largest reply a read takes: the broker's own limit on a transfer.
    static constexpr uint32_t kMaxTransfer = 16u * 1024 * 1024;

    explicit QLComSDK(ILogger* logger);
    ~QLComSDK() override;

    int OpenPrn(const QString& printerName, const QString& suffix, int flag, int parameterA, int parameterB) override;
    int ClosePrn(const QString& suffix) override;
    int WritePrn(const uint8_t* data, int length, const QString& suffix) override;
    int ReadPrn(uint8_t* buffer, int capacity, int* length, const QString& suffix) override;
    int ReadStatusPrn(uint8_t* status32, const QString& suffix, int argument1, int argument2) override;
    void SetPrnCmdTimeout(int milliseconds) override;
    int GetPrnCmdTimeout() override;
    int GetSessionID() override;
    int SetPrinterWatch(const QString& printerName, int enable) override;

    // The pipe of a printer, or empty when its ID cannot be read (overridable by tests through the name).
    static QString PipeNameOf(const QString& printerName);

private:
    void CommonFields(centrepipes::SDKComMessage& record, const QString& suffix) const;
    bool ExecuteCmd(centrepipes::SDKComMessage& record);
    bool ExecuteWriteCmd(centrepipes::SDKComMessage& record, const uint8_t* data, int length);
    bool ExecuteReadCmd(centrepipes::SDKComMessage& record, uint8_t* buffer, int capacity, int* length);

    ILogger* logger_;
    int open_ = 0;
    int sessionFlag_ = 1;
    int sessionId_ = -1;
    int parameterA_ = 0;
    int parameterB_ = 0;
    int commandTimeout_ = 1000;
    QString pipeName_;
};

class FactoryQLComSDK {
public:
    // A new link to the centre service; null when it cannot be allocated.
    static std::unique_ptr<IQLComSDK> Build(ILogger* logger);
};

// The session stop event "Global\KyvSDKSE" + suffix that the service waits on while it serves a request;
// null when the suffix has 32 characters or more. The Set/Reset/Close helpers return 0 for null.
std::unique_ptr<platform::Event> CreateSessionStopEvent(const QString& suffix);
int SetSessionStopEvent(platform::Event* event);
int ResetSessionStopEvent(platform::Event* event);
int CloseSessionStopEvent(std::unique_ptr<platform::Event>& event);

} // namespace quillonUI1
