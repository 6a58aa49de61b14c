#pragma once
// The wait dialog: a small frameless, application-modal window with a background image whose transparency
// gives the window's outline, a message and a busy indicator. Show starts a delay; the window appears only
// when the delay runs out before Hide. GUI thread only.
#include <QDialog>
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

    int ShowDelay() const { return showDelay_; }
    QLabel* Label() const { return label_; }
    ChaseWidget* BusyIndicator() const { return busyIndicator_; }

    static constexpr int kDefaultShowDelay = 300;

private slots:
    void ForceShow();

private:
    void BuildContent();
    void ApplyBackground();

    int state_ = 0;
    int showDelay_ = kDefaultShowDelay;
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
