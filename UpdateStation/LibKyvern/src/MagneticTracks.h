#pragma once
// The three magnetic tracks of a card and the encoding codes sent before reading or writing them.

struct MagneticTracks {
    char tracks[3][256] = {};    // track 1 to 3, zero-terminated
    int pmtCodes[3] = {0, 0, 0}; // per-track code 1 to 7 ("Pmt"); others send "-"
    char pmcCode = 0;            // "Pmc"
};
