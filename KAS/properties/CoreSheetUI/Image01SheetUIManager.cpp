#include "Image01SheetUIManager.h"

#include "SheetUIParameters.h"

#include <QGridLayout>
#include <QLabel>
#include <QPixmap>

namespace {
constexpr const char16_t* kClass = u"Image01SheetUIManager";
}

Image01SheetUIManager::Image01SheetUIManager(ITransversalServicesProvider* context, QStringList* names,
                                             QStringList* values)
    : context_(context) {
    sheetui::LogLine(context_, sheetui::kLevelInfo, kClass, u"Creating", u"Image01SheetUIManager");
    const sheetui::SheetUIParameters parameters(names, values);
    topSpacing_ = parameters.Int("topSpacing");
    bottomSpacing_ = parameters.Int("bottomSpacing");
    leftSpacing_ = parameters.Int("leftSpacing");
    rightSpacing_ = parameters.Int("rightSpacing");
    showBindState_ = parameters.Bool("showBindState");
    minWidth_ = parameters.Int("minWidth");
    hasFixedSize_ = parameters.Bool("hasFixedSize", true);
    defaultTextColor_ = parameters.Text("defaultTextColor");
    imageID_ = parameters.Text("imageID", imageID_);
    isScaled_ = parameters.Bool("isScaled");
    imageHeight_ = parameters.Int("imageHeight");
    imageWidth_ = parameters.Int("imageWidth");
    isCentered_ = parameters.Bool("isCentered");
}

Image01SheetUIManager::~Image01SheetUIManager() {
    sheetui::LogLine(context_, sheetui::kLevelInfo, kClass, u"Destructing", u"~Image01SheetUIManager");
    delete topWidget_;
}

bool Image01SheetUIManager::Initialize() {
    sheetui::LogLine(context_, sheetui::kLevelInfo, kClass, u"Initialize", u"Initialize");
    if (initialised_) {
        return true;
    }
    if (!(imageID_ != QLatin1String("0") && imageHeight_ != 0 && imageWidth_ != 0)) {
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
        label_->setObjectName(QStringLiteral("ImageLabel"));
        label_->setFixedSize(imageWidth_, imageHeight_);
        label_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        IResourceManager* resources = context_ != nullptr ? context_->GetResourceManager() : nullptr;
        label_->setPixmap(
            QPixmap(resources != nullptr ? resources->GetResource(IResourceManager::kImage, imageID_) : QString()));
        label_->setScaledContents(isScaled_);
        layout_->addWidget(label_, 0, 0, isCentered_ ? Qt::AlignCenter : Qt::AlignLeft);
        topWidget_->setLayout(layout_);
        label_->setVisible(true);
    }
    initialised_ = true;
    sheetui::LogLine(context_, sheetui::kLevelInfo, kClass, u"Initialize] [pass", u"Initialize");
    return true;
}

void Image01SheetUIManager::SetMargins() {
    if (sheetui::IsRightToLeft(context_)) {
        layout_->setContentsMargins(rightSpacing_, topSpacing_, leftSpacing_, bottomSpacing_);
    } else {
        layout_->setContentsMargins(leftSpacing_, topSpacing_, rightSpacing_, bottomSpacing_);
    }
}

bool Image01SheetUIManager::AddChildWidget(QWidget*) {
    return false;
}

QWidget* Image01SheetUIManager::GetWidget() {
    return topWidget_;
}

void Image01SheetUIManager::OnTranslateUI() {
    sheetui::LogLine(context_, sheetui::kLevelDebug, kClass, u"OnTranslateUI", u"OnTranslateUI");
    if (layout_ != nullptr) {
        SetMargins();
    }
}

void Image01SheetUIManager::OnRefreshSheet(bool, QString, int, QStringList) {
    sheetui::LogLine(context_, sheetui::kLevelDebug, kClass, u"OnRefreshSheet", u"OnRefreshSheet");
}

void Image01SheetUIManager::OnChangeUIState(int state) {
    sheetui::LogLine(context_, sheetui::kLevelDebug, kClass, u"OnChangeUIState", u"OnChangeUIState");
    uiState_ = state;
}

void Image01SheetUIManager::OnChangeMainUIState(bool state) {
    sheetui::LogLine(context_, sheetui::kLevelDebug, kClass, u"OnChangeMainUIState", u"OnChangeMainUIState");
    mainUIState_ = state;
}

void Image01SheetUIManager::OnSetValue(QString value) {
    sheetui::LogLine(context_, sheetui::kLevelDebug, kClass, u"OnSetValue", u"OnSetValue");
    value_ = value;
}

void Image01SheetUIManager::OnSetAllowedValues(QString) {
    sheetui::LogLine(context_, sheetui::kLevelDebug, kClass, u"OnSetAllowedValues", u"OnSetAllowedValues");
}

void Image01SheetUIManager::OnSetDefaultValue(QString) {
    sheetui::LogLine(context_, sheetui::kLevelDebug, kClass, u"OnSetDefaultValue", u"OnSetDefaultValue");
}

void Image01SheetUIManager::OnSetItemValue(QString, QString) {
    sheetui::LogLine(context_, sheetui::kLevelDebug, kClass, u"OnSetItemValue", u"OnSetItemValue");
}

void Image01SheetUIManager::OnSetBindState(bool state) {
    sheetui::LogLine(context_, sheetui::kLevelDebug, kClass, u"OnSetBindState", u"OnSetBindState");
    bindState_ = state;
}
