#pragma once
// The start of a maintenance wizard program: its settings file beside the executable, its argument limit, its
// debug-log switch, its entry and exit log lines, its page counts and, for the wizards that ask for it, the
// user-rights check at the end of the window's initialisation.
#include <QString>
#include <QStringList>

#include <functional>

class IResourceManager;

namespace wizard {

class ILogger;

struct WizardProgramInfo {
    const char* settingsFile = nullptr; // "wizclean.dat"
    const char* debugSwitch = nullptr;  // registry DWORD under the company key that switches the debug log on
    const char16_t* name = u"";         // "Cleaning Wizard", in "Enter entry point of the ..."
    int maxArguments = 1;               // arguments accepted after the program name
    int pagesWithSelection = 7;         // page counts with and without the printer-selection page
    int pagesWithoutSelection = 6;
    bool checkRights = false;    // run the user-rights check after the window's initialisation
    bool withoutPrinter = false; // the wizard serves no printer (MainWizardFrameUI::SetWithoutPrinter)
    // Called with the program's arguments before the window is made, and after it is gone (the data a
    // wizard's pages share beyond the frame's context).
    std::function<void(const QStringList& arguments)> start;
    std::function<void()> end;
};

// Runs the program: 0 when the settings file cannot be read or there are too many arguments, 1 when the
// window's initialisation (or the rights check) fails; else the event loop's result, or the window's exit code
// (MainWizardFrameUI::ExitCode) when the loop ended normally.
int RunWizardProgram(int argc, char** argv, const WizardProgramInfo& info);

} // namespace wizard
