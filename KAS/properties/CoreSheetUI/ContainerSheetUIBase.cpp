/*
 * Builds and fills the frame that container sheets show. A derived sheet calls PlaceFrame while
 * initialising, giving a chain of top widget, outer layout, frame and inner layout; AddChildWidget
 * then appends to the inner layout.
 */
#include "ContainerSheetUIBase.h"

#include "SheetUIControls.h"
#include "SheetUIParameterNames.h"
#include "SheetUIParameters.h"

#include <QVBoxLayout>
#include <QWidget>

namespace sheetui {

ContainerSheetUIBase::ContainerSheetUIBase(ITransversalServicesProvider* context, const char16_t* className,
                                           const SheetUIParameters& parameters)
    : SheetUIManagerBase(context, className) {
    ReadLayoutParameters(parameters);
    showBindState_ = parameters.Bool(setting::kShowBindState);
    itemHasFixedSize_ = parameters.Bool(layout::kItemHasFixedSize);
    itemWidth_ = parameters.Int(layout::kItemWidth);
}

ContainerSheetUIBase::~ContainerSheetUIBase() = default;

bool ContainerSheetUIBase::PlaceFrame(QWidget* frame, QSizePolicy::Policy vertical) {
    topWidget_ = MakeTopWidget(minWidth_, hasFixedSize_);
    frame_ = frame;
    if (itemHasFixedSize_) {
        frame_->setFixedWidth(itemWidth_);
        frame_->setSizePolicy(QSizePolicy::Fixed, vertical);
    } else {
        // The side spacings are taken off so that frame and spacings together fit the top widget's
        // minimum: 300 with 10 on each side leaves 280.
        frame_->setMinimumWidth(minWidth_ - leftSpacing_ - rightSpacing_);
        frame_->setSizePolicy(QSizePolicy::MinimumExpanding, vertical);
    }
    innerLayout_ = new QVBoxLayout();
    innerLayout_->setContentsMargins(0, 0, 0, 0);
    innerLayout_->setSpacing(0);
    frame_->setLayout(innerLayout_);
    outerLayout_ = new QVBoxLayout();
    ApplySpacing(outerLayout_);
    outerLayout_->setSpacing(0);
    outerLayout_->addWidget(frame_);
    // When the frame's vertical policy is Fixed, spare height goes to this stretch and the frame
    // stays at the top.
    outerLayout_->addStretch(0);
    topWidget_->setLayout(outerLayout_);
    return true;
}

bool ContainerSheetUIBase::AddChildWidget(QWidget* widget) {
    // The flag guards innerLayout_, which is null until PlaceFrame has run. An added widget
    // becomes a child of the frame and is deleted with it.
    if (!initialised_ || widget == nullptr) {
        return false;
    }
    innerLayout_->addWidget(widget);
    return true;
}

QWidget* ContainerSheetUIBase::GetWidget() {
    return topWidget_;
}

void ContainerSheetUIBase::OnTranslateUI() {
    LogDebug(u"OnTranslateUI");
    // PlaceFrame sets frame_ and outerLayout_ together, so this one test covers both.
    if (frame_ != nullptr) {
        ApplySpacing(outerLayout_);
    }
}

void ContainerSheetUIBase::OnRefreshSheet(bool, QString, int, QStringList) {
    LogDebug(u"OnRefreshSheet");
    if (frame_ == nullptr) {
        return;
    }
    updating_ = true;
    // Nested widgets become usable again with the frame, except those that were disabled on their
    // own account.
    frame_->setEnabled(true);
    updating_ = false;
}

void ContainerSheetUIBase::OnChangeUIState(int state) {
    LogDebug(u"OnChangeUIState");
    uiState_ = state;
}

void ContainerSheetUIBase::OnSetValue(QString value) {
    LogDebug(u"OnSetValue");
    value_ = value;
}

void ContainerSheetUIBase::OnSetBindState(bool state) {
    LogDebug(u"OnSetBindState");
    bindState_ = state;
}

} // namespace sheetui
