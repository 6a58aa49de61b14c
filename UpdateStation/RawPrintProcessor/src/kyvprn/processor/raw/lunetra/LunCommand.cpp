/*
 * Turns an area text into a printer block through a temporary NoTransferArea, whose output buffer
 * outlives it.
 */
#include "kyvprn/processor/raw/lunetra/LunCommand.h"

#include "kyvprn/processor/raw/Allocator.h"
#include "kyvprn/processor/raw/lunetra/NoTransferArea.h"

#include <memory>
#include <new>

namespace kyvprn {
namespace processor {
namespace raw {
namespace lunetra {

void LunCommand::getNoTransferAreaCommand(uint8_t** bytes, uint32_t* length, const char* text) {
    *bytes = nullptr;
    *length = 0;
    // The nothrow form makes a failed allocation end with the same null and 0 as a text without a
    // valid area.
    std::unique_ptr<NoTransferArea> areas(new (std::nothrow) NoTransferArea(text));
    if (!areas) {
        return;
    }
    Allocator::trace(u"[RAW PROCESSOR MEM] [LunCommand::getNoTransferAreaCommand] [MEM] [ALLOC - NEW NoTransferArea "
                     u"\tPTR: %lx]\r\n",
                     areas.get());
    // parse must come first, because getCommand writes only the areas already collected.
    areas->parse();
    areas->getCommand(bytes, length);
    Allocator::trace(
        u"[RAW PROCESSOR MEM] [LunCommand::getNoTransferAreaCommand] [MEM] [NoTransferArea FREE - \t PTR: %lx]\r\n",
        areas.get());
}

} // namespace lunetra
} // namespace raw
} // namespace processor
} // namespace kyvprn
