/*
 * Makes, signals and closes the stop events behind the C interface's handles. Create registers an
 * event in ProcessState, and Set, Reset and Close reach it only through that table, so a handle
 * that is not listed gives 0. A registered event belongs to the library until Close takes it out
 * and deletes it.
 */
#include "StopEventHelper.h"

#include "Constants.h"
#include "Log.h"
#include "ProcessState.h"

#include "platform/Event.h"
#include "platform/Text.h"

#include <memory>
#include <new>
#include <string>

namespace KyvMclInternal {

KyvMclEventHandle StopEventHelper::Create(const char16_t* name) {
    try {
        std::u16string wideName;
        if (name != nullptr) {
            size_t length = 0;
            // The bound is tested before the unit is read. A name of exactly kMaxEventNameUnits
            // units stops at its terminator and passes; a longer one ends the loop at one more and
            // is refused.
            while (length <= static_cast<size_t>(kMaxEventNameUnits) && name[length] != u'\0') {
                ++length;
            }
            if (length > static_cast<size_t>(kMaxEventNameUnits)) {
                // The log needs terminated text, and no terminator was found within the limit, so
                // a cut copy is shown.
                const std::u16string shown(name, static_cast<size_t>(kMaxEventNameUnits));
                KYVMCL_LOG(kLogFailure, nullptr, u"CreateStopEventHandle failed (%s) : error (name too long)",
                           shown.c_str());
                return nullptr;
            }
            wideName.assign(name, length);
        }
        uint32_t error = 0;
        std::unique_ptr<platform::Event> event =
            platform::Event::Create(platform::Utf16ToUtf8(wideName), true, false, &error);
        if (event == nullptr) {
            KYVMCL_LOG(kLogFailure, nullptr, u"CreateStopEventHandle failed (%s) : error (%u)", wideName.c_str(),
                       error);
            return nullptr;
        }
        // Registered while the unique_ptr still owns the event: if the insertion throws, the event
        // is freed and no handle gets out.
        ProcessState::Instance().AddEvent(event.get());
        platform::Event* created = event.release();
        ProcessState::Instance().CountAllocation(created);
        KYVMCL_LOG(kLogTrace, created, u"CreateStopEventHandle (%s)", wideName.c_str());
        return created;
    } catch (...) {
        // The callers are C code, which cannot handle an exception, so running out of memory also
        // becomes a null handle.
        return nullptr;
    }
}

int StopEventHelper::Set(KyvMclEventHandle handle) {
    return ProcessState::Instance().ChangeEvent(handle, true) ? 1 : 0;
}

int StopEventHelper::Reset(KyvMclEventHandle handle) {
    return ProcessState::Instance().ChangeEvent(handle, false) ? 1 : 0;
}

int StopEventHelper::Close(KyvMclEventHandle handle) {
    // Taking the event out of the table first means that a second Close of the same handle finds
    // nothing and returns 0 instead of deleting twice.
    platform::Event* event = ProcessState::Instance().TakeEvent(handle);
    if (event == nullptr) {
        return 0;
    }
    delete event;
    ProcessState::Instance().CountDeallocation(event);
    return 1;
}

} // namespace KyvMclInternal
