/*
 * KyvMcl: the device manager library. A program that does not go through the centre service drives one card
 * printer directly with it: open a link, claim the printer under a session number so that other programs keep
 * off, send printer commands and read their answers, read and decode the printer's 32-byte raw status,
 * release, reset and close. The printer is reached through portmem; the library logs through KyvBase_PrintLog.
 *
 * Usable from C (C11: wide texts are UTF-16, char16_t of <uchar.h>) and C++.
 *
 * Conventions of every call:
 * - Results are 1 for success and 0 for failure unless said otherwise; the reason of a failure is the
 *   device's last error (KyvMcl_DeviceManager_GetLastError, codes KYVMCL_ERROR_*).
 * - Every call accepts a null handle, and a handle that is not (or no longer) one of this process's open
 *   devices, and then returns its failure value without doing anything.
 * - A device handle is meant for one thread at a time; the library does not lock per handle. Stop events may
 *   be signalled from any thread or process.
 * - Calls that talk to the printer block for at most their time-outs (status read 3000 ms, claim and release
 *   commands 5000 ms, reset command 30000 ms, a command the caller's time-out); a signalled stop event ends
 *   them at once with KYVMCL_ERROR_NO_COMMUNICATION.
 * - Nothing throws across this interface.
 */
#ifndef KYVMCL_H
#define KYVMCL_H

#include <uchar.h>

