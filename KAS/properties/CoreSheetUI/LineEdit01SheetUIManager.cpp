/*
 * Builds and runs a one-row editor for a text setting: an optional bind check box, an optional
 * title and a masked line edit. The constructor copies the sheet item's parameters, Initialize
 * checks them and creates the controls, and the translate and refresh slots return early until
 * these exist. A refresh carries value_ and bindState_ into the controls as uiState_ allows; a
 * finished edit goes the other way, through ManageLineEditChange into value_ and out with
 * SignalSetValue. The updating_ flag keeps changes made by the code from being sent as edits.
 */
#include "LineEdit01SheetUIManager.h"

#include "SheetUIParameterNames.h"
#include "SheetUIParameters.h"
#include "SheetUIControls.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace {
constexpr const char16_t* kClass = u"LineEdit01SheetUIManager";
}

LineEdit01SheetUIManager::LineEdit01SheetUIManager(ITransversalServicesProvider* context, QStringList* names,
                                                   QStringList* values)
    : EditorSheetUIBase(context, kClass) {
    const sheetui::SheetUIParameters parameters(names, values);
    ReadValueParameters(parameters);
    item1HasFixedSize_ = parameters.Bool(sheetui::layout::kItem1HasFixedSize);
    item1Width_ = parameters.Int(sheetui::layout::kItem1Width);
    hasTitle_ = parameters.Bool(sheetui::text::kHasTitle);
    titleTextID_ = parameters.Text(sheetui::text::kTitleTextID);
    titleWidth_ = parameters.Int(sheetui::text::kTitleWidth);
    lineEditMinWidth_ = parameters.Int(sheetui::control::kLineEditMinWidth);
    lineEditInputMask_ = parameters.Text(sheetui::control::kLineEditInputMask);
}

LineEdit01SheetUIManager::~LineEdit01SheetUIManager() {
    LogDestructing();
    updating_ = true; // the field's focus leaving with the display is no edit
    // The controls and the layout became children of the top widget through setLayout, so this
    // deletes them too.
    delete topWidget_;
}

bool LineEdit01SheetUIManager::Initialize() {
    return InitializeOnce([this] {
        // An empty mask is refused, and so is a bind box or title that is to be shown but has no
        // text ID.
        if (lineEditInputMask_.isEmpty() || (showBindState_ && bindTextID_.isEmpty()) ||
            (hasTitle_ && titleTextID_.isEmpty())) {
            return false;
        }
        // An existing display is kept, so a second run cannot build another set of controls.
        if (topWidget_ == nullptr) {
            topWidget_ = sheetui::MakeTopWidget(minWidth_, hasFixedSize_);
            CreateBindCheckBox();
            bindCheckBox_->setObjectName(QStringLiteral("BindCheckBox"));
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
            // With a mask set, Qt emits editingFinished on Return only when the input follows the
            // mask.
            connect(field_, &QLineEdit::editingFinished, this, &LineEdit01SheetUIManager::ManageLineEditChange);
            layout_ = new QGridLayout();
            layout_->setSpacing(0);
            ApplySpacing(layout_);
            layout_->addWidget(bindCheckBox_, 0, 0, Qt::AlignVCenter);
            layout_->addWidget(title_, 0, 2, Qt::AlignVCenter);
            layout_->addWidget(field_, 0, 4, Qt::AlignVCenter);
            // The field's column takes the spare width. A title shares it at 2:2, and a
            // fixed-width field adds the empty column 5, which takes up what the field cannot use,
            // at 2:3 or, with a title, 2:2:3.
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
            topWidget_->setLayout(layout_);
            // Hidden controls are still created, so translating and refreshing can use them
            // without null checks.
            bindCheckBox_->setVisible(showBindState_);
            title_->setVisible(hasTitle_);
            field_->setVisible(true);
        }
        return true;
    });
}

void LineEdit01SheetUIManager::OnTranslateUI() {
    LogDebug(u"OnTranslateUI");
    if (topWidget_ == nullptr) {
        return;
    }
    bindCheckBox_->setToolTip(sheetui::Text(context_, bindTextID_));
    title_->setText(sheetui::Text(context_, titleTextID_) + QStringLiteral(" :"));
    ApplySpacing(layout_);
    // This comes after setText because the alignment depends on the direction of the text just
    // set.
    if (sheetui::IsRightToLeft(context_)) {
        title_->setAlignment(title_->text().isRightToLeft() ? Qt::AlignLeft : Qt::AlignRight);
    } else {
        title_->setAlignment(Qt::AlignLeft);
    }
}

void LineEdit01SheetUIManager::OnRefreshSheet(bool, QString, int, QStringList) {
    LogDebug(u"OnRefreshSheet");
    if (topWidget_ == nullptr) {
        return;
    }
    // Disabling a field that has the focus takes the focus away, which can emit editingFinished;
    // the flag makes ManageLineEditChange ignore that.
    updating_ = true;
    // States 1 to 3 show the value and only 2 lets it be edited: state 3 with a bound value shows
    // it greyed, while state 0 empties the field.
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
    updating_ = false;
}

void LineEdit01SheetUIManager::ManageLineEditChange() {
    if (updating_) {
        return;
    }
    const QString text = field_->text();
    // text() leaves out the mask's blank characters, so a field holding nothing else counts as
    // empty and falls back to the default value, which is then shown and sent.
    if (text.isEmpty()) {
        value_ = defaultValue_;
        field_->setText(value_);
    } else {
        value_ = text;
    }
    emit SignalSetValue(value_);
}
