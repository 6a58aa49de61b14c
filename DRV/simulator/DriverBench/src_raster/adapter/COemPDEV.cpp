/*
 * Ties the adapter's lifetime to the device object, here where the adapter's header is included,
 * as unique_ptr needs for deletion.
 */
#include "adapter/COemPDEV.h"

#include "adapter/UniDriverAdapter.h"
#include "infra/Trace.h"

namespace kyvgdi {

COemPDEV::COemPDEV() : adapter_(std::make_unique<UniDriverAdapter>()) {
    trace("[KYVERN UNIDRIVER] CALL COemPDEV constructor (%lx)\r\n", this);
}

COemPDEV::~COemPDEV() {
    adapter_.reset();
    trace("[KYVERN UNIDRIVER] CALL COemPDEV destructor (%lx)\r\n", this);
}

} // namespace kyvgdi
