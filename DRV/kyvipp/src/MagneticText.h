#pragma once
// Magnetic track data written in a document's text, as the designed driver finds it in the page: the start
// delimiter, the track's number (1-3), the data, the end delimiter ("|1KYVERN|" with the standard
// delimiters). The delimiters are the printer's "IPipeDefinition" (two characters), "||" when it has none;
// "GPipeDetection" OFF finds nothing.
#include "PrinterSettings.h"

#include <string>

namespace kyvipp {

// The tracks in text as "Track1Data" ... settings (the last of a track wins); data longer than 107 characters
// or with a line break is not taken.
SettingList MagneticTracksInText(const std::string& text, const SettingList& stored);

} // namespace kyvipp
