#pragma once
// What the maintenance wizards send beyond the cleaning sequence of CleaningCommands.h:
//   "Scp"    the cleaning sequence of a printer whose firmware takes no card type: run as "Scp;Adhesive card"
//   "Scp;L"  the laminator's cleaning sequence: "OK" (its complaints, "ERR LAMI DUVO" and "ERR LAMI NO
//            DUVO", are fixed replies set by the control channel)
//   "Si"     takes a card from the feeder: the card is ready in the printer (raw byte 4 bit 0x02)
//   "Se"     laminates the ready card: "OK" at once; with the laminator fitted the "laminating" flag (raw
//            byte 17 bit 0x02) then stays set for laminationMs (the control channel's "set_lamination", 100 ms
//            at start; 0 leaves the flag alone). A refusal is a fixed reply of the control channel, which also
//            sets the laminator's errors (raw byte 23)
//   "Scs;l"  clears the laminator's error only (raw byte 23)
//   "Samss;P;h"  the magnetic encoder's test sequence on a card: "OK" (a failure is a fixed reply of the
//                control channel)
//   "Prca;0"     clears the "ribbon_changed" flag (the ribbon change acknowledged), then the fixed reply
//   "Rrt;type"   "ERR RIB DETECTION" while the "no_ribbon" flag is set, before any fixed reply (the
//                profile's ribbon type answers otherwise); that answer also clears "ribbon_changed": a ribbon
//                taken out is told once it has been read, with nothing to acknowledge
//   "Clcd;Tcal"  starts the LCD panel's touch calibration: "OK", "OPT NOT AVAILABLE." without the panel
//   "Sis", "Sic" move the next card of the feeder into station 0 or 1: with a --card-station entry, an
//                answering card connects to the station's vpcd reader and the answer "OK" waits (at most
//                cardTakenMs, holding the printer) until the PC/SC service has taken it; a silent card does
//                not connect
//   "Sib"        keeps the card in the printer ("OK"): the next "Sis"/"Sic" moves the same card in again;
//                "Sce" and "Se" take it out
// The cards to come are a list of the control channel ("set_cards"). Any other "Clcd" form goes on to the device
// commands' LCD reads. Any other "Scp" form goes on to StartCleaning, any other "Scs" to AcknowledgeCleaningError. Run
// under the printer state's lock, as every command handler.
#include "CommandTable.h"

#include <deque>
#include <string>
#include <vector>

namespace kyvemu {

class MaintenanceCommands {
public:
    // Puts the rows in front of rows, so that they are found before the base rows of the same name.
    static void AddTo(std::vector<CommandSpec>& rows);

    static CommandAnswer StartMaintenanceCleaning(PrinterModel& printer, const CommandRequest& request);
    static CommandAnswer InsertCard(PrinterModel& printer, const CommandRequest& request);
    // "Se" of a card the maintenance commands brought in (a smart card in its station, a card made ready by
    // "Si"): the card leaves through the laminator. EncodingCommands' "Se" hands such a card here.
    static CommandAnswer Laminate(PrinterModel& printer, const CommandRequest& request);
    // Ends a lamination whose time is up; run before every answer is formed, so its status is current.
    static void Settle(PrinterModel& printer);
    // An answer the printer's state gives before fixed replies and command rows ("Rrt;type" without a
    // ribbon): true with *answer set.
    static bool AnswerFromState(PrinterModel& printer, const CommandRequest& request, CommandAnswer* answer);
    static void SetLaminationMs(PrinterModel& printer, int ms);
    static bool HoldsCard(const PrinterModel& printer);
    static CommandAnswer ClearError(PrinterModel& printer, const CommandRequest& request);
    static CommandAnswer MagneticTest(PrinterModel& printer, const CommandRequest& request);
    static CommandAnswer Lcd(PrinterModel& printer, const CommandRequest& request);
    static CommandAnswer MoveIntoStation(PrinterModel& printer, int station);
    static CommandAnswer TakeCardOut(PrinterModel& printer, const char* note);

    // "N=host:port" of --card-station: false with *error when it is not that.
    static bool AddStation(PrinterModel& printer, const std::string& text, std::string* error);
    // The cards that come next (true: answering).
    static void SetCards(PrinterModel& printer, const std::deque<bool>& cards);
};

} // namespace kyvemu
