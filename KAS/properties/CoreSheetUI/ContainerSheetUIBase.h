#pragma once
// What the containers share: a frame on the top widget that stacks the widgets of the sheets nested in it, in
// arrival order, its width from "itemHasFixedSize" and "itemWidth". A container edits no value: the value
// slots store or only log, and neither the UI state nor the bind state disables it.
#include "SheetUIManagerBase.h"

#include <QSizePolicy>
#include <QString>

class QVBoxLayout;

namespace sheetui {

class SheetUIParameters;

class ContainerSheetUIBase : public SheetUIManagerBase {
public:
    ~ContainerSheetUIBase() override;

    void OnTranslateUI() override;
    void OnRefreshSheet(bool isRefreshAll, QString serviceType, int notificationType, QStringList valuesList) override;
    void OnChangeUIState(int state) override;
    void OnSetValue(QString value) override;
    void OnSetBindState(bool state) override;

    // False before Initialize; otherwise appends the widget to the frame.
    bool AddChildWidget(QWidget* widget) override;
    QWidget* GetWidget() override;

protected:
    ContainerSheetUIBase(ITransversalServicesProvider* context, const char16_t* className,
                         const SheetUIParameters& parameters);

    // Makes the top widget with frame above a stretch, the frame sized by the item parameters (vertical
    // its vertical policy) and holding the inner layout. Once; true.
    bool PlaceFrame(QWidget* frame, QSizePolicy::Policy vertical);

    int uiState_ = 0;
    bool bindState_ = false;
    QString value_;
    bool updating_ = false;
    bool showBindState_ = false;
    bool itemHasFixedSize_ = false;
    int itemWidth_ = 0;
    // The top widget; the sheet deletes it in its own destructor, where the slots its widgets may still call
    // as they go are intact.
    QWidget* topWidget_ = nullptr;
    QVBoxLayout* outerLayout_ = nullptr;
    QWidget* frame_ = nullptr;
    QVBoxLayout* innerLayout_ = nullptr;
};

} // namespace sheetui
