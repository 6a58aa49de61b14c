#pragma once
// The work of the "CMD" service for one request: a printer command and its answer, the raw status, the reset of
// the printer's communication session, each through the centre service's broker. Every operation returns a
// result code of the error table ("0" on success) and hands its output back through the out text.
#include <string>
#include <vector>

namespace Tarn {

class IServiceCmdManager {
public:
    virtual ~IServiceCmdManager() = default;
    // Creates the printer access; false when already initialised or the access cannot be made ready.
    virtual bool Initialize() = 0;
    // The raw status as 64 upper-case hexadecimal digits, ":" and the printer's session ID.
    virtual std::string GetStatus(const std::u16string& printerName, std::string& status) = 0;
    // Sends ESC + command (UTF-8, sent in Windows-1252) + CR and gives the printer's answer text.
    virtual std::string SendCommand(const std::u16string& printerName, const std::string& command, int timeoutMs,
                                    std::string& answer) = 0;
    // Sends the bytes exactly as given and gives the printer's answer text.
    virtual std::string SendBinaryCommand(const std::u16string& printerName, const std::vector<uint8_t>& command,
                                          int timeoutMs, std::string& answer) = 0;
    // Frees the printer's communication session (ESC "Psid;0" CR without reserving a session); "OK".
    virtual std::string ResetCom(const std::u16string& printerName, int timeoutMs, std::string& answer) = 0;
};

} // namespace Tarn