#ifdef __cplusplus
namespace KyvMclInternal {
class DeviceSupervisor;
}
namespace platform {
class Waitable;
}
class IKyvMclInterface;
/* A device handle: from KyvMcl_DeviceManager_OpenDevice to KyvMcl_DeviceManager_CloseDevice. */
typedef KyvMclInternal::DeviceSupervisor* KyvMclDeviceHandle;
/* An event handle: a platform::Waitable (platform/Event.h); the same type as portmem's TombleEvent. */
typedef platform::Waitable* KyvMclEventHandle;
extern "C" {
#else
typedef struct KyvMclDeviceSupervisor* KyvMclDeviceHandle;
typedef struct TombleWaitable* KyvMclEventHandle;
typedef struct IKyvMclInterface IKyvMclInterface;
#endif

#if defined(__GNUC__)
#define KYVMCL_API __attribute__((visibility("default")))
#else
#define KYVMCL_API
#endif

/* Device states (KyvMcl_DeviceManager_GetDeviceState). */
#define KYVMCL_STATE_OPEN 0               /* link open, printer not claimed by this handle */
#define KYVMCL_STATE_CLAIMED 1            /* claimed: commands and status reads allowed */
#define KYVMCL_STATE_COMMUNICATION_LOST 2 /* an exchange failed or the claim was lost: reset or close */
#define KYVMCL_STATE_CLOSED 3             /* no link */

/* Last error codes (KyvMcl_DeviceManager_GetLastError). */
#define KYVMCL_ERROR_NONE 0
#define KYVMCL_ERROR_NULL_HANDLE 1      /* returned by GetLastError for a null or unknown handle only */
#define KYVMCL_ERROR_BAD_STATE 2        /* operation not allowed in the device state */
#define KYVMCL_ERROR_BUFFER_SIZE 3      /* raw status buffer not 32 bytes, answer buffer below 512 bytes */
#define KYVMCL_ERROR_NO_COMMUNICATION 4 /* link missing, I/O failure, time-out or stop event */
#define KYVMCL_ERROR_BAD_SESSION 5      /* session number outside 3 to 65535 */
#define KYVMCL_ERROR_CLAIM_LOST 6       /* the printer no longer shows this handle's claim and session */
#define KYVMCL_ERROR_ALREADY_CLAIMED 7  /* another program holds the printer */
#define KYVMCL_ERROR_DEVICE_NOT_FOUND 8 /* the printer could not be opened (also: name too long) */
#define KYVMCL_ERROR_BAD_ANSWER 9       /* the printer answered something other than "OK" */
#define KYVMCL_ERROR_INVALID_STATUS 10  /* the status read gave no valid status */
#define KYVMCL_ERROR_NOT_INITIALIZED 11 /* the device's low layer is not initialized */

/* Size of the raw status (KyvMcl_DeviceStatus_GetRawPrinterStatus) and smallest command answer buffer. */
#define KYVMCL_RAW_STATUS_SIZE 32
#define KYVMCL_MIN_ANSWER_SIZE 512
/* Longest printer name, in UTF-16 units without the terminator. */
#define KYVMCL_MAX_PRINTER_NAME 220
/* Longest stop-event name, in UTF-16 units without the terminator ("Local\" or "Global\" included). */
#define KYVMCL_MAX_EVENT_NAME 260
/* Most stop events one device takes. */
#define KYVMCL_MAX_STOP_EVENTS 64

/* "3.20.0.254", static text. */
KYVMCL_API const char* KyvMcl_GetVersion(void);
/* The same version as UTF-16, static text. */
KYVMCL_API const char16_t* KyvMcl_GetVersionW(void);

/*
 * Makes a device for the spooler printer of that name (zero-terminated UTF-16, at most 220 units) and opens a
 * link to it. The handle comes back whether or not the printer could be opened: state 0 and last error 0 when
 * it was, state 3 and last error 8 when it was not (unknown printer, unreachable printer, null, or a name
 * longer than 220 units, which is refused rather than cut). Null only when memory runs out. The handle
 * belongs to the caller until KyvMcl_DeviceManager_CloseDevice. Blocks for the connect (at most 5000 ms).
 */
KYVMCL_API KyvMclDeviceHandle KyvMcl_DeviceManager_OpenDevice(const char16_t* printerName);

/*
 * Closes the link (state 0 or 2) and frees the handle. A claimed device (state 1) is refused with error 2 and
 * logged, as callers must release first; its link is closed all the same when the handle is freed, and the
 * printer's claim stays until another program takes it. The handle is freed in every case.
 * A device that lost its link while claimed (state 2 after a call that failed or timed out, such as a command
 * the printer did not answer) frees its session and claim first, as a release does (status check, then
 * "Psid;0;0;D" and "Pcla;0" with their time-outs; a late reply to the failed exchange is dropped, never taken
 * for theirs); nothing is sent when the printer no longer shows this device's session. The close then blocks
 * for at most the release's exchanges (or ends at once on a signalled stop event).
 */
KYVMCL_API void KyvMcl_DeviceManager_CloseDevice(KyvMclDeviceHandle handle);

/* The automatic session of the handle: 0x8000 | (id of the opening thread & 0x7FFF); 0 for a null handle. */
KYVMCL_API int KyvMcl_DeviceManager_GetAutoSession(KyvMclDeviceHandle handle);

/*
 * Claims the printer (state 0 -> 1) under the automatic session: reads the status, refuses when the printer
 * shows a claim (error 7), then sends "Pcla;1" and "Psid;<session>;0;D", each answered "OK" (error 9 else).
 * Returns the automatic session (32768 to 65535) on success, else 0.
 */
KYVMCL_API int KyvMcl_DeviceManager_ClaimDevice(KyvMclDeviceHandle handle);
/* As ClaimDevice with the given session (3 to 65535, else error 5); *previousSession (may be null) gets the
 * session the printer held before the claim (-1 when the status could not be read). 1 / 0. */
KYVMCL_API int KyvMcl_DeviceManager_ClaimDeviceEx(KyvMclDeviceHandle handle, int session, int* previousSession);
/* As ClaimDevice, but takes the printer even when another program holds it. */
KYVMCL_API int KyvMcl_DeviceManager_ForceClaimDevice(KyvMclDeviceHandle handle);
/* As ClaimDeviceEx, forced. */
KYVMCL_API int KyvMcl_DeviceManager_ForceClaimDeviceEx(KyvMclDeviceHandle handle, int session, int* previousSession);

/* Releases the claim (state 1 -> 0): checks that the printer still shows it (error 6 else), then sends
 * "Psid;0;0;D" and "Pcla;0". In state 0 succeeds at once without printer traffic; error 2 in states 2, 3. */
KYVMCL_API int KyvMcl_DeviceManager_ReleaseDevice(KyvMclDeviceHandle handle);

/* Brings the device back to state 0 from states 0, 1 or 2: reopens the link, sends "Scs" (30000 ms), then
 * frees the printer ("Psid;0;0;D", "Pcla;0"). Error 2 in state 3. */
KYVMCL_API int KyvMcl_DeviceManager_ResetDevice(KyvMclDeviceHandle handle);

/*
 * Sends one command (its complete wire form, ESC to CR, commandLength bytes) to the claimed printer and reads
 * the answer into answer (answerSize bytes, at least 512): the printer's reply text with leading and trailing
 * white space removed, zero-terminated; *answerLength its length. The answer is not judged: any reply counts
 * as success. The printer's status is checked first (claim still held: error 6 else). Waits at most timeoutMs
 * for the reply (and no longer than that, up to 3000 ms, for the status check). Error 2 unless claimed;
 * error 3 for an answer buffer below 512 bytes, a null buffer, command or length pointer, or a command length
 * below 1.
 */
KYVMCL_API int KyvMcl_DeviceManager_SendCommand(KyvMclDeviceHandle handle, const char* command, int commandLength,
                                                char* answer, int answerSize, int* answerLength, int timeoutMs);

/* The device state (KYVMCL_STATE_*); 3 for a null handle. */
KYVMCL_API int KyvMcl_DeviceManager_GetDeviceState(KyvMclDeviceHandle handle);

/*
 * Sets the stop events of the device: every wait of its exchanges ends at once when one of them is signalled.
 * The array is not copied: the caller keeps it (and the events) alive while the device uses it. A null array
 * with count 0 removes them. 0 for a null handle, a count outside 0 to 64, or a null array with a count.
 */
KYVMCL_API int KyvMcl_DeviceManager_SetStopEventHandleArray(KyvMclDeviceHandle handle, KyvMclEventHandle* events,
                                                            int count);

/* The code of the device's last failure, 0 after a success; 1 for a null handle. */
KYVMCL_API int KyvMcl_DeviceManager_GetLastError(KyvMclDeviceHandle handle);

/* The handle's IKyvMclInterface (IKyvMclInterface.h, C++), owned by the handle; null for a null handle. */
KYVMCL_API IKyvMclInterface* KyvMcl_DeviceManager_GetKyvMclInterface(KyvMclDeviceHandle handle);

/*
 * The printer state of a claimed device. *stateCode (may be null) = the code of the first set bit of: byte 12
 * bit 3 (2), 12/0 (5), 13/5 (6), 12/2 (3), 12/1 (4), 12/5 (1), 13/3 (7), 13/2 (8), 13/1 (9), 13/0 (10), or 0.
 * Returns 2 when a code was found, else 1 when bit 0 of byte 7 is set and 0 when clear; 3 (state code 11)
 * when the status cannot be read or the handle is null.
 */
KYVMCL_API int KyvMcl_DeviceStatus_GetPrinterStatus(KyvMclDeviceHandle handle, int* stateCode);

/* Reads the raw status (in any state, no claim needed) and copies its 32 bytes to buffer; size must be 32
 * (error 3 after the read otherwise). 1 / 0. */
KYVMCL_API int KyvMcl_DeviceStatus_GetRawPrinterStatus(KyvMclDeviceHandle handle, unsigned char* buffer, int size);
/* 32. */
KYVMCL_API int KyvMcl_DeviceStatus_GetRawPrinterStatusBufferSize(void);

/* Status decoders of a claimed device: 0 or 1 as the named status bit maps, 2 when the status cannot be read
 * (error set) or the handle is null. */
KYVMCL_API int KyvMcl_DeviceStatus_IsCoverOpened(KyvMclDeviceHandle handle);                /* byte 9 0x02: 0 */
KYVMCL_API int KyvMcl_DeviceStatus_IsEndOfRibbon(KyvMclDeviceHandle handle);                /* byte 9 0x08: 0 */
KYVMCL_API int KyvMcl_DeviceStatus_IsFeederEmpty(KyvMclDeviceHandle handle);                /* byte 8 0x01: 0 */
KYVMCL_API int KyvMcl_DeviceStatus_IsFlipoverOptionDetected(KyvMclDeviceHandle handle);     /* byte 1 0x10: 0 */
KYVMCL_API int KyvMcl_DeviceStatus_IsMagOptionDetected(KyvMclDeviceHandle handle);          /* byte 1 0x02: 0 */
KYVMCL_API int KyvMcl_DeviceStatus_IsRibbonDetected(KyvMclDeviceHandle handle);             /* byte 9 0x01: 1 */
KYVMCL_API int KyvMcl_DeviceStatus_IsRibbonLow(KyvMclDeviceHandle handle);                  /* byte 4 0x08: 0 */
KYVMCL_API int KyvMcl_DeviceStatus_IsRibbonWellDefined(KyvMclDeviceHandle handle);          /* byte 13 0x40: 1 */
KYVMCL_API int KyvMcl_DeviceStatus_IsWaitingManualDuvoEjection(KyvMclDeviceHandle handle);  /* byte 8 0x04: 0 */
KYVMCL_API int KyvMcl_DeviceStatus_IsWaitingManualDuvoInsertion(KyvMclDeviceHandle handle); /* byte 8 0x02: 0 */

/*
 * Creates the named, manual-reset stop event (not signalled), or opens it when another process already made
 * it; any local program may open it by that name and signal it. The name is zero-terminated UTF-16 with its
 * "Local\" or "Global\" prefix, at most 260 units; a longer or malformed name is refused (null). A null or
 * empty name makes an unnamed event of this process. Close it with KyvMcl_Helper_CloseStopEventHandle.
 */
KYVMCL_API KyvMclEventHandle KyvMcl_Helper_CreateStopEventHandle(const char16_t* name);
/* Signal, reset, close an event made by KyvMcl_Helper_CreateStopEventHandle: 1 / 0 (0 for a null handle or
 * one this library did not make). */
KYVMCL_API int KyvMcl_Helper_SetStopEventHandle(KyvMclEventHandle event);
KYVMCL_API int KyvMcl_Helper_ResetStopEventHandle(KyvMclEventHandle event);
KYVMCL_API int KyvMcl_Helper_CloseStopEventHandle(KyvMclEventHandle event);

#ifdef __cplusplus
}
#endif

#endif /* KYVMCL_H */
