// Cabinet extraction with the caller's handlers, over libmspack: the library's system interface is made of
// the handlers, so the cabinet is opened, read, sought and closed by them, every member is written through
// the write handler to the handle the notification gave, and the library's memory comes from the caller's
// allocator.
#include "platform/Cabinet.h"

#include "platform/SystemFunctions.h"

#include <mspack.h>

#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace platform {
namespace cabinet {

namespace {

struct Context {
    mspack_system system;
    FNALLOC alloc;
    FNFREE free;
    FNOPEN open;
    FNREAD read;
    FNWRITE write;
    FNCLOSE close;
    FNSEEK seek;
    ERF* erf;
    intptr_t memberHandle; // the handle the notification gave for the member being written, 0 when none
};

// A file of the system interface: the cabinet (a handle of the caller's open handler) or the member's output.
struct File {
    Context* context;
    intptr_t handle;
    bool member;
};

// Each block of the library's memory records the free handler it came from: free() gets no context.
struct alignas(alignof(std::max_align_t)) BlockHeader {
    FNFREE free;
};

constexpr const char* kMemberOutput = "member output";

// The context of the extraction running on this thread: libmspack hands its decompressors a copy of the
// system interface, so "self" does not lead back to the context.
thread_local Context* tCurrent = nullptr;

class CurrentContext {
public:
    explicit CurrentContext(Context* context) : previous_(tCurrent) { tCurrent = context; }
    ~CurrentContext() { tCurrent = previous_; }
    CurrentContext(const CurrentContext&) = delete;
    CurrentContext& operator=(const CurrentContext&) = delete;

private:
    Context* previous_;
};

void* SystemAlloc(mspack_system* /*self*/, size_t bytes) {
    Context* context = tCurrent;
    if (context == nullptr || bytes > 0xFFFFFFFFu - sizeof(BlockHeader)) {
        return nullptr;
    }
    void* block = context->alloc(static_cast<uint32_t>(bytes + sizeof(BlockHeader)));
    if (block == nullptr) {
        return nullptr;
    }
    auto* header = static_cast<BlockHeader*>(block);
    header->free = context->free;
    return header + 1;
}

void SystemFree(void* memory) {
    if (memory != nullptr) {
        BlockHeader* header = static_cast<BlockHeader*>(memory) - 1;
        header->free(header);
    }
}

void SystemCopy(void* from, void* to, size_t bytes) {
    std::memmove(to, from, bytes);
}

mspack_file* SystemOpen(mspack_system* self, const char* filename, int mode) {
    Context* context = tCurrent;
    if (context == nullptr) {
        return nullptr;
    }
    intptr_t handle = 0;
    bool member = false;
    if (mode == MSPACK_SYS_OPEN_WRITE && std::strcmp(filename, kMemberOutput) == 0 && context->memberHandle != 0) {
        handle = context->memberHandle;
        member = true;
    } else if (mode == MSPACK_SYS_OPEN_READ) {
        std::vector<char> path(filename, filename + std::strlen(filename) + 1);
        handle = context->open(path.data(), 0 /* read-only, binary */, 0);
        if (handle == -1) {
            return nullptr;
        }
    } else {
        return nullptr; // the library writes nothing but members
    }
    auto* file = static_cast<File*>(SystemAlloc(self, sizeof(File)));
    if (file == nullptr) {
        if (!member) {
            context->close(handle);
        }
        return nullptr;
    }
    *file = File{context, handle, member};
    return reinterpret_cast<mspack_file*>(file);
}

void SystemClose(mspack_file* opened) {
    auto* file = reinterpret_cast<File*>(opened);
    if (file == nullptr) {
        return;
    }
    if (!file->member) { // the member's handle goes back to the caller with fdintCLOSE_FILE_INFO
        file->context->close(file->handle);
    }
    SystemFree(file);
}

int SystemRead(mspack_file* opened, void* buffer, int bytes) {
    auto* file = reinterpret_cast<File*>(opened);
    if (file == nullptr || bytes < 0) {
        return -1;
    }
    const uint32_t got = file->context->read(file->handle, buffer, static_cast<uint32_t>(bytes));
    return got == 0xFFFFFFFFu || got > static_cast<uint32_t>(bytes) ? -1 : static_cast<int>(got);
}

int SystemWrite(mspack_file* opened, void* buffer, int bytes) {
    auto* file = reinterpret_cast<File*>(opened);
    if (file == nullptr || bytes < 0) {
        return -1;
    }
    const uint32_t put = file->context->write(file->handle, buffer, static_cast<uint32_t>(bytes));
    return put != static_cast<uint32_t>(bytes) ? -1 : bytes;
}

int SystemSeek(mspack_file* opened, off_t offset, int mode) {
    auto* file = reinterpret_cast<File*>(opened);
    if (file == nullptr || offset < LONG_MIN || offset > LONG_MAX) {
        return -1;
    }
    // The library's modes are the C run time's SEEK_SET, SEEK_CUR and SEEK_END.
    const int whence = mode == MSPACK_SYS_SEEK_START ? SEEK_SET : mode == MSPACK_SYS_SEEK_CUR ? SEEK_CUR : SEEK_END;
    return file->context->seek(file->handle, static_cast<long>(offset), whence) == -1 ? -1 : 0;
}

off_t SystemTell(mspack_file* opened) {
    auto* file = reinterpret_cast<File*>(opened);
    return file == nullptr ? -1 : static_cast<off_t>(file->context->seek(file->handle, 0, SEEK_CUR));
}

void SystemMessage(mspack_file* /*file*/, const char* /*format*/, ...) {
    // The library's warnings about a cabinet are not the caller's to see: errors come back as results.
}

bool Fail(Context* context, int error) {
    if (context->erf != nullptr) {
        context->erf->erfOper = error;
        context->erf->fError = 1;
    }
    return false;
}

uint16_t DosDate(const mscabd_file* file) {
    return static_cast<uint16_t>(((file->date_y - 1980) << 9) | (file->date_m << 5) | file->date_d);
}

uint16_t DosTime(const mscabd_file* file) {
    return static_cast<uint16_t>((file->time_h << 11) | (file->time_m << 5) | (file->time_s / 2));
}

} // namespace

HFDI FDICreate(FNALLOC pfnalloc, FNFREE pfnfree, FNOPEN pfnopen, FNREAD pfnread, FNWRITE pfnwrite, FNCLOSE pfnclose,
               FNSEEK pfnseek, int /*cpuType*/, ERF* perf) {
    void* memory = nullptr;
    if (pfnalloc != nullptr && pfnfree != nullptr && pfnopen != nullptr && pfnread != nullptr && pfnwrite != nullptr &&
        pfnclose != nullptr && pfnseek != nullptr) {
        memory = pfnalloc(sizeof(Context));
    }
    if (memory == nullptr) {
        if (perf != nullptr) {
            perf->erfOper = FDIERROR_ALLOC_FAIL;
            perf->fError = 1;
        }
        return nullptr;
    }
    auto* context = static_cast<Context*>(memory);
    context->system.open = SystemOpen;
    context->system.close = SystemClose;
    context->system.read = SystemRead;
    context->system.write = SystemWrite;
    context->system.seek = SystemSeek;
    context->system.tell = SystemTell;
    context->system.message = SystemMessage;
    context->system.alloc = SystemAlloc;
    context->system.free = SystemFree;
    context->system.copy = SystemCopy;
    context->system.null_ptr = nullptr;
    context->alloc = pfnalloc;
    context->free = pfnfree;
    context->open = pfnopen;
    context->read = pfnread;
    context->write = pfnwrite;
    context->close = pfnclose;
    context->seek = pfnseek;
    context->erf = perf;
    context->memberHandle = 0;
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
    const CurrentContext current(context);
    mscab_decompressor* cab = mspack_create_cab_decompressor(&context->system);
    if (cab == nullptr) {
        return Fail(context, FDIERROR_ALLOC_FAIL);
    }
    mscabd_cabinet* cabinet = cab->open(cab, path.c_str());
    bool ok = cabinet != nullptr;
    if (!ok) {
        const int error = cab->last_error(cab);
        Fail(context, error == MSPACK_ERR_OPEN        ? FDIERROR_CABINET_NOT_FOUND
                      : error == MSPACK_ERR_SIGNATURE ? FDIERROR_NOT_A_CABINET
                      : error == MSPACK_ERR_NOMEMORY  ? FDIERROR_ALLOC_FAIL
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
        context->memberHandle = handle;
        const int extracted = cab->extract(cab, file, kMemberOutput);
        context->memberHandle = 0;
        if (extracted != MSPACK_ERR_OK) {
            context->close(handle);
            ok = Fail(context, extracted == MSPACK_ERR_WRITE      ? FDIERROR_TARGET_FILE
                               : extracted == MSPACK_ERR_NOMEMORY ? FDIERROR_ALLOC_FAIL
                                                                  : FDIERROR_CORRUPT_CABINET);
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
