/*
 * Offers the allowed values of a setting in a combo box, in one of three modes: a plain setting
 * list, a custom list of free texts, or duplex presets described by a ribbon file. Initialize
 * checks the mode and fills the two maps that link rows and values. RefreshUI rebuilds the rows,
 * mostly blank, and ends by calling TranslateUI, which writes the texts, so a language change can
 * redo them without touching the selection. A user's choice goes through
 * ManageComboBoxIndexChanged, which converts the row back to a value and emits it; each mode has
 * its own conversion, and it must mirror the one in RefreshUI.
 */
#include "ComboBox01SheetUIManager.h"

#include "DeviceActionSupport.h"
#include "FactoryRibbonItemListManager.h"
#include "IPrinterItemHelperManager.h"
#include "IRibbonItemListManager.h"
#include "ISettingsTranslationHelperManager.h"
#include "SheetUIControls.h"
#include "SheetUIParameterNames.h"
#include "SheetUIParameters.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>

namespace {
constexpr const char16_t* kClass = u"ComboBox01SheetUIManager";
}

ComboBox01SheetUIManager::ComboBox01SheetUIManager(ITransversalServicesProvider* context, QStringList* names,
                                                   QStringList* values)
    : EditorSheetUIBase(context, kClass) {
    translationHelper_ = sheetui::SettingsTranslation(context_);
    const sheetui::SheetUIParameters parameters(names, values);
    ReadValueParameters(parameters);
    itemHasFixedSize_ = parameters.Bool(sheetui::layout::kItemHasFixedSize);
    itemWidth_ = parameters.Int(sheetui::layout::kItemWidth);
    settingKey_ = parameters.Text(sheetui::setting::kSettingKey);
    hasTitle_ = parameters.Bool(sheetui::text::kHasTitle);
    titleTextID_ = parameters.Text(sheetui::text::kTitleTextID);
    titleMinWidth_ = parameters.Int(sheetui::text::kTitleMinWidth);
    hasDescription_ = parameters.Bool(sheetui::comboBox01::kHasDescription);
    descriptionMinHeight_ = parameters.Int(sheetui::comboBox01::kDescriptionMinHeight);
    hasCustomList_ = parameters.Bool(sheetui::comboBox01::kHasCustomList);
    customListItems_ = parameters.Text(sheetui::comboBox01::kCustomListItems);
    customListTextID_ = parameters.Text(sheetui::comboBox01::kCustomListTextID);
    hasDuplexPresetFct_ = parameters.Bool(sheetui::comboBox01::kHasDuplexPresetFct);
    ribbonFile_ = parameters.Text(sheetui::comboBox01::kRibbonFile);
    ribbonKey_ = parameters.Text(sheetui::comboBox01::kRibbonKey);
    emptyListTextID_ = parameters.Text(sheetui::comboBox01::kEmptyListTextID);
}

ComboBox01SheetUIManager::~ComboBox01SheetUIManager() {
    LogDestructing();
    // Frees the child widgets and the layout as well, since setLayout put them under this widget.
    delete topWidget_;
}

// A custom list edits a free text setting, so its allowed values must describe a text and not an
// enumeration; the other two modes need a real list.
bool ComboBox01SheetUIManager::IsAllowedValuesFormValid() const {
    return hasCustomList_ ? allowedValues_.startsWith(QLatin1String("TEXT")) : sheetui::IsListForm(allowedValues_);
}

bool ComboBox01SheetUIManager::IsValueAllowed(const QString& value) const {
    return IsAllowedValuesFormValid() && sheetui::ListItems(allowedValues_).contains(value);
}

// Translates a combo row into its allowed value. A negative row, one past the end or a malformed
// list gives an empty string, so callers need no range check.
QString ComboBox01SheetUIManager::GetAllowedValueAt(int position) const {
    if (!IsAllowedValuesFormValid() || position < 0) {
        return QString();
    }
    const QStringList items = sheetui::ListItems(allowedValues_);
    return position < items.size() ? items.at(position) : QString();
}

