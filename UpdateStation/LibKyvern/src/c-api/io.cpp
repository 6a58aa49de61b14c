#include "c-api/kyvern.h"

#include "platform/MachineDb.h"

#include "Logging.h"
#include "Replies.h"
#include "../../../KyvCore/src/Text.h"
#include "c-api/Context.h"

#include <exception>

namespace {

std::u16string wideOf(const kyvern_char16* name) {
    std::u16string text;
    for (const kyvern_char16* unit = name; *unit != 0; ++unit) {
        text.push_back(static_cast<char16_t>(*unit));
    }
    return text;
}

} // namespace

extern "C" kyvern_context* kyvern_open(const kyvern_char16* name, uint8_t supervised) {
    const platform::MachineDbThreadScope machineDb; // the machine database as the caller's thread had it
    const std::u16string wide = name != nullptr ? wideOf(name) : std::u16string();
    KYVLOG(kyvio::kLogDebug) << "kyvern_open(name=" << kyvcore::toNarrow(wide) << ", supervised=" << (supervised != 0)
                             << ")";
    if (name == nullptr) {
        return nullptr;
    }
    auto* context = new kyvern_context;
    if (!context->open(wide, supervised != 0)) {
        delete context;
        return nullptr;
    }
    return context;
}

extern "C" void kyvern_close(kyvern_context* ctx) {
    const platform::MachineDbThreadScope machineDb; // the machine database as the caller's thread had it
    KYVLOG(kyvio::kLogDebug) << "kyvern_close(ctx=" << static_cast<const void*>(ctx) << ")";
    delete ctx;
}

extern "C" int kyvern_model(kyvern_context* ctx) {
    const platform::MachineDbThreadScope machineDb; // the machine database as the caller's thread had it
    KYVLOG(kyvio::kLogDebug) << "kyvern_model(ctx=" << static_cast<const void*>(ctx) << ")";
    if (!kyvern::isOpenOrOpen(ctx)) {
        return -1;
    }
    return ctx->model();
}

extern "C" int kyvern_send_command(kyvern_context* ctx, const uint8_t* cmd, int cmdLen, char* reply, int replySize) {
    const platform::MachineDbThreadScope machineDb; // the machine database as the caller's thread had it
    if (ctx == nullptr || cmd == nullptr || reply == nullptr || cmdLen == 0 || replySize == 0 ||
        !kyvern::isOpenOrOpen(ctx)) {
        return -1;
    }
    const int result = ctx->connection()->sendCommand(cmd, cmdLen, reply, replySize, ctx->timeout());
    // A reply has at least one byte, so an empty one in a buffer that could hold it means nothing came by the
    // time-out: a failed read, not an answer. A refusal is no answer either; its text stays in reply.
    if (result == 0 && replySize > 1) {
        return -1;
    }
    return result > 0 && kyvio::isRefusal(reply) ? -1 : result;
}

extern "C" int kyvern_firmware_update(kyvern_context* ctx, const char* path) {
    const platform::MachineDbThreadScope machineDb; // the machine database as the caller's thread had it
    KYVLOG(kyvio::kLogDebug) << "kyvern_firmware_update(ctx=" << static_cast<const void*>(ctx)
                             << ", path=" << (path != nullptr ? path : "") << ")";
    if (ctx == nullptr || path == nullptr || ctx->connection() == nullptr) {
        return -1;
    }
    try {
        return ctx->connection()->firmwareUpdate(std::string(path));
    } catch (const std::exception& e) {
        // Nothing may leave the C interface as an exception: the caller would end.
        KYVLOG(kyvio::kLogError) << "kyvern_firmware_update: " << e.what();
        return -1;
    }
}
