#pragma once
// Text built by POCO's format function from a format and any number of values it accepts.
#include <Poco/Format.h>

#include <string>
#include <utility>

namespace kyvcore {

inline std::string format(const std::string& fmt) {
    return fmt;
}

template <typename... Args> std::string format(const std::string& fmt, Args&&... args) {
    return Poco::format(fmt, std::forward<Args>(args)...);
}

} // namespace kyvcore
