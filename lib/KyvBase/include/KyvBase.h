/*
 * KyvBase: the base library of the suite's in-house libraries. Ten C functions give, for the whole process,
 * the library's version, a read-only configuration map loaded from "KyvConfig.xml" in the current folder
 * when the library is loaded, a levelled debug log that can forward every message to a callback, and Base64
 * coding of binary data.
 *
 * Usable from C (C11: wide texts are UTF-16, char16_t of <uchar.h>) and C++. Every function may be called
 * from any thread and never fails visibly: it answers with defaults when the library could not start.
 */
#ifndef KYVBASE_H
#define KYVBASE_H

#include <stdarg.h>
#include <uchar.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define KYVBASE_API __attribute__((visibility("default")))
#else
#define KYVBASE_API
#endif

/* Log levels: the level of a message, and the threshold at or below which messages are written. */
#define KYVBASE_LOG_UNKNOWN 0
#define KYVBASE_LOG_OFF 1
#define KYVBASE_LOG_FATAL 2
#define KYVBASE_LOG_ERROR 3
#define KYVBASE_LOG_WARNING 4
#define KYVBASE_LOG_INFO 5
#define KYVBASE_LOG_DEBUG 6

/*
 * A log callback: the message's level, the caller's format and the caller's arguments. Called on the thread
 * that logs, before KyvBase_PrintLog returns, for every message (also those above the threshold). The list
 * is valid only during the call.
 */
typedef void (*KyvBase_LogCallback)(int level, const char16_t* format, va_list args);

/* "3.19.0.218", static text. */
KYVBASE_API const char* KyvBase_GetVersion(void);
/* The same version as UTF-16, static text. */
KYVBASE_API const char16_t* KyvBase_GetVersionW(void);

/*
 * The value stored for key in "KyvConfig.xml", or defaultValue when the key is absent (also for a null key)
 * or the library is not started. The returned text stays valid until the library is unloaded.
 */
KYVBASE_API const char* KyvBase_GetConfig(const char* key, const char* defaultValue);

/*
 * The value stored for key read as a decimal unsigned number (leading white space skipped, digits up to the
 * first other character: "42ms" gives 42). defaultValue when the key is absent, the library is not started,
 * the value holds no digits or a number beyond 32 bits.
 */
KYVBASE_API unsigned KyvBase_GetConfigUInt(const char* key, unsigned defaultValue);

/* Replaces the log callback (null: none). Ignored when the library is not started. */
KYVBASE_API void KyvBase_SetLogger(KyvBase_LogCallback callback);

/*
 * Sets the log threshold to level, without a range check: messages of a level at or below it are written
 * (1 lets only levels 0 and 1 through). 0 makes the next message read the threshold from the registry
 * again. Replaces the registry switch "KyvBaseLogLevel". Ignored when the library is not started.
 */
KYVBASE_API void KyvBase_EnableLog(int level);
/* Sets the log threshold to 1. Ignored when the library is not started. */
KYVBASE_API void KyvBase_DisableLog(void);

/*
 * Logs one message: format is a wide printf format of the Windows dialect ("%s" a UTF-16 text, "%S" a
 * narrow one), followed by its arguments, which must match it. The first message reads the threshold from
 * the DWORD "KyvBaseLogLevel" under HKEY_LOCAL_MACHINE "Software\Kyvern Duvo Printer" (1 to 6; anything
 * else, or none, gives 1). A message at or below the threshold goes to the debug output as one line
 * "|KYVERN|KYVCOMMON|<level>|<yyyy/mm/dd hh:mm:ss.mmm>|<message>|", cut to 2047 characters; then the
 * callback, if any, receives it. Returns 1 when the library is started, 0 otherwise.
 */
KYVBASE_API int KyvBase_PrintLog(int level, const char16_t* format, ...);

/*
 * Base64 (RFC 4648 alphabet, "=" padding, no line breaks) of length bytes at data.
 * buffer null: stores in *size the room the text needs with its terminator (4 * ceil(length / 3) + 1), or
 * -1 when that does not fit an int. Otherwise, when *buffer is not null, writes the text and its terminator
 * there (the buffer must hold the size the query gave) and stores that size in *size; with *buffer null
 * nothing is written and *size is left as it was. A null data pointer encodes nothing; a null size does
 * nothing.
 */
KYVBASE_API void KyvBase_EncodeBinary(const unsigned char* data, unsigned length, char** buffer, int* size);

/*
 * Decodes the zero-terminated Base64 text up to its end, its first "=" or its first character outside the
 * alphabet; a last group of n characters (2 or 3) gives n - 1 bytes. Malformed text is not reported: what
 * precedes the stop is decoded, and nothing past the terminator is read.
 * buffer null: stores in *size the upper bound (3 * strlen(text) + 3) / 4 (-1 when beyond an int).
 * Otherwise writes the bytes (no terminator) to *buffer, which must hold that bound, and stores their count
 * in *size; a null *buffer writes nothing and leaves *size. A null text is an empty text; a null size does
 * nothing.
 */
KYVBASE_API void KyvBase_DecodeBinary(const char* text, unsigned char** buffer, int* size);

#ifdef __cplusplus
}
#endif

#endif /* KYVBASE_H */
