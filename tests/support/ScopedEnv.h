#pragma once
// Sets an environment variable for the life of the object, then restores it (unset when it was unset).
#include <cstdlib>
#include <string>

namespace kyvtest {

class ScopedEnv {
public:
    ScopedEnv(const std::string& name, const std::string& value) : name_(name) {
        const char* old = std::getenv(name.c_str());
        had_ = old != nullptr;
        old_ = had_ ? old : "";
        ::setenv(name.c_str(), value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (had_) {
            ::setenv(name_.c_str(), old_.c_str(), 1);
        } else {
            ::unsetenv(name_.c_str());
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    bool had_ = false;
    std::string old_;
};

} // namespace kyvtest
