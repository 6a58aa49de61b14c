/*
 * A plain C program over the device manager library's C interface.
 *
 *   KyvMcl_c_api api PRINTER          calls all 33 functions with a null handle, a handle the library never made
 *                                      and a device on the named printer (the emulator); exit code 0 when every
 *                                      check held, 1 otherwise (each failed check is printed).
 *   KyvMcl_c_api hold PRINTER READY EVENT
 *                                      claims the printer, writes its session to the file READY, then blocks in a
 *                                      command the printer never answers (20 s) with the stop event EVENT; prints
 *                                      the milliseconds the command took and exits with the device's last error.
 */
#include "KyvMcl.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <uchar.h>
#include <unistd.h>

/* Failed checks are counted and the run goes on, so one run shows them all; RunApi turns the count
   into the exit code. */
static int g_failures = 0;

/* The condition is evaluated exactly once, which matters because many checks make the very call
   they test, such as a claim or a release. The do/while makes the macro a single statement that is
   safe after an if. */
#define CHECK(condition)                                                                                               \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);                              \
            ++g_failures;                                                                                              \
        }                                                                                                              \
    } while (0)

/* ASCII text as UTF-16 (the test names are ASCII). */
static void ToUtf16(const char* text, char16_t* out, size_t capacity) {
    /* capacity counts units, not bytes, and has to be at least 1. One unit is kept for the
       terminator and longer text is cut: "abcd" with capacity 4 becomes "abc". */
    size_t i = 0;
    for (; text[i] != '\0' && i + 1 < capacity; ++i) {
        out[i] = (char16_t)(unsigned char)text[i];
    }
    out[i] = 0;
}

