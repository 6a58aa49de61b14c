#pragma once
// "container02": a white framed panel that stacks the widgets of the sheets nested in it, in arrival order.
// It edits no value: the value slots store or only log.
#include "ContainerSheetUIBase.h"

class ITransversalServicesProvider;
class QLabel;

class Container02SheetUIManager : public sheetui::ContainerSheetUIBase {
    Q_OBJECT

public:
    Container02SheetUIManager(ITransversalServicesProvider* context, QStringList* names, QStringList* values);
    ~Container02SheetUIManager() override;
    Container02SheetUIManager(const Container02SheetUIManager&) = delete;
    Container02SheetUIManager& operator=(const Container02SheetUIManager&) = delete;

public:
    bool Initialize() override;
    // False before Initialize; otherwise appends the widget to the frame; with "itemHasFixedHeight" the last child
    // takes the free height (stretch 1, the earlier ones 0).
    bool AddChildWidget(QWidget* widget) override;

private:
    bool CreateUI();

    bool itemHasFixedHeight_ = false;
    int itemHeight_ = 0;
    int childCount_ = 0;
    QLabel* frameLabel_ = nullptr;
};
