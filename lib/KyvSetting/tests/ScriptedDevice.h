#pragma once
// A printer link for the printer connectors' tests: it records every command it is sent and answers from a
// script (the whole command's bytes -> the answer text; "OK" for anything else), and can be told to fail.
#include "IKyvMclInterface.h"

#include <map>
#include <string>
#include <vector>

namespace kyvsettingtest {

class ScriptedDevice : public IKyvMclInterface {
public:
    // ESC + text + CR, as the printer receives a command.
    static std::string Framed(const std::string& text);

    bool Open() override;
    bool Close() override;
    bool SendCommand(const char* command, int commandLength, char* answer, int answerSize, int* answerLength,
                     int timeoutMs) override;
    bool IsQuillonConnection() override { return quillon; }

    // The script.
    bool quillon = false;
    bool openFails = false;
    int failSendNumber = -1; // the 0-based send that fails
    std::map<std::string, std::string> answers;

    // What happened.
    std::vector<std::string> sent;
    std::vector<int> answerSizes;
    std::vector<int> timeouts;
    int opens = 0;
    int closes = 0;
};

} // namespace kyvsettingtest
