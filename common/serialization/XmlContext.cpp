/*
 * Resets a context so that no pointer to a freed node stays current.
 */
#include "XmlContext.h"

namespace serialization {

void XmlContext::ClearDocument() {
    document_.clear();
    current_ = nullptr;
}

} // namespace serialization
