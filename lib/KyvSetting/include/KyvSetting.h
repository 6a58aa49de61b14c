/*
 * KyvSetting: the settings library. Typed printer and driver settings of one printer model, described in the
 * model's folder ("settings.xml", "formats.xml", "registry_map.xml"), bound to connectors that read and write
 * the printer itself (printer commands), the driver's DEVMODE, the spooler's printer data (the settings lists
 * "QLSettings" and "UISettings", binary values) and settings profiles.
 *
 * Usable from C (C11: wide texts are UTF-16, char16_t of <uchar.h>) and C++.
 *
 * Conventions of every call:
 * - A handle comes from KyvSetting_Create and belongs to the caller until KyvSetting_Delete. One thread at a
 *   time may use a handle; different handles are independent. No call takes a lock.
 * - Keys, values, connector names and profiles are zero-terminated UTF-8 texts. A null handle or a null text
 *   argument is refused: the refusal is logged through KyvBase_PrintLog ("<function> failed : null
 *   parameter", level 3) and the call returns 0, null or nothing.
 * - Boolean results are 1 or 0. Returned texts belong to the handle: a value or description stays valid until
 *   that setting's value changes or the handle is deleted; a profile until the next call of the same profile
 *   function on the handle.
 * - Calls that reach a connector block on the spooler, the registry or the printer (at most the configured
 *   "standard_timeout" per printer command). Failures are logged where they are known; nothing throws.
 */
#ifndef KYVSETTING_H
#define KYVSETTING_H

#include <uchar.h>

