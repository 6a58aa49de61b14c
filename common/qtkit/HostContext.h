#pragma once
// What the window programs' host contexts share: the "[%s] [TransversalServicesProvider] [...] {%s}" lines of
// their life, the initialised gate and the registry of named objects (helpers, services) that the context
// hands out but never owns. Each program's TransversalServicesProvider implements the interface its plug-ins
// or wizards see over one of these, and says what it needs to be ready.
//
// The registry is locked, so lookups may come from any thread while another registers or removes. A thread
// that uses an object it looked up holds HoldEntries for as long as it does; Replace waits for every holder
// before it deletes the old object.
#include "LogTarget.h"

#include <QMap>
#include <QString>

#include <functional>
#include <mutex>
#include <shared_mutex>

namespace qtkit {

class HostContext {
public:
    // Logs "[Creating]".
    explicit HostContext(LogTarget log);
    // Logs "[Destructing]"; deletes no registered object.
    ~HostContext();
    HostContext(const HostContext&) = delete;
    HostContext& operator=(const HostContext&) = delete;

    // True at once when initialised; otherwise initialised when ready, else false after the "[fail]" line.
    bool Initialize(bool ready);
    bool IsInitialized() const { return initialized_; }

    // False before Initialize or when the name is taken (the first entry stays; the object stays the caller's).
    bool Add(const QString& name, void* object);
    // False before Initialize or when the name is not registered; the object is not deleted.
    bool Remove(const QString& name);
    // The object registered under the name (compared exactly); null before Initialize or when none.
    void* Get(const QString& name) const;

    // Held (shared) by a thread that uses objects it looked up, for as long as it uses them.
    std::shared_lock<std::shared_mutex> HoldEntries();
    // Removes the name, deletes its object with deleteObject once no thread holds HoldEntries, then registers
    // object under the name (unless it is null). False before Initialize.
    bool Replace(const QString& name, void* object, const std::function<void(void*)>& deleteObject);

private:
    bool initialized_ = false;
    LogTarget log_;
    mutable std::mutex registryLock_;
    QMap<QString, void*> entries_;
    std::shared_mutex entryUse_;
};

} // namespace qtkit
