#pragma once
// What the device-action widgets share around their printer actions: the host's printer item, user rights,
// setting translations and wait dialog, the warning box and the long-operation pattern.
#include "SheetFunctionRequest.h"

#include <QAbstractButton>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <type_traits>

class IPrinterItemHelperManager;
class ISettingsTranslationHelperManager;
class ITransversalServicesProvider;

namespace sheetui {

// Full printer access of the spooler (the default of minUserRight).
constexpr uint32_t kFullPrinterAccess = 983052;

// The host's "PrinterItemHelper", null without a context or helper.
IPrinterItemHelperManager* PrinterItem(ITransversalServicesProvider* context);

// The host's "SettingsTranslationHelper", null without a context or helper.
ISettingsTranslationHelperManager* SettingsTranslation(ITransversalServicesProvider* context);

// The printer item's printer name, empty without a printer item.
QString PrinterName(ITransversalServicesProvider* context);
// The request parameter that names the printer, with PrinterName as its value.
sheetfunction::Parameter PrinterNameParameter(ITransversalServicesProvider* context);
QString DriverTypeID(ITransversalServicesProvider* context);
// True without a printer item (no printer to act on).
bool HasDeviceError(ITransversalServicesProvider* context);
// False without a rights helper.
bool HasUserRight(ITransversalServicesProvider* context, uint32_t mask);

// The wait dialog: delay reset, title printer name + " - " + title, text, shown. Nothing without the helper.
// From ShowWait to HideWait the action runs: the host's wait dialog takes the user's input to the page from
// its Show on (not only once visible), so no click or key starts a second action meanwhile, and a ShowWait
// inside the running action does not start the delay again.
void ShowWait(ITransversalServicesProvider* context, const QString& title, const QString& text);
void HideWait(ITransversalServicesProvider* context);

// The warning box titled printer name + " - " + title.
void ShowWarning(ITransversalServicesProvider* context, const QString& title, const QString& text,
                 const QString& button, bool stayOnTop);

// The running-action guard of the dialog: one device action at a time, however it was started (a click, a
// key, a field's Return, an accessible press, a call of the button's click()). The action runs inside
// RunAction from its start on, before its wait dialog takes the user's input, and through the local event
// loops of its requests, tasks and boxes; meanwhile RunAction runs nothing and returns false. GUI thread.
bool RunAction(const std::function<void()>& action);
// True while an action runs in RunAction.
bool ActionRunning();
// Runs action within the guard for an emission of sender's signal, unless sender is a button whose press was
// made while an action ran (WatchPress): a press is one action or none, however late its click comes (an
// accessible press is an animated click, whose click arrives from a timer once the press is over, when the
// action that ran meanwhile may have ended). False when nothing ran.
bool RunPressedAction(QObject* sender, const std::function<void()>& action);
// Notes for every press of button whether an action was running then, for RunPressedAction.
void WatchPress(QAbstractButton* button);
// Every emission of signal by sender calls the sheet's action slot within the running-action guard: nothing
// happens while an action of any sheet runs, whichever way the press came, nor for a button's press made
// meanwhile whose click comes once the action has ended.
template <typename Sender, typename Signal, typename Sheet>
void ConnectAction(Sender* sender, Signal signal, Sheet* sheet, void (Sheet::*slot)()) {
    if constexpr (std::is_base_of_v<QAbstractButton, Sender>) {
        WatchPress(sender);
    }
    QObject::connect(sender, signal, sheet,
                     [sender, sheet, slot] { RunPressedAction(sender, [sheet, slot] { (sheet->*slot)(); }); });
}

// Runs task on the global thread pool while the GUI thread waits in a local event loop; its result. Called
// between ShowWait and HideWait, so that the page takes no input during the loop.
bool RunLongOperation(const std::function<bool()>& task);

// Tests: run on the pool thread before the task of every long operation started afterwards, to hold it
// running while a test drives the page; an empty function removes it. GUI thread.
void SetLongOperationHook(const std::function<void()>& hook);

// minUserRight as an unsigned decimal number, its default when absent or no number.
uint32_t ParseUserRight(const QString& text, bool present);

} // namespace sheetui
