/*
 * portmem: the printer I/O library. Links to the suite's card printers over TCP (the printer wire, port 9100 by
 * default) and USB printer-class device nodes (/dev/usb/lpN; a terminal node is used in raw mode), with the C
 * operations the programs call.
 *
 * Wire: a command is ESC, text, CR; the printer answers with a NUL-terminated reply text, two bytes of its own
 * and a binary status frame (see printerstatus/StatusTrailer.h). A link is kept open between exchanges.
 *
 * Conventions of every call:
 * - A link handle is a 32-bit value; 0 means failure. Results are non-zero on success, 0 on failure; the reason
 *   is then in GetTombleLastError() (a platform error code, per thread) and logged once to the debug output.
 * - Time-outs are in milliseconds; 0xFFFFFFFF waits without limit.
 * - stopEvents/stopEventCount: an array of event handles and its length (may be null/0). An event that is
 *   signalled before or during a call ends it at once as a failure (error 995); the link is then dropped so
 *   that a late reply can never be taken for the next one.
 * - One handle is used by one thread at a time; other threads only signal the stop events. Different handles
 *   may be used from different threads at once. CloseTomble from another thread ends a call in progress.
 *
 * Exchanges between several links to one printer (from one or several processes) never cross: a per-printer
 * lock is taken by the write of a command and released when its reply has been read (ReadTomble,
 * ReadTombleExEx, ReadWithStatus), when that read fails, when the link is closed, or at the latest
 * PORTMEM_EXCHANGE_HOLD_MS after the last call on the handle ended (a writer that never reads cannot hold the
 * printer). A write waits for the lock within its own time-out.
 */
#ifndef PORTMEM_H
#define PORTMEM_H

#include <stdint.h>

