#pragma once
// Exceptions of the engine: thrown only by a constructor that lacks a dependency (which happens only after an
// earlier allocation failed). They never leave the engine's public entry points (the adapter catches them).
#include <string>

namespace kyvgdi {

class KyvGdiException {
public:
    // Traces the message.
    explicit KyvGdiException(const std::string& message);
    virtual ~KyvGdiException() = default;
    const std::string& message() const { return message_; }

private:
    std::string message_;
};

class NullException : public KyvGdiException {
public:
    explicit NullException(const std::string& message) : KyvGdiException(message) {}
};

} // namespace kyvgdi
