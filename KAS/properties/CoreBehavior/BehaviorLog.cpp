/*
 * Builds the log lines of the behaviour classes and hands them to the host's logger. Action,
 * Outcome, Creating and Destructing each compose a detail part and a qualified method name and
 * pass them to Line, which adds the class name and does the writing. The host is kept as a bare
 * pointer and asked again for every line, so it must outlive the ClassLog.
 */
#include "BehaviorLog.h"

#include "../Include/ITransversalServicesProvider.h"

namespace behaviorlog {

const char16_t kLevelDebug[] = u"DEBUG  ";
const char16_t kLevelWarning[] = u"WARNING";
const char16_t kLevelError[] = u"ERROR  ";

quillonUI1::ILogger* LoggerOf(ITransversalServicesProvider* host) {
    return host != nullptr ? host->GetLogger() : nullptr;
}

ClassLog::ClassLog(ITransversalServicesProvider* host, std::u16string className)
    : host_(host), className_(std::move(className)) {}

void ClassLog::Action(const char16_t* level, const char16_t* action, const char16_t* method) const {
    Line(level, u"[" + std::u16string(action) + u"]", className_ + u"::" + method);
}

void ClassLog::Outcome(bool pass, const char16_t* action, const char16_t* method, const char16_t* failLevel) const {
    Line(pass ? kLevelDebug : failLevel, u"[" + std::u16string(action) + (pass ? u"] [pass]" : u"] [fail]"),
         className_ + u"::" + method);
}

void ClassLog::Creating() const {
    Line(kLevelDebug, u"[Creating]", className_ + u"::" + className_);
}

void ClassLog::Destructing() const {
    Line(kLevelDebug, u"[Destructing]", className_ + u"::~" + className_);
}

void ClassLog::Line(const char16_t* level, const std::u16string& detail, const std::u16string& method) const {
    quillonUI1::ILogger* logger = LoggerOf(host_);
    if (logger == nullptr) {
        return;
    }
    // Class name and detail become part of the format itself, so they must not contain a percent
    // sign; only the level and the method name travel as arguments.
    const std::u16string format = u"[%s] [" + className_ + u"] " + detail + u" {%s}";
    logger->Log(format.c_str(), level, method.c_str());
}

} // namespace behaviorlog
