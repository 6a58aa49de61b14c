/*
 * Edits a two-character text in two fields, one above the other, with an optional bind check box.
 * Initialize checks the parameters and then builds the controls. A refresh splits value_ between
 * the fields; finishing an edit in either one joins both again and sends the result with
 * SignalSetValue. The fields share one validator made from the sheet item's regular expression,
 * and updating_ marks the time in which changes come from the code and not from the user.
 */
#include "Mag01SheetUIManager.h"

#include "SheetUIControls.h"
#include "SheetUIParameterNames.h"
#include "SheetUIParameters.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegExp>
#include <QRegExpValidator>

namespace {
constexpr const char16_t* kClass = u"Mag01SheetUIManager";
}

Mag01SheetUIManager::Mag01SheetUIManager(ITransversalServicesProvider* context, QStringList* names, QStringList* values)
    : EditorSheetUIBase(context, kClass) {
    const sheetui::SheetUIParameters parameters(names, values);
    ReadValueParameters(parameters);
    textID1_ = parameters.NumberedText(sheetui::text::kTextID, 1);
    textID2_ = parameters.NumberedText(sheetui::text::kTextID, 2);
    lineEditWidth_ = parameters.Int(sheetui::control::kLineEditWidth);
    lineEditRegExp_ = parameters.Text(sheetui::mag01::kLineEditRegExp);
}

Mag01SheetUIManager::~Mag01SheetUIManager() {
    LogDestructing();
    updating_ = true; // a field's focus leaving with the display is no edit
    // The validator has this object as its parent; deleting it here also detaches it, so the
    // parent does not delete it a second time.
    delete validator_;
    delete topWidget_;
}

bool Mag01SheetUIManager::CheckParameters() const {
    // A field width of 0 is refused like an empty text ID or expression, and the allowed values
    // must begin with TEXT.
    return !textID1_.isEmpty() && !textID2_.isEmpty() && lineEditWidth_ != 0 && !lineEditRegExp_.isEmpty() &&
           allowedValues_.startsWith(QLatin1String("TEXT"));
}

bool Mag01SheetUIManager::Initialize() {
    return InitializeOnce([this] { return CheckParameters() && CreateUI(); });
}

bool Mag01SheetUIManager::CreateUI() {
    if (topWidget_ != nullptr) {
        return true;
    }
    topWidget_ = sheetui::MakeTopWidget(minWidth_, hasFixedSize_);
    CreateBindCheckBox();
    label1_ = MakeRowLabel();
    label2_ = MakeRowLabel();
    validator_ = new QRegExpValidator(QRegExp(lineEditRegExp_, Qt::CaseSensitive), this);
    auto makeField = [&]() {
        QLineEdit* field = MakeField(lineEditWidth_, QStringLiteral("X"));
        field->setValidator(validator_);
        // Qt holds editingFinished back while the validator does not accept the field's text, so
        // such text is not sent.
        connect(field, &QLineEdit::editingFinished, this, &Mag01SheetUIManager::ManageLineEditChange);
        return field;
    };
    field1_ = makeField();
    field2_ = makeField();
    layout_ = new QGridLayout();
    ApplySpacing(layout_);
    layout_->setSpacing(0);
    layout_->addWidget(bindCheckBox_, 0, 0, Qt::AlignVCenter);
    layout_->addWidget(label1_, 0, 2, Qt::AlignVCenter);
    layout_->addWidget(field1_, 0, 4, Qt::AlignVCenter);
    layout_->addWidget(label2_, 2, 2, Qt::AlignVCenter);
    layout_->addWidget(field2_, 2, 4, Qt::AlignVCenter);
    if (showBindState_) {
        layout_->setColumnMinimumWidth(1, 4);
    }
    layout_->setColumnMinimumWidth(3, 2);
    layout_->setRowMinimumHeight(1, 4);
    topWidget_->setLayout(layout_);
    bindCheckBox_->setVisible(showBindState_);
    return true;
}

void Mag01SheetUIManager::TranslateUI() {
    if (topWidget_ == nullptr) {
        return;
    }
    bindCheckBox_->setToolTip(sheetui::Text(context_, bindTextID_));
    label1_->setText(sheetui::Text(context_, textID1_) + QStringLiteral(" :"));
    label2_->setText(sheetui::Text(context_, textID2_) + QStringLiteral(" :"));
    const bool mirrored = sheetui::IsRightToLeft(context_);
    sheetui::SetMargins(layout_, mirrored, leftSpacing_, topSpacing_, rightSpacing_, bottomSpacing_);
    // Both labels take the alignment found for the first one's text, so they stay in line even if
    // their texts run in different directions.
    const Qt::Alignment labels = sheetui::DirectionalAlignment(mirrored, label1_->text());
    label1_->setAlignment(labels);
    label2_->setAlignment(labels);
}

void Mag01SheetUIManager::RefreshUI() {
    if (topWidget_ == nullptr) {
        return;
    }
    // A field disabled below can lose the focus and emit editingFinished; without the flag a
    // half-filled pair could be stored and sent as the value.
    updating_ = true;
    for (QLineEdit* field : {field1_, field2_}) {
        // The validator comes off before the field is emptied and goes back on only for a bound
        // value in states 1 to 3; otherwise the field stays empty, disabled and without one.
        field->setValidator(nullptr);
        field->clear();
    }
    if (uiState_ >= 1 && uiState_ <= 3) {
        const bool editable = uiState_ == 2;
        label1_->setEnabled(editable);
        label2_->setEnabled(editable);
        bindCheckBox_->setEnabled(editable);
        bindCheckBox_->setChecked(bindState_);
        if (bindState_) {
            field1_->setValidator(validator_);
            field2_->setValidator(validator_);
            // The value "AB" puts A in the first field and B in the second; an empty value leaves
            // both empty.
            field1_->setText(value_.left(1));
            field2_->setText(value_.right(1));
            field1_->setEnabled(editable);
            field2_->setEnabled(editable);
        } else {
            field1_->setEnabled(false);
            field2_->setEnabled(false);
        }
    } else {
        label1_->setEnabled(false);
        label2_->setEnabled(false);
        bindCheckBox_->setChecked(false);
        bindCheckBox_->setEnabled(false);
        field1_->setEnabled(false);
        field2_->setEnabled(false);
    }
    updating_ = false;
}

void Mag01SheetUIManager::ManageLineEditChange() {
    if (updating_) {
        return;
    }
    // Both fields are read whichever was edited: with A and B shown, changing the second to C
    // sends "AC".
    value_ = field1_->text() + field2_->text();
    emit SignalSetValue(value_);
}
