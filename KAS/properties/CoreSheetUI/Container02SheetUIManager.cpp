#include "Container02SheetUIManager.h"

#include "SheetUIParameters.h"
#include "SheetUIControls.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {
constexpr const char16_t* kClass = u"Container02SheetUIManager";
}

Container02SheetUIManager::Container02SheetUIManager(ITransversalServicesProvider* context, QStringList* names,
                                                     QStringList* values)
    : SheetUIManagerBase(context, kClass) {
    const sheetui::SheetUIParameters parameters(names, values);
    ReadLayoutParameters(parameters);
    showBindState_ = parameters.Bool("showBindState");
    itemHasFixedSize_ = parameters.Bool("itemHasFixedSize");
    itemWidth_ = parameters.Int("itemWidth");
    itemHasFixedHeight_ = parameters.Bool("itemHasFixedHeight");
    itemHeight_ = parameters.Int("itemHeight");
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
    topWidget_ = sheetui::MakeTopWidget(minWidth_, hasFixedSize_);
    frameLabel_ = new QLabel();
    frameLabel_->setObjectName(QStringLiteral("Container02"));
    frameLabel_->setStyleSheet(QStringLiteral(
        "QLabel#Container02 {background-color: white; border-width: 1px; border-color: black; border-style: solid; "
        "border-radius: 5; padding: 3px;}"));
    frameLabel_->setMinimumHeight(itemHasFixedHeight_ ? itemHeight_ : 0);
    if (itemHasFixedSize_) {
        frameLabel_->setFixedWidth(itemWidth_);
        frameLabel_->setSizePolicy(QSizePolicy::Fixed,
                                   itemHasFixedHeight_ ? QSizePolicy::Fixed : QSizePolicy::MinimumExpanding);
    } else {
        frameLabel_->setMinimumWidth(minWidth_ - leftSpacing_ - rightSpacing_);
        frameLabel_->setSizePolicy(QSizePolicy::MinimumExpanding,
                                   itemHasFixedHeight_ ? QSizePolicy::Fixed : QSizePolicy::MinimumExpanding);
    }
    innerLayout_ = new QVBoxLayout();
    innerLayout_->setContentsMargins(0, 0, 0, 0);
    innerLayout_->setSpacing(0);
    frameLabel_->setLayout(innerLayout_);
    outerLayout_ = new QVBoxLayout();
    ApplySpacing(outerLayout_);
    outerLayout_->setSpacing(0);
    outerLayout_->addWidget(frameLabel_);
    outerLayout_->addStretch(0);
    topWidget_->setLayout(outerLayout_);
    return true;
}

bool Container02SheetUIManager::AddChildWidget(QWidget* widget) {
    if (!initialised_ || widget == nullptr) {
        return false;
    }
    if (!itemHasFixedHeight_) {
        innerLayout_->addWidget(widget);
        return true;
    }
    innerLayout_->addWidget(widget, 0, Qt::AlignTop);
    for (int index = 0; index < innerLayout_->count(); ++index) {
        innerLayout_->setStretch(index, 0);
    }
    innerLayout_->setStretch(innerLayout_->count() - 1, 1);
    ++childCount_;
    return true;
}

QWidget* Container02SheetUIManager::GetWidget() {
    return topWidget_;
}

void Container02SheetUIManager::OnTranslateUI() {
    LogDebug(u"OnTranslateUI");
    if (frameLabel_ == nullptr) {
        return;
    }
    ApplySpacing(outerLayout_);
}

void Container02SheetUIManager::OnRefreshSheet(bool, QString, int, QStringList) {
    LogDebug(u"OnRefreshSheet");
    if (frameLabel_ == nullptr) {
        return;
    }
    updating_ = true;
    frameLabel_->setEnabled(true); // neither the UI state nor the bind state disables a container
    updating_ = false;
}

void Container02SheetUIManager::OnChangeUIState(int state) {
    LogDebug(u"OnChangeUIState");
    uiState_ = state;
}

void Container02SheetUIManager::OnChangeMainUIState(bool state) {
    LogDebug(u"OnChangeMainUIState");
    mainUIState_ = state;
}

void Container02SheetUIManager::OnSetValue(QString value) {
    LogDebug(u"OnSetValue");
    value_ = value;
}

void Container02SheetUIManager::OnSetBindState(bool state) {
    LogDebug(u"OnSetBindState");
    bindState_ = state;
}
