/*
 * Gives names to single bits of the status words and lets callers test or switch them by name. The
 * constant table holds only the meaning of the bits; the state itself is in the StatusWords object
 * the caller passes. A lookup by name yields a row, whose word and bit number become a mask for
 * StatusWords to test or change. Several names may stand for one bit, so switching one of them
 * switches the others too.
 */
#include "StatusFlags.h"

namespace kyvemu {

// Raw byte and bit for each row (raw byte = 4 * word + 3 - bit / 8, mask = 1 << bit % 8) are given where a
// reader of the raw bytes tests that bit, so both views can be checked against each other. Where two readers
// of the printer give one bit different meanings, both names are rows of the same bit.
const std::vector<StatusFlag>& StatusFlags::All() {
    // The table is built on the first call and lives until the program ends. Worked example of the
    // raw byte rule: "ribbon_low" is word 1, bit 19, so its raw byte is 4 * 1 + 3 - 19 / 8 = 5 and
    // its mask there 1 << 19 % 8 = 0x08. A new row needs a name of its own, because the lookup
    // stops at the first match. It must also stay off bit 27 of word 0 and bit 31 of the extension
    // words, which StatusWords sets from its extension count.
    static const std::vector<StatusFlag> kFlags = {
        // config: fitted options
        {"rotafold", 0, 1, "rotating folder fitted"},
        {"mag_encoder_iso", 0, 6, "magnetic encoder (older bit)"},
        {"lock", 0, 8, "lock fitted"},
        {"lcd", 0, 9, "LCD panel fitted"},
        {"mag_encoder", 0, 17, "magnetic encoder fitted (raw byte 1 bit 0x02)"},
        {"contact_encoder", 0, 18, "contact smart-card encoder fitted"},
        {"contactless_encoder", 0, 19, "contactless encoder fitted"},
        {"flip", 0, 20, "flip-over module fitted (raw byte 1 bit 0x10)"},
        {"ethernet", 0, 22, "Ethernet interface"},
        {"wifi", 0, 23, "Wi-Fi interface"},
        // info: running operations and information
        {"busy", 1, 0, "device busy"},
        {"firmware_updating", 1, 1, "firmware update running (raw byte 7 bit 0x02)"},
        {"job_data_taken", 1, 2, "the printer has taken all data of the job (raw byte 7 bit 0x04)"},
        {"cleaning", 1, 5, "cleaning running (raw byte 7 bit 0x20)"},
        {"encoding", 1, 6, "encoding running"},
        {"printing", 1, 7, "printing running (raw byte 7 bit 0x80)"},
        {"cleaning_required", 1, 8, "cleaning required (raw byte 6 bit 0x01)"},
        {"ribbon_changed", 1, 9, "ribbon fitted, until \"Prca;0\" acknowledges it (raw byte 6 bit 0x02)"},
        {"clean_out_of_warranty", 1, 14, "cleaning overdue: going on voids the warranty (raw byte 6 bit 0x40)"},
        {"head_out_of_warranty", 1, 15, "print head no longer under warranty (raw byte 6 bit 0x80)"},
        {"ribbon_low", 1, 19, "ribbon low (raw byte 5 bit 0x08)"},
        {"unknown_ribbon", 1, 20, "ribbon not recognised"},
        {"standby", 1, 21, "stand-by (raw byte 5 bit 0x20)"},
        {"taken_by_other_host", 1, 22, "printer taken by another computer (raw byte 5 bit 0x40)"},
        {"card_inside", 1, 24, "a card is inside the printer (card bits, raw byte 4 bits 0x3F)"},
        {"claimed", 1, 31, "printer claimed with Pcla (raw byte 4 bit 0x80)"},
        // warning
        {"no_ribbon", 2, 16, "no ribbon (raw byte 9 bit 0x01)"},
        {"cover_open", 2, 17, "cover open (raw byte 9 bit 0x02)"},
        {"printer_locked", 2, 18, "printer locked"},
        {"ribbon_ended", 2, 19, "ribbon ended (raw byte 9 bit 0x08)"},
        {"hopper_full", 2, 20, "output hopper full"},
        {"cooling", 2, 21, "cooling"},
        {"feeder_empty", 2, 24, "feeder empty (raw byte 8 bit 0x01)"},
        {"waiting_card_insertion", 2, 25, "waiting for manual card insertion (raw byte 8 bit 0x02)"},
        {"card_on_eject", 2, 26, "card waiting at the exit (raw byte 8 bit 0x04)"},
        // error
        {"feature_error", 3, 15, "feature not supported"},
        {"magnetic_write_error", 3, 16, "magnetic write error"},
        {"magnetic_read_error", 3, 17, "magnetic read error"},
        {"ribbon_ended_error", 3, 21, "ribbon ended (error)"},
        {"bad_ribbon", 3, 22, "bad ribbon"},
        {"reject_box_full", 3, 23, "reject box full"},
        {"mechanical_error", 3, 24, "mechanical error (raw byte 12 bit 0x01)"},
        {"cover_open_error", 3, 25, "cover open (error)"},
        {"ribbon_error", 3, 26, "ribbon error"},
        {"feeder_error", 3, 27, "feeder error (raw byte 12 bit 0x08)"},
        {"card_fault", 3, 28, "card fault: the card fed for a cleaning is not a cleaning card (until \"Scs\")"},
        {"head_temperature", 3, 29, "print head temperature"},
        // extension word 0
        {"laminator", 4, 19, "laminator fitted (laminator 1, raw byte 17 bit 0x08)"},
        {"laminating", 4, 17, "a lamination is in progress (raw byte 17 bit 0x02)"},
        {"card_module", 4, 21,
         "extra card module fitted (raw byte 17 bit 0x20): a cleaning then leaves its card bit (raw byte 4 bit 0x20) "
         "alone and needs card_module_ready"},
        {"laminator_warming", 4, 15, "laminator not at its temperature yet (raw byte 18 bit 0x80)"},
        {"controlled_mode", 4, 14,
         "controlled lamination: the next card goes in once the last one is out (raw byte 18 bit 0x40)"},
        {"card_module_ready", 4, 7, "extra card module ready (raw byte 19 bit 0x80)"},
        // extension word 1: the laminators' state
        {"laminator2", 5, 23, "laminator 2 fitted (raw byte 21 bit 0x80)"},
        {"laminator_ribbon_unread", 5, 22, "laminator ribbon values not readable (raw byte 21 bit 0x40)"},
        {"laminator_state_21_10", 5, 20,
         "laminator status (raw byte 21 bit 0x10): a laminator cleaning waits while set"},
        {"laminator_state_21_08", 5, 19, "laminator status (raw byte 21 bit 0x08)"},
        {"laminator_state_21_04", 5, 18, "laminator status (raw byte 21 bit 0x04)"},
        {"no_film", 5, 15, "no laminating film (raw byte 22 bit 0x80)"},
        {"laminator_unavailable", 5, 14, "laminator not available to commands (raw byte 22 bit 0x40)"},
        {"laminator_cover_open", 5, 14, "laminator cover open (raw byte 22 bit 0x40, as laminator_unavailable)"},
        {"film_ended", 5, 13, "laminating film ended (raw byte 22 bit 0x20)"},
        {"laminator_hopper_full", 5, 12, "laminator output hopper full (raw byte 22 bit 0x10)"},
        {"film_unsupported", 5, 11, "laminating film not supported (raw byte 22 bit 0x08)"},
        {"laminator_temperature_error", 5, 7, "laminator temperature (error, raw byte 23 bit 0x80)"},
        {"lamination_error", 5, 6, "lamination failed (error, raw byte 23 bit 0x40)"},
        {"laminator_state_23_40", 5, 6, "laminator status (raw byte 23 bit 0x40, as lamination_error)"},
        {"laminator_mechanical_error", 5, 5, "laminator mechanical error (raw byte 23 bit 0x20)"},
        {"film_ended_error", 5, 4, "laminating film ended (error, raw byte 23 bit 0x10)"},
        {"laminator_cover_open_error", 5, 3, "laminator cover open (error, raw byte 23 bit 0x08)"},
        {"scanner", 4, 25, "scanner fitted"},
    };
    return kFlags;
}

// Scans the table from the top and returns the first row with exactly this name, upper and lower
// case being distinct. The pointer leads into the static table, so it stays valid and the caller
// must not free it.
const StatusFlag* StatusFlags::Find(const std::string& name) {
    for (const auto& flag : All()) {
        // name is a std::string, so this compares the characters, not the addresses.
        if (name == flag.name) {
            return &flag;
        }
    }
    return nullptr;
}

// Joins the names in table order. Names that share a bit, such as "laminator_unavailable" and
// "laminator_cover_open", are both listed.
std::string StatusFlags::Names() {
    std::string names;
    for (const auto& flag : All()) {
        // The separator goes in front of every name but the first, so the list has no trailing
        // comma.
        if (!names.empty()) {
            names += ", ";
        }
        names += flag.name;
    }
    return names;
}

// name is turned into a std::string for the lookup, so it must not be null. An extension word past
// the count reads as zero, so its flags are off.
bool StatusFlags::IsOn(const StatusWords& status, const char* name) {
    const StatusFlag* flag = Find(name);
    // The null test must come first, as an unknown name has no row to read. The shifted 1 is
    // unsigned so that bit 31, used by "claimed", gives 0x80000000 without signed overflow.
    return flag != nullptr && status.TestBits(flag->word, 1u << flag->bit);
}

// An unknown name is ignored without notice; a caller that wants to report one has to ask Find
// first.
void StatusFlags::Set(StatusWords& status, const char* name, bool on) {
    if (const StatusFlag* flag = Find(name)) {
        // Switching on a flag of an extension word can lengthen the status. With no extension
        // words yet, "laminator2" (word 5) raises the count to 2, which also sets the framing bits
        // in config and in extension word 0. Switching it off again clears only its own bit: the
        // count stays at 2.
        status.SetBits(flag->word, 1u << flag->bit, on);
    }
}

} // namespace kyvemu
