/*
 * Hands the list of print queues to a C caller as one flat, zero-filled array. The variable
 * arguments become a model filter, each device that passes it is copied into a fixed-size record,
 * and the caller owns the block until kyvern_free_devices releases it.
 */
#include "c-api/kyvern.h"

#include "platform/MachineDb.h"

#include "../Devices.h"
#include "Logging.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

// Copies text into a field of size units, cut to size - 1 and zero-filled behind.
template <typename Unit, typename Text> void copyField(Unit* field, size_t size, const Text& text) {
    std::memset(field, 0, size * sizeof(Unit));
    // Cutting to size - 1 leaves the last unit zero from the memset: a name of 300 units keeps 255
    // in the 256-unit field.
    const size_t count = text.size() < size - 1 ? text.size() : size - 1;
    for (size_t i = 0; i < count; ++i) {
        field[i] = static_cast<Unit>(text[i]);
    }
}

} // namespace

extern "C" int kyvern_get_devices(kyvern_device_record** devices, ...) {
    const platform::MachineDbThreadScope machineDb; // the machine database as the caller's thread had it
    KYVLOG(kyvio::kLogDebug) << "kyvern_get_devices(devices=" << static_cast<const void*>(devices) << ")";
    if (devices == nullptr) {
        return -1;
    }
    std::vector<int> models;
    va_list args;
    va_start(args, devices);
    // The arguments are read until the first 0, so a caller that wants every printer must still
    // pass that 0.
    for (int model = va_arg(args, int); model != 0; model = va_arg(args, int)) {
        models.push_back(model);
    }
    va_end(args);
    *devices = nullptr;
    const kyvio::DeviceList list = kyvio::getDevices(models);
    if (list.empty()) {
        return 0;
    }
    auto* records = static_cast<kyvern_device_record*>(std::calloc(list.size(), sizeof(kyvern_device_record)));
    // The caller's pointer is already null here, so a failed allocation leaves nothing to free.
    if (records == nullptr) {
        return -1;
    }
    for (size_t i = 0; i < list.size(); ++i) {
        const kyvio::Device& device = *list[i];
        kyvern_device_record& record = records[i];
        copyField(record.id, sizeof record.id, device.id());
        copyField(record.name, sizeof record.name / sizeof record.name[0], device.name());
        copyField(record.address, sizeof record.address, device.address());
        record.brand = device.brand();
        record.model = device.model();
        record.managed = device.isManaged() ? 1 : 0;
        record.portType = device.portType();
    }
    *devices = records;
    return static_cast<int>(list.size());
}

extern "C" void kyvern_free_devices(kyvern_device_record* devices) {
    std::free(devices);
}
