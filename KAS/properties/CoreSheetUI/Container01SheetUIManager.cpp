/*
 * Shows a group box that serves as the frame for nested sheets. The first initialisation creates
 * it and passes it to PlaceFrame of the base, which wraps it in the top widget and gives it the
 * layout children are added to. Its caption is set by OnTranslateUI, not while building.
 */
#include "Container01SheetUIManager.h"

#include "SheetUIParameterNames.h"
#include "SheetUIParameters.h"

#include <QGroupBox>
#include <QVBoxLayout>

namespace {
constexpr const char16_t* kClass = u"Container01SheetUIManager";
}

Container01SheetUIManager::Container01SheetUIManager(ITransversalServicesProvider* context, QStringList* names,
                                                     QStringList* values)
    : ContainerSheetUIBase(context, kClass, sheetui::SheetUIParameters(names, values)) {
    textID_ = sheetui::SheetUIParameters(names, values).Text(sheetui::text::kTextID);
}

Container01SheetUIManager::~Container01SheetUIManager() {
    LogDestructing();
    // Qt parents own their children, so the group box, its layouts and the widgets still nested in
    // it go too; before CreateUI the pointer is null and nothing happens.
    delete topWidget_;
}

bool Container01SheetUIManager::Initialize() {
    return InitializeOnce([this] { return CreateUI(); });
}

bool Container01SheetUIManager::CreateUI() {
    if (topWidget_ != nullptr) {
        return true;
    }
    groupBox_ = new QGroupBox();
    groupBox_->setMinimumHeight(0);
    groupBox_->setStyleSheet(QStringLiteral(" QGroupBox::title {color: ") +
                             (defaultTextColor_.isEmpty() ? QStringLiteral("black") : defaultTextColor_) +
                             QStringLiteral("}"));
    return PlaceFrame(groupBox_, QSizePolicy::MinimumExpanding);
}

void Container01SheetUIManager::OnTranslateUI() {
    LogDebug(u"OnTranslateUI");
    if (groupBox_ == nullptr) {
        return;
    }
    if (!textID_.isEmpty()) {
        // A text "Paper" becomes " Paper ", which keeps the frame line off the letters.
        groupBox_->setTitle(QLatin1Char(' ') + sheetui::Text(context_, textID_) + QLatin1Char(' '));
    }
    ApplySpacing(outerLayout_);
}
