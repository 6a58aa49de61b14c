/* The device access library's C interface: list the printers, open one by its print-queue name, send
 * printer commands, read its status and download firmware. Results: 0 or a count for success, -1 for a bad
 * argument or a failure, other negative values as the transport gives them. Wide text is UTF-16.
 *
 * A device array lives from kyvern_get_devices to kyvern_free_devices; a handle from kyvern_open to
 * kyvern_close. A handle serves one thread at a time; different handles and the listing may be used on
 * different threads at once. The logging calls are meant for program start. */
#ifndef KYVERN_C_API_H
#define KYVERN_C_API_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef uint16_t kyvern_char16;
typedef struct kyvern_context kyvern_context;

/* Texts are cut to the field less one and always end in a zero. */
typedef struct kyvern_device_record {
    char id[128];
    kyvern_char16 name[256];
    char address[512];
    int32_t brand;
    int32_t model;
    uint8_t managed;
    int32_t portType;
} kyvern_device_record;

typedef struct kyvern_status_record {
    uint32_t config;
    uint32_t info;
    uint32_t warning;
    uint32_t error;
    uint32_t ext[4];
    uint16_t sessionId;
} kyvern_status_record;

/* 0 trace, 1 debug, 2 information, 3 warning, 4 error, any other value fatal only. */
void kyvern_log_set_level(int level);
/* A path switches the library's log file on, NULL off. */
void kyvern_log_set_path(const char* path);
/* The printers of the models listed after devices (ended by 0; none: every printer). The count, 0 with
 * *devices NULL when none is listed, -1 for a NULL devices. */
int kyvern_get_devices(kyvern_device_record** devices, ...);
void kyvern_free_devices(kyvern_device_record* devices);
/* The printer of the queue named exactly name, through the framework service when supervised is set; NULL
 * when there is none. Sends nothing to the printer. */
kyvern_context* kyvern_open(const kyvern_char16* name, uint8_t supervised);
void kyvern_close(kyvern_context* ctx);
/* Sends cmd (without framing) and copies the reply text into reply (at most replySize bytes, zero ended);
 * the reply length, or a negative result: -1 also when nothing came back in time or the printer refused the
 * command ("ERROR CDE", "ERROR PARAMETRES", "OPT NOT AVAILABLE." ...; the refusal stays in reply). */
int kyvern_send_command(kyvern_context* ctx, const uint8_t* cmd, int cmdLen, char* reply, int replySize);
/* Downloads the firmware file: 0 when the printer took it and came back. */
int kyvern_firmware_update(kyvern_context* ctx, const char* path);
int kyvern_status(kyvern_context* ctx, kyvern_status_record* status);

#ifdef __cplusplus
}
#endif

#endif
