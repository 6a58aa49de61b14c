#pragma once
// The laminators' settings and readings and the printer's energy-saving delays (see LaminatorCommands.h).
// Part of PrinterModel, guarded by its lock.
#include <map>
#include <string>

namespace kyvemu {

struct LaminatorUnit {
    std::string ribbonCheck = "1";    // "Rr": the film type; "ERROR RIBBON" is a film error
    std::string laminationMode = "R"; // "Rslam;1" / "Pslam;m;1": E, R, RF, V, VF, RV or VR
    std::string alternateMode = "D";  // "Ralt" / "Palt;m": D (sides in turn) or I
    // "Repss;name" / "Pepss;name;value": coefficients 0 to 20, speed and temperature of the first side (ss1,
    // st1) and of the second side (ss2, st2), and the position (slp)
    std::map<std::string, std::string> values = {
        {"ss1", "12"}, {"st1", "15"}, {"ss2", "11"}, {"st2", "14"}, {"slp", "13"}};
    // "Rrt;name": the laminator ribbon
    std::map<std::string, std::string> ribbon = {{"ref", "LR0001"},  {"label", "Clear patch"}, {"qty", "500"},
                                                 {"progress", "45"}, {"m3", "LM3A"},           {"kyvsn", "LS0001"},
                                                 {"k7", "LK701"}};
    std::string length1 = "8560";            // "Rs;T1", hundredths of a millimetre
    std::string length2 = "5398";            // "Rs;T2", hundredths of a millimetre
    std::string rollerTemperature = "16500"; // "Rtr;T", hundredths of a degree Celsius
};

struct LaminatorCommandsState {
    LaminatorUnit units[2];
    std::string notificationMode = "A"; // printer's "Rlpm" / "Plpm;n": A (warns at the film's end) or S
    bool standAloneStarted = false;     // "Psa;1" received
    std::string standbyDelay = "300";   // "Pst;n" / "Rst"
    bool sleepMode = true;              // "Psdc;e;n" on, "Psdc;d" off / "Rsdc;1" "E" or "D"
    std::string sleepDelay = "900";     // "Rsdc;2"
};

} // namespace kyvemu
