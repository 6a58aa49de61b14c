#pragma once
// Decodes a job stream into bitmap files, section by section (a section ends at the end of a card or at the
// start of its back face). For section n (counted from 1 over the sections that hold data) it writes, each
// only when the section holds that data: "<pattern>_<n>_color.bmp" (the colour panels, 24 bits),
// "<pattern>_<n>_black.bmp" (black panel, 1 bit), "<pattern>_<n>_All.bmp" (always: the composite, 24 bits)
// and "<pattern>_<n>_overlay.bmp" (overlay panel, 1 bit). One thread.
#include <cstdio>
#include <functional>
#include <string>

namespace kyvgdi {

class JobStreamDecoder {
public:
    static constexpr const char* kColorFile = "%s_%d_color.bmp";
    static constexpr const char* kBlackFile = "%s_%d_black.bmp";
    static constexpr const char* kAllFile = "%s_%d_All.bmp";
    static constexpr const char* kOverlayFile = "%s_%d_overlay.bmp";

    explicit JobStreamDecoder(std::string pattern);

    // Reads the open stream to its end. False when the stream is malformed (a bad command header, a short
    // panel, a panel not followed by CR) or a file cannot be written; the files of the sections before it
    // stay.
    bool run(FILE* stream);
    // Sections written.
    int sections() const { return sections_; }

private:
    std::string pattern_;
    int sections_ = 0;
};

} // namespace kyvgdi