// Exactly one mode must fit. The conditions exclude each other, and setting both the custom list
// and the duplex flag satisfies none of them, so the sheet is refused.
bool ComboBox01SheetUIManager::CheckParameters() const {
    if (!IsAllowedValuesFormValid()) {
        return false;
    }
    const bool listMode =
        !hasCustomList_ && !hasDuplexPresetFct_ && !settingKey_.isEmpty() && IsValueAllowed(defaultValue_);
    // The default value is not tested here, because the allowed values are no enumeration it could
    // be looked up in. A description is refused, as TranslateUI has no description text for this
    // mode.
    const bool customMode = hasCustomList_ && !hasDuplexPresetFct_ && !hasDescription_;
    const bool duplexMode = hasDuplexPresetFct_ && !hasCustomList_ && !ribbonFile_.isEmpty() && !ribbonKey_.isEmpty() &&
                            IsValueAllowed(defaultValue_);
    if (!listMode && !customMode && !duplexMode) {
        return false;
    }
    if (showBindState_ && bindTextID_.isEmpty()) {
        return false;
    }
    return !hasTitle_ || !titleTextID_.isEmpty();
}

bool ComboBox01SheetUIManager::Initialize() {
    // The ribbon list comes last because its path needs the model folder of the printer, and the
    // maps are filled only once everything else has succeeded.
    return InitializeOnce([this] {
        bool passed = CheckParameters() && CreateUI();
        if (passed && IsDuplexPresetMode() && ribbonList_ == nullptr) {
            auto* printer = sheetui::PrinterItem(context_);
            const QString modelPath = printer != nullptr ? printer->GetFullModelPath() : QString();
            const QString path = modelPath + QLatin1Char('\\') + ribbonFile_;
            ribbonList_ = FactoryRibbonItemListManager::Build(path.toStdWString());
            if (ribbonList_ == nullptr || !ribbonList_->Initialize()) {
                // Dropping a list that did not load returns ribbonList_ to null, so TranslateUI
                // cannot use it and another attempt would build it anew.
                ribbonList_.reset();
                passed = false;
            }
        }
        if (!passed) {
            return false;
        }
        FillItemMaps();
        return true;
    });
}

// Rebuilds both directions of the mapping: indexMap_ from position to value, valueMap_ from value
// to position. For a custom list valueMap_ stays empty, and RefreshUI searches indexMap_ instead.
void ComboBox01SheetUIManager::FillItemMaps() {
    indexMap_.clear();
    valueMap_.clear();
    if (IsCustomListMode()) {
        // Empty parts are kept so that positions match the configured text: "A,,B" gives three
        // entries with B at position 2.
        const QStringList items = customListItems_.split(QLatin1Char(','), Qt::KeepEmptyParts);
        for (int i = 0; i < items.size(); ++i) {
            indexMap_.insert(i, items.at(i));
        }
        return;
    }
    const QStringList items = sheetui::ListItems(allowedValues_);
    for (int i = 0; i < items.size(); ++i) {
        indexMap_.insert(i, items.at(i));
        // If a value occurs twice, the later insert replaces the earlier one, so the lookup
        // returns the last position.
        valueMap_.insert(items.at(i), i);
    }
}

