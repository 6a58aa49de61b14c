/*
 * A plain C program calling every function of the settings library's C interface.
 *   KyvSettingCApi offline MODELS             refusals: null handles and texts, malformed connector
 *                                             descriptions, absent model folders and printers, refused values
 *   KyvSettingCApi spooler MODELS PRINTER     the whole interface on a spooler printer whose "QLSettings" holds
 *                                             "Contrast" 7 and "UISettings" holds "UILanguage" fr; it leaves
 *                                             "Contrast" 12 and "Duplex" BOTH stored for its caller to check
 * MODELS holds the model folder "CardModel". The exit code is the number of failed checks.
 */
#include "KyvBase.h"
#include "KyvSetting.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <uchar.h>

/* Counts over the whole run and is not reset between the parts, so the value returned at the end
   covers each of them. */
static int failures = 0;

/* A failed check is printed and counted, and the run goes on, so code after it must cope with the
   bad value itself. The do-while form makes the macro a single statement that can stand in an if
   without braces. */
#define CHECK(condition)                                                                                               \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);                              \
            ++failures;                                                                                                \
        }                                                                                                              \
    } while (0)

/* The formats the library logged at level 3 or below, one after the other: the message text is part of the
 * format (a connector's class and method names are arguments, so its messages are found by their end). */
static char logged[1 << 16];
static size_t loggedLength = 0;

/* Installed as the library's logger. A higher number is a less severe level, so warnings,
   information and debug messages are dropped here, and a check for an empty log speaks of errors
   alone. */
static void Collect(int level, const char16_t* format, va_list args) {
    (void)args;
    if (level > KYVBASE_LOG_ERROR) {
        return;
    }
    for (; *format != 0 && loggedLength + 2 < sizeof logged; ++format) {
        /* One byte is kept for each UTF-16 unit, and a unit outside ASCII becomes '?', so the
           searched texts have to be plain ASCII. */
        logged[loggedLength++] = *format < 0x80 ? (char)*format : '?';
    }
    logged[loggedLength++] = '\n';
    logged[loggedLength] = 0;
}

/* Searches everything collected since the last ClearLog. Without a clear before the calls under
   check, an older message could satisfy the search. */
static int Logged(const char* text) {
    return strstr(logged, text) != NULL;
}
static void ClearLog(void) {
    loggedLength = 0;
    logged[0] = 0;
}

/* Null counts as unequal, so the result of a getter can be passed in directly, also when the
   getter refuses. */
static int Equals(const char* text, const char* expected) {
    return text != NULL && strcmp(text, expected) == 0;
}

/* UTF-8 to UTF-16 (code points of the basic plane), into a static buffer per slot. */
static const char16_t* Wide(const char* text, int slot) {
    /* The result stays valid until the same slot is used again. The folder uses slot 0 and the
       printer name slot 1, so both can be held at once. Text beyond 1023 units is cut off. */
    static char16_t buffers[3][1024];
    char16_t* out = buffers[slot];
    size_t n = 0;
    const unsigned char* in = (const unsigned char*)text;
    while (*in != 0 && n + 1 < 1024) {
        unsigned int cp = *in++;
        /* The bytes E2 82 AC become 0x2000 | 0x80 | 0x2C = 0x20AC. Testing in[0] before in[1]
           keeps a text that ends in the middle of a sequence from being read past its zero. */
        if (cp >= 0xE0 && in[0] != 0 && in[1] != 0) {
            cp = ((cp & 0x0F) << 12) | ((unsigned)(in[0] & 0x3F) << 6) | (in[1] & 0x3F);
            in += 2;
        } else if (cp >= 0xC0 && in[0] != 0) {
            /* The bytes C3 A9 become 0xC0 | 0x29 = 0xE9. */
            cp = ((cp & 0x1F) << 6) | (in[0] & 0x3F);
            in += 1;
        }
        out[n++] = (char16_t)cp;
    }
    out[n] = 0;
    return out;
}

/* With a null handle, the functions with a result return 0 or null, and those without one simply
   return. The log is cleared once, and the list below then looks for one message per listed
   function. KyvSetting_Delete is called as well, but no message is expected of it. */
