/*
 * Calls all ten functions of the base library from C. The first argument says which "KyvConfig.xml" the
 * current folder holds: "good" (the fixture of config_good), "bad" (one invalid entry) or "none". Exit code 0
 * when every answer is the expected one; each failure is printed.
 */
#include "KyvBase.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int g_failures = 0;

#define CHECK(condition)                                                                                               \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);                              \
            ++g_failures;                                                                                              \
        }                                                                                                              \
    } while (0)

static int g_calls = 0;
static int g_lastLevel = -1;
static int g_lastNumber = -1;

/* Receives every message; the test's messages carry one int first. */
static void OnLog(int level, const char16_t* format, va_list args) {
    ++g_calls;
    g_lastLevel = level;
    if (format != NULL && format[0] == u'v') {
        g_lastNumber = va_arg(args, int);
    }
}

static int SameUtf16(const char16_t* a, const char16_t* b) {
    while (*a != 0 && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

/* The last line of the machine root's debug log, or "" when there is none. */
static void LastDebugLine(char* line, size_t size) {
    const char* root = getenv("KYVERN_ROOT");
    char path[4096];
    FILE* file;
    char current[4096];
    line[0] = '\0';
    if (root == NULL) {
        return;
    }
    snprintf(path, sizeof(path), "%s/log/debug.log", root);
    file = fopen(path, "r");
    if (file == NULL) {
        return;
    }
    while (fgets(current, sizeof(current), file) != NULL) {
        snprintf(line, size, "%s", current);
    }
    fclose(file);
}

int main(int argc, char** argv) {
    const char* variant = argc > 1 ? argv[1] : "none";
    int good = strcmp(variant, "good") == 0;
    char line[4096];
    unsigned char data[5] = {'h', 'e', 'l', 'l', 'o'};
    char text[16];
    char* textBuffer = text;
    unsigned char bytes[16];
    unsigned char* byteBuffer = bytes;
    int size = 0;

    /* Version. */
    CHECK(strcmp(KyvBase_GetVersion(), "3.19.0.218") == 0);
    CHECK(SameUtf16(KyvBase_GetVersionW(), u"3.19.0.218"));

    /* Configuration: the good file's values (the later of two equal keys wins); defaults otherwise. */
    CHECK(strcmp(KyvBase_GetConfig("setting_map_file", "settings.xml"), good ? "model_settings.xml" : "settings.xml") ==
          0);
    CHECK(strcmp(KyvBase_GetConfig("formats_map_file", "formats.xml"), "formats.xml") == 0);
    CHECK(KyvBase_GetConfig(NULL, NULL) == NULL);
    CHECK(KyvBase_GetConfigUInt("standard_timeout", 5000) == (good ? 7000u : 5000u));
    CHECK(KyvBase_GetConfigUInt("max_answer_size", 1024) == (good ? 42u : 1024u));
    CHECK(KyvBase_GetConfigUInt("max_string_size", 260) == 260u);

    /* Log: written at or below the threshold, handed to the callback always. */
    KyvBase_SetLogger(OnLog);
    KyvBase_EnableLog(KYVBASE_LOG_DEBUG);
    CHECK(KyvBase_PrintLog(KYVBASE_LOG_DEBUG, u"value %d from %S", 41, "C") == 1);
    CHECK(g_calls == 1 && g_lastLevel == KYVBASE_LOG_DEBUG && g_lastNumber == 41);
    LastDebugLine(line, sizeof(line));
    CHECK(strncmp(line, "|KYVERN|KYVCOMMON|DEBUG|", 24) == 0);
    CHECK(strstr(line, "|value 41 from C|") != NULL);

    KyvBase_DisableLog();
    CHECK(KyvBase_PrintLog(KYVBASE_LOG_ERROR, u"value %d", 42) == 1);
    CHECK(g_calls == 2 && g_lastLevel == KYVBASE_LOG_ERROR && g_lastNumber == 42);
    LastDebugLine(line, sizeof(line));
    CHECK(strstr(line, "value 42") == NULL);

    KyvBase_SetLogger(NULL);
    CHECK(KyvBase_PrintLog(KYVBASE_LOG_ERROR, u"value %d", 43) == 1);
    CHECK(g_calls == 2);

    /* Base64. */
    KyvBase_EncodeBinary(data, 5, NULL, &size);
    CHECK(size == 9);
    size = 0;
    KyvBase_EncodeBinary(data, 5, &textBuffer, &size);
    CHECK(size == 9 && strcmp(text, "aGVsbG8=") == 0);
    KyvBase_DecodeBinary("aGVsbG8=", NULL, &size);
    CHECK(size == 6);
    KyvBase_DecodeBinary("aGVsbG8=", &byteBuffer, &size);
    CHECK(size == 5 && memcmp(bytes, "hello", 5) == 0);

    if (g_failures != 0) {
        fprintf(stderr, "%d check(s) failed (config: %s)\n", g_failures, variant);
        return 1;
    }
    return 0;
}
