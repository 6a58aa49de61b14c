#pragma once
// The wait dialog: a small shaped window with a background image whose transparency gives the window's
// outline, a message, a busy indicator and, where the program wants one, a button under the message. Show
// starts a delay; the window appears only when the delay runs out before Hide, so short work shows nothing.
// GUI thread only.
//
// What the programs do differently is chosen by the caller in WaitDialogOptions. With operations framed,
// Show and Hide frame one operation: its modality holds from Show on, not only once the window is visible.
// Until the Hide that ends the operation, the user's input to the windows that were open when it began is
// dropped, so nothing in them starts a second operation during the delay. A Show inside a running operation
// (a notification's refresh, a nested request) joins it: it neither restarts the delay nor ends the
// operation at its own Hide. A key held down through an operation starts nothing after it either: its
// repeats are dropped until it is released. Without framing, every Show starts the delay again and every
// Hide takes the window away.
#include <QDialog>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

class ChaseWidget;
class QCloseEvent;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QTimer;

namespace qtkit {

constexpr const char16_t* kWaitLevelInfo = u"INFO   ";
constexpr const char16_t* kWaitLevelError = u"ERROR  ";

// What the wait dialog and its helper ask of the program.
struct WaitDialogHost {
    // Writes one line: a format "[%s] [Class] [Action] {%s}" with the level text and the qualified method
    // name. Empty: no logging.
    std::function<void(const char16_t* format, const char16_t* level, const char16_t* method)> log;
    // The path of the image with that resource identifier, as the resources give it.
    std::function<QString(const QString& identifier)> imagePath;
    // Whether the current language is written from right to left.
    std::function<bool()> rightToLeft;

    // Both resource look-ups are there; without them nothing can be shown.
    bool HasResources() const { return imagePath && rightToLeft; }
    void Log(const char16_t* format, const char16_t* level, const char16_t* method) const {
        if (log) {
            log(format, level, method);
        }
    }
};

// The host of a program's logger (any with Log(format, arguments...)) and resources (any with
// IsRightToLeft()); image(resources, identifier) gives an image's path. Either pointer may be null: no
// logging, no resources.
template <class Logger, class Resources, class ImageLookup>
WaitDialogHost MakeWaitDialogHost(Logger* logger, Resources* resources, ImageLookup image) {
    WaitDialogHost host;
    if (logger != nullptr) {
        host.log = [logger](const char16_t* format, const char16_t* level, const char16_t* method) {
            logger->Log(format, level, method);
        };
    }
    if (resources != nullptr) {
        host.imagePath = [resources, image](const QString& identifier) { return image(*resources, identifier); };
        host.rightToLeft = [resources] { return resources->IsRightToLeft(); };
    }
    return host;
}

struct WaitDialogOptions {
    // Show and Hide frame one operation (see above).
    bool frameOperations = false;
    // A button (hidden until asked for) under the message, both in a column beside the busy indicator;
    // without it, the message and the indicator in one row, the message at a fixed width.
    bool withButton = false;
    // Escape and close requests leave the window up: only Hide takes it away.
    bool keepUntilHidden = false;
    // The window takes the text direction of the resources at each appearance and the busy indicator turns
    // with it; otherwise the indicator follows the application's layout direction.
    bool followTextDirection = false;
    // Also log the dialog's creation and destruction, and the helper's destruction and each call of its
    // Initialize.
    bool logLifetime = false;
    // The window flags while the content is built.
    Qt::WindowFlags buildFlags = Qt::WindowTitleHint;
    // What the helper sets once the dialog is initialised.
    Qt::WindowModality modality = Qt::ApplicationModal;
    Qt::WindowFlags windowFlags = Qt::SplashScreen;
};

} // namespace qtkit

class WaitDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDefaultShowDelay = 300;

    // names/values: "DefaultTextColor", "WaitDialogBgImageID" and "WaitDialogBgImageIDRtL", matched by index;
    // a name's first occurrence counts.
    WaitDialog(qtkit::WaitDialogHost host, const QStringList& names, const QStringList& values, QWidget* parent,
               const qtkit::WaitDialogOptions& options = {});
    ~WaitDialog() override;

    bool Initialize();
    void Show();
    void Hide();
    void SetTitle(const QString& title);
    void SetText(const QString& text);
    void SetButtonText(const QString& text);
    void SetButtonVisible(bool visible);
    void SetShowDelay(int milliseconds);
    void ResetShowDelay();
    int ShowDelay() const { return showDelay_; }

    // An operation runs: between its first Show and the Hide that ends it (framed operations only).
    bool IsActive() const { return depth_ > 0; }
    // The delay runs.
    bool IsWaiting() const;

    QLabel* Label() const { return label_; }
    // Null without the button option.
    QPushButton* Button() const { return button_; }
    ChaseWidget* BusyIndicator() const { return busyIndicator_; }

signals:
    void buttonClicked();

public slots:
    // The end of the delay: stops it, applies the background for the current text direction and shows.
    void ForceShow();
    void onButtonClicked();

protected:
    // While an operation runs (installed on the application): drops the user's input to the windows that
    // were open when it began; after it, the repeats of the keys still held.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildContent();
    void ApplyBackground();
    void BlockInput();
    void UnblockInput();

    int state_ = 0;
    int showDelay_ = kDefaultShowDelay;
    // Show calls of the running operation not yet matched by a Hide.
    int depth_ = 0;
    QList<QPointer<QWidget>> blockedWindows_;
    // Keys pressed during the operation and not released yet.
    QSet<int> heldKeys_;
    qtkit::WaitDialogHost host_;
    qtkit::WaitDialogOptions options_;
    QTimer* timer_ = nullptr;
    QHBoxLayout* layout_ = nullptr;
    QLabel* label_ = nullptr;
    ChaseWidget* busyIndicator_ = nullptr;
    QPushButton* button_ = nullptr;
    QString defaultTextColor_;
    QString backgroundImage_ = QStringLiteral("0");
    QString rightToLeftBackgroundImage_ = QStringLiteral("0");
};
