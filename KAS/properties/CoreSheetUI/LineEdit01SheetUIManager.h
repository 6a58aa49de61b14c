#pragma once
// "lineedit01": one setting edited as free text through a masked single-line field, with an optional bind
// check box and title. The sheet's values show at the next refresh; the user's commit is sent with
// SignalSetValue, a bind change with SignalBindChange.
#include "SheetUIManagerBase.h"

class ITransversalServicesProvider;
class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;

class LineEdit01SheetUIManager : public sheetui::SheetUIManagerBase {
    Q_OBJECT

public:
    LineEdit01SheetUIManager(ITransversalServicesProvider* context, QStringList* names, QStringList* values);
    ~LineEdit01SheetUIManager() override;
    LineEdit01SheetUIManager(const LineEdit01SheetUIManager&) = delete;
    LineEdit01SheetUIManager& operator=(const LineEdit01SheetUIManager&) = delete;

public slots:
    void OnTranslateUI() override;
    void OnRefreshSheet(bool isRefreshAll, QString serviceType, int notificationType, QStringList valuesList) override;
    void OnChangeUIState(int state) override;
    void OnSetValue(QString value) override;
    void OnSetAllowedValues(QString allowedValues) override;
    void OnSetDefaultValue(QString defaultValue) override;
    void OnSetBindState(bool state) override;

public:
    bool Initialize() override;
    QWidget* GetWidget() override;

private slots:
    void ManageBindCheckBoxToggled(bool checked);
    void ManageLineEditChange();

private:
    int uiState_ = 0;
    bool bindState_ = false;
    QString value_;
    bool refreshing_ = false;
    QWidget* rootWidget_ = nullptr;
    QGridLayout* layout_ = nullptr;
    QCheckBox* bindCheckBox_ = nullptr;
    QLabel* title_ = nullptr;
    QLineEdit* field_ = nullptr;
    QString allowedValues_;
    QString defaultValue_;
    bool showBindState_ = false;
    QString bindTextID_;
    bool item1HasFixedSize_ = false;
    int item1Width_ = 0;
    bool hasTitle_ = false;
    QString titleTextID_;
    int titleWidth_ = 0;
    int lineEditMinWidth_ = 0;
    QString lineEditInputMask_;
};
