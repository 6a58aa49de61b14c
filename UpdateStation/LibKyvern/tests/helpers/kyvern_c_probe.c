/* A C program on the library's C interface, for tests: lists the printers, opens one, sends "Rfv", reads
 * its status and, when a file is given, downloads it as firmware. One line per step on standard output.
 *
 *   kyvern_c_probe QUEUE SUPERVISED(0|1) [FIRMWARE_FILE]
 * Exit code 0 when every step succeeded, 1 otherwise, 2 for a wrong command line. */
#include "c-api/kyvern.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char** argv) {
    kyvern_char16 name[256];
    kyvern_device_record* devices = NULL;
    kyvern_context* ctx;
    kyvern_status_record status;
    char reply[64];
    size_t i;
    int count, n, failed = 0;

    if (argc < 3 || argc > 4 || strlen(argv[1]) >= 256) {
        fprintf(stderr, "usage: kyvern_c_probe QUEUE SUPERVISED [FIRMWARE_FILE]\n");
        return 2;
    }
    for (i = 0; argv[1][i] != '\0'; ++i) {
        name[i] = (kyvern_char16)(unsigned char)argv[1][i];
    }
    name[i] = 0;
    setvbuf(stdout, NULL, _IONBF, 0);
    kyvern_log_set_level(4);

    count = kyvern_get_devices(&devices, 0);
    printf("devices=%d\n", count);
    kyvern_free_devices(devices);

    ctx = kyvern_open(name, (uint8_t)atoi(argv[2]));
    if (ctx == NULL) {
        printf("open=failed\n");
        return 1;
    }
    n = kyvern_send_command(ctx, (const uint8_t*)"Rfv", 3, reply, sizeof reply);
    printf("Rfv=%d %s\n", n, n >= 0 ? reply : "");
    failed |= n < 0;
    n = kyvern_status(ctx, &status);
    printf("status=%d %08X %08X %08X %08X session=%u\n", n, status.config, status.info, status.warning, status.error,
           (unsigned)status.sessionId);
    failed |= n != 0;
    if (argc == 4) {
        n = kyvern_firmware_update(ctx, argv[3]);
        printf("firmware=%d\n", n);
        failed |= n != 0;
        n = kyvern_send_command(ctx, (const uint8_t*)"Rfv", 3, reply, sizeof reply);
        printf("Rfv=%d %s\n", n, n >= 0 ? reply : "");
    }
    kyvern_close(ctx);
    return failed ? 1 : 0;
}
