/*
 * Shows nested sheets on a white bordered label that acts as their panel. Without a fixed height,
 * children are added by the base class. With one, AddChildWidget places them itself and hands the
 * spare height to the newest child.
 */
#include "Container02SheetUIManager.h"

#include "SheetUIParameterNames.h"
#include "SheetUIParameters.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {
constexpr const char16_t* kClass = u"Container02SheetUIManager";
}

Container02SheetUIManager::Container02SheetUIManager(ITransversalServicesProvider* context, QStringList* names,
                                                     QStringList* values)
    : ContainerSheetUIBase(context, kClass, sheetui::SheetUIParameters(names, values)) {
    const sheetui::SheetUIParameters parameters(names, values);
    itemHasFixedHeight_ = parameters.Bool(sheetui::container02::kItemHasFixedHeight);
    itemHeight_ = parameters.Int(sheetui::container02::kItemHeight);
}

Container02SheetUIManager::~Container02SheetUIManager() {
    LogDestructing();
    delete topWidget_;
}

bool Container02SheetUIManager::Initialize() {
    return InitializeOnce([this] { return CreateUI(); });
}

bool Container02SheetUIManager::CreateUI() {
    if (topWidget_ != nullptr) {
        return true;
    }
    frameLabel_ = new QLabel();
    // The style sheet selects by this name; a plain QLabel rule would also draw the border around
    // the labels nested in the panel.
    frameLabel_->setObjectName(QStringLiteral("Container02"));
    frameLabel_->setStyleSheet(QStringLiteral(
        "QLabel#Container02 {background-color: white; border-width: 1px; border-color: black; border-style: solid; "
        "border-radius: 5; padding: 3px;}"));
    // The height is a minimum; the Fixed policy below then keeps the outer layout from stretching
    // the panel past its size hint.
    frameLabel_->setMinimumHeight(itemHasFixedHeight_ ? itemHeight_ : 0);
    return PlaceFrame(frameLabel_, itemHasFixedHeight_ ? QSizePolicy::Fixed : QSizePolicy::MinimumExpanding);
}

bool Container02SheetUIManager::AddChildWidget(QWidget* widget) {
    // The base also deals with the early call and the null widget, answering false; before
    // Initialize there is no innerLayout_ to use.
    if (!itemHasFixedHeight_ || !initialised_ || widget == nullptr) {
        return ContainerSheetUIBase::AddChildWidget(widget);
    }
    innerLayout_->addWidget(widget, 0, Qt::AlignTop);
    // The previous last child still has stretch 1, so all are reset first: with three children the
    // factors end as 0, 0, 1.
    for (int index = 0; index < innerLayout_->count(); ++index) {
        innerLayout_->setStretch(index, 0);
    }
    innerLayout_->setStretch(innerLayout_->count() - 1, 1);
    ++childCount_;
    return true;
}
