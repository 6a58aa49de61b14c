#pragma once
// "list01": a title above a list box showing the values of one item of printer information, one per row,
// fetched again through a function request at every refresh. Read-only and never disabled.
#include "EditorSheetUIBase.h"

class ITransversalServicesProvider;
class QGridLayout;
class QLabel;
class QListWidget;

class List01SheetUIManager : public sheetui::EditorSheetUIBase {
    Q_OBJECT

public:
    List01SheetUIManager(ITransversalServicesProvider* context, QStringList* names, QStringList* values);
    ~List01SheetUIManager() override;
    List01SheetUIManager(const List01SheetUIManager&) = delete;
    List01SheetUIManager& operator=(const List01SheetUIManager&) = delete;

public:
    bool Initialize() override;

private:
    bool CheckParameters() const;
    bool CreateUI();
    void TranslateUI() override;
    void RefreshUI() override;

    QString textID1_;
    QString functionID_;
    QString groupInfoKeyID_;
    QString infoKeyID_;
    int listHeight_ = 16;

    QGridLayout* layout_ = nullptr;
    QLabel* titleLabel_ = nullptr;
    QListWidget* list_ = nullptr;
};
