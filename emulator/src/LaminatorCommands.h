#pragma once
// The laminators a printer can carry (laminator 1, status raw byte 17 bit 0x08; laminator 2, raw byte 21 bit
// 0x80) and a stand-alone laminator, and the printer's standby and sleep-mode delays:
//   "Clamt;n;t;cmd"      laminator n (1 or 2) runs cmd ("OPT NOT AVAILABLE." when it is not fitted; t is a
//                        time-out in ms, decimal)
//   "Psa;1"              starts a stand-alone laminator; its commands then come bare (they address laminator 1;
//                        bare "Rrt;name" reads stay the printer's ribbon reads)
//   laminator commands   "Rr" ribbon check (the film type, or "ERROR RIBBON"); "Rslam;1" / "Pslam;m;1"
//                        lamination mode (E, R, RF, V, VF, RV, VR); "Ralt" / "Palt;m" alternate mode (D, I);
//                        "Rrt;name" ribbon values (ref, label, qty, progress, m3, kyvsn, k7); "Rs;T1", "Rs;T2"
//                        lengths in hundredths of a millimetre, "Rtr;T" temperature in hundredths of a degree
//                        Celsius; "Repss;name" / "Pepss;name;v" the five coefficients 0 to 20 (ss1, st1, ss2,
//                        st2, slp)
//   "Rlpm" / "Plpm;n"    the printer's laminator notification mode (A, S)
//   "Pst;n" / "Rst"      standby delay in seconds (0 switches standby off)
//   "Psdc;e;n", "Psdc;d" sleep mode on after n seconds, off; read back by "Rsdc;1" ("E"/"D") and "Rsdc;2"
// Numbers are decimal (at most 6 digits); a value outside its list or range is "ERROR PARAMETRES". A fixed
// reply for a whole "Clamt;..." text answers it in place of the laminator. Run under the printer state's lock.
#include "CommandTable.h"

namespace kyvemu {

class LaminatorCommands {
public:
    static void AddTo(std::vector<CommandSpec>& rows);
    // The answer of laminator unit (0 or 1) to one command text.
    static std::string LaminatorAnswer(PrinterModel& printer, int unit, const std::string& command);
};

} // namespace kyvemu
