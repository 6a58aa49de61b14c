#include "LineEdit01SheetUIManager.h"

#include "SheetUIParameters.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace {
constexpr const char16_t* kClass = u"LineEdit01SheetUIManager";
}

LineEdit01SheetUIManager::LineEdit01SheetUIManager(ITransversalServicesProvider* context, QStringList* names,
                                                   QStringList* values)
    : context_(context) {
    sheetui::LogLine(context_, sheetui::kLevelInfo, kClass, u"Creating", u"LineEdit01SheetUIManager");
    const sheetui::SheetUIParameters parameters(names, values);
    topSpacing_ = parameters.Int("topSpacing");
    bottomSpacing_ = parameters.Int("bottomSpacing");
    leftSpacing_ = parameters.Int("leftSpacing");
    rightSpacing_ = parameters.Int("rightSpacing");
    showBindState_ = parameters.Bool("showBindState");
    minWidth_ = parameters.Int("minWidth");
    hasFixedSize_ = parameters.Bool("hasFixedSize", true);
    defaultTextColor_ = parameters.Text("defaultTextColor");
    allowedValues_ = parameters.Text("AllowedValues");
    defaultValue_ = parameters.Text("DefaultValue");
    bindTextID_ = parameters.Text("bindTextID");
    item1HasFixedSize_ = parameters.Bool("item1HasFixedSize");
    item1Width_ = parameters.Int("item1Width");
    hasTitle_ = parameters.Bool("hasTitle");
    titleTextID_ = parameters.Text("titleTextID");
    titleWidth_ = parameters.Int("titleWidth");
    lineEditMinWidth_ = parameters.Int("lineEditMinWidth");
    lineEditInputMask_ = parameters.Text("lineEditInputMask");
}

LineEdit01SheetUIManager::~LineEdit01SheetUIManager() {
    sheetui::LogLine(context_, sheetui::kLevelInfo, kClass, u"Destructing", u"~LineEdit01SheetUIManager");
    delete rootWidget_;
}

bool LineEdit01SheetUIManager::Initialize() {
    sheetui::LogLine(context_, sheetui::kLevelInfo, kClass, u"Initialize", u"Initialize");
    if (lineEditInputMask_.isEmpty() || (showBindState_ && bindTextID_.isEmpty()) ||
        (hasTitle_ && titleTextID_.isEmpty())) {
        sheetui::LogLine(context_, sheetui::kLevelError, kClass, u"Initialize] [fail", u"Initialize");
        return false;
    }
    if (rootWidget_ == nullptr) {
        rootWidget_ = new QWidget();
        rootWidget_->setMinimumWidth(minWidth_);
        if (hasFixedSize_) {
            rootWidget_->setFixedWidth(minWidth_);
            rootWidget_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Maximum);
        } else {
            rootWidget_->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Maximum);
        }
        rootWidget_->setStyleSheet(QString());
        bindCheckBox_ = new QCheckBox();
        bindCheckBox_->setObjectName(QStringLiteral("BindCheckBox"));
        bindCheckBox_->setMinimumSize(17, 17);
        bindCheckBox_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        connect(bindCheckBox_, &QCheckBox::toggled, this, &LineEdit01SheetUIManager::ManageBindCheckBoxToggled);
        title_ = new QLabel();
        title_->setObjectName(QStringLiteral("Title"));
        title_->setFixedWidth(titleWidth_);
        title_->setMaximumHeight(16);
        title_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        if (!defaultTextColor_.isEmpty()) {
            title_->setStyleSheet(QStringLiteral(" QLabel { color: ") + defaultTextColor_ + QStringLiteral("}"));
        }
        field_ = new QLineEdit();
        field_->setObjectName(QStringLiteral("Field"));
        field_->setMaximumHeight(20);
        if (item1HasFixedSize_) {
            field_->setFixedWidth(item1Width_);
            field_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        } else {
            field_->setMinimumWidth(lineEditMinWidth_);
            field_->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
        }
        field_->setAlignment(Qt::AlignCenter);
        field_->setInputMask(lineEditInputMask_);
        connect(field_, &QLineEdit::editingFinished, this, &LineEdit01SheetUIManager::ManageLineEditChange);
        layout_ = new QGridLayout();
        layout_->setSpacing(0);
        SetMargins();
        layout_->addWidget(bindCheckBox_, 0, 0, Qt::AlignVCenter);
        layout_->addWidget(title_, 0, 2, Qt::AlignVCenter);
        layout_->addWidget(field_, 0, 4, Qt::AlignVCenter);
        layout_->setColumnStretch(4, 2);
        if (hasTitle_) {
            layout_->setColumnStretch(2, 2);
            layout_->setColumnMinimumWidth(3, 2);
        }
        if (showBindState_) {
            layout_->setColumnMinimumWidth(1, 4);
        }
        if (item1HasFixedSize_) {
            layout_->setColumnStretch(5, 3);
        }
        rootWidget_->setLayout(layout_);
        bindCheckBox_->setVisible(showBindState_);
        title_->setVisible(hasTitle_);
        field_->setVisible(true);
    }
    sheetui::LogLine(context_, sheetui::kLevelInfo, kClass, u"Initialize] [pass", u"Initialize");
    return true;
}

