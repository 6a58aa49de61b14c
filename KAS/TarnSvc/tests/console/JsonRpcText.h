#pragma once
// The texts a test client of the framework service writes and reads: a JSON-RPC request, the "result" text of
// an answer and Base64 of a bitmap. Header only.
#include <Poco/Base64Encoder.h>

#include <sstream>
#include <string>

namespace tarnconsole {

// A request with id "1"; params is JSON text.
inline std::string Request(const std::string& method, const std::string& params) {
    return R"({"jsonrpc":"2.0","method":")" + method + R"(","params":)" + params + R"(,"id":"1"})";
}

// The "result" text of an answer, "" when it holds none.
inline std::string ResultOf(const std::string& answer) {
    const std::string key = "\"result\":\"";
    const size_t at = answer.find(key);
    if (at == std::string::npos) {
        return "";
    }
    const size_t end = answer.find('"', at + key.size());
    return answer.substr(at + key.size(), end - at - key.size());
}

// Base64 of the bytes, on one line unless lineLength says otherwise.
inline std::string Base64(const std::string& bytes, int lineLength = 0) {
    std::ostringstream text;
    Poco::Base64Encoder encoder(text);
    encoder.rdbuf()->setLineLength(lineLength);
    encoder << bytes;
    encoder.close();
    return text.str();
}

} // namespace tarnconsole
