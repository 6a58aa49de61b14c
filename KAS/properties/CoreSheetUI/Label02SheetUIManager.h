#pragma once
// "label02": a read-only one-line field of fixed width between an optional title and an optional end text.
// FunctionID "1" shows the translated value of one setting; "3002" fetches one item of printer information
// at every refresh. The field takes no focus and nothing typed into it is read.
#include "LabelSheetUIBase.h"

class ITransversalServicesProvider;
class QGridLayout;
class QLabel;
class QLineEdit;

class Label02SheetUIManager : public sheetui::LabelSheetUIBase {
    Q_OBJECT

public:
    Label02SheetUIManager(ITransversalServicesProvider* context, QStringList* names, QStringList* values);
    ~Label02SheetUIManager() override;
    Label02SheetUIManager(const Label02SheetUIManager&) = delete;
    Label02SheetUIManager& operator=(const Label02SheetUIManager&) = delete;

public:
    bool Initialize() override;

private:
    void TranslateUI() override;
    void RefreshUI() override;
    bool CheckAllParameters() const;
    bool CreateUI();

    int dataWidth_ = 0;
    bool hasEndText_ = false;
    QString endTextID_;
    int endTextMinWidth_ = 0;

    QLineEdit* field_ = nullptr;
    QLabel* endLabel_ = nullptr;
};
