#pragma once
// A small modal dialog asking for one line of text: title, wrapped prompt, an edit checked by a regular
// expression, OK and Cancel, over a background picture in the bottom corner of the reading direction.
// Create, Initialize once, Show as often as needed, GetInputValue after a Show that returned 1, delete.
#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class ITransversalServicesProvider;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QRegExpValidator;
class QVBoxLayout;

class IInputTextDialogUIManager {
public:
    virtual ~IInputTextDialogUIManager() = default;
    virtual bool Initialize() = 0;
    // 1 when OK accepted a text, 0 when the dialog was closed or is not initialised.
    virtual int Show() = 0;
    virtual QString GetInputValue() = 0;
};

class InputTextDialogUIManager : public QDialog, public IInputTextDialogUIManager {
    Q_OBJECT

public:
    InputTextDialogUIManager(ITransversalServicesProvider* context, const QStringList& keys, const QStringList& values);
    ~InputTextDialogUIManager() override;
    InputTextDialogUIManager(const InputTextDialogUIManager&) = delete;
    InputTextDialogUIManager& operator=(const InputTextDialogUIManager&) = delete;

    bool Initialize() override;
    int Show() override;
    QString GetInputValue() override;

public slots:
    void OnOkPushButtonClicked();
    void ManageLineEditChange();

private:
    bool CreateUI();
    void ApplyTexts();

    int state_ = 0;
    ITransversalServicesProvider* context_;
    QVBoxLayout* mainLayout_ = nullptr;
    QHBoxLayout* contentRow_ = nullptr;
    QHBoxLayout* buttonRow_ = nullptr;
    QLabel* promptLabel_ = nullptr;
    QLineEdit* inputEdit_ = nullptr;
    QPushButton* okButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QRegExpValidator* validator_ = nullptr;
    QString textColor_;
    QString backgroundImageID_ = QStringLiteral("0");
    QString backgroundImageIDRtL_ = QStringLiteral("0");
    QString title_;
    QString promptTextID_;
    QString okTextID_;
    QString cancelTextID_;
    QString inputPattern_ = QStringLiteral(".+");
    int width_ = 220;
    int height_ = 220;
    int promptMinHeight_ = 95;
    bool isMinResMode_ = false;
    bool isFixedMinResManaged_ = false;
};

// The dialog of the plug-in, or what a test installed in its place; null when it cannot be made.
std::unique_ptr<IInputTextDialogUIManager> CreateInputTextDialogUIManager(ITransversalServicesProvider* context,
                                                                          const QStringList& keys,
                                                                          const QStringList& values);

using InputTextDialogCreator = std::function<std::unique_ptr<IInputTextDialogUIManager>(
    ITransversalServicesProvider* context, const QStringList& keys, const QStringList& values)>;
// Replaces the dialog that CreateInputTextDialogUIManager makes (empty: the real one); returns the one replaced.
InputTextDialogCreator SetInputTextDialogCreator(InputTextDialogCreator creator);
