/*
 * Splits a job's passthrough text into printer commands and queues them in the conversion's slots.
 * The parser yields one command at a time with its location, order and flag, and the location
 * picks the aggregator that takes a copy. Nothing is queued when the converter, the text or the
 * slot array is null, and the first command that cannot be queued ends the run.
 */
#include "kyvprn/processor/raw/Allocator.h"
#include "kyvprn/processor/raw/OptionsConverter.h"
#include "kyvprn/processor/raw/input/PassthroughOptionsParser.h"

#include <cstring>
#include <memory>
#include <new>

namespace kyvprn {
namespace processor {
namespace raw {
namespace gpd_feature_passthrough {

void update(OptionsConverter* converter, const char* text) {
    if (converter == nullptr || text == nullptr || converter->aggregators == nullptr) {
        return;
    }
    std::unique_ptr<input::IPassthroughOptionsParser> parser(new (std::nothrow) input::PassthroughOptionsParser());
    Allocator::trace(
        u"[RAWPROCESSOR] [IPassthroughOptionsParserFactory::build] [MEM] [ALLOC - NEW PassthroughOptionsParser "
        u"\tPTR: %lx]\r\n",
        parser.get());
    if (!parser) {
        return;
    }
    bool aborted = false;
    const size_t length = std::strlen(text);
    if (parser->begin(reinterpret_cast<const uint8_t*>(text),
                      static_cast<int32_t>(length > INT32_MAX ? INT32_MAX : length))) {
        while (parser->next()) {
            // Slot 0 is left out: a parser location of 0 means slot 1, the card head, and 7 means
            // slot 8, the document tail.
            InternalBufferAggregator* slot = converter->aggregators[parser->getLocation() + 1];
            if (slot == nullptr || !slot->add(parser->getCommand(), static_cast<uint32_t>(parser->getCommandLength()),
                                              parser->getOrder(), parser->getFlag(), true)) {
                Allocator::trace(u"[RAWPROCESSOR] [gpd_feature_passthrough::update] [WARNING - Failed to fill "
                                 u"aggregator - Abort]\r\n");
                aborted = true;
                break;
            }
        }
    }
    // Commands queued before an abort stay queued; the flag selects the trace text, and the parser
    // is freed on return.
    if (aborted) {
        Allocator::trace(u"[RAWPROCESSOR] [gpd_feature_passthrough::update][MEM]  [FREE - \t PTR: %lx]\r\n",
                         parser.get());
    } else {
        Allocator::trace(u"[RAWPROCESSOR] [gpd_feature_passthrough::update] [MEM] [FREE - \t PTR: %lx]\r\n",
                         parser.get());
    }
}

} // namespace gpd_feature_passthrough
} // namespace raw
} // namespace processor
} // namespace kyvprn
