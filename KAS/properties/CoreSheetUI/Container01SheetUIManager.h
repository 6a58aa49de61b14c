#pragma once
// "container01": a titled group box that stacks the widgets of the sheets nested in it, in arrival order.
// It edits no value: the value slots store or only log.
#include "ContainerSheetUIBase.h"

class ITransversalServicesProvider;
class QGroupBox;

class Container01SheetUIManager : public sheetui::ContainerSheetUIBase {
    Q_OBJECT

public:
    Container01SheetUIManager(ITransversalServicesProvider* context, QStringList* names, QStringList* values);
    ~Container01SheetUIManager() override;
    Container01SheetUIManager(const Container01SheetUIManager&) = delete;
    Container01SheetUIManager& operator=(const Container01SheetUIManager&) = delete;

public slots:
    void OnTranslateUI() override;

public:
    bool Initialize() override;

private:
    bool CreateUI();

    QString textID_;
    QGroupBox* groupBox_ = nullptr;
};
