/*
 * Stores the message and traces it during construction, so before any handler can run.
 */
#include "infra/KyvGdiException.h"

#include "infra/Trace.h"

namespace kyvgdi {

KyvGdiException::KyvGdiException(const std::string& message) : message_(message) {
    trace("[KYVERN UNIDRIVER][KyvGdiException::KyvGdiException] EXCEPTION - %S\r\n", message);
}

} // namespace kyvgdi
