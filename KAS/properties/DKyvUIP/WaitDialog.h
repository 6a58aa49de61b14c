#pragma once
// The wait dialog: a small frameless, application-modal window with a background image whose transparency
// gives the window's outline, a message and a busy indicator. Show starts a delay; the window appears only
// when the delay runs out before Hide. GUI thread only.
//
// Show and Hide frame one operation. Its modality holds from Show on, not only once the window is visible:
// until the Hide that ends the operation, the user's input to the windows that were open when it began is
// dropped, so nothing in them starts a second operation during the delay. A Show inside a running operation
// (a notification's refresh, a nested request) joins it: it neither restarts the delay nor ends the
// operation at its own Hide. A key held down through an operation starts nothing after it either: its
// repeats are dropped until it is released.
#include <QDialog>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

class ChaseWidget;
class IResourceManager;
class QHBoxLayout;
class QLabel;
class QTimer;
namespace quillonUI1 {
class ILogger;
}

class WaitDialog : public QDialog {
    Q_OBJECT
public:
    WaitDialog(quillonUI1::ILogger* logger, IResourceManager* resources, const QStringList& names,
               const QStringList& values, QWidget* parent);
    ~WaitDialog() override;

    bool Initialize();
    void Show();
    void Hide();
    void SetTitle(const QString& title);
    void SetText(const QString& text);
    void SetShowDelay(int milliseconds);
    void ResetShowDelay();

    // An operation runs: between its first Show and the Hide that ends it.
    bool IsActive() const { return depth_ > 0; }
    int ShowDelay() const { return showDelay_; }
    QLabel* Label() const { return label_; }
    ChaseWidget* BusyIndicator() const { return busyIndicator_; }

    static constexpr int kDefaultShowDelay = 300;

protected:
    // While an operation runs (installed on the application): drops the user's input to the windows that
    // were open when it began; after it, the repeats of the keys still held.
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void ForceShow();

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
    quillonUI1::ILogger* logger_;
    IResourceManager* resources_;
    QWidget* parent_;
    QTimer* timer_ = nullptr;
    QHBoxLayout* layout_ = nullptr;
    QLabel* label_ = nullptr;
    ChaseWidget* busyIndicator_ = nullptr;
    QString defaultTextColor_;
    QString backgroundImage_ = QStringLiteral("0");
    QString rightToLeftBackgroundImage_ = QStringLiteral("0");
};
