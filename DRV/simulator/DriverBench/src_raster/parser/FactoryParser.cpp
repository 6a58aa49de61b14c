/*
 * Chooses the parser for a supervisor type; unlisted types give null.
 */
#include "parser/FactoryParser.h"

#include "parser/CR80BmpParser.h"
#include "parser/CR80DBParser.h"

namespace kyvgdi {

std::unique_ptr<IGDataParser> FactoryParser(int type, IGDataMemoryManager* memory, bool strip) {
    switch (type) {
    case 0:
        // The argument position selects the panel to keep; data for the null memories is skipped.
        // The strip flag matters only to the bitmap parser.
        return std::make_unique<CR80DBParser>(memory, nullptr, nullptr);
    case 1:
        return std::make_unique<CR80DBParser>(nullptr, memory, nullptr);
    case 2:
        return std::make_unique<CR80DBParser>(nullptr, nullptr, memory);
    case 3:
    case 4:
    case 5:
        return std::make_unique<CR80BmpParser>(memory, strip);
    default:
        return nullptr;
    }
}

} // namespace kyvgdi