bool ComboBox01SheetUIManager::CreateUI() {
    if (topWidget_ != nullptr) {
        return true;
    }
    topWidget_ = sheetui::MakeTopWidget(minWidth_, hasFixedSize_);
    CreateBindCheckBox();
    // The width of the bind box plus the gap of 4 that column 1 adds below.
    const int bindWidth = bindCheckBox_->minimumWidth() + 4;

    titleLabel_ = new QLabel();
    // The title gives up the room the bind box takes, so the combo box starts at the same place
    // with or without it.
    titleLabel_->setMinimumWidth(showBindState_ ? qMax(0, titleMinWidth_ - bindWidth) : titleMinWidth_);
    titleLabel_->setMaximumHeight(16);
    titleLabel_->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    titleLabel_->setStyleSheet(sheetui::ColorStyle("QLabel", defaultTextColor_));

    comboBox_ = new QComboBox();
    comboBox_->setMaximumHeight(22);
    if (itemHasFixedSize_) {
        comboBox_->setFixedWidth(itemWidth_);
        comboBox_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    } else {
        // Works out what the row leaves over. With a total of 300, margins of 5 and 5, a bind
        // width of 21 and a title setting of 80, the title label gets 59 and the combo box 300 -
        // 10 - 21 - 59 - 2 = 208. Without the bind box it is 300 - 10 - 80 - 2, again 208.
        int width = minWidth_ - leftSpacing_ - rightSpacing_;
        if (showBindState_) {
            width -= bindWidth;
        }
        if (hasTitle_) {
            // The title is not laid out yet: its width is at least its minimum.
            width -= qMax(titleLabel_->minimumWidth(), 0) + 2;
        }
        comboBox_->setMinimumWidth(qMax(0, width));
        comboBox_->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
    }
    comboBox_->setStyleSheet(QString());
    // activated fires only for a choice by the user, so clear, addItem and setCurrentIndex in
    // RefreshUI do not reach the handler.
    connect(comboBox_, QOverload<int>::of(&QComboBox::activated), this,
            &ComboBox01SheetUIManager::ManageComboBoxIndexChanged);

    descriptionLabel_ = new QLabel();
    descriptionLabel_->setMinimumHeight(descriptionMinHeight_);
    // Copies the width of the combo box, so it has to come after that width is set; the
    // description then wraps exactly below the box.
    if (itemHasFixedSize_) {
        descriptionLabel_->setFixedWidth(comboBox_->width());
        descriptionLabel_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Minimum);
    } else {
        descriptionLabel_->setMinimumWidth(comboBox_->minimumWidth());
        descriptionLabel_->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Minimum);
    }
    descriptionLabel_->setWordWrap(true);
    // Read back, changed and set again, because the setSizePolicy calls above replace the whole
    // policy. The flag lets the height of the wrapped text follow its width.
    QSizePolicy policy = descriptionLabel_->sizePolicy();
    policy.setHeightForWidth(true);
    descriptionLabel_->setSizePolicy(policy);
    descriptionLabel_->setStyleSheet(sheetui::ColorStyle("QLabel", defaultTextColor_));

    layout_ = new QGridLayout();
    ApplySpacing(layout_);
    // Widgets sit in columns 0, 2 and 4. The columns and the row between them are gaps, given a
    // size only if the neighbouring part is shown.
    layout_->setSpacing(0);
    layout_->addWidget(bindCheckBox_, 0, 0, Qt::AlignVCenter);
    layout_->addWidget(titleLabel_, 0, 2, Qt::AlignVCenter);
    layout_->addWidget(comboBox_, 0, 4, Qt::AlignVCenter);
    layout_->addWidget(descriptionLabel_, 2, 4, Qt::AlignVCenter);
    if (showBindState_) {
        layout_->setColumnMinimumWidth(1, 4);
    }
    if (hasTitle_) {
        layout_->setColumnMinimumWidth(3, 2);
    }
    if (hasDescription_) {
        layout_->setRowMinimumHeight(1, 2);
    }
    if (itemHasFixedSize_) {
        // With a fixed combo box the empty column 5 takes up the spare width, which would
        // otherwise spread the controls apart.
        layout_->setColumnStretch(5, 1);
    }
    topWidget_->setLayout(layout_);
    bindCheckBox_->setVisible(showBindState_);
    titleLabel_->setVisible(hasTitle_);
    descriptionLabel_->setVisible(hasDescription_);
    return true;
}

// An unknown value falls back to row 0. TranslateUI uses -1 for the same case, so no description
// is shown for it.
int ComboBox01SheetUIManager::SelectedPosition(const QString& value) const {
    return valueMap_.value(value, 0);
}