#ifdef __cplusplus
namespace KyvSettingInternal {
class SettingManager;
}
/* A settings handle: from KyvSetting_Create to KyvSetting_Delete. */
typedef KyvSettingInternal::SettingManager* KyvSettingHandle;
extern "C" {
#else
typedef struct KyvSettingManager* KyvSettingHandle;
#endif

#if defined(__GNUC__)
#define KYVSETTING_API __attribute__((visibility("default")))
#else
#define KYVSETTING_API
#endif

/* "3.20.0.254", static text. */
KYVSETTING_API const char* KyvSetting_GetVersion(void);
/* The same version as UTF-16, static text. */
KYVSETTING_API const char16_t* KyvSetting_GetVersionW(void);

/*
 * A handle for the printer (its spooler name) with the settings of the model folder modelsFolder + "\" +
 * modelName. connectors: the connectors description, items separated by ";", each a connector (PRN, DRV,
 * QL1[,value], REG[,qualifier], DEV, DEVG, DRVP, VAR), a comma and flags ("R" read, "W" write, "R*" / "W*"
 * member of the composite VAR), such as "DRV,RW;QL1,R*;VAR,R". device: the printer link of the printer
 * connectors (an IKyvMclInterface*, not owned, outliving the handle), or null.
 * Null without a message when printerName, modelName or modelsFolder is null; null (logged "KyvSetting_Create
 * failed : initialisation") when the description is malformed, names an unknown connector, or builds neither
 * a reader nor a writer. A model folder without "settings.xml" gives a handle with no settings.
 */
KYVSETTING_API KyvSettingHandle KyvSetting_Create(const char* connectors, const char16_t* printerName,
                                                  const char16_t* modelName, const char16_t* modelsFolder,
                                                  void* device);
/* Deletes the handle and everything it owns. A null handle does nothing. */
KYVSETTING_API void KyvSetting_Delete(KyvSettingHandle handle);

/* The number of settings; 0 for a refusal. */
KYVSETTING_API int KyvSetting_GetCollectionSize(KyvSettingHandle handle);
/* The key at the index in ascending byte order; null outside 0 .. size - 1. */
KYVSETTING_API const char* KyvSetting_GetSettingKey(KyvSettingHandle handle, int index);
KYVSETTING_API int KyvSetting_ContainsKey(KyvSettingHandle handle, const char* key);

/*
 * The setting's current value. Buffered mode (the default): the value held by the handle, null while the
 * setting is unbound (not read yet). Full-sync mode: read through the selected reader first. Null for an
 * unknown or disabled key.
 */
KYVSETTING_API const char* KyvSetting_GetValue(KyvSettingHandle handle, const char* key);
/* The setting's default value, its compatibility description (such as "DRV;PRN") and its allowed values
 * ("RANGE:0,100", "LIST:A,B", "TEXT", "BLOB"); null for an unknown key. */
KYVSETTING_API const char* KyvSetting_GetDefaultValue(KyvSettingHandle handle, const char* key);
KYVSETTING_API const char* KyvSetting_GetAllowedValues(KyvSettingHandle handle, const char* key);
KYVSETTING_API const char* KyvSetting_GetCompatibilityDescription(KyvSettingHandle handle, const char* key);
KYVSETTING_API int KyvSetting_IsEnable(KyvSettingHandle handle, const char* key);
/* 1 when the current value is known (read from a connector, set by the caller or a valid default). */
KYVSETTING_API int KyvSetting_IsBound(KyvSettingHandle handle, const char* key);
/* Forgets the current value, so that the next read goes to the source again. */
KYVSETTING_API void KyvSetting_Unbind(KyvSettingHandle handle, const char* key);

/*
 * Validates the value against the setting's allowed values and stores it; in full-sync mode also writes it
 * through the selected writer at once. 0 for an unknown or disabled key or a refused value (the setting keeps
 * its value), and in full-sync mode for a failed write.
 */
KYVSETTING_API int KyvSetting_SetValue(KyvSettingHandle handle, const char* key, const char* value);
/* Reads every enabled setting through the selected reader (full-sync mode: nothing to do, 1). */
KYVSETTING_API int KyvSetting_Pull(KyvSettingHandle handle);
/* Writes every enabled setting through the selected writer (full-sync mode: nothing to do, 1). The settings
 * lists in the printer data are read as stored and only this handle's keys change. */
KYVSETTING_API int KyvSetting_Push(KyvSettingHandle handle);
/* Writes the one setting's current value through the selected writer, as it stands, in either mode. */
KYVSETTING_API int KyvSetting_PushValue(KyvSettingHandle handle, const char* key);
/* Every setting back to its default state; nothing is written. */
KYVSETTING_API void KyvSetting_ResetToFactorySetting(KyvSettingHandle handle);

/* The profile of all settings (an XML document of the form of "settings.xml"), or null. */
KYVSETTING_API const char* KyvSetting_SaveProfile(KyvSettingHandle handle);
/* "key=value;key=value" of the enabled, bound settings that the selected reader carries, keys and values in
 * the reader's vocabulary (an empty value written as one blank); null without a reader connector. */
KYVSETTING_API const char* KyvSetting_SaveReaderFormattedProfile(KyvSettingHandle handle);
/* Takes the profile's values that the settings accept (other keys and values are skipped); nothing is
 * written. 0, nothing changed, for a text that is not a profile. */
KYVSETTING_API int KyvSetting_LoadProfile(KyvSettingHandle handle, const char* profile);

/*
 * Selects the writer (reader) connector by its name in the connectors description ("DRV", "QL1,Name", "VAR"
 * for the composite). 1 when that connector is now the active one; 0 for an unknown name (the selection is
 * kept) or a handle without writers (readers).
 */
KYVSETTING_API int KyvSetting_SelectWriter(KyvSettingHandle handle, const char* name);
KYVSETTING_API int KyvSetting_SelectReader(KyvSettingHandle handle, const char* name);
/* Full-sync mode on (any non-zero flag) or off (buffered mode). */
KYVSETTING_API void KyvSetting_FullSyncMode(KyvSettingHandle handle, int flag);

#ifdef __cplusplus
}
#endif

#endif /* KYVSETTING_H */
