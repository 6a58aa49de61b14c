#pragma once
// Error numbers of the platform layer. They keep the values the suite's programs were designed against, so
// that codes written to logs, records and pipes mean the same thing on every machine.
#include <cstdint>

namespace platform {

constexpr uint32_t kErrorSuccess = 0;
constexpr uint32_t kErrorInvalidFunction = 1;
constexpr uint32_t kErrorFileNotFound = 2;
constexpr uint32_t kErrorPathNotFound = 3;
constexpr uint32_t kErrorAccessDenied = 5;
constexpr uint32_t kErrorInvalidHandle = 6;
constexpr uint32_t kErrorNotEnoughMemory = 8;
constexpr uint32_t kErrorInvalidData = 13;
constexpr uint32_t kErrorWriteProtect = 19;
constexpr uint32_t kErrorNotReady = 21;
constexpr uint32_t kErrorWriteFault = 29;
constexpr uint32_t kErrorReadFault = 30;
constexpr uint32_t kErrorGenFailure = 31;
constexpr uint32_t kErrorNotSupported = 50;
constexpr uint32_t kErrorFileExists = 80;
constexpr uint32_t kErrorInvalidParameter = 87;
constexpr uint32_t kErrorBrokenPipe = 109;
constexpr uint32_t kErrorDiskFull = 112;
constexpr uint32_t kErrorSemTimeout = 121;
constexpr uint32_t kErrorInsufficientBuffer = 122;
constexpr uint32_t kErrorInvalidName = 123;
constexpr uint32_t kErrorBadPathname = 161;
constexpr uint32_t kErrorAlreadyExists = 183;
constexpr uint32_t kErrorPipeBusy = 231;
constexpr uint32_t kErrorNoData = 232;
constexpr uint32_t kErrorPipeNotConnected = 233;
constexpr uint32_t kErrorMoreData = 234;
constexpr uint32_t kWaitTimeout = 258;
constexpr uint32_t kErrorNoMoreItems = 259;
constexpr uint32_t kErrorPipeConnected = 535;
constexpr uint32_t kErrorPipeListening = 536;
constexpr uint32_t kErrorOperationAborted = 995;
constexpr uint32_t kErrorIoPending = 997;
constexpr uint32_t kErrorBadDb = 1009;
constexpr uint32_t kErrorBadKey = 1010;
constexpr uint32_t kErrorCantRead = 1012;
constexpr uint32_t kErrorCantWrite = 1013;
constexpr uint32_t kErrorKeyDeleted = 1018;
constexpr uint32_t kErrorServiceRequestTimeout = 1053;
constexpr uint32_t kErrorServiceAlreadyRunning = 1056;
constexpr uint32_t kErrorServiceDisabled = 1058;
constexpr uint32_t kErrorServiceDoesNotExist = 1060;
constexpr uint32_t kErrorServiceCannotAcceptControl = 1061;
constexpr uint32_t kErrorServiceNotActive = 1062;
constexpr uint32_t kErrorFailedServiceControllerConnect = 1063;
constexpr uint32_t kErrorProcessAborted = 1067;
constexpr uint32_t kErrorServiceMarkedForDelete = 1072;
constexpr uint32_t kErrorServiceExists = 1073;
constexpr uint32_t kErrorCancelled = 1223;
constexpr uint32_t kErrorNoSystemResources = 1450;
constexpr uint32_t kErrorTimeout = 1460;
constexpr uint32_t kErrorInvalidPrinterName = 1801;
constexpr uint32_t kErrorInvalidEnvironment = 1805;
constexpr uint32_t kErrorUnknownPrinterDriver = 1797;
constexpr uint32_t kErrorInvalidPrinterCommand = 1803;
constexpr uint32_t kErrorPrinterAlreadyExists = 1802;
constexpr uint32_t kErrorInvalidDatatype = 1804;
constexpr uint32_t kErrorUnknownPrintMonitor = 3000;
constexpr uint32_t kErrorPrinterDriverInUse = 3001;
constexpr uint32_t kErrorPrintMonitorAlreadyInstalled = 3006;
constexpr uint32_t kErrorPrintMonitorInUse = 3008;
constexpr uint32_t kErrorBusy = 170;
constexpr uint32_t kErrorInvalidPrinterState = 1906;
constexpr uint32_t kErrorPrintCancelled = 63;
constexpr uint32_t kErrorUnknownPort = 1796;
constexpr uint32_t kErrorInvalidLevel = 124;
constexpr uint32_t kErrorModNotFound = 126;
constexpr uint32_t kErrorProcNotFound = 127;
constexpr uint32_t kErrorBadExeFormat = 193;
constexpr uint32_t kErrorDirectory = 267;
constexpr uint32_t kErrorNoAssociation = 1155;
constexpr uint32_t kErrorIoDevice = 1117;
constexpr uint32_t kErrorDeviceNotConnected = 1167;
constexpr uint32_t kErrorNotFound = 1168;
constexpr uint32_t kErrorResourceTypeNotFound = 1813;
constexpr uint32_t kErrorBadPipe = 230;
constexpr uint32_t kErrorNetnameDeleted = 64; // the printer link was lost
constexpr uint32_t kErrorBadNetName = 67;     // a host name that does not resolve
constexpr uint32_t kErrorConnectionRefused = 1225;
constexpr uint32_t kErrorInvalidServiceControl = 1052;
constexpr uint32_t kErrorExceptionInService = 1064;   // a service's run ended by an exception
constexpr uint32_t kErrorBadConfiguration = 1610;     // a program's configuration data is unusable
constexpr uint32_t kErrorServiceSpecificError = 1066; // the service's own exit code is in the status record

// Wait results.
constexpr uint32_t kWaitObject0 = 0;
constexpr uint32_t kWaitAbandoned0 = 0x80;
constexpr uint32_t kWaitFailed = 0xFFFFFFFF;
constexpr uint32_t kInfinite = 0xFFFFFFFF;

// The calling thread's last error, as the platform calls of this layer leave it.
uint32_t GetLastError();
void SetLastError(uint32_t error);

// "The system cannot find the file specified." style text for a code, for log lines.
const char* ErrorText(uint32_t error);

} // namespace platform
