#include "TestSupport.h"

#include "Utility/TextUtility.h"

namespace quillontest {

void CapturingLogger::LogArgs(const char16_t* format, const platform::FormatArg* args, size_t count) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (enabled_) {
        messages_.push_back(utility::ToNarrowString(platform::WinFormatArgsW(format, args, count)));
    }
}

std::vector<std::string> CapturingLogger::Messages() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return messages_;
}

bool CapturingLogger::Contains(const std::string& text) const {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const std::string& message : messages_) {
        if (message.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

} // namespace quillontest
