#pragma once
// The printer command language: a command is ESC, the command text (printable ASCII, fields separated by ';')
// and CR; no length, no checksum, no NUL is sent. Commands are built in buffers of 48 bytes, so a text holds at
// most 45 characters.
#include <cstddef>
#include <cstdint>
#include <string>

namespace quillon {

constexpr uint8_t kCommandStart = 0x1B; // ESC
constexpr uint8_t kCommandEnd = 0x0D;   // CR
constexpr size_t kCommandBufferSize = 48;
constexpr size_t kMaxCommandText = kCommandBufferSize - 3; // ESC + text + CR + terminator
// Receive buffer of the session and reader commands.
constexpr size_t kReplyBufferSize = 512;

// Reply texts the callers test for.
constexpr const char* kReplyOk = "OK";
constexpr const char* kReplyRefused = "ERROR CDE";
constexpr const char* kReplyBadParameters = "ERROR PARAMETRES";
constexpr const char* kReplyOptionNotAvailable = "OPT NOT AVAILABLE.";
constexpr const char* kReplyRibbonDetection = "ERR RIB DETECTION";

// The session command, "Psid;" and the number.
constexpr const char* kCommandSetSession = "Psid;%d";

// Writes ESC + text + CR and a terminator into buffer (kCommandBufferSize bytes). Returns the number of bytes
// to send (text length + 2), or 0 when the text is longer than kMaxCommandText or holds a byte outside
// printable ASCII (nothing is then sent).
size_t FormatCommand(const std::string& text, uint8_t* buffer);

// The session command for a session number ("Psid;7").
std::string SessionCommandText(int32_t session);

// A reply converted for a log line: the narrow reply (length bytes, terminator included or not) as wide text,
// at most 511 characters; *converted (optional) gets the number of characters without the terminator. Bytes
// outside ASCII come out as U+FFFD.
std::u16string ReplyToWide(const uint8_t* reply, size_t length, size_t* converted = nullptr);

} // namespace quillon
