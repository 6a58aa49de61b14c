/*
 * Carries the common life of the device-action sheets and lays out their optional text and picture
 * areas. Initialize checks the parameters, makes the top widget and lets the derived sheet fill it
 * through BuildWidgets. Afterwards OnChangeMainUIState combines the main UI state with the
 * printer's error state and reports real changes through MainUIStateChanged.
 */
#include "DeviceActionSheetBase.h"

#include "DeviceActionSupport.h"
#include "SheetUIControls.h"
#include "SheetUIParameterNames.h"
#include "SheetUIParameters.h"

#include <QGridLayout>
#include <QLabel>
#include <QPixmap>

namespace sheetui {

void ActionAreas::Read(const SheetUIParameters& parameters) {
    hasTextArea = parameters.Bool(action::kHasTextArea);
    textAreaMinWidth = parameters.Int(action::kTextAreaMinWidth);
    textAreaMinHeight = parameters.Int(action::kTextAreaMinHeight);
    textAreaID = parameters.Text(action::kTextAreaID);
    hasImageArea = parameters.Bool(action::kHasImageArea);
    imageAreaMinWidth = parameters.Int(action::kImageAreaMinWidth);
    imageAreaMinHeight = parameters.Int(action::kImageAreaMinHeight);
    imageAreaID = parameters.Text(action::kImageAreaID);
}

QLabel* ActionAreas::MakeImageArea(ITransversalServicesProvider* context) const {
    auto* area = new QLabel();
    area->setMinimumHeight(imageAreaMinHeight);
    area->setMinimumWidth(imageAreaMinWidth);
    area->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Minimum);
    area->setAlignment(Qt::AlignCenter);
    // The picture keeps its own size, centred, however large the area grows.
    area->setScaledContents(false);
    IResourceManager* resources = context != nullptr ? context->GetResourceManager() : nullptr;
    // Without an image area or a resource manager the label is still returned, just empty. It has
    // no parent yet, so the caller owns it until it is placed.
    if (resources != nullptr && hasImageArea) {
        area->setPixmap(QPixmap(resources->GetResource(IResourceManager::kImage, imageAreaID)));
    }
    return area;
}

void ActionAreas::Place(QGridLayout* layout, QLabel* textArea, QLabel* imageArea) const {
    if (hasTextArea && hasImageArea) {
        // Two areas take columns 0 and 2 with column 1 as a gap of at least 2 pixels; a single one
        // spans columns 0 to 2. Row 1 is the spacer below, so a sheet's own controls can start at
        // row 2.
        layout->addWidget(textArea, 0, 0, Qt::AlignCenter);
        layout->addWidget(imageArea, 0, 2, Qt::AlignCenter);
        layout->setColumnMinimumWidth(1, 2);
    } else if (hasTextArea) {
        layout->addWidget(textArea, 0, 0, 1, 3, Qt::AlignCenter);
    } else if (hasImageArea) {
        layout->addWidget(imageArea, 0, 0, 1, 3, Qt::AlignCenter);
    }
    if (hasTextArea || hasImageArea) {
        layout->setRowMinimumHeight(1, 5);
    }
}

void ActionAreas::DeleteUnplaced(QLabel* textArea, QLabel* imageArea) {
    for (QLabel* area : {textArea, imageArea}) {
        // A layout gives its widgets a parent once it is itself installed on a widget. Call this
        // after that point, or a placed area would still look unplaced and be deleted. Null areas
        // are skipped.
        if (area != nullptr && area->parent() == nullptr) {
            delete area;
        }
    }
}

DeviceActionSheetBase::DeviceActionSheetBase(ITransversalServicesProvider* context, const char16_t* className,
                                             const SheetUIParameters& parameters)
    : SheetUIManagerBase(context, className) {
    active_ = !HasDeviceError(context_);
    ReadLayoutParameters(parameters);
    isMinResMode_ = parameters.Bool(layout::kIsMinResMode);
    isFixedMinResManaged_ = parameters.Bool(layout::kIsFixedMinResManaged);
    // The presence flag is passed along because an absent parameter means full printer access,
    // which an empty text alone would not tell.
    minUserRight_ = ParseUserRight(parameters.Text(setting::kMinUserRight), parameters.Has(setting::kMinUserRight));
}

DeviceActionSheetBase::~DeviceActionSheetBase() = default;

bool DeviceActionSheetBase::Initialize() {
    return InitializeOnce([this] {
        // Nothing is built when parameters are missing: rootWidget_ stays null and so does the
        // answer of GetWidget.
        if (!HasCompleteParameters()) {
            return false;
        }
        if (rootWidget_ == nullptr) {
            rootWidget_ = MakeTopWidget(minWidth_, hasFixedSize_);
            BuildWidgets();
        }
        return true;
    });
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
    // With state true and a device error, a sheet that acts on the printer becomes inactive, while
    // one whose ActsOnPrinter is false becomes active.
    const bool active = ActsOnPrinter() ? state && !HasDeviceError(context_) : state;
    if (active == active_) {
        return;
    }
    const bool wasActive = active_;
    // Set before the hook runs, so MainUIStateChanged reads the new state in active_ and gets the
    // old one as its argument.
    active_ = active;
    MainUIStateChanged(wasActive);
}

QString DeviceActionSheetBase::Tr(const QString& id) const {
    return Text(context_, id);
}

bool DeviceActionSheetBase::AllPresent(const QString& keyList, const std::function<bool(const QString&)>& present) {
    // Empty parts count as keys: "a,,b" tests "a", "" and "b", and an empty list still tests one
    // empty key.
    for (const QString& key : keyList.split(QLatin1Char(','), Qt::KeepEmptyParts)) {
        if (!present(key)) {
            return false;
        }
    }
    return true;
}

QPushButton* DeviceActionSheetBase::MakeButton(int minWidth, QSizePolicy::Policy horizontal) const {
    auto* button = new QPushButton();
    button->setMaximumHeight(23);
    button->setMinimumWidth(minWidth);
    button->setSizePolicy(horizontal, QSizePolicy::Fixed);
    // In a dialog, an auto-default button that has the focus would be triggered by Enter.
    button->setAutoDefault(false);
    return button;
}

} // namespace sheetui
