#pragma once
// The designed platform's cabinet extraction interface ("Cabinet.dll": FDICreate, FDICopy, FDIDestroy),
// registered in the system-function table (platform/SystemFunctions.h) and decompressing with libmspack.
// Everything goes through the caller's handlers: memory through the allocator, the cabinet through the open
// (read-only), read, seek and close handlers. FDICopy offers each member with fdintCOPY_FILE (the handler
// returns a file handle to write it to, 0 to skip it, -1 to stop), writes the member's bytes through the
// write handler and hands the handle back with fdintCLOSE_FILE_INFO (the handler closes it; return 1 to go
// on). Names in notifications are the member names as stored (UTF-8 when the attributes carry 0x80).
#include <cstdint>

namespace platform {
namespace cabinet {

using FNALLOC = void* (*)(uint32_t cb);
using FNFREE = void (*)(void* pv);
using FNOPEN = intptr_t (*)(char* pszFile, int oflag, int pmode);
using FNREAD = uint32_t (*)(intptr_t hf, void* pv, uint32_t cb);
using FNWRITE = uint32_t (*)(intptr_t hf, void* pv, uint32_t cb);
using FNCLOSE = int (*)(intptr_t hf);
using FNSEEK = long (*)(intptr_t hf, long dist, int seektype);

struct ERF {
    int erfOper;
    int erfType;
    int fError;
};

enum FDINOTIFICATIONTYPE {
    fdintCABINET_INFO = 0,
    fdintPARTIAL_FILE = 1,
    fdintCOPY_FILE = 2,
    fdintCLOSE_FILE_INFO = 3,
    fdintNEXT_CABINET = 4,
    fdintENUMERATE = 5
};

struct FDINOTIFICATION {
    long cb;
    char* psz1;
    char* psz2;
    char* psz3;
    void* pv;
    intptr_t hf;
    uint16_t date;
    uint16_t time;
    uint16_t attribs;
    uint16_t setID;
    uint16_t iCabinet;
    uint16_t iFolder;
    int fdie;
};

using FNFDINOTIFY = intptr_t (*)(FDINOTIFICATIONTYPE fdint, FDINOTIFICATION* pfdin);
using HFDI = void*;

constexpr int cpu80386 = 1;
constexpr int FDIERROR_NONE = 0;
constexpr int FDIERROR_CABINET_NOT_FOUND = 1;
constexpr int FDIERROR_NOT_A_CABINET = 2;
constexpr int FDIERROR_CORRUPT_CABINET = 4;
constexpr int FDIERROR_ALLOC_FAIL = 5;
constexpr int FDIERROR_TARGET_FILE = 8;
constexpr int FDIERROR_USER_ABORT = 11;

// A context with the caller's handlers; null (and perf->erfOper set) when the library cannot start.
HFDI FDICreate(FNALLOC pfnalloc, FNFREE pfnfree, FNOPEN pfnopen, FNREAD pfnread, FNWRITE pfnwrite, FNCLOSE pfnclose,
               FNSEEK pfnseek, int cpuType, ERF* perf);
// Extracts the cabinet pszCabPath + pszCabinet through the notification handler; false with the ERF of the
// context set when the cabinet is missing or damaged, a write fails or a handler stops.
int FDICopy(HFDI hfdi, char* pszCabinet, char* pszCabPath, int flags, FNFDINOTIFY pfnfdin, void* pfnfdid, void* pvUser);
int FDIDestroy(HFDI hfdi);

} // namespace cabinet
} // namespace platform
