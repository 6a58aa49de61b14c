#pragma once
// "lineedit01": one setting edited as free text through a masked single-line field, with an optional bind
// check box and title. The sheet's values show at the next refresh; the user's commit is sent with
// SignalSetValue, a bind change with SignalBindChange.
#include "EditorSheetUIBase.h"

class ITransversalServicesProvider;
class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;

class LineEdit01SheetUIManager : public sheetui::EditorSheetUIBase {
    Q_OBJECT

public:
    LineEdit01SheetUIManager(ITransversalServicesProvider* context, QStringList* names, QStringList* values);
    ~LineEdit01SheetUIManager() override;
    LineEdit01SheetUIManager(const LineEdit01SheetUIManager&) = delete;
    LineEdit01SheetUIManager& operator=(const LineEdit01SheetUIManager&) = delete;

public slots:
    void OnTranslateUI() override;
    void OnRefreshSheet(bool isRefreshAll, QString serviceType, int notificationType, QStringList valuesList) override;

public:
    bool Initialize() override;

private slots:
    void ManageLineEditChange();

private:
    QGridLayout* layout_ = nullptr;
    QLabel* title_ = nullptr;
    QLineEdit* field_ = nullptr;
    bool item1HasFixedSize_ = false;
    int item1Width_ = 0;
    bool hasTitle_ = false;
    QString titleTextID_;
    int titleWidth_ = 0;
    int lineEditMinWidth_ = 0;
    QString lineEditInputMask_;
};
