#include "Container01SheetUIManager.h"

#include "SheetUIParameters.h"
#include "SheetUIControls.h"

#include <QGroupBox>
#include <QVBoxLayout>

namespace {
constexpr const char16_t* kClass = u"Container01SheetUIManager";
}

Container01SheetUIManager::Container01SheetUIManager(ITransversalServicesProvider* context, QStringList* names,
                                                     QStringList* values)
    : SheetUIManagerBase(context, kClass) {
    const sheetui::SheetUIParameters parameters(names, values);
    ReadLayoutParameters(parameters);
    showBindState_ = parameters.Bool("showBindState");
    itemHasFixedSize_ = parameters.Bool("itemHasFixedSize");
    itemWidth_ = parameters.Int("itemWidth");
    textID_ = parameters.Text("textID");
}

Container01SheetUIManager::~Container01SheetUIManager() {
    LogDestructing();
    delete topWidget_;
}

bool Container01SheetUIManager::Initialize() {
    return InitializeOnce([this] { return CreateUI(); });
}

bool Container01SheetUIManager::CreateUI() {
    if (topWidget_ != nullptr) {
        return true;
    }
    topWidget_ = sheetui::MakeTopWidget(minWidth_, hasFixedSize_);
    groupBox_ = new QGroupBox();
    groupBox_->setMinimumHeight(0);
    if (itemHasFixedSize_) {
        groupBox_->setFixedWidth(itemWidth_);
        groupBox_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::MinimumExpanding);
    } else {
        groupBox_->setMinimumWidth(minWidth_ - leftSpacing_ - rightSpacing_);
        groupBox_->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    }
    groupBox_->setStyleSheet(QStringLiteral(" QGroupBox::title {color: ") +
                             (defaultTextColor_.isEmpty() ? QStringLiteral("black") : defaultTextColor_) +
                             QStringLiteral("}"));
    innerLayout_ = new QVBoxLayout();
    innerLayout_->setContentsMargins(0, 0, 0, 0);
    innerLayout_->setSpacing(0);
    groupBox_->setLayout(innerLayout_);
    outerLayout_ = new QVBoxLayout();
    ApplySpacing(outerLayout_);
    outerLayout_->setSpacing(0);
    outerLayout_->addWidget(groupBox_);
    outerLayout_->addStretch(0);
    topWidget_->setLayout(outerLayout_);
    return true;
}

bool Container01SheetUIManager::AddChildWidget(QWidget* widget) {
    if (!initialised_ || widget == nullptr) {
        return false;
    }
    innerLayout_->addWidget(widget);
    return true;
}

QWidget* Container01SheetUIManager::GetWidget() {
    return topWidget_;
}

void Container01SheetUIManager::OnTranslateUI() {
    LogDebug(u"OnTranslateUI");
    if (groupBox_ == nullptr) {
        return;
    }
    if (!textID_.isEmpty()) {
        groupBox_->setTitle(QLatin1Char(' ') + sheetui::Text(context_, textID_) + QLatin1Char(' '));
    }
    ApplySpacing(outerLayout_);
}

void Container01SheetUIManager::OnRefreshSheet(bool, QString, int, QStringList) {
    LogDebug(u"OnRefreshSheet");
    if (groupBox_ == nullptr) {
        return;
    }
    updating_ = true;
    groupBox_->setEnabled(true); // neither the UI state nor the bind state disables a container
    updating_ = false;
}

void Container01SheetUIManager::OnChangeUIState(int state) {
    LogDebug(u"OnChangeUIState");
    uiState_ = state;
}

void Container01SheetUIManager::OnChangeMainUIState(bool state) {
    LogDebug(u"OnChangeMainUIState");
    mainUIState_ = state;
}

void Container01SheetUIManager::OnSetValue(QString value) {
    LogDebug(u"OnSetValue");
    value_ = value;
}

void Container01SheetUIManager::OnSetBindState(bool state) {
    LogDebug(u"OnSetBindState");
    bindState_ = state;
}
