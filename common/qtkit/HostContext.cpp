/*
 * Keeps a name-to-pointer registry that works only once Initialize has succeeded. Two locks split
 * the work: registryLock_ guards the map for the length of one operation, while entryUse_ guards
 * the lifetime of the objects behind the pointers. Readers share entryUse_ through HoldEntries,
 * and Replace takes it exclusively before deleting anything.
 */
#include "HostContext.h"

namespace qtkit {

HostContext::HostContext(LogTarget log) : log_(log) {
    log_.Log(u"[%s] [TransversalServicesProvider] [Creating] {%s}", kLevelInfo,
             u"TransversalServicesProvider::TransversalServicesProvider");
}

// Still writes through log_, so the logger must outlive this object.
HostContext::~HostContext() {
    log_.Log(u"[%s] [TransversalServicesProvider] [Destructing] {%s}", kLevelInfo,
             u"TransversalServicesProvider::~TransversalServicesProvider");
}

bool HostContext::Initialize(bool ready) {
    const char16_t* method = u"TransversalServicesProvider::Initialize";
    log_.Log(u"[%s] [TransversalServicesProvider] [Initialize] {%s}", kLevelInfo, method);
    if (initialized_) {
        return true;
    }
    // A failed call changes no state, so Initialize may be called again later with ready true.
    if (!ready) {
        log_.Log(u"[%s] [TransversalServicesProvider] [Initialize] [fail] {%s}", kLevelError, method);
        return false;
    }
    initialized_ = true;
    log_.Log(u"[%s] [TransversalServicesProvider] [Initialize] [pass] {%s}", kLevelInfo, method);
    return true;
}

// The name check and the insert happen under one lock, so of two threads adding the same name only
// one gets true.
bool HostContext::Add(const QString& name, void* object) {
    std::lock_guard<std::mutex> guard(registryLock_);
    if (!initialized_ || entries_.contains(name)) {
        return false;
    }
    entries_.insert(name, object);
    return true;
}

bool HostContext::Remove(const QString& name) {
    std::lock_guard<std::mutex> guard(registryLock_);
    return initialized_ && entries_.remove(name) > 0;
}

// Null can also mean that a null pointer was registered; the name is then still taken for Add.
void* HostContext::Get(const QString& name) const {
    std::lock_guard<std::mutex> guard(registryLock_);
    return initialized_ ? entries_.value(name, nullptr) : nullptr;
}

// Take this before calling Get: a pointer fetched earlier may be deleted by Replace before the
// hold begins.
std::shared_lock<std::shared_mutex> HostContext::HoldEntries() {
    return std::shared_lock<std::shared_mutex>(entryUse_);
}

bool HostContext::Replace(const QString& name, void* object, const std::function<void(void*)>& deleteObject) {
    if (!initialized_) {
        return false;
    }
    void* previous = nullptr;
    {
        // Waits for all holders, so a thread that calls Replace while holding HoldEntries itself
        // would block forever. The same goes for a deleteObject that calls HoldEntries.
        std::unique_lock<std::shared_mutex> use(entryUse_);
        {
            std::lock_guard<std::mutex> guard(registryLock_);
            previous = entries_.value(name, nullptr);
            // The name goes before its object is deleted, so a lookup during the deletion finds
            // null, not a dying object. registryLock_ is released by then, which lets deleteObject
            // use the registry.
            entries_.remove(name);
        }
        if (previous != nullptr && deleteObject) {
            deleteObject(previous);
        }
    }
    // Both locks are free here because Add locks registryLock_ itself. If another thread has taken
    // the name meanwhile, the result is false and object stays the caller's.
    return object == nullptr || Add(name, object);
}

} // namespace qtkit
