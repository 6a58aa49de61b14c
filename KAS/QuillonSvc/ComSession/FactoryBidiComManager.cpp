/*
 * Maps a communication type to a newly allocated object that the caller owns. Each successful call
 * creates its own LowComLayer, so two results never share a link object, even for the same
 * printer.
 */
#include "ComSession/FactoryBidiComManager.h"

#include "BidiCom/LowComLayer.h"
#include "ComSession/ComSessionManager.h"

#include <new>

namespace quillon {

std::unique_ptr<IBidiCom> FactoryBidiComManager::Build(int32_t type, PrinterInstance* printer, ILogger* logger,
                                                       IStatusReaderManager* statusReader) {
    if (type == kBidiComLowLayer) {
        return std::unique_ptr<IBidiCom>(new (std::nothrow) LowComLayer(printer, logger));
    }
    if (type == kBidiComSessionManager && statusReader != nullptr) {
        std::unique_ptr<LowComLayer> link(new (std::nothrow) LowComLayer(printer, logger));
        if (!link) {
            return nullptr;
        }
        // If this allocation yields null, the layer is still freed by its unique_ptr.
        return std::unique_ptr<IBidiCom>(new (std::nothrow)
                                             ComSessionManager(logger, std::move(link), printer, statusReader));
    }
    return nullptr;
}

} // namespace quillon
