/* The device access library's C interface: list the printers, open one by its print-queue name, send
 * printer commands, read its status and download firmware. Results: 0 or a count for success, -1 for a bad
 * argument or a failure, other negative values as the transport gives them. Wide text is UTF-16.
 *
 * A device array lives from kyvern_get_devices to kyvern_free_devices; a handle from kyvern_open to
 * kyvern_close. A handle serves one thread at a time; different handles and the listing may be used on
 * different threads at once. The logging calls are meant for program start.
 *
 * What reaches the printer is said at each call. A direct link (TCP port 9100, USB) carries a command as ESC,
 * the command, CR and a zero byte; a status read is, over TCP, a connection that carries no command (the
 * printer answers with its status) and, over USB, a port-status probe and a read of the node. A supervised
 * handle goes through the second-generation framework service on \\.\pipe\Tarn2Server00, which is not one of
 * this suite's programs: each command is a "CMD.SendCommand" call, a status read "CMD.GetStatus"; without
 * that service every call on such a handle fails at once (-1) and the library's log says so.
 *
 * A reply on a direct link carries the printer's status (the oldest model's replies do not), and a status
 * younger than 250 ms is not read again. A handle
 * whose queue's driver names only the brand (model 0 in its device record) asks the printer its model
 * ("Rtp") before the first thing that goes to the printer, once more at once when the link dropped, and on
 * the next call again while the printer has not answered. */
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
 * *devices NULL when none is listed, -1 for a NULL devices. Reads the print queues only: sends nothing to
 * any printer, so a printer that is off or silent is listed as any other. A queue whose driver names only
 * the brand ("Kyvern Duvo Card Printer") has model 0 and that brand: its printer tells the model
 * (kyvern_model). */
int kyvern_get_devices(kyvern_device_record** devices, ...);
void kyvern_free_devices(kyvern_device_record* devices);
/* The printer of the queue named exactly name, through the framework service when supervised is set; NULL
 * when there is none (no such queue, a Lunetra, a port no transport reaches). Lists the queues again and
 * sends nothing to the printer, whatever its model. */
kyvern_context* kyvern_open(const kyvern_char16* name, uint8_t supervised);
/* Sends nothing; a session this handle took is freed by the operation that took it. */
void kyvern_close(kyvern_context* ctx);
/* The model id of the handle's printer: the one its queue's driver names (nothing is sent), else the one the
 * printer answers to "Rtp" (sent now while it has not answered, see above). 0 when the answer names no model
 * the library knows, -1 for a NULL ctx or when the printer did not answer. */
int kyvern_model(kyvern_context* ctx);
/* Sends cmd (without framing) and copies the reply text into reply (at most replySize bytes, zero ended);
 * the reply length, or a negative result: -1 also when nothing came back in time, the printer closed the
 * link without an answer, or the printer refused the command ("ERROR CDE", "ERROR PARAMETRES", "OPT NOT
 * AVAILABLE." ...; the refusal stays in reply). Before the command, a status read when the printer keeps
 * sessions (always through the service) and the status is older than 250 ms: a command goes only while no
 * other session holds the printer (-10 otherwise). Nothing at all is sent for a bad argument. */
int kyvern_send_command(kyvern_context* ctx, const uint8_t* cmd, int cmdLen, char* reply, int replySize);
/* Downloads the firmware file: 0 when the printer took it and came back. Nothing is sent for a file that
 * cannot be read or is too large. Otherwise, on a direct link: the printer's session taken (a status read,
 * repeated every 250 ms for up to 5 s while another session holds the printer, -11 when it stays held; then
 * "Psid;9;45" and a status read), the download command "Df;" length ";" image ";" checksum, status reads
 * every 250 ms until the printer has installed the image and answers again (at most 240 s), and the session
 * freed (a status read, and "Psid;0;45" and a status read while the printer still holds it). A supervised
 * handle takes and frees the session with "CMD.Reserve" and "CMD.Release". */
int kyvern_firmware_update(kyvern_context* ctx, const char* path);
/* The printer's status: a status read when the last one is older than 250 ms, else nothing; a printer of the
 * oldest model, which sends no status with its replies, is asked "Rpst" and "Rsid" instead. -1 when it does
 * not answer (the record is left as it was). */
int kyvern_status(kyvern_context* ctx, kyvern_status_record* status);

#ifdef __cplusplus
}
#endif

#endif
