#pragma once
// "int": a check box binding the setting and, below it, a field of at most two digits for an integer setting
// over a range. An empty or out-of-range entry is replaced by the default, which is sent; an accepted entry is
// sent as typed.
#include "SheetUIManagerBase.h"

class ITransversalServicesProvider;
class QCheckBox;
class QLineEdit;
class QVBoxLayout;

class IntSheetUIManager : public sheetui::SheetUIManagerBase {
    Q_OBJECT

public:
    IntSheetUIManager(ITransversalServicesProvider* context, QStringList* names, QStringList* values);
    ~IntSheetUIManager() override;
    IntSheetUIManager(const IntSheetUIManager&) = delete;
    IntSheetUIManager& operator=(const IntSheetUIManager&) = delete;

public slots:
    void OnTranslateUI() override;
    void OnRefreshSheet(bool isRefreshAll, QString serviceType, int notificationType, QStringList valuesList) override;
    void OnChangeUIState(int state) override;
    void OnChangeMainUIState(bool state) override;
    void OnSetValue(QString value) override;
    void OnSetAllowedValues(QString allowedValues) override;
    void OnSetDefaultValue(QString defaultValue) override;
    void OnSetBindState(bool state) override;

public:
    bool Initialize() override;
    QWidget* GetWidget() override;

private slots:
    void ManageCheckBoxToggled(bool checked);
    void ManageLineEditChange();

private:
    void Range(int* minimum, int* maximum) const;
    bool CheckParameters() const;
    bool CreateUI();
    void RefreshUI();

    int uiState_ = 0;
    bool mainUIState_ = true;
    bool bindState_ = false;
    QString value_;
    bool updating_ = false;
    QString allowedValues_;
    QString defaultValue_;

    QWidget* topWidget_ = nullptr;
    QVBoxLayout* layout_ = nullptr;
    QCheckBox* checkBox_ = nullptr;
    QLineEdit* lineEdit_ = nullptr;
};
