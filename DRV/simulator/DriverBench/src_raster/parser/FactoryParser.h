#pragma once
#include "parser/IGDataParser.h"
#include "store/IGDataMemoryManager.h"

#include <memory>

namespace kyvgdi {

// The parser of a supervisor type: 0, 1, 2 a job-stream parser reading that panel into memory; 3, 4, 5 a
// bitmap parser (strip: lay the rows unpadded, as the page stores hold them); null above 5.
std::unique_ptr<IGDataParser> FactoryParser(int type, IGDataMemoryManager* memory, bool strip);

} // namespace kyvgdi
