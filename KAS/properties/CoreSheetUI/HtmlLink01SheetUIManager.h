#pragma once
// "htmllink01": one centred, underlined link whose target may depend on the printer's driver type
// ("%ID_DRVTYPE%" replaced by the value of the host's driver-type data file). Never disabled; sends nothing.
#include "EditorSheetUIBase.h"

class ITransversalServicesProvider;
class QGridLayout;
class QLabel;

class HtmlLink01SheetUIManager : public sheetui::EditorSheetUIBase {
    Q_OBJECT

public:
    HtmlLink01SheetUIManager(ITransversalServicesProvider* context, QStringList* names, QStringList* values);
    ~HtmlLink01SheetUIManager() override;
    HtmlLink01SheetUIManager(const HtmlLink01SheetUIManager&) = delete;
    HtmlLink01SheetUIManager& operator=(const HtmlLink01SheetUIManager&) = delete;

public slots:
    void OnTranslateUI() override;

public:
    bool Initialize() override;

private:
    QGridLayout* layout_ = nullptr;
    QLabel* linkLabel_ = nullptr;
    QString textID1_;
    QString textID2_;
};
