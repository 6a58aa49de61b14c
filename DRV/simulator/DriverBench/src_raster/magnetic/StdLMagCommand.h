#pragma once
// The magnetic track data of the card being built: three tracks of up to 1024 bytes each.
#include <cstddef>
#include <cstdint>
#include <string>

namespace kyvgdi {

class StdLMagCommand {
public:
    static constexpr size_t kTrackSize = 1024;
    static constexpr int kTracks = 3;

    StdLMagCommand();
    virtual ~StdLMagCommand();

    // Sets a track (1..3); data longer than 1024 bytes is refused. False for a bad track.
    bool setTrack(int track, const std::string& data);
    const uint8_t* track(int track) const { return buffers_[track - 1]; }
    size_t length(int track) const { return lengths_[track - 1]; }

private:
    uint8_t buffers_[kTracks][kTrackSize] = {};
    size_t lengths_[kTracks] = {0, 0, 0};
};

} // namespace kyvgdi
