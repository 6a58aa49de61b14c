#pragma once
// The device states, error codes, commands and timing rules of the device manager library.
#include "KyvMcl.h"

#include <cstdint>

namespace KyvMclInternal {

constexpr const char kVersion[] = "3.20.0.254";
constexpr const char16_t kVersionW[] = u"3.20.0.254";

enum DeviceState : int {
    kStateOpen = KYVMCL_STATE_OPEN,
    kStateClaimed = KYVMCL_STATE_CLAIMED,
    kStateCommunicationLost = KYVMCL_STATE_COMMUNICATION_LOST,
    kStateClosed = KYVMCL_STATE_CLOSED,
};

enum ErrorCode : int {
    kErrorNone = KYVMCL_ERROR_NONE,
    kErrorNullHandle = KYVMCL_ERROR_NULL_HANDLE,
    kErrorBadState = KYVMCL_ERROR_BAD_STATE,
    kErrorBufferSize = KYVMCL_ERROR_BUFFER_SIZE,
    kErrorNoCommunication = KYVMCL_ERROR_NO_COMMUNICATION,
    kErrorBadSession = KYVMCL_ERROR_BAD_SESSION,
    kErrorClaimLost = KYVMCL_ERROR_CLAIM_LOST,
    kErrorAlreadyClaimed = KYVMCL_ERROR_ALREADY_CLAIMED,
    kErrorDeviceNotFound = KYVMCL_ERROR_DEVICE_NOT_FOUND,
    kErrorBadAnswer = KYVMCL_ERROR_BAD_ANSWER,
    kErrorInvalidStatus = KYVMCL_ERROR_INVALID_STATUS,
    kErrorNotInitialized = KYVMCL_ERROR_NOT_INITIALIZED,
};

// Sessions a program may claim a printer under; 0 frees a printer, 1 and 2 belong to the centre service.
constexpr int kMinSession = 3;
constexpr int kMaxSession = 65535;
// The automatic session: this bit OR the opening thread's id masked, so 32768 to 65535.
constexpr int kAutoSessionBit = 0x8000;
constexpr int kAutoSessionMask = 0x7FFF;

// Status reads are spaced at least this far apart (the printer is polled, not hammered), and each waits at
// most this long for the printer.
constexpr uint32_t kStatusSpacingMs = 50;
constexpr uint32_t kStatusReadTimeoutMs = 3000;
// Claim, release and session commands; the reset command "Scs" (a cancel that the printer may take a while to
// finish).
constexpr uint32_t kSessionCommandTimeoutMs = 5000;
constexpr uint32_t kResetCommandTimeoutMs = 30000;
// Command time-out of a device until its first command.
constexpr int kDefaultCommandTimeoutMs = 5000;

// Answer buffers: the library's own for its commands, and the least a caller must give.
constexpr int kAnswerBufferSize = 512;
constexpr int kMinAnswerSize = KYVMCL_MIN_ANSWER_SIZE;

// Names: printer names in UTF-16 units without the terminator.
constexpr int kMaxPrinterNameUnits = KYVMCL_MAX_PRINTER_NAME;
constexpr int kMaxEventNameUnits = KYVMCL_MAX_EVENT_NAME;
constexpr int kMaxStopEvents = KYVMCL_MAX_STOP_EVENTS;

// Commands, in their wire form. The session command takes the session number in decimal; it is formatted
// into a buffer of kCommandBufferSize bytes.
constexpr const char kClaimCommand[] = "\x1b"
                                       "Pcla;1\r";
constexpr const char kUnclaimCommand[] = "\x1b"
                                         "Pcla;0\r";
constexpr const char kSessionCommandFormat[] = "\x1b"
                                               "Psid;%d;0;D\r";
constexpr const char kResetCommand[] = "\x1b"
                                       "Scs\r";
constexpr int kCommandBufferSize = 48;

// The one reply that accepts a claim, release or reset command.
constexpr const char kReplyOk[] = "OK";

} // namespace KyvMclInternal
