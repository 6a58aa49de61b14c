/*
 * Keeps a last-error code for each thread and turns error codes into English sentences.
 * SetLastError stores the code and GetLastError returns it on the same thread; ErrorText works
 * only from its argument and never looks at the stored value, so a caller that wants the text of
 * the last error passes the one to the other. The driver store functions return their codes
 * directly, so their result has to be taken from the return value.
 */
#include "platform/WinError.h"

namespace platform {

namespace {
// One copy for each thread, starting at 0: a code set on a worker thread is not seen by the thread
// that waits for it, and must be handed over explicitly. No lock is needed for the same reason.
thread_local uint32_t t_lastError = 0;
}

// Reading does not reset the code, so it stays until the same thread stores another. Read it
// before calling anything that may itself call SetLastError.
uint32_t GetLastError() {
    return t_lastError;
}

// Nothing here clears the code on success; a function whose callers test GetLastError after a
// success has to store 0 itself.
void SetLastError(uint32_t error) {
    t_lastError = error;
}

const char* ErrorText(uint32_t error) {
    // Each text is a string literal, so the pointer stays valid for the life of the program and
    // must not be freed. Every case needs a distinct value, since two constants with the same
    // number do not compile.
    switch (error) {
    case kErrorSuccess:
        return "The operation completed successfully.";
    case kErrorInvalidFunction:
        return "Incorrect function.";
    // Also the answer of GetDeviceDriver for a device without a driver entry, where no file is
    // involved.
    case kErrorFileNotFound:
        return "The system cannot find the file specified.";
    case kErrorPathNotFound:
        return "The system cannot find the path specified.";
    case kErrorAccessDenied:
        return "Access is denied.";
    case kErrorInvalidHandle:
        return "The handle is invalid.";
    case kErrorNotEnoughMemory:
        return "Not enough memory resources are available to process this command.";
    case kErrorInvalidData:
        return "The data is invalid.";
    case kErrorWriteProtect:
        return "The media is write protected.";
    case kErrorNotReady:
        return "The device is not ready.";
    case kErrorGenFailure:
        return "A device attached to the system is not functioning.";
    case kErrorNotSupported:
        return "The request is not supported.";
    case kErrorIoDevice:
        return "The request could not be performed because of an I/O device error.";
    case kErrorDeviceNotConnected:
        return "The device is not connected.";
    // The driver store gives this code for flag bits outside its known mask.
    case kErrorInvalidParameter:
        return "The parameter is incorrect.";
    case kErrorBrokenPipe:
        return "The pipe has been ended.";
    case kErrorDiskFull:
        return "There is not enough space on the disk.";
    case kErrorSemTimeout:
        return "The semaphore timeout period has expired.";
    case kErrorInsufficientBuffer:
        return "The data area passed to a system call is too small.";
    case kErrorInvalidName:
        return "The filename, directory name, or volume label syntax is incorrect.";
    case kErrorBadPathname:
        return "The specified path is invalid.";
    // Preinstalling a package that is already in the driver store ends with this code too,
    // although the text speaks of a file; the install functions carry on after it.
    case kErrorAlreadyExists:
        return "Cannot create a file when that file already exists.";
    case kErrorPipeBusy:
        return "All pipe instances are busy.";
    case kErrorNoData:
        return "The pipe is being closed.";
    case kErrorPipeNotConnected:
        return "No process is on the other end of the pipe.";
    case kErrorMoreData:
        return "More data is available.";
    case kWaitTimeout:
        return "The wait operation timed out.";
    // InstallDriverPackage returns this code when every matching device kept a newer driver, so
    // the text alone does not explain that outcome.
    case kErrorNoMoreItems:
        return "No more data is available.";
    case kErrorPipeConnected:
        return "There is a process on other end of the pipe.";
    case kErrorOperationAborted:
        return "The I/O operation has been aborted.";
    case kErrorBadDb:
        return "The configuration registry database is corrupt.";
    case kErrorBadKey:
        return "The configuration registry key is invalid.";
    case kErrorCantRead:
        return "The configuration registry key could not be read.";
    case kErrorCantWrite:
        return "The configuration registry key could not be written.";
    case kErrorServiceRequestTimeout:
        return "The service did not respond to the start or control request in a timely fashion.";
    case kErrorInvalidServiceControl:
        return "The requested control is not valid for this service.";
    case kErrorServiceDisabled:
        return "The service cannot be started, either because it is disabled or because it has no enabled devices "
               "associated with it.";
    case kErrorServiceAlreadyRunning:
        return "An instance of the service is already running.";
    case kErrorServiceDoesNotExist:
        return "The specified service does not exist as an installed service.";
    case kErrorServiceCannotAcceptControl:
        return "The service cannot accept control messages at this time.";
    case kErrorServiceNotActive:
        return "The service has not been started.";
    case kErrorFailedServiceControllerConnect:
        return "The service process could not connect to the service controller.";
    case kErrorProcessAborted:
        return "The process terminated unexpectedly.";
    case kErrorServiceMarkedForDelete:
        return "The specified service has been marked for deletion.";
    case kErrorServiceExists:
        return "The specified service already exists.";
    case kErrorCancelled:
        return "The operation was canceled by the user.";
    case kErrorNoSystemResources:
        return "Insufficient system resources exist to complete the requested service.";
    case kErrorTimeout:
        return "This operation returned because the timeout period expired.";
    case kErrorInvalidPrinterName:
        return "The printer name is invalid.";
    case kErrorUnknownPrinterDriver:
        return "The printer driver is unknown.";
    case kErrorModNotFound:
        return "The specified module could not be found.";
    case kErrorProcNotFound:
        return "The specified procedure could not be found.";
    case kErrorBadExeFormat:
        return "The file is not a valid application.";
    case kErrorDirectory:
        return "The directory name is invalid.";
    case kErrorNoAssociation:
        return "No application is associated with the specified file for this operation.";
    case kErrorResourceTypeNotFound:
        return "The specified resource type cannot be found in the image file.";
    case kErrorNetnameDeleted:
        return "The specified network name is no longer available.";
    case kErrorBadNetName:
        return "The network name cannot be found.";
    case kErrorConnectionRefused:
        return "The remote computer refused the network connection.";
    case kErrorBadPipe:
        return "The pipe state is invalid.";
    case kErrorBusy:
        return "The requested resource is in use.";
    case kErrorInvalidPrinterState:
        return "The state of the printer is invalid.";
    case kErrorPrintCancelled:
        return "Your file waiting to be printed was deleted.";
    case kErrorUnknownPort:
        return "The specified port is unknown.";
    case kErrorInvalidLevel:
        return "The system call level is not correct.";
    case kErrorExceptionInService:
        return "An exception occurred in the service when handling the control request.";
    case kErrorBadConfiguration:
        return "The configuration data for this product is corrupt.";
    // Codes without a case share this text and the result is never null; the number has to be
    // logged beside it if they are to be told apart.
    default:
        return "Unknown error.";
    }
}

} // namespace platform