static void NullHandles(void) {
    KyvSettingHandle none = NULL;
    ClearLog();
    CHECK(KyvSetting_GetCollectionSize(none) == 0);
    CHECK(KyvSetting_GetSettingKey(none, 0) == NULL);
    CHECK(KyvSetting_ContainsKey(none, "IContrast") == 0);
    CHECK(KyvSetting_GetValue(none, "IContrast") == NULL);
    CHECK(KyvSetting_GetDefaultValue(none, "IContrast") == NULL);
    CHECK(KyvSetting_GetAllowedValues(none, "IContrast") == NULL);
    CHECK(KyvSetting_GetCompatibilityDescription(none, "IContrast") == NULL);
    CHECK(KyvSetting_IsEnable(none, "IContrast") == 0);
    CHECK(KyvSetting_IsBound(none, "IContrast") == 0);
    KyvSetting_Unbind(none, "IContrast");
    CHECK(KyvSetting_SetValue(none, "IContrast", "1") == 0);
    CHECK(KyvSetting_Pull(none) == 0);
    CHECK(KyvSetting_Push(none) == 0);
    CHECK(KyvSetting_PushValue(none, "IContrast") == 0);
    KyvSetting_ResetToFactorySetting(none);
    CHECK(KyvSetting_SaveProfile(none) == NULL);
    CHECK(KyvSetting_SaveReaderFormattedProfile(none) == NULL);
    CHECK(KyvSetting_LoadProfile(none, "<Data/>") == 0);
    CHECK(KyvSetting_SelectWriter(none, "DRV") == 0);
    CHECK(KyvSetting_SelectReader(none, "DRV") == 0);
    KyvSetting_FullSyncMode(none, 1);
    KyvSetting_Delete(none);
    {
        static const char* const names[] = {"KyvSetting_GetCollectionSize",
                                            "KyvSetting_GetSettingKey",
                                            "KyvSetting_ContainsKey",
                                            "KyvSetting_GetValue",
                                            "KyvSetting_GetDefaultValue",
                                            "KyvSetting_GetAllowedValues",
                                            "KyvSetting_GetCompatibilityDescription",
                                            "KyvSetting_IsEnable",
                                            "KyvSetting_IsBound",
                                            "KyvSetting_Unbind",
                                            "KyvSetting_SetValue",
                                            "KyvSetting_Pull",
                                            "KyvSetting_Push",
                                            "KyvSetting_PushValue",
                                            "KyvSetting_ResetToFactorySetting",
                                            "KyvSetting_SaveProfile",
                                            "KyvSetting_SaveReaderFormattedProfile",
                                            "KyvSetting_LoadProfile",
                                            "KyvSetting_SelectWriter",
                                            "KyvSetting_SelectReader",
                                            "KyvSetting_FullSyncMode"};
        char text[128];
        size_t i;
        for (i = 0; i < sizeof names / sizeof names[0]; ++i) {
            snprintf(text, sizeof text, "%s failed : null parameter", names[i]);
            /* Reported by hand instead of through CHECK, so that the output names the function
               whose message is absent. */
            if (!Logged(text)) {
                fprintf(stderr, "no refusal logged: %s\n", text);
                ++failures;
            }
        }
    }
}

/* Null texts on a good handle: refused, the handle unchanged. */
static void NullTexts(KyvSettingHandle handle) {
    const char* before = KyvSetting_GetValue(handle, "IContrast");
    ClearLog();
    CHECK(KyvSetting_ContainsKey(handle, NULL) == 0);
    CHECK(KyvSetting_GetValue(handle, NULL) == NULL);
    CHECK(KyvSetting_GetDefaultValue(handle, NULL) == NULL);
    CHECK(KyvSetting_GetAllowedValues(handle, NULL) == NULL);
    CHECK(KyvSetting_GetCompatibilityDescription(handle, NULL) == NULL);
    CHECK(KyvSetting_IsEnable(handle, NULL) == 0);
    CHECK(KyvSetting_IsBound(handle, NULL) == 0);
    KyvSetting_Unbind(handle, NULL);
    CHECK(KyvSetting_SetValue(handle, NULL, "1") == 0);
    CHECK(KyvSetting_SetValue(handle, "IContrast", NULL) == 0);
    CHECK(KyvSetting_PushValue(handle, NULL) == 0);
    CHECK(KyvSetting_LoadProfile(handle, NULL) == 0);
    CHECK(KyvSetting_SelectWriter(handle, NULL) == 0);
    CHECK(KyvSetting_SelectReader(handle, NULL) == 0);
    CHECK(Logged("KyvSetting_GetValue failed : null parameter"));
    CHECK(Logged("KyvSetting_SetValue failed : null parameter"));
    /* The handle passed in must already hold a value for "IContrast": if it had none, the getter
       would return null again, and Equals counts that as a failure. */
    CHECK(Equals(KyvSetting_GetValue(handle, "IContrast"), before != NULL ? before : ""));
}