static long NowMs(void) {
    struct timespec now;
    /* The monotonic clock does not jump when the system time is set, so differences are true
       durations. 2 s and 345678901 ns give 2345. */
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (long)now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

typedef int (*Decoder)(KyvMclDeviceHandle);

/* One table serves both the bad-handle check, where each decoder must answer 2, and the claimed
   device, where each must answer 0 or 1. */
static const Decoder kDecoders[] = {
    KyvMcl_DeviceStatus_IsCoverOpened,
    KyvMcl_DeviceStatus_IsEndOfRibbon,
    KyvMcl_DeviceStatus_IsFeederEmpty,
    KyvMcl_DeviceStatus_IsFlipoverOptionDetected,
    KyvMcl_DeviceStatus_IsMagOptionDetected,
    KyvMcl_DeviceStatus_IsRibbonDetected,
    KyvMcl_DeviceStatus_IsRibbonLow,
    KyvMcl_DeviceStatus_IsRibbonWellDefined,
    KyvMcl_DeviceStatus_IsWaitingManualDuvoEjection,
    KyvMcl_DeviceStatus_IsWaitingManualDuvoInsertion,
};
#define DECODER_COUNT (sizeof kDecoders / sizeof kDecoders[0])

/* Every device function on a handle that is no open device: each answers its failure value. */
static void CheckBadHandle(KyvMclDeviceHandle handle) {
    /* The odd starting values prove that the outputs are written: previous has to turn from 12345
       into -1 even though the claim fails, and code from 0 into 11. */
    int previous = 12345;
    int length = 77;
    int code = 0;
    char answer[512];
    unsigned char raw[32];
    KyvMclEventHandle events[1] = {NULL};
    size_t i;

    CHECK(KyvMcl_DeviceManager_GetAutoSession(handle) == 0);
    CHECK(KyvMcl_DeviceManager_ClaimDevice(handle) == 0);
    CHECK(KyvMcl_DeviceManager_ClaimDeviceEx(handle, 40000, &previous) == 0);
    CHECK(previous == -1);
    CHECK(KyvMcl_DeviceManager_ForceClaimDevice(handle) == 0);
    previous = 12345;
    CHECK(KyvMcl_DeviceManager_ForceClaimDeviceEx(handle, 40000, &previous) == 0);
    CHECK(previous == -1);
    CHECK(KyvMcl_DeviceManager_ReleaseDevice(handle) == 0);
    CHECK(KyvMcl_DeviceManager_ResetDevice(handle) == 0);
    /* The command is 5 bytes: escape, three letters and a carriage return. The \x1b escape ends at
       R because that is no hex digit. */
    CHECK(KyvMcl_DeviceManager_SendCommand(handle, "\x1bRfv\r", 5, answer, sizeof answer, &length, 1000) == 0);
    CHECK(KyvMcl_DeviceManager_GetDeviceState(handle) == KYVMCL_STATE_CLOSED);
    /* A count of 0 is accepted on an open device, as the end of RunApi shows, so the 0 here comes
       from the handle alone. */
    CHECK(KyvMcl_DeviceManager_SetStopEventHandleArray(handle, events, 0) == 0);
    CHECK(KyvMcl_DeviceManager_GetLastError(handle) == KYVMCL_ERROR_NULL_HANDLE);
    CHECK(KyvMcl_DeviceManager_GetKyvMclInterface(handle) == NULL);
    CHECK(KyvMcl_DeviceStatus_GetPrinterStatus(handle, &code) == 3);
    CHECK(code == 11);
    CHECK(KyvMcl_DeviceStatus_GetRawPrinterStatus(handle, raw, sizeof raw) == 0);
    for (i = 0; i < DECODER_COUNT; ++i) {
        CHECK(kDecoders[i](handle) == 2);
    }
    /* There is no result to check; the test is that the call returns. */
    KyvMcl_DeviceManager_CloseDevice(handle); /* ignored */
}

static void CheckBadEvents(KyvMclEventHandle event) {
    CHECK(KyvMcl_Helper_SetStopEventHandle(event) == 0);
    CHECK(KyvMcl_Helper_ResetStopEventHandle(event) == 0);
    CHECK(KyvMcl_Helper_CloseStopEventHandle(event) == 0);
}

/* Takes one device through its states in a fixed order: open, claimed, communication lost, reset
   to open, then claimed and released in the other forms. Later checks rely on what earlier ones
   left behind, so a step cannot be moved or dropped alone. */
static int RunApi(const char* printer) {
    static const char16_t kVersion[] = u"3.20.0.254";
    char16_t name[256];
    char16_t eventName[128];
    char eventText[128];
    char answer[512];
    char small[256];
    unsigned char raw[32];
    int length = 0;
    int code = -1;
    int previous = 0;
    int session = 0;
    int result = 0;
    size_t i;
    long started;
    /* Its address is a valid pointer that was never handed out as a handle, so the library has to
       recognise it as foreign by looking it up. */
    int bogus = 0;
    KyvMclDeviceHandle device;
    KyvMclDeviceHandle missing;
    KyvMclEventHandle stop;
    KyvMclEventHandle stops[1];

    /* Version and sizes. */
    CHECK(strcmp(KyvMcl_GetVersion(), "3.20.0.254") == 0);
    /* sizeof takes in the terminator, so 11 units are compared and a version with extra text at
       its end would fail. */
    CHECK(memcmp(KyvMcl_GetVersionW(), kVersion, sizeof kVersion) == 0);
    CHECK(KyvMcl_DeviceStatus_GetRawPrinterStatusBufferSize() == 32);

    /* A null handle and a pointer the library never handed out. */
    CheckBadHandle(NULL);
    CheckBadHandle((KyvMclDeviceHandle)(void*)&bogus);
    CheckBadEvents(NULL);
    CheckBadEvents((KyvMclEventHandle)(void*)&bogus);

    /* A printer the spooler does not know: a handle in state 3 with error 8. */
    missing = KyvMcl_DeviceManager_OpenDevice(u"No such printer");
    /* A failed open still returns a handle, because the reason can only be asked for through it.
       That handle has to be closed like any other. */
    CHECK(missing != NULL);
    CHECK(KyvMcl_DeviceManager_GetDeviceState(missing) == KYVMCL_STATE_CLOSED);
    CHECK(KyvMcl_DeviceManager_GetLastError(missing) == KYVMCL_ERROR_DEVICE_NOT_FOUND);
    CHECK(KyvMcl_DeviceManager_ClaimDevice(missing) == 0);
    /* The refused claim has replaced the "not found" error read above: the last error belongs to
       the latest call, so it has to be read before the next one. */
    CHECK(KyvMcl_DeviceManager_GetLastError(missing) == KYVMCL_ERROR_BAD_STATE);
    CHECK(KyvMcl_DeviceManager_ResetDevice(missing) == 0);
    KyvMcl_DeviceManager_CloseDevice(missing);

    /* The emulator's printer. */
    ToUtf16(printer, name, sizeof name / sizeof name[0]);
    device = KyvMcl_DeviceManager_OpenDevice(name);
    CHECK(device != NULL);
    /* Without a device the remaining checks would say nothing, so the run ends here. */
    if (device == NULL) {
        return 1;
    }
    CHECK(KyvMcl_DeviceManager_GetDeviceState(device) == KYVMCL_STATE_OPEN);
    CHECK(KyvMcl_DeviceManager_GetLastError(device) == KYVMCL_ERROR_NONE);
    session = KyvMcl_DeviceManager_GetAutoSession(device);
    /* Automatic sessions come from the upper half of the 16-bit range. The value is kept because
       ClaimDevice and ForceClaimDevice must later return exactly this one. */
    CHECK(session >= 32768 && session <= 65535);
    CHECK(KyvMcl_DeviceManager_GetKyvMclInterface(device) != NULL);

    /* The process id keeps two runs at the same time from sharing one event, since names are seen
       by other processes. */
    snprintf(eventText, sizeof eventText, "Local\\kyvmcl-c-api-%ld", (long)getpid());
    ToUtf16(eventText, eventName, sizeof eventName / sizeof eventName[0]);
    stop = KyvMcl_Helper_CreateStopEventHandle(eventName);
    CHECK(stop != NULL);
    stops[0] = stop;
    CHECK(KyvMcl_DeviceManager_SetStopEventHandleArray(device, stops, 1) == 1);
    /* The two refused calls must leave the array set just before in place: the stop event is still
       expected to end an exchange further down. */
    CHECK(KyvMcl_DeviceManager_SetStopEventHandleArray(device, stops, -1) == 0);
    CHECK(KyvMcl_DeviceManager_SetStopEventHandleArray(device, NULL, 1) == 0);

    /* State 0: the raw status reads, the claimed-state reads are refused. */
    CHECK(KyvMcl_DeviceStatus_GetRawPrinterStatus(device, raw, sizeof raw) == 1);
    /* The top bit of byte 4 is the claim flag: clear here, and set in the same check after the
       claim. */
    CHECK((raw[4] & 0x80) == 0);
    /* One byte less than the 32 the library asks for. */
    CHECK(KyvMcl_DeviceStatus_GetRawPrinterStatus(device, raw, 31) == 0);
    CHECK(KyvMcl_DeviceManager_GetLastError(device) == KYVMCL_ERROR_BUFFER_SIZE);
    CHECK(KyvMcl_DeviceStatus_GetPrinterStatus(device, &code) == 3);
    CHECK(code == 11);
    CHECK(KyvMcl_DeviceManager_GetLastError(device) == KYVMCL_ERROR_BAD_STATE);
    CHECK(KyvMcl_DeviceStatus_IsCoverOpened(device) == 2);
    CHECK(KyvMcl_DeviceManager_SendCommand(device, "\x1bRfv\r", 5, answer, sizeof answer, &length, 1000) == 0);
    CHECK(KyvMcl_DeviceManager_GetLastError(device) == KYVMCL_ERROR_BAD_STATE);
    CHECK(KyvMcl_DeviceManager_ReleaseDevice(device) == 1); /* nothing to release */

    /* Claimed. */
    CHECK(KyvMcl_DeviceManager_ClaimDevice(device) == session);
    CHECK(KyvMcl_DeviceManager_GetDeviceState(device) == KYVMCL_STATE_CLAIMED);
    /* The device already holds the claim, so even the forced form is refused as a bad state. */
    CHECK(KyvMcl_DeviceManager_ForceClaimDevice(device) == 0);
    CHECK(KyvMcl_DeviceManager_GetLastError(device) == KYVMCL_ERROR_BAD_STATE);
    CHECK(KyvMcl_DeviceStatus_GetRawPrinterStatus(device, raw, sizeof raw) == 1);
    CHECK((raw[4] & 0x80) == 0x80);
    /* Filled with a letter so that the comparison below only passes when the library itself ended
       the reply with a zero. */
    memset(answer, 'x', sizeof answer);
    CHECK(KyvMcl_DeviceManager_SendCommand(device, "\x1bRfv\r", 5, answer, sizeof answer, &length, 3000) == 1);
    CHECK(length == 5 && strcmp(answer, "F1301") == 0);
    /* 256 bytes are too few for an answer. The refusal must not cost the claim, which the state
       check after it confirms. */
    CHECK(KyvMcl_DeviceManager_SendCommand(device, "\x1bRfv\r", 5, small, sizeof small, &length, 3000) == 0);
    CHECK(KyvMcl_DeviceManager_GetLastError(device) == KYVMCL_ERROR_BUFFER_SIZE);
    CHECK(KyvMcl_DeviceManager_GetDeviceState(device) == KYVMCL_STATE_CLAIMED);
    result = KyvMcl_DeviceStatus_GetPrinterStatus(device, &code);
    /* 3 would mean that no status could be read and 2 that a printer state was raised; an emulator
       with nothing wrong gives 0 or 1 with code 0. */
    CHECK(result == 0 || result == 1);
    CHECK(code == 0);
    for (i = 0; i < DECODER_COUNT; ++i) {
        result = kDecoders[i](device);
        CHECK(result == 0 || result == 1);
    }

    /* A signalled stop event fails the exchange at once and loses the communication; reset brings it back. */
    CHECK(KyvMcl_Helper_SetStopEventHandle(stop) == 1);
    started = NowMs();
    CHECK(KyvMcl_DeviceManager_SendCommand(device, "\x1bRfv\r", 5, answer, sizeof answer, &length, 10000) == 0);
    /* The command was allowed 10000 ms, so ending within 1000 shows that the stop event ended it
       and not the time-out. */
    CHECK(NowMs() - started < 1000);
    CHECK(KyvMcl_DeviceManager_GetLastError(device) == KYVMCL_ERROR_NO_COMMUNICATION);
    CHECK(KyvMcl_DeviceManager_GetDeviceState(device) == KYVMCL_STATE_COMMUNICATION_LOST);
    /* The event stays signalled until it is reset. Left set, it would end the exchanges of
       ResetDevice as well. */
    CHECK(KyvMcl_Helper_ResetStopEventHandle(stop) == 1);
    CHECK(KyvMcl_DeviceManager_ResetDevice(device) == 1);
    CHECK(KyvMcl_DeviceManager_GetDeviceState(device) == KYVMCL_STATE_OPEN);

    /* The session forms, plain and forced. */
    CHECK(KyvMcl_DeviceManager_ClaimDeviceEx(device, 2, &previous) == 0);
    CHECK(KyvMcl_DeviceManager_GetLastError(device) == KYVMCL_ERROR_BAD_SESSION);
    /* Neither 0 nor the -1 of a failed reading, so the 0 expected below must come from the
       printer, whose session the reset has cleared. */
    previous = -5;
    CHECK(KyvMcl_DeviceManager_ClaimDeviceEx(device, 40000, &previous) == 1);
    CHECK(previous == 0);
    CHECK(KyvMcl_DeviceManager_ReleaseDevice(device) == 1);
    CHECK(KyvMcl_DeviceManager_ForceClaimDeviceEx(device, 40001, &previous) == 1);
    CHECK(KyvMcl_DeviceManager_ReleaseDevice(device) == 1);
    /* The claims under 40000 and 40001 must not have changed the device's automatic session. */
    CHECK(KyvMcl_DeviceManager_ForceClaimDevice(device) == session);
    CHECK(KyvMcl_DeviceManager_ReleaseDevice(device) == 1);
    CHECK(KyvMcl_DeviceManager_GetDeviceState(device) == KYVMCL_STATE_OPEN);

    /* The device lets go of the event first, then is closed, and only then is the event destroyed,
       so the device never holds a deleted one. */
    CHECK(KyvMcl_DeviceManager_SetStopEventHandleArray(device, NULL, 0) == 1);
    KyvMcl_DeviceManager_CloseDevice(device);
    CHECK(KyvMcl_DeviceManager_GetDeviceState(device) == KYVMCL_STATE_CLOSED); /* no longer a device */
    CHECK(KyvMcl_Helper_CloseStopEventHandle(stop) == 1);
    /* The first close removed the handle from the library's table, so the second has to be
       refused. */
    CHECK(KyvMcl_Helper_CloseStopEventHandle(stop) == 0);

    if (g_failures != 0) {
        fprintf(stderr, "%d check(s) failed\n", g_failures);
        return 1;
    }
    printf("all checks passed\n");
    return 0;
}

/* The return value tells where it stopped: 100 for the event, the device or the stop array, above
   100 the claim's error added to 100, 120 or 121 for the ready file, and otherwise the last error
   after the blocked command. */
static int RunHolder(const char* printer, const char* readyFile, const char* eventText) {
    char16_t name[256];
    char16_t eventName[300];
    char temporary[4096];
    char answer[512];
    int length = 0;
    int session;
    long started;
    int error;
    FILE* ready;
    KyvMclDeviceHandle device;
    KyvMclEventHandle stops[1];

    ToUtf16(printer, name, sizeof name / sizeof name[0]);
    ToUtf16(eventText, eventName, sizeof eventName / sizeof eventName[0]);
    stops[0] = KyvMcl_Helper_CreateStopEventHandle(eventName);
    device = KyvMcl_DeviceManager_OpenDevice(name);
    if (stops[0] == NULL || device == NULL || !KyvMcl_DeviceManager_SetStopEventHandleArray(device, stops, 1)) {
        return 100;
    }
    session = KyvMcl_DeviceManager_ClaimDevice(device);
    if (session == 0) {
        return 100 + KyvMcl_DeviceManager_GetLastError(device);
    }
    /* The session is written to a temporary file that is then renamed. A rename within one
       directory replaces the name in one step, so a process waiting for the ready file never sees
       it empty or half written. */
    snprintf(temporary, sizeof temporary, "%s.tmp", readyFile);
    ready = fopen(temporary, "w");
    if (ready == NULL) {
        return 120;
    }
    fprintf(ready, "%d\n", session);
    fclose(ready);
    if (rename(temporary, readyFile) != 0) {
        return 121;
    }
    /* "Psync" is a job-stream marker that the printer never answers: the call blocks until stopped. */
    started = NowMs();
    /* The result is not looked at, since the command is expected to fail; the reason is fetched
       from the device below. The 9 bytes are escape, "Psync;1" and a carriage return. */
    KyvMcl_DeviceManager_SendCommand(device, "\x1bPsync;1\r", 9, answer, sizeof answer, &length, 20000);
    printf("%ld\n", NowMs() - started);
    /* Has to be read before the close: afterwards the handle is unknown and would only give the
       null-handle error. */
    error = KyvMcl_DeviceManager_GetLastError(device);
    KyvMcl_DeviceManager_CloseDevice(device);
    KyvMcl_Helper_CloseStopEventHandle(stops[0]);
    return error;
}

int main(int argc, char** argv) {
    /* argc counts the program name, so api with its printer makes 3 and hold with its three
       arguments makes 5. Anything else prints the usage and returns 2. */
    if (argc == 3 && strcmp(argv[1], "api") == 0) {
        return RunApi(argv[2]);
    }
    if (argc == 5 && strcmp(argv[1], "hold") == 0) {
        return RunHolder(argv[2], argv[3], argv[4]);
    }
    fprintf(stderr, "usage: %s api PRINTER | hold PRINTER READY EVENT\n", argv[0]);
    return 2;
}
