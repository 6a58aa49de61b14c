/*
 * Stands in for the printer link so that connector tests can see what was sent and choose what
 * comes back. SendCommand records each call before it decides the outcome, so a send that is made
 * to fail still counts and appears in the records.
 */
#include "ScriptedDevice.h"

#include <cstring>

namespace kyvsettingtest {

std::string ScriptedDevice::Framed(const std::string& text) {
    return "\x1b" + text + "\r";
}

bool ScriptedDevice::Open() {
    ++opens;
    return !openFails;
}

bool ScriptedDevice::Close() {
    ++closes;
    return true;
}

bool ScriptedDevice::SendCommand(const char* command, int commandLength, char* answer, int answerSize,
                                 int* answerLength, int timeoutMs) {
    // The number is the count of commands recorded so far, so clearing "sent" restarts the
    // numbering from 0.
    int number = static_cast<int>(sent.size());
    sent.emplace_back(command, static_cast<size_t>(commandLength));
    answerSizes.push_back(answerSize);
    timeouts.push_back(timeoutMs);
    if (number == failSendNumber) {
        return false;
    }
    auto scripted = answers.find(sent.back());
    std::string reply = scripted != answers.end() ? scripted->second : "OK";
    // A reply longer than the buffer is cut to answerSize. No terminator is added; the length is
    // what delimits the answer.
    size_t length = reply.size() < static_cast<size_t>(answerSize) ? reply.size() : static_cast<size_t>(answerSize);
    std::memcpy(answer, reply.data(), length);
    *answerLength = static_cast<int>(length);
    return true;
}

} // namespace kyvsettingtest