#ifdef __cplusplus
namespace platform {
class Waitable;
}
/* An event handle: a platform::Waitable (platform/Event.h) that the caller owns. */
typedef platform::Waitable* TombleEvent;
extern "C" {
#else
typedef struct TombleWaitable* TombleEvent;
#endif

#if defined(__GNUC__)
#define PORTMEM_API __attribute__((visibility("default")))
#else
#define PORTMEM_API
#endif

typedef uint32_t TombleHandle;

/* Text written at the start of the receive and status buffers when a read times out. */
#define PORTMEM_TIME_OUT_TEXT "Time out"
/* Longest time the exchange lock stays with a handle that wrote a command and made no further call. */
#define PORTMEM_EXCHANGE_HOLD_MS 2000
/* Time-out of ReadStatus, ReadTomble and WriteTomble until SetTimeout changes it. */
#define PORTMEM_DEFAULT_TIMEOUT_MS 30000
#define PORTMEM_INFINITE 0xFFFFFFFFu

/* Opens a link to the spooler printer of that name (Windows-1252 or UTF-8 text): the printer's port gives the
 * monitor and the address ("TCPMON.DLL": "host[:port]"; "USB": a device node path). Connects before returning
 * (at most 5000 ms for a TCP connect). 0 on failure: 1801 unknown printer, 1796 port missing or of a monitor
 * that is no printer link, 87 an address that names nothing, 2 no such device node, 1225 connection refused,
 * 1460 connect time-out, 67 host name not resolved. */
PORTMEM_API TombleHandle OpenTomble(const char* printerName);

/* As OpenTomble, for an address: a device node path ("/dev/usb/lp0"); a numeric address ("10.0.0.5",
 * "10.0.0.5:6101", "[::1]:9100"; port 9100 by default); else a spooler printer name (so both open calls
 * accept the same names); else a USB device instance of the device table ("USB\VID_0F1A&PID_0002\SERIAL",
 * what a USB port may hold: 1167 while it is not plugged in); else a host name with an optional ":port".
 * Errors as OpenTomble. */
PORTMEM_API TombleHandle OpenTombleEx1(const char* address);

/* Closes the link and frees the handle (releasing the exchange lock if it holds it). 0 for an unknown handle. */
PORTMEM_API int CloseTomble(TombleHandle handle);

/* Sends all count bytes unchanged (a command is ESC + text + CR; nothing is added). Takes the exchange lock
 * first. Reconnects once when the printer closed an idle link. Bytes of an earlier reply still waiting on the
 * link are dropped before the write. A count of 0 sends nothing and tests the link (connecting it if needed).
 * Failure: 1460 time-out (lock or write), 995 stopped, 64 link lost. */
PORTMEM_API int WriteTombleExEx(TombleHandle handle, const void* data, uint32_t count, uint32_t timeoutMs,
                                const TombleEvent* stopEvents, int32_t stopEventCount);
PORTMEM_API int WriteTomble(TombleHandle handle, const void* data, uint32_t count);

/* Reads the reply to the last command: the reply text (without the status frame), NUL-terminated in buffer;
 * *bytesRead = its length without the NUL. A reply longer than size - 1 is cut to size - 1 bytes and the rest
 * of it is dropped (the link stays in step). On a time-out buffer holds "Time out" (as far as it fits) and the
 * call fails with 1460. */
PORTMEM_API int ReadTombleExEx(TombleHandle handle, void* buffer, uint32_t size, uint32_t* bytesRead,
                               uint32_t timeoutMs, const TombleEvent* stopEvents, int32_t stopEventCount);
PORTMEM_API int ReadTomble(TombleHandle handle, void* buffer, uint32_t size, uint32_t* bytesRead);

/* Reads the reply to the last command as ReadTombleExEx does, and fills the status buffer with the answer as
 * the printer sent it: the reply text (cut so that the rest fits), its NUL and the status trailer;
 * *statusLength counts all of it. A printer that sends no status frame gives the text and NUL alone. On a
 * time-out both buffers start with "Time out", *statusLength = 9 and the call fails with 1460. A status buffer
 * too small for the trailer fails with 122. */
PORTMEM_API int ReadWithStatus(TombleHandle handle, void* reply, uint32_t replySize, uint32_t* replyLength,
                               void* status, uint32_t statusSize, uint32_t* statusLength, uint32_t timeoutMs,
                               const TombleEvent* stopEvents, int32_t stopEventCount);

/* Reads a fresh status in the layout of ReadWithStatus's status buffer (usually an empty text, NUL, trailer).
 * TCP: a second connection to the printer, kept by the handle from one reading to the next, on which each
 * reading is one urgent (out-of-band) byte that the printer answers with its status; the link and an exchange
 * in progress on it are left alone, and the connection is made again after a failed reading. USB (one channel):
 * a read without a command under the exchange lock, which the printer answers with its status (a node that is
 * a terminal is asked first, by suspending and resuming its output). While a command on the device waits for
 * its reply (written by any handle, of this process or another), the printer answers nothing else before that
 * reply: the reading then gives at once the status frame that came last on the device (every reply carries
 * one; kept in <root>/run/lock/portmem-<device>.status); when none came yet since the machine started it
 * waits for that exchange, or fails at once (1460, the reply left for its read) when it is the handle's own.
 * A terminal node with a status node beside it (path + "-status") is read there instead, under that node's
 * lock, leaving the link's exchanges alone. Time-out: "Time out", *length = 9, failure 1460. A printer that
 * closes the status connection without a word: failure 64. */
PORTMEM_API int ReadStatusExEx(TombleHandle handle, void* status, uint32_t size, uint32_t* length, uint32_t timeoutMs,
                               const TombleEvent* stopEvents, int32_t stopEventCount);
PORTMEM_API int ReadStatus(TombleHandle handle, void* status, uint32_t size, uint32_t* length);

/* Sets the time-out of ReadStatus, ReadTomble and WriteTomble for every handle of the process. */
PORTMEM_API void SetTimeout(uint32_t timeoutMs);

/* The platform error code of the calling thread's last failed call (0 after a success). */
PORTMEM_API uint32_t GetTombleLastError(void);

#ifdef __cplusplus
}
#endif

#endif /* PORTMEM_H */
