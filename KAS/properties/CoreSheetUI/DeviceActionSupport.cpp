/*
 * Gives device-action sheets their printer data, user rights, wait and warning boxes, and the
 * rules for running an action. A missing provider or helper yields a null pointer, an empty name,
 * a device error, a refused right or no wait box. RunAction admits one action at a time across all
 * sheets. RunLongOperation moves a task to another thread while a local event loop keeps the UI
 * alive, so clicks can arrive in mid-action; WatchPress and RunPressedAction sort those out.
 */
#include "DeviceActionSupport.h"

#include "IPrinterItemHelperManager.h"
#include "IPrinterUserRightHelperManager.h"
#include "ISettingsTranslationHelperManager.h"
#include "../Include/ITransversalServicesProvider.h"
#include "../Include/IWaitDialogHelperManager.h"
#include "SheetUIInteraction.h"
#include "SheetUIParameterNames.h"

#include <QEventLoop>
#include <QFutureWatcher>
#include <QtConcurrent>

namespace sheetui {

namespace {

// Returned by reference so that the same function serves to read and to replace the one stored
// hook.
std::function<void()>& LongOperationHook() {
    static std::function<void()> hook;
    return hook;
}

// One flag for the whole process, without locking: it has to be read and set on the UI thread.
bool& Running() {
    static bool running = false;
    return running;
}

// The cast is not checked at run time, so name and Helper must belong together.
template <typename Helper> Helper* Get(ITransversalServicesProvider* context, const char* name) {
    return context != nullptr ? static_cast<Helper*>(context->GetHelper(QLatin1String(name))) : nullptr;
}

} // namespace

IPrinterItemHelperManager* PrinterItem(ITransversalServicesProvider* context) {
    return Get<IPrinterItemHelperManager>(context, helper::kPrinterItem);
}

ISettingsTranslationHelperManager* SettingsTranslation(ITransversalServicesProvider* context) {
    return Get<ISettingsTranslationHelperManager>(context, helper::kSettingsTranslation);
}

QString PrinterName(ITransversalServicesProvider* context) {
    auto* item = PrinterItem(context);
    return item != nullptr ? item->GetPrinterName() : QString();
}

sheetfunction::Parameter PrinterNameParameter(ITransversalServicesProvider* context) {
    return {QLatin1String(request::kPrinterName), PrinterName(context)};
}

QString DriverTypeID(ITransversalServicesProvider* context) {
    auto* item = PrinterItem(context);
    return item != nullptr ? item->GetDriverTypeID() : QString();
}

bool HasDeviceError(ITransversalServicesProvider* context) {
    // Without the printer item there is no printer to act on: as a device error.
    auto* item = PrinterItem(context);
    return item == nullptr || item->HasDeviceError();
}

bool HasUserRight(ITransversalServicesProvider* context, uint32_t mask) {
    auto* rights = Get<IPrinterUserRightHelperManager>(context, helper::kPrinterUserRight);
    return rights != nullptr && rights->HasUserRight(mask);
}

void ShowWait(ITransversalServicesProvider* context, const QString& title, const QString& text) {
    auto* wait = Get<IWaitDialogHelperManager>(context, helper::kWaitDialog);
    if (wait == nullptr) {
        return;
    }
    wait->ResetShowDelay();
    // Without a printer item the name is empty and the title starts with " - ".
    wait->SetTitle(PrinterName(context) + QStringLiteral(" - ") + title);
    wait->SetText(text);
    wait->Show();
}

void HideWait(ITransversalServicesProvider* context) {
    auto* wait = Get<IWaitDialogHelperManager>(context, helper::kWaitDialog);
    if (wait != nullptr) {
        wait->Hide();
    }
}

void ShowWarning(ITransversalServicesProvider* context, const QString& title, const QString& text,
                 const QString& button, bool stayOnTop) {
    Interaction()->Warning(PrinterName(context) + QStringLiteral(" - ") + title, text, button, stayOnTop);
}

bool RunAction(const std::function<void()>& action) {
    // An action that waits in an event loop still lets events in, and one of them may ask for
    // another action; that request is refused with false, not queued.
    if (Running()) {
        return false;
    }
    // Cleared however the action ends.
    struct Run {
        Run() { Running() = true; }
        ~Run() { Running() = false; }
        Run(const Run&) = delete;
        Run& operator=(const Run&) = delete;
    } run;
    action();
    return true;
}

bool ActionRunning() {
    return Running();
}

namespace {
// The dynamic property of a watched button: true while its last press was made during an action and its click
// has not come yet.
constexpr const char kPressedWhileRunning[] = "kyvPressedWhileRunning";
} // namespace

void WatchPress(QAbstractButton* button) {
    // Every way of pressing a button (mouse, key, click(), an accessible press) emits pressed before clicked.
    QObject::connect(button, &QAbstractButton::pressed, button,
                     [button] { button->setProperty(kPressedWhileRunning, Running()); });
}

bool RunPressedAction(QObject* sender, const std::function<void()>& action) {
    // A button pressed during an action but released after it sends its click when Running() is
    // already false, and RunAction alone would accept it. The mark drops that one click and is
    // reset, so the next press works. A sender without the property reads as false and goes
    // straight to RunAction.
    if (sender != nullptr && sender->property(kPressedWhileRunning).toBool()) {
        sender->setProperty(kPressedWhileRunning, false);
        return false;
    }
    return RunAction(action);
}

bool RunLongOperation(const std::function<bool()>& task) {
    QEventLoop loop;
    QFutureWatcher<bool> watcher;
    // Connected before setFuture, so that the end of even a very short task is not missed.
    QObject::connect(&watcher, &QFutureWatcher<bool>::finished, &loop, &QEventLoop::quit);
    std::function<bool()> run = task;
    if (const std::function<void()> hook = LongOperationHook()) {
        // The hook runs on the worker thread, just before the task. Both are captured by copy, so
        // replacing the hook later does not touch an operation under way.
        run = [hook, task] {
            hook();
            return task();
        };
    }
    QFuture<bool> future = QtConcurrent::run(run);
    watcher.setFuture(future);
    // A task ending between this test and exec() does not hang the loop: the watcher's finished
    // signal arrives through the event queue, which exec() then handles.
    if (!future.isFinished()) {
        loop.exec();
    }
    // The loop can also end early, for instance when the application quits; waiting here means the
    // task is over before the caller's data it may refer to goes away.
    future.waitForFinished();
    return future.result();
}

void SetLongOperationHook(const std::function<void()>& hook) {
    LongOperationHook() = hook;
}

uint32_t ParseUserRight(const QString& text, bool present) {
    if (!present) {
        return kFullPrinterAccess;
    }
    // Decimal only: "12" gives 12, while "0x10" or an empty text gives 0.
    return text.toUInt(nullptr, 10);
}

} // namespace sheetui
