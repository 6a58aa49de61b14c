/*
 * Edits one integer setting and reports the user's changes as signals. RefreshUI copies value_,
 * bindState_ and uiState_ into the widgets; the two slots go the other way, storing what the user
 * did and then emitting it. Both directions share updating_, which is set while the code itself
 * changes the widgets, so that a refresh is not sent back as an edit. Range parses allowedValues_
 * both for the check at start-up and for each finished entry.
 */
#include "IntSheetUIManager.h"

#include "SheetUIParameterNames.h"
#include "SheetUIParameters.h"
#include "SheetUIControls.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {
constexpr const char16_t* kClass = u"IntSheetUIManager";
const QString kRangePrefix = QStringLiteral("RANGE:");
constexpr int kDefaultWidth = 404;
} // namespace

IntSheetUIManager::IntSheetUIManager(ITransversalServicesProvider* context, QStringList* names, QStringList* values)
    : EditorSheetUIBase(context, kClass) {
    const sheetui::SheetUIParameters parameters(names, values);
    defaultTextColor_ = parameters.Text(sheetui::layout::kDefaultTextColor);
    allowedValues_ = parameters.Text(sheetui::setting::kAllowedValues);
    defaultValue_ = parameters.Text(sheetui::setting::kDefaultValue);
    titleTextID_ = parameters.Text(sheetui::text::kTitleTextID);
    minWidth_ = parameters.Int(sheetui::layout::kMinWidth, kDefaultWidth);
}

IntSheetUIManager::~IntSheetUIManager() {
    LogDestructing();
    updating_ = true; // the field's focus leaving with the display is no edit
    delete topWidget_;
}

// Turns "RANGE:1,50" into 1 and 50. Without the prefix, or with other than two comma-separated
// parts, both bounds stay 0, and a bound that is not a number also becomes 0 because toInt returns
// 0 on failure.
void IntSheetUIManager::Range(int* minimum, int* maximum) const {
    *minimum = 0;
    *maximum = 0;
    if (!allowedValues_.startsWith(kRangePrefix)) {
        return;
    }
    QString rest = allowedValues_;
    rest.remove(kRangePrefix);
    const QStringList bounds = rest.split(QLatin1Char(','), Qt::KeepEmptyParts);
    if (bounds.size() == 2) {
        *minimum = bounds.at(0).toInt(nullptr, 10);
        *maximum = bounds.at(1).toInt(nullptr, 10);
    }
}

bool IntSheetUIManager::CheckParameters() const {
    int minimum = 0;
    int maximum = 0;
    Range(&minimum, &maximum);
    const int number = defaultValue_.toInt(nullptr, 10);
    // The prefix is tested again because Range reports 0 and 0 for a missing one, which a default
    // of "0" would otherwise pass.
    return allowedValues_.startsWith(kRangePrefix) && number >= minimum && number <= maximum;
}

bool IntSheetUIManager::Initialize() {
    // The check runs first, so rejected parameters create no widgets.
    return InitializeOnce([this] { return CheckParameters() && CreateUI(); });
}

bool IntSheetUIManager::CreateUI() {
    if (topWidget_ != nullptr) {
        return true;
    }
    topWidget_ = new QWidget();
    topWidget_->setMinimumSize(minWidth_, 40);
    topWidget_->setMaximumHeight(30);
    topWidget_->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    topWidget_->setStyleSheet(QString());
    layout_ = new QVBoxLayout();
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    topWidget_->setLayout(layout_);
    checkBox_ = sheetui::MakeBindCheckBox();
    connect(checkBox_, &QCheckBox::toggled, this, &IntSheetUIManager::ManageCheckBoxToggled);
    lineEdit_ = new QLineEdit();
    lineEdit_->setMinimumSize(30, 20);
    lineEdit_->setMaximumHeight(20);
    lineEdit_->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    lineEdit_->setAlignment(Qt::AlignCenter);
    // Both digits are optional in this mask, so an empty or one-digit field still counts as
    // acceptable and editingFinished fires for it; ManageLineEditChange depends on that to put the
    // default back.
    lineEdit_->setInputMask(QStringLiteral("00"));
    lineEdit_->setStyleSheet(QString());
    connect(lineEdit_, &QLineEdit::editingFinished, this, &IntSheetUIManager::ManageLineEditChange);
    layout_->addWidget(checkBox_);
    layout_->addWidget(lineEdit_);
    layout_->addStretch(0);
    return true;
}

void IntSheetUIManager::TranslateUI() {
    if (topWidget_ == nullptr || titleTextID_.isEmpty()) {
        return;
    }
    // Nothing of it is shown: the check box and the field only say what they set to a screen reader.
    const QString title = sheetui::Text(context_, titleTextID_);
    checkBox_->setAccessibleName(title);
    lineEdit_->setAccessibleName(title);
}

void IntSheetUIManager::RefreshUI() {
    if (topWidget_ == nullptr) {
        return;
    }
    // setChecked can emit toggled, which runs ManageCheckBoxToggled at once; the flag lets that
    // slot store the state without emitting SignalBindChange.
    updating_ = true;
    // State 2 is the editable one; 1 and 3 show the same content disabled. In any other state the
    // field is emptied and the check box keeps its last mark.
    if (uiState_ >= 1 && uiState_ <= 3) {
        checkBox_->setEnabled(uiState_ == 2);
        checkBox_->setChecked(bindState_);
        if (bindState_) {
            lineEdit_->setText(value_);
            lineEdit_->setEnabled(uiState_ == 2);
        } else {
            lineEdit_->clear();
            lineEdit_->setEnabled(false);
        }
    } else {
        checkBox_->setEnabled(false);
        lineEdit_->clear();
        lineEdit_->setEnabled(false);
    }
    updating_ = false;
}

void IntSheetUIManager::ManageLineEditChange() {
    int minimum = 0;
    int maximum = 0;
    Range(&minimum, &maximum);
    const QString typed = lineEdit_->text();
    const int number = typed.toInt(nullptr, 10);
    // With "RANGE:1,50" and default "10", an entry of 75 puts "10" in the field and sends "10",
    // while "07" is read as 7, accepted and sent as "07". The empty test is separate because empty
    // text converts to 0, which may lie within the range.
    if (typed.isEmpty() || number < minimum || number > maximum) {
        value_ = defaultValue_;
        lineEdit_->setText(defaultValue_);
    } else {
        value_ = typed;
    }
    if (!updating_) {
        emit SignalSetValue(value_);
    }
}

void IntSheetUIManager::ManageCheckBoxToggled(bool checked) {
    // The slot does not touch the field; its text and enabled state follow bindState_ at the next
    // RefreshUI.
    bindState_ = checked;
    if (!updating_) {
        emit SignalBindChange(checked);
    }
}
