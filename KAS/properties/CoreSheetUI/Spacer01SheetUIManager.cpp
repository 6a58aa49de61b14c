#include "Spacer01SheetUIManager.h"

#include "SheetUIParameters.h"

#include <QGridLayout>
#include <QLabel>
#include <QPixmap>

namespace {
constexpr const char16_t* kClass = u"Spacer01SheetUIManager";
}

Spacer01SheetUIManager::Spacer01SheetUIManager(ITransversalServicesProvider* context, QStringList* names,
                                               QStringList* values)
    : context_(context) {
    sheetui::LogLine(context_, sheetui::kLevelInfo, kClass, u"Creating", u"Spacer01SheetUIManager");
    const sheetui::SheetUIParameters parameters(names, values);
    topSpacing_ = parameters.Int("topSpacing");
    bottomSpacing_ = parameters.Int("bottomSpacing");
    leftSpacing_ = parameters.Int("leftSpacing");
    rightSpacing_ = parameters.Int("rightSpacing");
    showBindState_ = parameters.Bool("showBindState");
    minWidth_ = parameters.Int("minWidth");
    hasFixedSize_ = parameters.Bool("hasFixedSize", true);
    defaultTextColor_ = parameters.Text("defaultTextColor");
    spacerHeight_ = parameters.Int("spacerHeight");
}

Spacer01SheetUIManager::~Spacer01SheetUIManager() {
    sheetui::LogLine(context_, sheetui::kLevelInfo, kClass, u"Destructing", u"~Spacer01SheetUIManager");
    delete topWidget_;
}

bool Spacer01SheetUIManager::Initialize() {
    sheetui::LogLine(context_, sheetui::kLevelInfo, kClass, u"Initialize", u"Initialize");
    if (initialised_) {
        return true;
    }
    if (!(true)) {
        sheetui::LogLine(context_, sheetui::kLevelError, kClass, u"Initialize] [fail", u"Initialize");
        return false;
    }
    if (topWidget_ == nullptr) {
        topWidget_ = new QWidget();
        topWidget_->setMinimumWidth(minWidth_);
        if (hasFixedSize_) {
            topWidget_->setFixedWidth(minWidth_);
            topWidget_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Maximum);
        } else {
            topWidget_->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Maximum);
        }
        topWidget_->setStyleSheet(QString());
        layout_ = new QGridLayout();
        layout_->setSpacing(0);
        SetMargins();
        label_ = new QLabel();
        label_->setStyleSheet(QString());
        label_->setObjectName(QStringLiteral("SpacerLabel"));
        label_->setMinimumWidth(minWidth_ - leftSpacing_ - rightSpacing_);
        label_->setFixedHeight(spacerHeight_);
        label_->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
        layout_->addWidget(label_, 0, 0);
        topWidget_->setLayout(layout_);
        label_->setVisible(true);
    }
    initialised_ = true;
    sheetui::LogLine(context_, sheetui::kLevelInfo, kClass, u"Initialize] [pass", u"Initialize");
    return true;
}

void Spacer01SheetUIManager::SetMargins() {
    if (sheetui::IsRightToLeft(context_)) {
        layout_->setContentsMargins(rightSpacing_, topSpacing_, leftSpacing_, bottomSpacing_);
    } else {
        layout_->setContentsMargins(leftSpacing_, topSpacing_, rightSpacing_, bottomSpacing_);
    }
}

bool Spacer01SheetUIManager::AddChildWidget(QWidget*) {
    return false;
}

QWidget* Spacer01SheetUIManager::GetWidget() {
    return topWidget_;
}

void Spacer01SheetUIManager::OnTranslateUI() {
    sheetui::LogLine(context_, sheetui::kLevelDebug, kClass, u"OnTranslateUI", u"OnTranslateUI");
}

void Spacer01SheetUIManager::OnRefreshSheet(bool, QString, int, QStringList) {
    sheetui::LogLine(context_, sheetui::kLevelDebug, kClass, u"OnRefreshSheet", u"OnRefreshSheet");
}

void Spacer01SheetUIManager::OnChangeUIState(int state) {
    sheetui::LogLine(context_, sheetui::kLevelDebug, kClass, u"OnChangeUIState", u"OnChangeUIState");
    uiState_ = state;
}

void Spacer01SheetUIManager::OnChangeMainUIState(bool state) {
    sheetui::LogLine(context_, sheetui::kLevelDebug, kClass, u"OnChangeMainUIState", u"OnChangeMainUIState");
    mainUIState_ = state;
}

void Spacer01SheetUIManager::OnSetValue(QString value) {
    sheetui::LogLine(context_, sheetui::kLevelDebug, kClass, u"OnSetValue", u"OnSetValue");
    value_ = value;
}

void Spacer01SheetUIManager::OnSetAllowedValues(QString) {
    sheetui::LogLine(context_, sheetui::kLevelDebug, kClass, u"OnSetAllowedValues", u"OnSetAllowedValues");
}

void Spacer01SheetUIManager::OnSetDefaultValue(QString) {
    sheetui::LogLine(context_, sheetui::kLevelDebug, kClass, u"OnSetDefaultValue", u"OnSetDefaultValue");
}

void Spacer01SheetUIManager::OnSetItemValue(QString, QString) {
    sheetui::LogLine(context_, sheetui::kLevelDebug, kClass, u"OnSetItemValue", u"OnSetItemValue");
}

void Spacer01SheetUIManager::OnSetBindState(bool state) {
    sheetui::LogLine(context_, sheetui::kLevelDebug, kClass, u"OnSetBindState", u"OnSetBindState");
    bindState_ = state;
}
