/*
 * Shows a two-valued setting as one check box and, when configured, a picture that depends on that
 * value and on a second setting. The constructor reads the parameters, Initialize checks them
 * before CreateUI builds the widgets, and RefreshUI brings the widgets in line with value_,
 * bindState_ and uiState_. During a refresh the second setting is requested by signal and comes
 * back through OnSetItemValue, which fills the two fields ShowOrientation reads. A click runs the
 * other way: ManageCheckBoxToggled turns the mark into an allowed value and emits it, while
 * updating_ keeps refreshes silent.
 */
#include "CheckBox01SheetUIManager.h"

#include "SheetUIControls.h"
#include "SheetUIParameterNames.h"
#include "SheetUIParameters.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>

namespace {
constexpr const char16_t* kClass = u"CheckBox01SheetUIManager";
constexpr int kPictureSide = 67;
constexpr int kPictureNarrow = 45;
constexpr int kPictureLow = 41;

// The entry at index of a list, with or without its prefix; empty past the end.
QString EntryAt(const QString& list, int index) {
    const QStringList items = sheetui::ListItems(list);
    return index < items.size() ? items.at(index) : QString();
}
} // namespace

CheckBox01SheetUIManager::CheckBox01SheetUIManager(ITransversalServicesProvider* context, QStringList* names,
                                                   QStringList* values)
    : EditorSheetUIBase(context, kClass) {
    const sheetui::SheetUIParameters parameters(names, values);
    ReadValueParameters(parameters);
    textID_ = parameters.Text(sheetui::text::kTextID);
    alwaysGrayed_ = parameters.Bool(sheetui::checkBox01::kAlwaysGrayed);
    invertedValues_ = parameters.Bool(sheetui::setting::kInvertedValues);
    hasOrientationBitmap_ = parameters.Bool(sheetui::checkBox01::kHasOrientationBitmap);
    // ShowOrientation can pick each index from 0 to 3, so CheckParameters insists on all four
    // images once the picture is switched on.
    parameters.Texts(sheetui::checkBox01::kOrientationBitmapID, orientationBitmapIDs_, 4);
    orientationSettingKey_ = parameters.Text(sheetui::checkBox01::kOrientationSettingKey);
    textMinWidth_ = parameters.Int(sheetui::text::kTextMinWidth);
}

CheckBox01SheetUIManager::~CheckBox01SheetUIManager() {
    LogDestructing();
    // The layout made the widgets children of the top widget, so this one delete frees them too.
    delete topWidget_;
}

bool CheckBox01SheetUIManager::CheckParameters() const {
    if (textID_.isEmpty()) {
        return false;
    }
    if (hasOrientationBitmap_) {
        for (const QString& id : orientationBitmapIDs_) {
            if (id.isEmpty()) {
                return false;
            }
        }
        if (orientationSettingKey_.isEmpty()) {
            return false;
        }
    }
    // Exactly two entries are required because a mark can express only two values; EntryAt(…, 0)
    // and EntryAt(…, 1) are used everywhere else on that basis.
    if (!sheetui::IsListForm(allowedValues_) || sheetui::ListItems(allowedValues_).size() != 2) {
        return false;
    }
    if (defaultValue_ != EntryAt(allowedValues_, 0) && defaultValue_ != EntryAt(allowedValues_, 1)) {
        return false;
    }
    return !showBindState_ || !bindTextID_.isEmpty();
}

bool CheckBox01SheetUIManager::Initialize() {
    // The && keeps CreateUI from running on bad parameters; topWidget_ then stays null, and
    // TranslateUI and RefreshUI return at once.
    return InitializeOnce([this] { return CheckParameters() && CreateUI(); });
}

bool CheckBox01SheetUIManager::CreateUI() {
    if (topWidget_ != nullptr) {
        return true;
    }
    topWidget_ = sheetui::MakeTopWidget(minWidth_, hasFixedSize_);
    if (hasOrientationBitmap_) {
        // Reserves the height of the taller picture format, so a change between 67x41 and 45x67
        // does not move the rest of the sheet.
        topWidget_->setMinimumHeight(kPictureSide);
    }
    CreateBindCheckBox();
    checkBox_ = new QCheckBox();
    checkBox_->setMaximumHeight(17);
    // The bind check box and its gap of 4 are taken out of the text width, so the row keeps the
    // same total: with a text width of 100 and a bind box of 17 the check box gets 79. qMax stops
    // a small setting from going negative.
    checkBox_->setMinimumWidth(
        qMax(0, showBindState_ ? textMinWidth_ - bindCheckBox_->minimumWidth() - 4 : textMinWidth_));
    checkBox_->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    checkBox_->setStyleSheet(sheetui::ColorStyle("QCheckBox", defaultTextColor_));
    connect(checkBox_, &QCheckBox::toggled, this, &CheckBox01SheetUIManager::ManageCheckBoxToggled);
    picture_ = new QLabel();
    picture_->setAlignment(Qt::AlignCenter);
    picture_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    picture_->setScaledContents(true);
    picture_->setStyleSheet(QString());
    rowLayout_ = new QHBoxLayout();
    rowLayout_->setContentsMargins(0, 0, 0, 0);
    rowLayout_->setSpacing(0);
    rowLayout_->addWidget(bindCheckBox_);
    if (showBindState_) {
        rowLayout_->addSpacing(4);
    }
    rowLayout_->addWidget(checkBox_);
    if (hasOrientationBitmap_) {
        rowLayout_->addStretch();
    }
    layout_ = new QGridLayout();
    ApplySpacing(layout_);
    layout_->setSpacing(0);
    layout_->addLayout(rowLayout_, 0, 0, Qt::AlignTop);
    layout_->addWidget(picture_, 0, 2, Qt::AlignTop | Qt::AlignLeft);
    if (hasOrientationBitmap_) {
        layout_->setColumnMinimumWidth(1, 4);
        layout_->setColumnStretch(2, 1);
        layout_->setRowMinimumHeight(0, kPictureSide);
    }
    topWidget_->setLayout(layout_);
    // The optional widgets are built in every case and only hidden here, so RefreshUI and
    // TranslateUI can use them without testing each pointer.
    bindCheckBox_->setVisible(showBindState_);
    picture_->setVisible(hasOrientationBitmap_);
    return true;
}

