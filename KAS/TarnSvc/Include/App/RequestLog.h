#pragma once
// The request log: the logger "RequestLog" that the service application sets up on "request.log". Sessions
// write "Request>" + the request and "Answer>" + the answer, at information priority, when it is on.
// Thread-safe (POCO's loggers serialise their channel).
#include <string>

namespace Tarn {

constexpr const char* kRequestLogName = "RequestLog";
constexpr const char* kRequestLogFile = "request.log";
constexpr const char* kRequestLogPattern = "%Y-%m-%d>%H:%M:%S.%i>%N>%P>%t";

void LogRequestText(const std::string& request);
void LogAnswerText(const std::string& answer);

} // namespace Tarn
