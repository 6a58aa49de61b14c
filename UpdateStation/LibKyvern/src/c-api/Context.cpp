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
    // A driver that names only the brand (model 0) leaves the model to the printer: the transport asks it on
    // the first exchange. A queue of neither kind is never listed.
    if (!device || (device->model() == 0 && device->brand() == 0) || device->model() == kLunetraModel) {
        return false;
    }
    auto io = std::make_unique<kyvio::KyvDriverConnectionIo>(device, supervised);
    if (io->internalIo() == nullptr) {
        return false;
    }
    connection_ = std::make_unique<kyvio::KyvConnection>(std::move(io));
    return true;
}

int Context::model() {
    auto* io = connection_ ? dynamic_cast<kyvio::KyvDriverConnectionIo*>(connection_->io()) : nullptr;
    if (io == nullptr) {
        return -1;
    }
    const int model = io->model();
    return io->modelKnown() ? model : -1;
}

bool isOpenOrOpen(Context* context) {
    if (context == nullptr || context->connection() == nullptr || context->connection()->io() == nullptr) {
        return false;
    }
    kyvio::ConnectionIo* io = context->connection()->io();
    return io->isOpen() || io->open();
}

} // namespace kyvern
