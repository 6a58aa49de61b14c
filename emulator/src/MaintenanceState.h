#pragma once
// The printer state behind the maintenance wizards' commands (see MaintenanceCommands.h): the smart-card
// stations and the cards that come into them. Part of PrinterModel, guarded by its lock.
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>

namespace kyvemu {

class VirtualCard;

struct CardStation {
    std::string host; // the vpcd reader's address and port the station's cards connect to
    uint16_t port = 0;
};

struct MaintenanceState {
    // Stations 0 ("Sis") and 1 ("Sic") given with --card-station; a move into a station without an entry
    // only answers.
    std::map<int, CardStation> stations;
    // The next cards to come from the feeder, in order: true answers the reader, false stays silent. When the
    // list is empty every card answers.
    std::deque<bool> cards;
    // The card in a station (null: none).
    std::shared_ptr<VirtualCard> card;
    // How long a move into a station waits for the PC/SC service to take an answering card.
    int cardTakenMs = 5000;
    // How long a lamination ("Se" with the laminator fitted) keeps the "laminating" flag (raw byte 17 bit 0x02)
    // set; 0: the flag stays as it was.
    int laminationMs = 100;
    // When the running lamination ends (laminating: a lamination holds the flag).
    bool laminating = false;
    std::chrono::steady_clock::time_point laminationEnds;
};

} // namespace kyvemu
