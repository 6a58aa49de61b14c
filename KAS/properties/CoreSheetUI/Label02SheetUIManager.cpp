/*
 * Shows a value in a fixed-width field with optional texts before and after it. In setting mode
 * RefreshUI updates the enabled state and passes on to TranslateUI, which writes the translated
 * value. In information mode RefreshUI fetches the value and writes it directly, while TranslateUI
 * handles just the two labels and the margins. Both return early until CreateUI has built the
 * widgets.
 */
#include "Label02SheetUIManager.h"

#include "SheetUIControls.h"
#include "SheetUIParameterNames.h"
#include "SheetUIParameters.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace {
constexpr const char16_t* kClass = u"Label02SheetUIManager";
}

Label02SheetUIManager::Label02SheetUIManager(ITransversalServicesProvider* context, QStringList* names,
                                             QStringList* values)
    : LabelSheetUIBase(context, kClass, sheetui::SheetUIParameters(names, values)) {
    const sheetui::SheetUIParameters parameters(names, values);
    dataWidth_ = parameters.Int(sheetui::label02::kDataWidth);
    hasEndText_ = parameters.Bool(sheetui::label02::kHasEndText);
    endTextID_ = parameters.Text(sheetui::label02::kEndTextID);
    endTextMinWidth_ = parameters.Int(sheetui::label02::kEndTextMinWidth);
}

Label02SheetUIManager::~Label02SheetUIManager() {
    LogDestructing();
    delete topWidget_;
}

// Adds one rule to the base check: an end text that is switched on needs a text ID. With
// hasEndText_ true and endTextID_ empty, Initialize creates no widgets.
bool Label02SheetUIManager::CheckAllParameters() const {
    return CheckParameters() && (!hasEndText_ || !endTextID_.isEmpty());
}

bool Label02SheetUIManager::Initialize() {
    return InitializeOnce([this] { return CheckAllParameters() && CreateUI(); });
}

bool Label02SheetUIManager::CreateUI() {
    if (topWidget_ != nullptr) {
        return true;
    }
    topWidget_ = sheetui::MakeTopWidget(minWidth_, hasFixedSize_);
    const QString labelStyle = sheetui::ColorStyle("QLabel", defaultTextColor_);
    titleLabel_ = MakeTitleLabel();
    field_ = new QLineEdit();
    field_->setMaximumHeight(20);
    field_->setFixedWidth(dataWidth_);
    field_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    field_->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    // Without focus from mouse or Tab the field receives no keyboard input, though it stays
    // enabled and keeps the look of an edit.
    field_->setFocusPolicy(Qt::NoFocus);
    field_->setStyleSheet(QString());
    endLabel_ = new QLabel();
    endLabel_->setMinimumHeight(16);
    int width = endTextMinWidth_ - leftSpacing_ - rightSpacing_;
    if (hasTitle_) {
        width -= qMax(titleLabel_->width(), titleMinWidth_) + 5;
    }
    // endTextMinWidth_ covers the side spacings and the title as well as the end text. Without a
    // title, 150 with spacings of 10 and 10 leaves 130; a negative rest becomes 0.
    endLabel_->setMinimumWidth(qMax(0, width));
    endLabel_->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
    endLabel_->setWordWrap(true);
    endLabel_->setStyleSheet(labelStyle);
    layout_ = new QGridLayout();
    ApplySpacing(layout_);
    layout_->setSpacing(0);
    const Qt::Alignment leading = hasEndText_ ? Qt::Alignment() : (Qt::AlignLeft | Qt::AlignHCenter);
    // Columns 0, 2 and 4 hold title, field and end text; 1 and 3 are gaps. A gap gets its 5 pixels
    // just when the text next to it is used, so a hidden label leaves no space behind.
    layout_->addWidget(titleLabel_, 0, 0, hasTitle_ ? leading : Qt::Alignment());
    layout_->addWidget(field_, 0, 2, leading);
    layout_->addWidget(endLabel_, 0, 4);
    if (hasTitle_) {
        layout_->setColumnMinimumWidth(1, 5);
    }
    if (hasEndText_) {
        layout_->setColumnMinimumWidth(3, 5);
    }
    topWidget_->setLayout(layout_);
    titleLabel_->setVisible(hasTitle_);
    endLabel_->setVisible(hasEndText_);
    return true;
}

void Label02SheetUIManager::TranslateUI() {
    if (topWidget_ == nullptr) {
        return;
    }
    titleLabel_->setText(sheetui::Text(context_, titleTextID_) + QStringLiteral(" :"));
    // In information mode the field is left as it is, since a change of language does not fetch
    // the value again.
    if (IsSettingMode()) {
        field_->setText(SettingText());
    }
    endLabel_->setText(sheetui::Text(context_, endTextID_));
    const bool mirrored = sheetui::IsRightToLeft(context_);
    // The reading direction is asked for at each translation, so margins and alignment follow a
    // language change without rebuilding the widgets.
    sheetui::SetMargins(layout_, mirrored, leftSpacing_, topSpacing_, rightSpacing_, bottomSpacing_);
    for (QLabel* label : {titleLabel_, endLabel_}) {
        if (mirrored) {
            const bool rtl = label->text().isRightToLeft();
            // isTitleRightAligned_ governs both labels. QLabel swaps left and right for
            // right-to-left text, so when mirrored with the flag set, such text gets AlignRight
            // and other text AlignLeft, and both end at the left edge.
            const bool right = isTitleRightAligned_ ? rtl : !rtl;
            label->setAlignment(right ? Qt::AlignRight : Qt::AlignLeft);
        } else {
            label->setAlignment(isTitleRightAligned_ ? Qt::AlignRight : Qt::AlignLeft);
        }
    }
}

void Label02SheetUIManager::RefreshUI() {
    if (topWidget_ == nullptr) {
        return;
    }
    // The enabled state is touched in this mode alone, because OnChangeUIState ignores states in
    // information mode.
    if (IsSettingMode()) {
        const bool enabled = uiState_ == 2;
        titleLabel_->setEnabled(enabled);
        field_->setEnabled(enabled);
        endLabel_->setEnabled(enabled);
        field_->clear();
        TranslateUI();
        return;
    }
    QString found;
    // A failed request empties the field, so a value from an earlier refresh is not taken for a
    // current one.
    if (sheetui::GetInformationValue(this, value_, groupInfoKeyID_, infoKeyID_, &found)) {
        field_->setText(found);
    } else {
        field_->clear();
    }
}