// Rebuilds the rows from the current state. States 1 to 3 show the value and only state 2 allows
// editing; any other state empties and disables the controls, apart from the single row described
// below.
void ComboBox01SheetUIManager::RefreshUI() {
    if (comboBox_ == nullptr) {
        return;
    }
    updating_ = true;
    valueOnly_ = false;
    if (uiState_ >= 1 && uiState_ <= 3) {
        const bool editable = uiState_ == 2;
        titleLabel_->setEnabled(editable);
        bindCheckBox_->setEnabled(editable);
        bindCheckBox_->setChecked(bindState_);
        if (bindState_) {
            comboBox_->clear();
            if (IsCustomListMode()) {
                // Row 0 is a heading that TranslateUI labels, so list entry i stands in row i + 1.
                comboBox_->addItem(QString());
                // The entries have to be visited in ascending key order, because the selection
                // below takes row key + 1 for granted.
                for (const QString& text : indexMap_) {
                    comboBox_->addItem(text);
                }
                comboBox_->setCurrentIndex(0);
                // For "A,B" the value B has key 1 and selects row 2. A value outside the list
                // finds no match and leaves the heading selected.
                for (auto it = indexMap_.cbegin(); it != indexMap_.cend(); ++it) {
                    if (it.value() == value_) {
                        comboBox_->setCurrentIndex(it.key() + 1);
                        break;
                    }
                }
            } else {
                QString selected = value_;
                if (IsDuplexPresetMode()) {
                    // Cleared so that no earlier ribbon value survives an unanswered request. The
                    // answer must be in itemValue_ before TranslateUI runs at the end of this
                    // method, where it selects the ribbon item.
                    itemValue_.clear();
                    itemAllowedValues_.clear();
                    emit SignalGetItemValue(ribbonKey_);
                    FillItemMaps();
                    // In this mode value_ is one higher than the list entry it stands for: value
                    // "2" looks up entry "1". ManageComboBoxIndexChanged adds the one back.
                    selected = QString::number(value_.toInt(nullptr, 10) - 1);
                }
                for (int i = 0; i < indexMap_.size(); ++i) {
                    // The rows are blank on purpose: their number and order are settled here, and
                    // TranslateUI supplies the texts.
                    comboBox_->addItem(QString());
                }
                comboBox_->setCurrentIndex(SelectedPosition(selected));
            }
            comboBox_->setEnabled(editable);
            descriptionLabel_->setEnabled(editable);
        } else {
            comboBox_->clear();
            // TranslateUI writes no mode texts while the value is unbound, so the old description
            // has to be removed here.
            descriptionLabel_->clear();
            comboBox_->setEnabled(false);
            descriptionLabel_->setEnabled(false);
        }
    } else {
        titleLabel_->setEnabled(false);
        bindCheckBox_->setChecked(false);
        bindCheckBox_->setEnabled(false);
        comboBox_->clear();
        comboBox_->setEnabled(false);
        descriptionLabel_->clear();
        descriptionLabel_->setEnabled(false);
        // In the plain setting list a known value can still be displayed when nothing may be
        // chosen: one disabled row holds it, and the configured text gives the reason. valueOnly_
        // tells TranslateUI to fill that row.
        if (!emptyListTextID_.isEmpty() && !IsCustomListMode() && !IsDuplexPresetMode() && valueMap_.contains(value_)) {
            valueOnly_ = true;
            comboBox_->addItem(QString());
            comboBox_->setCurrentIndex(0);
        }
    }
    // Needs the finished rows and selection, and stays inside the updating_ span.
    TranslateUI();
    updating_ = false;
}

