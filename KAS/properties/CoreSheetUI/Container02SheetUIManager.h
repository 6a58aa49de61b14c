#pragma once
// "container02": a white framed panel that stacks the widgets of the sheets nested in it, in arrival order.
// It edits no value: the value slots store or only log.
#include "SheetUIManagerBase.h"

class ITransversalServicesProvider;
class QLabel;
class QVBoxLayout;

class Container02SheetUIManager : public sheetui::SheetUIManagerBase {
    Q_OBJECT

public:
    Container02SheetUIManager(ITransversalServicesProvider* context, QStringList* names, QStringList* values);
    // Deletes the top widget, and with it every child widget added.
    ~Container02SheetUIManager() override;
    Container02SheetUIManager(const Container02SheetUIManager&) = delete;
    Container02SheetUIManager& operator=(const Container02SheetUIManager&) = delete;

public slots:
    void OnTranslateUI() override;
    void OnRefreshSheet(bool isRefreshAll, QString serviceType, int notificationType, QStringList valuesList) override;
    void OnChangeUIState(int state) override;
    void OnChangeMainUIState(bool state) override;
    void OnSetValue(QString value) override;
    void OnSetBindState(bool state) override;

public:
    bool Initialize() override;
    // False before Initialize; otherwise appends the widget to the frame; with "itemHasFixedHeight" the last child
    // takes the free height (stretch 1, the earlier ones 0).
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
    bool itemHasFixedHeight_ = false;
    int itemHeight_ = 0;
    int childCount_ = 0;
    QWidget* topWidget_ = nullptr;
    QVBoxLayout* outerLayout_ = nullptr;
    QLabel* frameLabel_ = nullptr;
    QVBoxLayout* innerLayout_ = nullptr;
};
