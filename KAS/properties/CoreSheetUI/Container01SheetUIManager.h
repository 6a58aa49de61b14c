#pragma once
// "container01": a titled group box that stacks the widgets of the sheets nested in it, in arrival order.
// It edits no value: the value slots store or only log.
#include "SheetUIManagerBase.h"

class ITransversalServicesProvider;
class QGroupBox;
class QVBoxLayout;

class Container01SheetUIManager : public sheetui::SheetUIManagerBase {
    Q_OBJECT

public:
    Container01SheetUIManager(ITransversalServicesProvider* context, QStringList* names, QStringList* values);
    // Deletes the top widget, and with it every child widget added.
    ~Container01SheetUIManager() override;
    Container01SheetUIManager(const Container01SheetUIManager&) = delete;
    Container01SheetUIManager& operator=(const Container01SheetUIManager&) = delete;

public slots:
    void OnTranslateUI() override;
    void OnRefreshSheet(bool isRefreshAll, QString serviceType, int notificationType, QStringList valuesList) override;
    void OnChangeUIState(int state) override;
    void OnChangeMainUIState(bool state) override;
    void OnSetValue(QString value) override;
    void OnSetBindState(bool state) override;

public:
    bool Initialize() override;
    // False before Initialize; otherwise appends the widget to the group box.
    bool AddChildWidget(QWidget* widget) override;
    QWidget* GetWidget() override;

private:
    bool CreateUI();

    int uiState_ = 0;
    bool mainUIState_ = true;
    bool bindState_ = false;
    QString value_;
    bool updating_ = false;
    bool showBindState_ = false;
    bool itemHasFixedSize_ = false;
    int itemWidth_ = 0;
    QString textID_;
    QWidget* topWidget_ = nullptr;
    QVBoxLayout* outerLayout_ = nullptr;
    QGroupBox* groupBox_ = nullptr;
    QVBoxLayout* innerLayout_ = nullptr;
};
