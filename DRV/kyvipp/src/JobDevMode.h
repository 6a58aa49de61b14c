#pragma once
// The DEVMODE a card job is handed to the spooler with: the printer's own DEVMODE, its public fields set from
// the job (card size, resolution, copies, sides, orientation, colour) and its private part carrying the driver
// settings block (tag 0x4B593031, version 1: name, value, ... as zero-terminated strings) with the printer's
// stored settings and the job's own values over them, which the driver's filter reads.
#include "PrinterSettings.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kyvipp {

struct CardSize;
struct EngineResolution;

struct CardJobSettings {
    const CardSize* card = nullptr;               // null: CR80
    const EngineResolution* resolution = nullptr; // null: 300 x 300
    int copies = 1;
    bool twoSided = false;
    bool landscape = true;
    bool monochrome = false;
    SettingList driverSettings; // stored settings with the job's over them, in that order
};

// The stored form (platform::SerializeDevMode) of the job's DEVMODE. base is the printer's stored DEVMODE
// (empty or unreadable: the layer's default for printer); its private part is kept up to its settings block
// when it has one, else replaced by a part made of a 32-byte head and the block. The settings block holds at
// most 16256 bytes: settings past that are left out (and logged).
std::vector<uint8_t> BuildJobDevMode(const std::string& printer, const std::vector<uint8_t>& base,
                                     const CardJobSettings& settings);

} // namespace kyvipp
