/*
 * Runs command exchanges over a borrowed device. Prepare has to succeed first, because Send
 * refuses to work without the answer buffer allocated there. ReadErrorMode builds on Frame and
 * Send and turns the printer's answer into the command that puts the value back.
 */
#include "PrinterCommandLink.h"

#include "KyvBase.h"

#include <climits>
#include <cstring>
#include <new>

namespace KyvSettingInternal {

namespace {

constexpr char kEscape = 0x1B;
constexpr char kCarriageReturn = 0x0D;

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

bool PrinterCommandLink::Prepare() {
    timeoutMs_ = KyvBase_GetConfigUInt(kTimeoutKey, kDefaultTimeoutMs);
    answerSize_ = KyvBase_GetConfigUInt(kAnswerSizeKey, kDefaultAnswerSize);
    // The interface takes the size as an int.
    if (answerSize_ == 0 || answerSize_ > static_cast<unsigned long>(INT_MAX)) {
        return false;
    }
    // The nothrow form turns a failed allocation into a false return instead of an exception.
    answer_.reset(new (std::nothrow) char[answerSize_]);
    return answer_ != nullptr;
}

std::string PrinterCommandLink::Frame(const std::string& text) {
    std::string framed;
    framed.reserve(text.size() + 2);
    framed.push_back(kEscape);
    framed += text;
    framed.push_back(kCarriageReturn);
    return framed;
}

bool PrinterCommandLink::Send(const std::string& bytes, std::string* answer) {
    if (device_ == nullptr || answer_ == nullptr || bytes.size() > static_cast<size_t>(INT_MAX)) {
        return false;
    }
    // Clearing the whole buffer keeps bytes of an earlier answer from being read as part of this
    // one.
    std::memset(answer_.get(), 0, answerSize_);
    int length = 0;
    int timeout = timeoutMs_ > static_cast<unsigned>(INT_MAX) ? INT_MAX : static_cast<int>(timeoutMs_);
    if (!device_->SendCommand(bytes.data(), static_cast<int>(bytes.size()), answer_.get(),
                              static_cast<int>(answerSize_), &length, timeout)) {
        return false;
    }
    // A negative length counts as 0 and one beyond the buffer is cut to its size, so the search
    // and the copy below stay inside the allocation. With a reported length of 10 and a zero byte
    // at index 4, the answer is the first 4 characters.
    size_t bound = length < 0 ? 0 : static_cast<size_t>(length);
    if (bound > answerSize_) {
        bound = answerSize_;
    }
    const char* end = static_cast<const char*>(std::memchr(answer_.get(), 0, bound));
    answer->assign(answer_.get(), end != nullptr ? static_cast<size_t>(end - answer_.get()) : bound);
    return true;
}

bool PrinterCommandLink::ReadErrorMode(std::string* restore) {
    std::string answer;
    if (!Send(Frame(kReadErrorMode), &answer)) {
        return false;
    }
    // For the answer " 1\r\n", first stops at 1 and last at 2, which leaves "1" and gives the text
    // "Pem;1;V" to frame.
    size_t first = 0;
    size_t last = answer.size();
    while (first < last && IsBlank(answer[first])) {
        ++first;
    }
    while (last > first && IsBlank(answer[last - 1])) {
        --last;
    }
    if (first == last) {
        return false;
    }
    // A sign, a letter or a blank between digits is refused here, before *restore is written.
    for (size_t i = first; i < last; ++i) {
        if (answer[i] < '0' || answer[i] > '9') {
            return false;
        }
    }
    *restore = Frame("Pem;" + answer.substr(first, last - first) + ";V");
    return true;
}

} // namespace KyvSettingInternal
