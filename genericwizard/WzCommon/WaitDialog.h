#pragma once
// The shaped wait box: a message, the busy indicator and an optional button. Shown only when the work lasts
// longer than the show delay, so short work causes no flicker. GUI thread only.
#include <QDialog>
#include <QStringList>
#include <QTimer>

class ChaseWidget;
class QCloseEvent;
class IResourceManager;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace wizard {
class ILogger;
}

class WaitDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDefaultShowDelayMs = 300;

    // parameterNames/parameterValues: "DefaultTextColor", "WaitDialogBgImageID", "WaitDialogBgImageIDRtL".
    WaitDialog(wizard::ILogger* logger, IResourceManager* resources, const QStringList& parameterNames,
               const QStringList& parameterValues, QWidget* parent);

    bool Initialize();
    void Show();
    void Hide();
    void SetTitle(const QString& text);
    void SetText(const QString& text);
    void SetButtonText(const QString& text);
    void SetShowDelay(int ms) { showDelay_ = ms; }
    int ShowDelay() const { return showDelay_; }
    void SetButtonVisible(bool visible);

    QLabel* Label() const { return label_; }
    QPushButton* Button() const { return button_; }
    ChaseWidget* Chase() const { return chase_; }
    bool IsWaiting() const { return timer_.isActive(); }

signals:
    void buttonClicked();

public slots:
    void ForceShow();
    void onButtonClicked();

protected:
    // Only Hide takes the box away: Escape and a close request leave it up while the work goes on.
    void reject() override {}
    void closeEvent(QCloseEvent* event) override;

private:
    void ApplyBackground();

    bool initialized_ = false;
    int showDelay_ = kDefaultShowDelayMs;
    wizard::ILogger* logger_;
    IResourceManager* resources_;
    QWidget* parentWidget_;
    QTimer timer_;
    QVBoxLayout* vertical_ = nullptr;
    QHBoxLayout* horizontal_ = nullptr;
    QLabel* label_ = nullptr;
    ChaseWidget* chase_ = nullptr;
    QPushButton* button_ = nullptr;
    QString labelColor_;
    QString bgImageId_ = "0";
    QString bgImageIdRtl_ = "0";
};
