#include "c-api/Context.h"

#include "../Devices.h"
#include "KyvConnection.h"
#include "private/KyvDriverConnectionIo.h"

namespace kyvern {

namespace {

constexpr int kLunetraModel = 17;

} // namespace

Context::~Context() = default;

bool Context::open(const std::u16string& name, bool supervised) {
    if (connection_) {
        return false;
    }
    std::shared_ptr<kyvio::Device> device;
    for (const auto& listed : kyvio::getDevices()) {
        if (listed->name() == name) {
            device = listed;
            break;
        }
    }
    if (!device || device->model() == 0 || device->model() == kLunetraModel) {
        return false;
    }
    auto io = std::make_unique<kyvio::KyvDriverConnectionIo>(device, supervised);
    if (io->internalIo() == nullptr) {
        return false;
    }
    connection_ = std::make_unique<kyvio::KyvConnection>(std::move(io));
    return true;
}

bool isOpenOrOpen(Context* context) {
    if (context == nullptr || context->connection() == nullptr || context->connection()->io() == nullptr) {
        return false;
    }
    kyvio::ConnectionIo* io = context->connection()->io();
    return io->isOpen() || io->open();
}

} // namespace kyvern
