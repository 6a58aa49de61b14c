#pragma once
// The page data of the firmware wizards beyond the frame's record: the kind of file chosen (LCD wizard) and
// the file to send. The program owns one and installs it before the frame builds its pages; the pages read and
// write it on the GUI thread and in their tasks, one at a time.
#include <QString>

namespace wizard {

struct FirmwareWizardData {
    // 0 nothing chosen, 1 LCD firmware, 2 LCD picture.
    int updateType = 0;
    // Full path of the file to send; may come from "fwfile=".
    QString firmwarePath;

    // The installed record (null before Install). The caller keeps it alive while the frame lives.
    static FirmwareWizardData* Current();
    static void Install(FirmwareWizardData* data);
};

// The value of a "fwfile=" argument among the arguments after the program name; "" when none matches.
QString FirmwarePathArgument(const QStringList& arguments);

} // namespace wizard
