#include "DeviceActionSheetBase.h"

#include "DeviceActionSupport.h"
#include "SheetUIParameterNames.h"
#include "SheetUIParameters.h"

namespace sheetui {

DeviceActionSheetBase::DeviceActionSheetBase(ITransversalServicesProvider* context, const char16_t* className,
                                             const SheetUIParameters& parameters)
    : SheetUIManagerBase(context, className) {
    active_ = !HasDeviceError(context_);
    ReadLayoutParameters(parameters);
    isMinResMode_ = parameters.Bool(param::kIsMinResMode);
    isFixedMinResManaged_ = parameters.Bool(param::kIsFixedMinResManaged);
    minUserRight_ = ParseUserRight(parameters.Text(param::kMinUserRight), parameters.Has(param::kMinUserRight));
}

DeviceActionSheetBase::~DeviceActionSheetBase() {
    delete rootWidget_;
}

QWidget* DeviceActionSheetBase::GetWidget() {
    return rootWidget_;
}

void DeviceActionSheetBase::OnSetValue(QString value) {
    LogDebug(u"OnSetValue");
    value_ = value;
}

void DeviceActionSheetBase::OnChangeMainUIState(bool state) {
    LogDebug(u"OnChangeMainUIState");
    const bool active = ActsOnPrinter() ? state && !HasDeviceError(context_) : state;
    if (active == active_) {
        return;
    }
    const bool wasActive = active_;
    active_ = active;
    MainUIStateChanged(wasActive);
}

QString DeviceActionSheetBase::Tr(const QString& id) const {
    return Text(context_, id);
}

QPushButton* DeviceActionSheetBase::MakeButton(int minWidth, QSizePolicy::Policy horizontal) const {
    auto* button = new QPushButton();
    button->setMaximumHeight(23);
    button->setMinimumWidth(minWidth);
    button->setSizePolicy(horizontal, QSizePolicy::Fixed);
    button->setAutoDefault(false);
    return button;
}

} // namespace sheetui
