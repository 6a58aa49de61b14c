#pragma once
// The laminators' settings and readings and the printer's energy-saving delays (see LaminatorCommands.h).
// Part of PrinterModel, guarded by its lock.
#include <map>
#include <string>

namespace kyvemu {

struct LaminatorUnit {
    std::string ribbonCheck = "1";    // "Rr": anything but "ERROR RIBBON" is a ribbon in order
    std::string laminationMode = "1"; // "Rslam;1" / "Pslam;m;1"
    std::string alternateMode = "0";  // "Ralt" / "Palt;m"
    // "Repss;name" / "Pepss;name;value"
    std::map<std::string, std::string> values = {
        {"ss1", "120"}, {"st1", "16500"}, {"ss2", "120"}, {"st2", "16500"}, {"slp", "300"}};
    // "Rrt;name": the laminator ribbon
    std::map<std::string, std::string> ribbon = {{"ref", "LR0001"},  {"label", "Clear patch"}, {"qty", "500"},
                                                 {"progress", "45"}, {"m3", "LM3A"},           {"kyvsn", "LS0001"},
                                                 {"k7", "LK701"}};
    std::string temperature1 = "16450";      // "Rs;T1"
    std::string temperature2 = "16520";      // "Rs;T2"
    std::string rollerTemperature = "16500"; // "Rtr;T"
};

struct LaminatorCommandsState {
    LaminatorUnit units[2];
    std::string notificationMode = "0"; // printer's "Rlpm" / "Plpm;n"
    bool standAloneStarted = false;     // "Psa;1" received
    std::string standbyDelay = "300";   // "Pst;n" / "Rst"
    bool sleepMode = true;              // "Psdc;e;n" on, "Psdc;d" off / "Rsdc;1" "E" or "D"
    std::string sleepDelay = "900";     // "Rsdc;2"
};

} // namespace kyvemu
