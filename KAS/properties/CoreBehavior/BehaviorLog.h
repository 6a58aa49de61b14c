#pragma once
// The log lines of the behaviour plug-in: every line goes through the host's logger, asked for anew before
// each line (none: nothing is written). A line is a wide format whose first argument is the level text and
// whose last is the qualified method name, as in "[%s] [SingleSettingBehaviorManager] [Post] [fail] {%s}".
#include "../Include/ILogger.h"

#include <string>

class ITransversalServicesProvider;

namespace behaviorlog {

// The level texts, seven characters each.
extern const char16_t kLevelDebug[];
extern const char16_t kLevelWarning[];
extern const char16_t kLevelError[];

// The host's logger, or null when there is no host or it has no logger.
quillonUI1::ILogger* LoggerOf(ITransversalServicesProvider* host);

// Writes format with the given arguments through logger; nothing when logger is null.
template <typename... Args> void Write(quillonUI1::ILogger* logger, const std::u16string& format, const Args&... args) {
    if (logger != nullptr) {
        logger->Log(format.c_str(), args...);
    }
}

// The lines of the managers and transports: "[%s] [<className>] [<action>] {%s}", with " [pass]" or " [fail]"
// after the action on the outcome lines; the method name is "<className>::<method>".
class ClassLog {
public:
    ClassLog(ITransversalServicesProvider* host, std::u16string className);

    // An entry or information line at the given level.
    void Action(const char16_t* level, const char16_t* action, const char16_t* method) const;
    // An outcome line: "[pass]" at DEBUG level, "[fail]" at failLevel (ERROR unless told otherwise).
    void Outcome(bool pass, const char16_t* action, const char16_t* method,
                 const char16_t* failLevel = kLevelError) const;
    // The "Creating" and "Destructing" lines with the constructor's and the destructor's names.
    void Creating() const;
    void Destructing() const;

    ITransversalServicesProvider* Host() const { return host_; }
    const std::u16string& ClassName() const { return className_; }

private:
    void Line(const char16_t* level, const std::u16string& detail, const std::u16string& method) const;

    ITransversalServicesProvider* host_;
    std::u16string className_;
};

} // namespace behaviorlog
