/*
 * Creates and opens events and passes their operations on to Event::Impl. For a named event,
 * Create and Open lead to OpenNamed, which checks the name, gets the shared table of the current
 * machine root, takes a slot in it and only then builds the object around that slot. Results go
 * through Report to the caller's error pointer and to the last error alike.
 */
#include "platform/Event.h"

#include "EventImpl.h"
#include "EventTable.h"

#include "platform/DebugOutput.h"
#include "platform/Text.h"
#include "platform/WinError.h"

#include <utility>

namespace platform {

namespace {

constexpr size_t kMaxNameUnits = 260;
constexpr const char* kLocalPrefix = "Local\\";
constexpr const char* kGlobalPrefix = "Global\\";

// kErrorSuccess for a name a named event may have, else kErrorBadPathname.
uint32_t CheckName(const std::string& name) {
    if (name.find('\0') != std::string::npos) {
        return kErrorBadPathname;
    }
    // Converted there and back, a name that doesn't return byte for byte is refused. The length is
    // counted in UTF-16 units, so a character above U+FFFF takes two of the 260.
    std::u16string units = Utf8ToUtf16(name);
    if (units.size() > kMaxNameUnits || Utf16ToUtf8(units) != name) {
        return kErrorBadPathname; // too long, or not UTF-8
    }
    if (name == kLocalPrefix || name == kGlobalPrefix) {
        return kErrorBadPathname; // a namespace with no name in it
    }
    return kErrorSuccess;
}

void Report(uint32_t code, uint32_t* error) {
    if (error != nullptr) {
        *error = code;
    }
    SetLastError(code);
}

} // namespace

Event::Event(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {
    // Notify passes this pointer to the wait registry, so it must be set before the event can be
    // signalled.
    impl_->owner = this;
}

// Defined here because destroying impl_ needs the complete Impl, which EventImpl.h provides.
Event::~Event() = default;

std::unique_ptr<Event> Event::CreateUnnamed(bool manualReset, bool initialState) {
    return std::unique_ptr<Event>(new Event(std::make_unique<Impl>(manualReset, initialState)));
}

std::unique_ptr<Event> Event::Create(const std::string& name, bool manualReset, bool initialState, uint32_t* error,
                                     bool* existed) {
    if (existed != nullptr) {
        *existed = false;
    }
    if (name.empty()) {
        Report(kErrorSuccess, error);
        return CreateUnnamed(manualReset, initialState);
    }
    return OpenNamed(name, true, manualReset, initialState, error, existed);
}

std::unique_ptr<Event> Event::Open(const std::string& name, uint32_t* error) {
    if (name.empty()) {
        Report(kErrorInvalidParameter, error);
        return nullptr;
    }
    return OpenNamed(name, false, false, false, error, nullptr);
}

std::unique_ptr<Event> Event::OpenNamed(const std::string& name, bool create, bool manualReset, bool initialState,
                                        uint32_t* error, bool* existed) {
    uint32_t code = CheckName(name);
    if (code != kErrorSuccess) {
        Report(code, error);
        return nullptr;
    }
    std::shared_ptr<events::EventTable> table = events::EventTable::ForCurrentRoot(&code);
    if (!table) {
        Report(code, error);
        return nullptr;
    }
    uint32_t slot = 0;
    bool found = false;
    bool slotManualReset = false;
    if (!table->OpenSlot(name, create, manualReset, initialState, &slot, &found, &slotManualReset, &code)) {
        Report(code, error);
        return nullptr;
    }
    if (existed != nullptr) {
        *existed = found;
    }
    // *error reports failures only; that the event existed goes to *existed and, as on the designed platform,
    // to the last error.
    Report(kErrorSuccess, error);
    // After Report, which would otherwise overwrite this code with success.
    if (found && create) {
        SetLastError(kErrorAlreadyExists);
    }
    // Uses the mode stored in the slot: for an event that already existed, the caller's
    // manualReset has no effect.
    return std::unique_ptr<Event>(new Event(std::make_unique<Impl>(std::move(table), slot, name, slotManualReset)));
}

bool Event::Set() {
    return impl_->Set();
}
bool Event::Reset() {
    return impl_->Reset();
}
bool Event::Pulse() {
    return impl_->Pulse();
}
bool Event::TryAcquire() {
    // Passes the pulse sequence of this moment, so pulses before the call don't count.
    return impl_->TryAcquireForWait(impl_->PulseSequence());
}
bool Event::IsSignalled() const {
    return impl_->IsSignalled();
}
const std::string& Event::Name() const {
    return impl_->Name();
}
bool Event::IsManualReset() const {
    return impl_->IsManualReset();
}

} // namespace platform
