#pragma once
// "label01": a read-only title and value. FunctionID "1" shows the translated value of one setting (and of a
// second setting in parentheses); "3002" fetches one item of printer information at every refresh through a
// function request answered by the frame. Information is shown as plain text.
#include "LabelSheetUIBase.h"

class ITransversalServicesProvider;
class QGridLayout;
class QLabel;

class Label01SheetUIManager : public sheetui::LabelSheetUIBase {
    Q_OBJECT

public:
    Label01SheetUIManager(ITransversalServicesProvider* context, QStringList* names, QStringList* values);
    ~Label01SheetUIManager() override;
    Label01SheetUIManager(const Label01SheetUIManager&) = delete;
    Label01SheetUIManager& operator=(const Label01SheetUIManager&) = delete;

public slots:
    void OnSetItemValue(QString allowedValues, QString value) override;

public:
    bool Initialize() override;

private:
    void TranslateUI() override;
    void RefreshUI() override;
    bool CreateUI();
    void AlignValue();
    bool Mirrored() const;

    QString secondValue_;

    bool isLayoutWithNoRtL_ = false;
    QString secondSettingKey_;
    bool hasConditionValueForShowingSecondKey_ = false;
    QString conditionValueForShowingSecondKey_;

    QLabel* valueLabel_ = nullptr;
};
