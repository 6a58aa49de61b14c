// Cabinet extraction with the caller's handlers, over libmspack.
#include "platform/Cabinet.h"

#include "platform/SystemFunctions.h"

#include <mspack.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace platform {
namespace cabinet {

namespace {

struct Context {
    FNALLOC alloc;
    FNFREE free;
    FNWRITE write;
    FNCLOSE close;
    ERF* erf;
};

bool Fail(Context* context, int error) {
    if (context->erf != nullptr) {
        context->erf->erfOper = error;
        context->erf->fError = 1;
    }
    return false;
}

// Extracts one member into a private temporary file and hands its bytes to the caller's write handler.
bool WriteMember(Context* context, mscab_decompressor* cab, mscabd_file* file, intptr_t handle) {
    const char* folder = std::getenv("TMPDIR");
    std::string pattern = std::string(folder != nullptr && folder[0] != '\0' ? folder : "/tmp") + "/kyvcabXXXXXX";
    char* temp = &pattern[0];
    const int fd = ::mkstemp(temp);
    if (fd < 0) {
        return false;
    }
    ::close(fd);
    bool ok = cab->extract(cab, file, temp) == MSPACK_ERR_OK;
    if (ok) {
        FILE* in = std::fopen(temp, "rb");
        ok = in != nullptr;
        std::vector<char> buffer(65536);
        while (ok) {
            const size_t got = std::fread(buffer.data(), 1, buffer.size(), in);
            if (got == 0) {
                ok = !std::ferror(in);
                break;
            }
            ok = context->write(handle, buffer.data(), static_cast<uint32_t>(got)) == got;
        }
        if (in != nullptr) {
            std::fclose(in);
        }
    }
    ::unlink(temp);
    return ok;
}

uint16_t DosDate(const mscabd_file* file) {
    return static_cast<uint16_t>(((file->date_y - 1980) << 9) | (file->date_m << 5) | file->date_d);
}

uint16_t DosTime(const mscabd_file* file) {
    return static_cast<uint16_t>((file->time_h << 11) | (file->time_m << 5) | (file->time_s / 2));
}

} // namespace

HFDI FDICreate(FNALLOC pfnalloc, FNFREE pfnfree, FNOPEN /*pfnopen*/, FNREAD /*pfnread*/, FNWRITE pfnwrite,
               FNCLOSE pfnclose, FNSEEK /*pfnseek*/, int /*cpuType*/, ERF* perf) {
    if (pfnalloc == nullptr || pfnfree == nullptr || pfnwrite == nullptr || pfnclose == nullptr) {
        if (perf != nullptr) {
            perf->erfOper = FDIERROR_ALLOC_FAIL;
            perf->fError = 1;
        }
        return nullptr;
    }
    void* memory = pfnalloc(sizeof(Context));
    if (memory == nullptr) {
        if (perf != nullptr) {
            perf->erfOper = FDIERROR_ALLOC_FAIL;
            perf->fError = 1;
        }
        return nullptr;
    }
    auto* context = static_cast<Context*>(memory);
    *context = Context{pfnalloc, pfnfree, pfnwrite, pfnclose, perf};
    return context;
}

int FDICopy(HFDI hfdi, char* pszCabinet, char* pszCabPath, int /*flags*/, FNFDINOTIFY pfnfdin, void* /*pfnfdid*/,
            void* pvUser) {
    auto* context = static_cast<Context*>(hfdi);
    if (context == nullptr || pszCabinet == nullptr || pfnfdin == nullptr) {
        return 0;
    }
    std::string path = pszCabPath != nullptr ? pszCabPath : "";
    if (!path.empty() && path.back() != '/') {
        path += '/';
    }
    path += pszCabinet;
    mscab_decompressor* cab = mspack_create_cab_decompressor(nullptr);
    if (cab == nullptr) {
        return Fail(context, FDIERROR_ALLOC_FAIL);
    }
    mscabd_cabinet* cabinet = cab->open(cab, path.c_str());
    bool ok = cabinet != nullptr;
    if (!ok) {
        const int error = cab->last_error(cab);
        Fail(context, error == MSPACK_ERR_OPEN        ? FDIERROR_CABINET_NOT_FOUND
                      : error == MSPACK_ERR_SIGNATURE ? FDIERROR_NOT_A_CABINET
                                                      : FDIERROR_CORRUPT_CABINET);
    }
    for (mscabd_file* file = ok ? cabinet->files : nullptr; ok && file != nullptr; file = file->next) {
        FDINOTIFICATION note = {};
        note.cb = static_cast<long>(file->length);
        note.psz1 = file->filename;
        note.pv = pvUser;
        note.date = DosDate(file);
        note.time = DosTime(file);
        note.attribs = static_cast<uint16_t>(file->attribs);
        const intptr_t handle = pfnfdin(fdintCOPY_FILE, &note);
        if (handle == -1) {
            ok = Fail(context, FDIERROR_USER_ABORT);
            break;
        }
        if (handle == 0) {
            continue;
        }
        if (!WriteMember(context, cab, file, handle)) {
            context->close(handle);
            ok = Fail(context, FDIERROR_TARGET_FILE);
            break;
        }
        note.hf = handle;
        if (pfnfdin(fdintCLOSE_FILE_INFO, &note) != 1) {
            ok = Fail(context, FDIERROR_USER_ABORT);
        }
    }
    if (cabinet != nullptr) {
        cab->close(cab, cabinet);
    }
    mspack_destroy_cab_decompressor(cab);
    return ok ? 1 : 0;
}

int FDIDestroy(HFDI hfdi) {
    auto* context = static_cast<Context*>(hfdi);
    if (context == nullptr) {
        return 0;
    }
    FNFREE release = context->free;
    release(context);
    return 1;
}

namespace {
const SystemFunctionRegistrar kFdiCreateEntry("cabinet", "FDICreate", &FDICreate);
const SystemFunctionRegistrar kFdiCopyEntry("cabinet", "FDICopy", &FDICopy);
const SystemFunctionRegistrar kFdiDestroyEntry("cabinet", "FDIDestroy", &FDIDestroy);
} // namespace

} // namespace cabinet
} // namespace platform
