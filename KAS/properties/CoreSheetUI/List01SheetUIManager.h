#pragma once
// "list01": a title above a list box showing the values of one item of printer information, one per row,
// fetched again through a function request at every refresh. Read-only and never disabled.
#include "SheetUIManagerBase.h"

class ITransversalServicesProvider;
class QGridLayout;
class QLabel;
class QListWidget;

class List01SheetUIManager : public sheetui::SheetUIManagerBase {
    Q_OBJECT

public:
    List01SheetUIManager(ITransversalServicesProvider* context, QStringList* names, QStringList* values);
    ~List01SheetUIManager() override;
    List01SheetUIManager(const List01SheetUIManager&) = delete;
    List01SheetUIManager& operator=(const List01SheetUIManager&) = delete;

public slots:
    void OnTranslateUI() override;
    void OnRefreshSheet(bool isRefreshAll, QString serviceType, int notificationType, QStringList valuesList) override;
    void OnSetValue(QString value) override;

public:
    bool Initialize() override;
    QWidget* GetWidget() override;

private:
    bool CheckParameters() const;
    bool CreateUI();
    void TranslateUI();
    void RefreshUI();

    QString value_;

    QString textID1_;
    QString functionID_;
    QString groupInfoKeyID_;
    QString infoKeyID_;
    int listHeight_ = 16;

    QWidget* topWidget_ = nullptr;
    QGridLayout* layout_ = nullptr;
    QLabel* titleLabel_ = nullptr;
    QListWidget* list_ = nullptr;
};