static int Offline(const char* models) {
    const char16_t* folder = Wide(models, 0);
    KyvSettingHandle handle;

    CHECK(Equals(KyvSetting_GetVersion(), "3.20.0.254"));
    {
        const char16_t* wide = KyvSetting_GetVersionW();
        const char* narrow = KyvSetting_GetVersion();
        size_t i = 0;
        CHECK(wide != NULL);
        /* Stops at the first difference or at the end of the narrow text. If the wide text is
           shorter, its zero differs from the narrow character, so neither is read past its end.
           Both have to stand at their zero afterwards, which proves equal length as well as equal
           characters. */
        while (wide != NULL && narrow[i] != 0 && wide[i] == (char16_t)narrow[i]) {
            ++i;
        }
        CHECK(wide != NULL && narrow[i] == 0 && wide[i] == 0);
    }
    NullHandles();

    /* Null wide texts: null without a message. */
    ClearLog();
    CHECK(KyvSetting_Create("DRV,RW", NULL, u"CardModel", folder, NULL) == NULL);
    CHECK(KyvSetting_Create("DRV,RW", u"P", NULL, folder, NULL) == NULL);
    CHECK(KyvSetting_Create("DRV,RW", u"P", u"CardModel", NULL, NULL) == NULL);
    CHECK(loggedLength == 0);

    /* Malformed and unknown connector descriptions. */
    {
        /* In order: no item at all, no direction flags, an unknown kind, an empty item after the
           semicolon, a kind in the wrong case, and a flag that is neither R nor W. */
        static const char* const bad[] = {"", "DRV", "FOO,RW", "DRV,RW;", "prn,RW", "DRV,X"};
        size_t i;
        for (i = 0; i < sizeof bad / sizeof bad[0]; ++i) {
            /* Cleared in each round, since the message is the same for each description and one
               from the round before would hide a silent refusal. */
            ClearLog();
            handle = KyvSetting_Create(bad[i], u"No Such Printer", u"CardModel", folder, NULL);
            if (handle != NULL) {
                fprintf(stderr, "connectors \"%s\" gave a handle\n", bad[i]);
                ++failures;
                KyvSetting_Delete(handle);
            }
            CHECK(Logged("KyvSetting_Create failed : initialisation"));
        }
        /* For a null description just the missing handle is checked, not a message. */
        CHECK(KyvSetting_Create(NULL, u"No Such Printer", u"CardModel", folder, NULL) == NULL);
    }

    /* An absent model folder: a handle without settings. */
    handle = KyvSetting_Create("DRV,RW", u"No Such Printer", u"NoSuchModel", folder, NULL);
    CHECK(handle != NULL);
    CHECK(KyvSetting_GetCollectionSize(handle) == 0);
    CHECK(KyvSetting_GetSettingKey(handle, 0) == NULL);
    CHECK(KyvSetting_GetValue(handle, "IContrast") == NULL);
    KyvSetting_Delete(handle);

    /* An absent printer: the handle is made, reading and writing it fail. */
    handle = KyvSetting_Create("DRV,RW;QL1,R*;VAR,R", u"No Such Printer", u"CardModel", folder, NULL);
    CHECK(handle != NULL);
    ClearLog();
    CHECK(KyvSetting_Pull(handle) == 0);
    CHECK(Logged("::Pull failed : OpenPrinterW failed"));
    /* Setting a value changes the handle alone and needs no printer, so it succeeds here. The
       failure comes with the push. */
    CHECK(KyvSetting_SetValue(handle, "IContrast", "12") == 1);
    ClearLog();
    CHECK(KyvSetting_Push(handle) == 0);
    CHECK(Logged("failed : OpenPrinterW failed"));
    /* Push also reads from the store, so with an absent printer the manager reports a failed read
       on top of the connector's own message. */
    CHECK(Logged("SettingManager::Push failed : read operation failed"));
    /* Values outside their allowed values, unknown and disabled keys. */
    CHECK(KyvSetting_SetValue(handle, "IContrast", "21") == 0);
    CHECK(KyvSetting_SetValue(handle, "IContrast", "-1") == 0);
    CHECK(KyvSetting_SetValue(handle, "GDuplexType", "3") == 0);
    CHECK(KyvSetting_SetValue(handle, "NoSuchKey", "1") == 0);
    CHECK(KyvSetting_SetValue(handle, "IDisabled", "B") == 0);
    CHECK(Equals(KyvSetting_GetValue(handle, "IContrast"), "12"));
    CHECK(KyvSetting_SelectReader(handle, "NOPE") == 0);
    /* The description gives "QL1" just the R flag, so there is no writer of that name. */
    CHECK(KyvSetting_SelectWriter(handle, "QL1") == 0);
    NullTexts(handle);
    KyvSetting_Delete(handle);
    return failures;
}

