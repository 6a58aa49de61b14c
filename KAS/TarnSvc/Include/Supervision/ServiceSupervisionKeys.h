#pragma once
// Configuration keys of the supervision manager beyond those in TarnKeys.h: the device types and the
// notification addresses' defaults.
#include <string>

namespace Tarn {

// Device type n (1..devicetypenb): its driver name and driver type ID ("%d" stands for n).
constexpr const char* kKeySupervisionDeviceTypeDrvName = "ServiceSupervisionManager.devicetype%ddrvname";
constexpr const char* kKeySupervisionDeviceTypeDrvId = "ServiceSupervisionManager.devicetype%ddrvid";
constexpr const char* kDefaultDeviceTypeDrvName = "Kyvern Unknown";
// Device types beyond this count are not read (a mistyped count must not stall the start-up).
constexpr int kMaxDeviceTypes = 1000;

// Both notification clients (the printer list and the device states) read the centre's notification pipe,
// "\\.\pipe\QUILLON_NOTIFICATION" + the centre's unique ID, unless the configuration names another.
constexpr const char* kDefaultNotificationServerAddress = "QUILLON_NOTIFICATION";

// The key of device type n.
std::string DeviceTypeKey(const char* pattern, int n);

} // namespace Tarn
