#pragma once
// The service's picture of one printer the centre knows: its identity from the printer list, its latest status
// and its pending printer event from its own notification stream.
#include <cstdint>
#include <string>

namespace Tarn {

// The pending printer event of a device: inactive with every value -1 when none.
struct DeviceEvent {
    bool active = false;
    int32_t eventID = -1;
    int32_t buttonID1 = -1;
    int32_t buttonID2 = -1;
    int32_t buttonID3 = -1;
    int32_t applicationID1 = -1;
    int32_t applicationID2 = -1;
    int32_t applicationID3 = -1;
    int32_t applicationID4 = -1;
};

// The message code of a printer that is not supervised.
constexpr int32_t kMessagePrinterNotSupervised = 200;

class IDeviceItemManager {
public:
    virtual ~IDeviceItemManager() = default;
    // Stores the identity and starts the device's notification client; false (identity cleared) when the
    // client cannot start, or when already initialised (the first identity stays).
    virtual bool Initialize(int32_t printerDrvTypeID, int32_t printerPortTypeID, const std::string& printerName,
                            const std::string& printerID) = 0;
    virtual int32_t GetPrinterDrvTypeID() const = 0;
    virtual int32_t GetPrinterPortTypeID() const = 0;
    virtual std::string GetPrinterName() const = 0;
    virtual std::string GetPrinterID() const = 0;
    // (criticityLevel, messageID) of the latest status change; (-1, 200) before any. Thread-safe.
    virtual void GetState(int32_t* criticityLevel, int32_t* messageID) const = 0;
    // The pending printer event. Thread-safe.
    virtual void GetEvent(DeviceEvent* event) const = 0;
    // Answers the pending event with a button code (13, 16, 19); false when not initialised or not raised.
    virtual bool RaiseDeviceEvent(int32_t buttonCode) = 0;
};

} // namespace Tarn
