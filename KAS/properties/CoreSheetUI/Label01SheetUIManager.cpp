/*
 * Shows a title beside a read-only value that wraps and follows the reading direction. In setting
 * mode RefreshUI asks for the second setting, if there is one, and then lets TranslateUI compose
 * the text from value_ and secondValue_. In information mode RefreshUI fetches the text itself and
 * TranslateUI leaves it alone. AlignValue depends on the direction of the text shown, so it has to
 * run after the text is set.
 */
#include "Label01SheetUIManager.h"

#include "SheetUIControls.h"
#include "SheetUIParameterNames.h"
#include "SheetUIParameters.h"

#include <QGridLayout>
#include <QLabel>

namespace {
constexpr const char16_t* kClass = u"Label01SheetUIManager";
} // namespace

Label01SheetUIManager::Label01SheetUIManager(ITransversalServicesProvider* context, QStringList* names,
                                             QStringList* values)
    : LabelSheetUIBase(context, kClass, sheetui::SheetUIParameters(names, values)) {
    const sheetui::SheetUIParameters parameters(names, values);
    isLayoutWithNoRtL_ = parameters.Bool(sheetui::label01::kIsLayoutWithNoRtL);
    secondSettingKey_ = parameters.Text(sheetui::label01::kSecondSettingKey);
    hasConditionValueForShowingSecondKey_ = parameters.Bool(sheetui::label01::kHasConditionValueForShowingSecondKey);
    conditionValueForShowingSecondKey_ = parameters.Text(sheetui::label01::kConditionValueForShowingSecondKey);
}

Label01SheetUIManager::~Label01SheetUIManager() {
    LogDestructing();
    delete topWidget_;
}

bool Label01SheetUIManager::Initialize() {
    return InitializeOnce([this] { return CheckParameters() && CreateUI(); });
}

// Decides margins and alignment together, so a label marked isLayoutWithNoRtL_ keeps its
// left-to-right arrangement even in a right-to-left language.
bool Label01SheetUIManager::Mirrored() const {
    return sheetui::IsRightToLeft(context_) && !isLayoutWithNoRtL_;
}

bool Label01SheetUIManager::CreateUI() {
    if (topWidget_ != nullptr) {
        return true;
    }
    topWidget_ = sheetui::MakeTopWidget(minWidth_, hasFixedSize_);
    titleLabel_ = MakeTitleLabel();
    valueLabel_ = new QLabel();
    // QLabel otherwise guesses the format, and a value containing something like a tag would be
    // rendered as rich text.
    valueLabel_->setTextFormat(Qt::PlainText);
    valueLabel_->setMinimumHeight(16);
    int width = minWidth_ - leftSpacing_ - rightSpacing_;
    if (hasTitle_) {
        width -= qMax(titleLabel_->width(), titleMinWidth_) + 5;
    }
    // Without a title, a minWidth_ of 300 and side spacings of 10 and 10 leave 280. Title and
    // spacings can exceed minWidth_, and qMax then turns the negative rest into 0.
    valueLabel_->setMinimumWidth(qMax(0, width));
    valueLabel_->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
    valueLabel_->setWordWrap(true);
    valueLabel_->setStyleSheet(sheetui::ColorStyle("QLabel", defaultTextColor_));
    layout_ = new QGridLayout();
    sheetui::SetMargins(layout_, Mirrored(), leftSpacing_, topSpacing_, rightSpacing_, bottomSpacing_);
    layout_->setSpacing(0);
    layout_->addWidget(titleLabel_, 0, 0, Qt::AlignVCenter | Qt::AlignTop);
    layout_->addWidget(valueLabel_, 0, 2, Qt::AlignVCenter | Qt::AlignTop);
    if (hasTitle_) {
        layout_->setColumnMinimumWidth(1, 5);
    }
    topWidget_->setLayout(layout_);
    if (isLayoutWithNoRtL_) {
        // Pinning the direction on the top widget keeps the title column to the left of the value
        // even when the application's layout direction is right-to-left.
        topWidget_->setLayoutDirection(Qt::LeftToRight);
    }
    titleLabel_->setVisible(hasTitle_);
    return true;
}

void Label01SheetUIManager::AlignValue() {
    if (Mirrored()) {
        // QLabel swaps left and right for text that itself runs right to left, so AlignLeft for
        // such text and AlignRight for other text both end at the right edge.
        valueLabel_->setAlignment((valueLabel_->text().isRightToLeft() ? Qt::AlignLeft : Qt::AlignRight) |
                                  Qt::AlignTop);
    } else {
        valueLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
}

void Label01SheetUIManager::TranslateUI() {
    if (titleLabel_ == nullptr) {
        return;
    }
    titleLabel_->setText(sheetui::Text(context_, titleTextID_) + QStringLiteral(" :"));
    if (IsSettingMode()) {
        QString text = SettingText();
        // The condition is compared with the raw value_, not its translation. A translated text
        // "Long" with a secondValue_ of "2" gives "Long (2)"; the second value is inserted as
        // received, without translation.
        if (!secondSettingKey_.isEmpty() && !secondValue_.isEmpty() &&
            (!hasConditionValueForShowingSecondKey_ || value_ == conditionValueForShowingSecondKey_)) {
            text += QStringLiteral(" (") + secondValue_ + QLatin1Char(')');
        }
        valueLabel_->setText(text);
    }
    sheetui::SetMargins(layout_, Mirrored(), leftSpacing_, topSpacing_, rightSpacing_, bottomSpacing_);
    if (Mirrored()) {
        const bool titleRtl = titleLabel_->text().isRightToLeft();
        // The same swap applies to the title: when mirrored, a right-aligned title ends at the
        // left edge, beside the value, and any other title at the right edge, whichever way its
        // own text runs.
        const bool left = isTitleRightAligned_ ? !titleRtl : titleRtl;
        titleLabel_->setAlignment(left ? Qt::AlignLeft : Qt::AlignRight);
    } else {
        titleLabel_->setAlignment(isTitleRightAligned_ ? Qt::AlignRight : Qt::AlignLeft);
    }
    AlignValue();
}

void Label01SheetUIManager::RefreshUI() {
    if (valueLabel_ == nullptr) {
        return;
    }
    if (!secondSettingKey_.isEmpty()) {
        // Clearing first keeps an old answer from being shown if none arrives. The answer comes
        // through OnSetItemValue and must arrive during the emit to be part of this refresh,
        // because TranslateUI reads secondValue_ just below.
        secondValue_.clear();
        emit SignalGetItemValue(secondSettingKey_);
    }
    if (IsSettingMode()) {
        const bool shown = uiState_ >= 1 && uiState_ <= 3;
        titleLabel_->setEnabled(shown && uiState_ == 2);
        valueLabel_->setEnabled(shown && uiState_ == 2);
        valueLabel_->clear();
        TranslateUI();
    } else {
        QString found;
        // Fetched anew at each refresh; a failed request empties the label so that no earlier
        // answer stays visible.
        if (sheetui::GetInformationValue(this, value_, groupInfoKeyID_, infoKeyID_, &found)) {
            valueLabel_->setText(found);
        } else {
            valueLabel_->clear();
        }
    }
    AlignValue();
}

// Stores the answer without redrawing, so one that comes outside RefreshUI appears at the next
// TranslateUI.
void Label01SheetUIManager::OnSetItemValue(QString, QString value) {
    LogDebug(u"OnSetItemValue");
    secondValue_ = value;
}
