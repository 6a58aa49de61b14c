#pragma once
// The language selector: a fixed-size modal dialog with a caption, the languages of the data file's language
// table (their names translated), OK and close. OK stores the chosen code as the user's "LanguageID" and
// switches the resources to it. GUI thread only.
#include "ILanguageSelectorUIManager.h"

#include <QDialog>
#include <QString>
#include <QStringList>
#include <memory>

class ITransversalServicesProvider;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

class LanguageSelectorUIManager : public QDialog, public ILanguageSelectorUIManager {
    Q_OBJECT

public:
    LanguageSelectorUIManager(ITransversalServicesProvider* context, const QStringList& names,
                              const QStringList& values);
    ~LanguageSelectorUIManager() override;

    bool Initialize() override;
    int Show() override;

    // Fills and translates the dialog as Show does before it runs it.
    void Prepare();

    QLabel* Caption() const { return caption_; }
    QComboBox* ComboBox() const { return comboBox_; }
    QPushButton* OkButton() const { return okButton_; }
    QPushButton* CloseButton() const { return closeButton_; }

private slots:
    void OnOkPushButtonClicked();

private:
    QString Text(const QString& identifier) const;
    QString LanguageCode(int entry) const;

    int state_ = 0;
    ITransversalServicesProvider* context_;
    QVBoxLayout* mainLayout_ = nullptr;
    QHBoxLayout* topRow_ = nullptr;
    QHBoxLayout* buttonRow_ = nullptr;
    QLabel* caption_ = nullptr;
    QComboBox* comboBox_ = nullptr;
    QPushButton* okButton_ = nullptr;
    QPushButton* closeButton_ = nullptr;
    bool minResMode_ = false;
    bool fixedMinResManaged_ = false;
    QString textColor_;
    QString backgroundImageId_ = QStringLiteral("0");
    QString rightToLeftBackgroundImageId_ = QStringLiteral("0");
    QString textIds_[4];
};

// A new, uninitialised selector owned by the caller, or null when it cannot be allocated.
std::unique_ptr<ILanguageSelectorUIManager> BuildLanguageSelectorUIManager(ITransversalServicesProvider* context,
                                                                           const QStringList& names,
                                                                           const QStringList& values);