void CheckBox01SheetUIManager::TranslateUI() {
    if (topWidget_ == nullptr) {
        return;
    }
    bindCheckBox_->setToolTip(sheetui::Text(context_, bindTextID_));
    checkBox_->setText(sheetui::Text(context_, textID_));
    ApplySpacing(layout_);
}

// Picks the image from both settings and resizes the label to match. It needs orientationValue_
// and its allowed list to be filled already, which RefreshUI arranges.
void CheckBox01SheetUIManager::ShowOrientation() {
    const bool first = value_ == EntryAt(allowedValues_, 0);
    const bool landscape = orientationValue_ == EntryAt(orientationAllowedValues_, 0);
    // The edited value chooses the pair and the orientation the image within it: first value and
    // not landscape gives 0, second value and landscape gives 2 + 1 = 3.
    const int index = (first ? 0 : 2) + (landscape ? 1 : 0);
    if (landscape) {
        picture_->setFixedSize(kPictureSide, kPictureLow);
    } else {
        picture_->setFixedSize(kPictureNarrow, kPictureSide);
    }
    IResourceManager* resources = context_ != nullptr ? context_->GetResourceManager() : nullptr;
    const QString path = resources != nullptr
                             ? resources->GetResource(IResourceManager::kImage, orientationBitmapIDs_[index])
                             : QString();
    // Without a resource manager the path is empty, and the null pixmap leaves the label blank.
    picture_->setPixmap(QPixmap(path));
}

void CheckBox01SheetUIManager::RefreshUI() {
    if (topWidget_ == nullptr) {
        return;
    }
    // setChecked emits toggled whenever the mark changes; this flag stops the handler from sending
    // such a change out as if the user had made it.
    updating_ = true;
    if (hasOrientationBitmap_) {
        // Cleared first so that an unanswered request cannot leave the orientation of an earlier
        // refresh behind. The answer has to arrive in OnSetItemValue before emit returns, because
        // ShowOrientation reads it further down.
        orientationAllowedValues_.clear();
        orientationValue_.clear();
        emit SignalGetItemValue(orientationSettingKey_);
    }
    if (uiState_ >= 1 && uiState_ <= 3) {
        bindCheckBox_->setEnabled(uiState_ == 2);
        bindCheckBox_->setChecked(bindState_);
        if (bindState_) {
            const bool isFirst = value_ == EntryAt(allowedValues_, 0);
            if (hasOrientationBitmap_) {
                ShowOrientation(); // the picture follows the value as it came, before the mark may rewrite it
            }
            // Inequality works as a switchable negation: the first value gives a mark normally,
            // and with inverted values true != true gives none.
            checkBox_->setChecked(isFirst != invertedValues_);
            checkBox_->setEnabled(!alwaysGrayed_ && uiState_ == 2);
        } else {
            checkBox_->setChecked(false);
            checkBox_->setEnabled(false);
            picture_->clear();
        }
    } else {
        bindCheckBox_->setChecked(false);
        checkBox_->setChecked(false);
        picture_->clear();
        bindCheckBox_->setEnabled(false);
        checkBox_->setEnabled(false);
    }
    updating_ = false;
}

void CheckBox01SheetUIManager::ManageCheckBoxToggled(bool checked) {
    // The same test as in RefreshUI, solved for the value: with inverted values a set mark gives
    // index 1, a cleared one index 0. Both places must change together.
    value_ = EntryAt(allowedValues_, checked != invertedValues_ ? 0 : 1);
    if (!updating_) {
        emit SignalSetValue(value_);
    }
}

// Only stores the answer. Redrawing from here would re-enter RefreshUI, which is what sends the
// request.
void CheckBox01SheetUIManager::OnSetItemValue(QString allowedValues, QString value) {
    LogDebug(u"OnSetItemValue");
    orientationAllowedValues_ = allowedValues;
    orientationValue_ = value;
}