/* The steps build on each other: which reader is selected, what was pushed and what a reset undid
   all decide the values expected further down. Moving a step changes the results after it. */
static int Spooler(const char* models, const char* printerName) {
    const char16_t* folder = Wide(models, 0);
    const char16_t* printer = Wide(printerName, 1);
    KyvSettingHandle handle = KyvSetting_Create("DRV,RW;QL1,R*;VAR,R", printer, u"CardModel", folder, NULL);
    KyvSettingHandle second;
    const char* profile;
    char* savedProfile;
    CHECK(handle != NULL);
    /* The calls below would only refuse a null handle one after the other, so the run ends with
       the one failure counted. */
    if (handle == NULL) {
        return failures;
    }
    CHECK(KyvSetting_SelectWriter(handle, "DRV") == 1);
    CHECK(KyvSetting_SelectReader(handle, "DRV") == 1);
    CHECK(KyvSetting_SelectReader(handle, "NOPE") == 0);
    CHECK(KyvSetting_Pull(handle) == 1);
    CHECK(Equals(KyvSetting_GetValue(handle, "IContrast"), "7"));
    /* The driver reader does not deliver the language, so the value is still "en". The composite
       below asks its starred member "QL1" and gets "fr", while the "7" read before stays in place. */
    CHECK(Equals(KyvSetting_GetValue(handle, "UILanguage"), "en"));
    /* The composite reads the user-interface list through its member. */
    CHECK(KyvSetting_SelectReader(handle, "VAR") == 1);
    CHECK(KyvSetting_Pull(handle) == 1);
    CHECK(Equals(KyvSetting_GetValue(handle, "UILanguage"), "fr"));
    CHECK(Equals(KyvSetting_GetValue(handle, "IContrast"), "7"));
    /* Back to the driver reader, because the full-sync read further down expects the value that
       was pushed to the driver's settings. */
    CHECK(KyvSetting_SelectReader(handle, "DRV") == 1);

    CHECK(KyvSetting_GetCollectionSize(handle) == 15);
    CHECK(Equals(KyvSetting_GetSettingKey(handle, 0), "Duplex"));
    /* With 15 settings the valid indexes are 0 to 14, so 15 and -1 test both sides of the range. */
    CHECK(KyvSetting_GetSettingKey(handle, 15) == NULL);
    CHECK(KyvSetting_GetSettingKey(handle, -1) == NULL);
    CHECK(KyvSetting_ContainsKey(handle, "IContrast") == 1);
    CHECK(KyvSetting_ContainsKey(handle, "NoSuchKey") == 0);
    CHECK(Equals(KyvSetting_GetDefaultValue(handle, "IContrast"), "10"));
    CHECK(Equals(KyvSetting_GetAllowedValues(handle, "IContrast"), "RANGE:0,20"));
    CHECK(Equals(KyvSetting_GetCompatibilityDescription(handle, "IContrast"), "DRV;DRVP"));
    CHECK(KyvSetting_GetDefaultValue(handle, "NoSuchKey") == NULL);
    CHECK(KyvSetting_IsEnable(handle, "IContrast") == 1);
    CHECK(KyvSetting_IsEnable(handle, "IDisabled") == 0);
    CHECK(KyvSetting_IsBound(handle, "IContrast") == 1);
    CHECK(KyvSetting_IsBound(handle, "INoDefault") == 0);

    CHECK(KyvSetting_SetValue(handle, "IContrast", "12") == 1);
    /* The refused 99 must leave the 12 in place, since 12 is what gets pushed and checked from
       here on. */
    CHECK(KyvSetting_SetValue(handle, "IContrast", "99") == 0);
    CHECK(KyvSetting_SetValue(handle, "GDuplexType", "2") == 1);
    CHECK(KyvSetting_SetValue(handle, "IDisabled", "B") == 0);
    KyvSetting_Unbind(handle, "IBrightness");
    CHECK(KyvSetting_IsBound(handle, "IBrightness") == 0);
    CHECK(KyvSetting_GetValue(handle, "IBrightness") == NULL);
    CHECK(KyvSetting_Push(handle) == 1);
    CHECK(KyvSetting_PushValue(handle, "IContrast") == 1);
    NullTexts(handle);

    profile = KyvSetting_SaveProfile(handle);
    CHECK(profile != NULL && strstr(profile, "<key type=\"String\" version=\"1.0\">IContrast</key>") != NULL);
    /* The returned text is not freed here, so it is treated as the library's own. The copy keeps
       the profile independent of the calls made before it is loaded again. */
    savedProfile = profile != NULL ? strdup(profile) : NULL;
    /* This form uses the stored names, so "IContrast" appears as "Contrast". */
    CHECK(Equals(KyvSetting_SaveReaderFormattedProfile(handle), "Duplex=BOTH;IComment= ;Contrast=12"));
    /* The reset brings the value to 10, so the 12 after loading can come from nowhere but the
       profile. */
    KyvSetting_ResetToFactorySetting(handle);
    CHECK(Equals(KyvSetting_GetValue(handle, "IContrast"), "10"));
    CHECK(savedProfile != NULL && KyvSetting_LoadProfile(handle, savedProfile) == 1);
    CHECK(Equals(KyvSetting_GetValue(handle, "IContrast"), "12"));
    CHECK(KyvSetting_LoadProfile(handle, "not a profile") == 0);
    /* The copy may be null if no profile was returned, which free accepts. */
    free(savedProfile);

    /* Full sync: each read goes to the store (the value pushed above). */
    KyvSetting_ResetToFactorySetting(handle);
    KyvSetting_FullSyncMode(handle, 2);
    CHECK(Equals(KyvSetting_GetValue(handle, "IContrast"), "12"));
    KyvSetting_FullSyncMode(handle, 0);
    KyvSetting_Delete(handle);

    /* A second handle reads back what the first stored. */
    second = KyvSetting_Create("DRV,RW", printer, u"CardModel", folder, NULL);
    CHECK(second != NULL);
    CHECK(KyvSetting_SelectReader(second, "DRV") == 1);
    CHECK(KyvSetting_Pull(second) == 1);
    CHECK(Equals(KyvSetting_GetValue(second, "IContrast"), "12"));
    CHECK(Equals(KyvSetting_GetValue(second, "GDuplexType"), "2"));
    CHECK(KyvSetting_GetValue(second, "IBrightness") != NULL &&
          Equals(KyvSetting_GetValue(second, "IBrightness"), "0"));
    KyvSetting_Delete(second);
    return failures;
}

/* The logger has to be in place before the first library call, because the checks on refusals read
   what it collected. A wrong command line returns 100 without calling any of the settings
   functions. */
int main(int argc, char** argv) {
    /* No line reaches the machine's debug output; the callback sees every message. */
    KyvBase_DisableLog();
    KyvBase_SetLogger(Collect);
    if (argc == 3 && strcmp(argv[1], "offline") == 0) {
        return Offline(argv[2]);
    }
    if (argc == 4 && strcmp(argv[1], "spooler") == 0) {
        return Spooler(argv[2], argv[3]);
    }
    fprintf(stderr, "usage: %s offline MODELS | spooler MODELS PRINTER\n", argv[0]);
    return 100;
}