void LineEdit01SheetUIManager::SetMargins() {
    if (sheetui::IsRightToLeft(context_)) {
        layout_->setContentsMargins(rightSpacing_, topSpacing_, leftSpacing_, bottomSpacing_);
    } else {
        layout_->setContentsMargins(leftSpacing_, topSpacing_, rightSpacing_, bottomSpacing_);
    }
}

bool LineEdit01SheetUIManager::AddChildWidget(QWidget*) {
    return false;
}

QWidget* LineEdit01SheetUIManager::GetWidget() {
    return rootWidget_;
}

void LineEdit01SheetUIManager::OnTranslateUI() {
    sheetui::LogLine(context_, sheetui::kLevelDebug, kClass, u"OnTranslateUI", u"OnTranslateUI");
    if (rootWidget_ == nullptr) {
        return;
    }
    bindCheckBox_->setToolTip(sheetui::Text(context_, bindTextID_));
    title_->setText(sheetui::Text(context_, titleTextID_) + QStringLiteral(" :"));
    SetMargins();
    if (sheetui::IsRightToLeft(context_)) {
        title_->setAlignment(title_->text().isRightToLeft() ? Qt::AlignLeft : Qt::AlignRight);
    } else {
        title_->setAlignment(Qt::AlignLeft);
    }
}

void LineEdit01SheetUIManager::OnRefreshSheet(bool, QString, int, QStringList) {
    sheetui::LogLine(context_, sheetui::kLevelDebug, kClass, u"OnRefreshSheet", u"OnRefreshSheet");
    if (rootWidget_ == nullptr) {
        return;
    }
    refreshing_ = true;
    if (uiState_ >= 1 && uiState_ <= 3) {
        const bool editable = uiState_ == 2;
        title_->setEnabled(editable);
        bindCheckBox_->setEnabled(editable);
        bindCheckBox_->setChecked(bindState_);
        if (bindState_) {
            field_->setText(value_);
            field_->setEnabled(editable);
        } else {
            field_->clear();
            field_->setEnabled(false);
        }
    } else {
        title_->setEnabled(false);
        bindCheckBox_->setChecked(false);
        bindCheckBox_->setEnabled(false);
        field_->clear();
        field_->setEnabled(false);
    }
    refreshing_ = false;
}

void LineEdit01SheetUIManager::ManageBindCheckBoxToggled(bool checked) {
    bindState_ = checked;
    if (!refreshing_) {
        emit SignalBindChange(checked);
    }
}

void LineEdit01SheetUIManager::ManageLineEditChange() {
    if (refreshing_) {
        return;
    }
    const QString text = field_->text();
    if (text.isEmpty()) {
        value_ = defaultValue_;
        field_->setText(value_);
    } else {
        value_ = text;
    }
    emit SignalSetValue(value_);
}

void LineEdit01SheetUIManager::OnChangeUIState(int state) {
    sheetui::LogLine(context_, sheetui::kLevelDebug, kClass, u"OnChangeUIState", u"OnChangeUIState");
    uiState_ = state;
}

void LineEdit01SheetUIManager::OnChangeMainUIState(bool) {
    sheetui::LogLine(context_, sheetui::kLevelDebug, kClass, u"OnChangeMainUIState", u"OnChangeMainUIState");
}

void LineEdit01SheetUIManager::OnSetValue(QString value) {
    sheetui::LogLine(context_, sheetui::kLevelDebug, kClass, u"OnSetValue", u"OnSetValue");
    value_ = value;
}

void LineEdit01SheetUIManager::OnSetAllowedValues(QString allowedValues) {
    sheetui::LogLine(context_, sheetui::kLevelDebug, kClass, u"OnSetAllowedValues", u"OnSetAllowedValues");
    allowedValues_ = allowedValues;
}

void LineEdit01SheetUIManager::OnSetDefaultValue(QString defaultValue) {
    sheetui::LogLine(context_, sheetui::kLevelDebug, kClass, u"OnSetDefaultValue", u"OnSetDefaultValue");
    defaultValue_ = defaultValue;
}

void LineEdit01SheetUIManager::OnSetItemValue(QString, QString) {
    sheetui::LogLine(context_, sheetui::kLevelDebug, kClass, u"OnSetItemValue", u"OnSetItemValue");
}

void LineEdit01SheetUIManager::OnSetBindState(bool state) {
    sheetui::LogLine(context_, sheetui::kLevelDebug, kClass, u"OnSetBindState", u"OnSetBindState");
    bindState_ = state;
}
