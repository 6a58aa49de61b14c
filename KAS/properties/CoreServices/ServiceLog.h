#pragma once
// The log lines of the plug-in's components: the level text first, then the class and the operation in
// brackets, any details, "[pass]" or "[fail]" on outcome lines, and the qualified method name last in braces,
// as in "[%s] [InfoRefreshLocalManager] [RefreshRibbonInfo] [pass] {%s}". Written through the host's logger
// when there is one.
#include "../Include/ILogger.h"

#include <string>

namespace coreservices {

inline constexpr const char16_t kLevelInfo[] = u"INFO   ";
inline constexpr const char16_t kLevelDebug[] = u"DEBUG  ";
inline constexpr const char16_t kLevelWarning[] = u"WARNING";
inline constexpr const char16_t kLevelError[] = u"ERROR  ";
inline constexpr const char16_t kPass[] = u"pass";
inline constexpr const char16_t kFail[] = u"fail";

class ComponentLog {
public:
    ComponentLog(quillonUI1::ILogger* logger, const char16_t* className) : logger_(logger), className_(className) {}

    quillonUI1::ILogger* GetLogger() const { return logger_; }
    void SetLogger(quillonUI1::ILogger* logger) { logger_ = logger; }

    // One line for operation: mark null (the entry line), kPass or kFail; details a format of bracketed
    // fields whose values follow in args.
    template <typename... Args>
    void Step(const char16_t* level, const char16_t* operation, const char16_t* mark = nullptr,
              const char16_t* details = nullptr, const Args&... args) const {
        if (logger_ == nullptr) {
            return;
        }
        std::u16string format = u"[%s] [" + className_ + u"] [" + operation + u"]";
        if (details != nullptr) {
            format += u" " + std::u16string(details);
        }
        if (mark != nullptr) {
            format += u" [" + std::u16string(mark) + u"]";
        }
        format += u" {%s}";
        std::u16string method = className_ + u"::" + operation;
        logger_->Log(format.c_str(), level, args..., method.c_str());
    }
    // The entry line's outcome: kPass or kFail.
    static const char16_t* Outcome(bool passed) { return passed ? kPass : kFail; }

    // "[Creating]" and "[Destructing]", with the constructor's and destructor's names.
    void Creating() const { Lifeline(u"Creating", className_); }
    void Destructing() const { Lifeline(u"Destructing", u"~" + className_); }

private:
    void Lifeline(const char16_t* action, const std::u16string& method) const {
        if (logger_ != nullptr) {
            std::u16string format = u"[%s] [" + className_ + u"] [" + action + u"] {%s}";
            std::u16string qualified = className_ + u"::" + method;
            logger_->Log(format.c_str(), kLevelInfo, qualified.c_str());
        }
    }

    quillonUI1::ILogger* logger_;
    std::u16string className_;
};

} // namespace coreservices
