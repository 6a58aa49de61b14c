#pragma once
// "spacer01": an empty band of a given height that lays out a sheet; shows nothing of what the sheet sends.
#include "EditorSheetUIBase.h"

class ITransversalServicesProvider;
class QGridLayout;
class QLabel;

class Spacer01SheetUIManager : public sheetui::EditorSheetUIBase {
    Q_OBJECT

public:
    Spacer01SheetUIManager(ITransversalServicesProvider* context, QStringList* names, QStringList* values);
    ~Spacer01SheetUIManager() override;
    Spacer01SheetUIManager(const Spacer01SheetUIManager&) = delete;
    Spacer01SheetUIManager& operator=(const Spacer01SheetUIManager&) = delete;
    bool Initialize() override;

private:
    QGridLayout* layout_ = nullptr;
    QLabel* label_ = nullptr;
    int spacerHeight_ = 0;
};
