/*
 * Writes request and answer texts in full, at information level, to one shared Poco logger.
 */
#include "RequestLog.h"

#include <Poco/Logger.h>

namespace Tarn {

void LogRequestText(const std::string& request) {
    Poco::Logger::get(kRequestLogName).information("Request>" + request);
}

void LogAnswerText(const std::string& answer) {
    Poco::Logger::get(kRequestLogName).information("Answer>" + answer);
}

} // namespace Tarn