// Writes every text from the current state without adding or removing rows, so it can run alone
// after a language change as well as at the end of a refresh.
void ComboBox01SheetUIManager::TranslateUI() {
    if (comboBox_ == nullptr) {
        return;
    }
    bindCheckBox_->setToolTip(sheetui::Text(context_, bindTextID_));
    titleLabel_->setText(sheetui::Text(context_, titleTextID_) + QStringLiteral(" :"));
    if (uiState_ >= 1 && uiState_ <= 3 && bindState_) {
        if (IsCustomListMode()) {
            // Only the heading is translated; the other rows are the configured texts themselves.
            if (comboBox_->count() > 0) {
                comboBox_->setItemText(0, sheetui::Text(context_, customListTextID_));
            }
        } else if (IsDuplexPresetMode()) {
            const IRibbonItemManager* ribbon = nullptr;
            if (ribbonList_ != nullptr) {
                // The byte array is held in a variable because constData points into it and must
                // stay valid during the lookup.
                const QByteArray code = itemValue_.toLocal8Bit();
                ribbon = ribbonList_->GetRibbonItem(ribbonList_->GetRibbonIDByGpdCode(code.constData()));
            }
            // Returns null when no ribbon item was found, and the callers then write an empty text
            // instead of failing.
            auto presetAt = [&](int position) -> IDuplexPresetItemManager* {
                return ribbon != nullptr ? ribbon->GetDuplexPreset(GetAllowedValueAt(position).toInt(nullptr, 10))
                                         : nullptr;
            };
            for (int i = 0; i < comboBox_->count(); ++i) {
                const IDuplexPresetItemManager* preset = presetAt(i);
                comboBox_->setItemText(
                    i, preset != nullptr
                           ? sheetui::Text(context_, QString::fromStdString(preset->GetTranslationDuplexPresetID()))
                           : QString());
            }
            if (hasDescription_) {
                // The same shift by one as in RefreshUI. With -1 for an unknown value the
                // description stays empty, although row 0 is the selected one.
                const int position = valueMap_.value(QString::number(value_.toInt(nullptr, 10) - 1), -1);
                const IDuplexPresetItemManager* preset = position >= 0 ? presetAt(position) : nullptr;
                descriptionLabel_->setText(
                    preset != nullptr
                        ? sheetui::Text(context_, QString::fromStdString(preset->GetDescriptionDuplexPresetID()))
                        : QString());
            }
        } else if (translationHelper_ != nullptr) {
            for (int i = 0; i < comboBox_->count(); ++i) {
                // The last argument selects the kind of text: 0 is used for the rows, 1 for the
                // description below.
                comboBox_->setItemText(i, sheetui::Text(context_, translationHelper_->GetTranslation(
                                                                      settingKey_, GetAllowedValueAt(i), 0)));
            }
            if (hasDescription_) {
                const int position = valueMap_.value(value_, -1);
                descriptionLabel_->setText(
                    position >= 0 ? sheetui::Text(context_, translationHelper_->GetTranslation(
                                                                settingKey_, GetAllowedValueAt(position), 1))
                                  : QString());
            }
        }
    }
    // Uses value_ directly, because the block above is skipped in the states where valueOnly_ is
    // set.
    if (valueOnly_ && translationHelper_ != nullptr) {
        comboBox_->setItemText(0, sheetui::Text(context_, translationHelper_->GetTranslation(settingKey_, value_, 0)));
    }
    // A list box with nothing to offer says why, below it and to a screen reader.
    const QString why = (comboBox_->count() == 0 || valueOnly_) && !emptyListTextID_.isEmpty()
                            ? sheetui::Text(context_, emptyListTextID_)
                            : QString();
    // Set in every case, so an empty text removes the reason once the list has rows again.
    comboBox_->setAccessibleDescription(why);
    if (!why.isEmpty()) {
        // Replaces the description of the value. The label is visible only with hasDescription_;
        // the accessible description set above does not depend on that.
        descriptionLabel_->setText(why);
    }
    const bool mirrored = sheetui::IsRightToLeft(context_);
    sheetui::SetMargins(layout_, mirrored, leftSpacing_, topSpacing_, rightSpacing_, bottomSpacing_);
    // Both alignments depend on the text of the label, so they come after all texts are final.
    titleLabel_->setAlignment(sheetui::DirectionalAlignment(mirrored, titleLabel_->text()) | Qt::AlignVCenter);
    descriptionLabel_->setAlignment(sheetui::DirectionalAlignment(mirrored, descriptionLabel_->text()) | Qt::AlignTop);
}

// Converts the chosen row into the value of the setting, reversing the mapping of RefreshUI for
// the mode in use.
void ComboBox01SheetUIManager::ManageComboBoxIndexChanged(int index) {
    QString value;
    if (IsCustomListMode()) {
        // Row 0 is the heading and means no entry, so it gives an empty value; row 2 gives the
        // entry with key 1.
        value = index > 0 ? indexMap_.value(index - 1) : QString();
    } else if (IsDuplexPresetMode()) {
        // Undoes the subtraction in RefreshUI: a row whose entry is "1" is stored as "2".
        value = QString::number(GetAllowedValueAt(index).toInt(nullptr, 10) + 1);
    } else {
        value = GetAllowedValueAt(index);
    }
    value_ = value;
    if (!updating_) {
        emit SignalSetValue(value_);
    }
}

void ComboBox01SheetUIManager::SetAllowedValues(QString allowedValues) {
    allowedValues_ = allowedValues;
}

// CheckParameters tests this default against the allowed list in the list and duplex modes; the
// selected row follows value_.
void ComboBox01SheetUIManager::SetDefaultValue(QString defaultValue) {
    defaultValue_ = defaultValue;
}

void ComboBox01SheetUIManager::OnSetAllowedValues(QString allowedValues) {
    LogDebug(u"OnSetAllowedValues");
    SetAllowedValues(allowedValues);
}

void ComboBox01SheetUIManager::OnSetDefaultValue(QString defaultValue) {
    LogDebug(u"OnSetDefaultValue");
    SetDefaultValue(defaultValue);
}

// Receives the answer to the request RefreshUI makes for ribbonKey_. It only stores it, since the
// refresh that asked is still running and will use it.
void ComboBox01SheetUIManager::OnSetItemValue(QString allowedValues, QString value) {
    LogDebug(u"OnSetItemValue");
    itemAllowedValues_ = allowedValues;
    itemValue_ = value;
}
