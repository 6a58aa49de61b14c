/*
 * Stores a pair of start and end delimiters and the positions reached in matching them. init takes
 * a new pair only when both strings have text, so the two are replaced together or not at all.
 */
#include "magnetic/MagDelimParserManager.h"

#include "infra/Trace.h"

namespace kyvgdi {

void MagDelimParserManager::reset() {
    trace("[KYVERN UNIDRIVER][MagDelimParserManager::reset]\r\n");
    startPosition_ = 0;
    endPosition_ = 0;
    savedStartLength_ = start_.size();
}

bool MagDelimParserManager::init(const std::u16string* start, const std::u16string* end) {
    // Runs before the checks, so even a refused init sets the matching positions back to 0 while
    // the old delimiters stay.
    reset();
    if (start == nullptr || end == nullptr) {
        trace("[KYVERN UNIDRIVER][MagDelimParserManager::init] WARNING - NULL mag delimiter string (Start:%lx, "
              "End:%lx) - keep previous delimiter\r\n",
              start, end);
        return false;
    }
    if (start->empty() || end->empty()) {
        trace("[KYVERN UNIDRIVER][MagDelimParserManager::init] WARNING - 0 length mag delimiter string (Start:%lx, "
              "End:%lx) - keep previous delimiter\r\n",
              start, end);
        return false;
    }
    if (start->size() > kMaxLength && end->size() > kMaxLength) {
        trace("[KYVERN UNIDRIVER][MagDelimParserManager::init] WARNING - Mag delimiter string too large (Start:%ld, "
              "End:%ld) - truncate to %d chars\r\n",
              start->size(), end->size(), kMaxLength);
    }
    // Each string is cut on its own: a start of 6 characters and an end of 2 are stored as 4 and
    // 2.
    start_ = start->substr(0, kMaxLength);
    end_ = end->substr(0, kMaxLength);
    // reset recorded the length of the previous start string, so it is taken again from the new
    // one.
    savedStartLength_ = start_.size();
    initialised_ = true;
    trace("[KYVERN UNIDRIVER][MagDelimParserManager::init] New mag delimiter string (Start:>%s<   End:>%s<)\r\n",
          start_, end_);
    return true;
}

} // namespace kyvgdi
