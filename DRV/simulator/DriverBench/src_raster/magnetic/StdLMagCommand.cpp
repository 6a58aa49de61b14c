/*
 * Keeps the bytes and length of each magnetic track in fixed buffers; a refused setTrack leaves
 * the track as it was, and empty data sets its length to 0.
 */
#include "magnetic/StdLMagCommand.h"

#include "infra/Trace.h"

#include <cstring>

namespace kyvgdi {

StdLMagCommand::StdLMagCommand() {
    trace("[KYVERN UNIDRIVER][Object LifeLine] +stdLMagCommand (%lx)\r\n", this);
}

StdLMagCommand::~StdLMagCommand() {
    trace("[KYVERN UNIDRIVER][Object LifeLine] -stdLMagCommand (%lx)\r\n", this);
}

bool StdLMagCommand::setTrack(int track, const std::string& data) {
    if (track < 1 || track > kTracks || data.size() > kTrackSize) {
        return false;
    }
    std::memcpy(buffers_[track - 1], data.data(), data.size());
    lengths_[track - 1] = data.size();
    return true;
}

} // namespace kyvgdi
