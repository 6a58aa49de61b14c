/*
 * Builds a slider row from the parameter lists, shows a setting's value in it and sends the user's
 * edits back as text. The constructor only reads parameters; Initialize checks them, then creates
 * the widgets and hides those not wanted. RefreshUI copies value_, bindState_ and uiState_ into
 * the controls and keeps updating_ set meanwhile, so that the slots ignore the signals this
 * causes. Edits from the slider and the field meet in SendValue, which stores the text and emits
 * SignalSetValue. Range parses allowedValues_ anew at each call, so there is no parsed copy to
 * keep in step.
 */
#include "Slider01SheetUIManager.h"

#include "SheetUIControls.h"
#include "SheetUIParameterNames.h"
#include "SheetUIParameters.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QSlider>

#include <cmath>

namespace {
constexpr const char16_t* kClass = u"Slider01SheetUIManager";
const QString kRangePrefix = QStringLiteral("RANGE:");
} // namespace

Slider01SheetUIManager::Slider01SheetUIManager(ITransversalServicesProvider* context, QStringList* names,
                                               QStringList* values)
    : EditorSheetUIBase(context, kClass) {
    const sheetui::SheetUIParameters parameters(names, values);
    ReadValueParameters(parameters);
    item1HasFixedSize_ = parameters.Bool(sheetui::layout::kItem1HasFixedSize);
    item1Width_ = parameters.Int(sheetui::layout::kItem1Width);
    item2HasFixedSize_ = parameters.Bool(sheetui::layout::kItem2HasFixedSize);
    item2Width_ = parameters.Int(sheetui::layout::kItem2Width);
    hasTitle_ = parameters.Bool(sheetui::text::kHasTitle);
    titleTextID_ = parameters.Text(sheetui::text::kTitleTextID);
    titleMinWidth_ = parameters.Int(sheetui::text::kTitleMinWidth);
    hasSlider_ = parameters.Bool(sheetui::slider01::kHasSlider, true);
    hasLineEdit_ = parameters.Bool(sheetui::slider01::kHasLineEdit);
    lineEditMinWidth_ = parameters.Int(sheetui::control::kLineEditMinWidth);
    lineEditInputMask_ = parameters.Text(sheetui::control::kLineEditInputMask);
    hasBitmap_ = parameters.Bool(sheetui::slider01::kHasBitmap);
    bitmapID1_ = parameters.NumberedText(sheetui::slider01::kBitmapID, 1);
    bitmapID2_ = parameters.NumberedText(sheetui::slider01::kBitmapID, 2);
    bitmapWidth_ = parameters.Int(sheetui::slider01::kBitmapWidth);
    bitmapHeight_ = parameters.Int(sheetui::slider01::kBitmapHeight);
    hasBitmapDescription_ = parameters.Bool(sheetui::slider01::kHasBitmapDescription);
    bitmapDescriptionTextID1_ = parameters.NumberedText(sheetui::slider01::kBitmapDescriptionTextID, 1);
    bitmapDescriptionTextID2_ = parameters.NumberedText(sheetui::slider01::kBitmapDescriptionTextID, 2);
    textLabelMinWidth_ = parameters.Int(sheetui::slider01::kTextLabelMinWidth);
    imageTextLabelMinWidth_ = parameters.Int(sheetui::slider01::kImageTextLabelMinWidth);
    invertedValues_ = parameters.Bool(sheetui::setting::kInvertedValues);
}

Slider01SheetUIManager::~Slider01SheetUIManager() {
    LogDestructing();
    updating_ = true; // the field's focus leaving with the display is no edit
    // Once setLayout has run, the controls and the layout are children of topWidget_, so this one
    // delete frees them too.
    delete topWidget_;
}

// Splits text such as "RANGE:-5,20" into -5 and 20. Both results are set to 0 first, so a caller
// that ignores the return value, as RefreshUI does, gets the range 0 to 0. A bound that is no
// number also reads as 0.
bool Slider01SheetUIManager::Range(int* minimum, int* maximum) const {
    *minimum = 0;
    *maximum = 0;
    if (!allowedValues_.startsWith(kRangePrefix)) {
        return false;
    }
    QString rest = allowedValues_;
    rest.remove(kRangePrefix);
    const QStringList bounds = rest.split(QLatin1Char(','), Qt::KeepEmptyParts);
    // "RANGE:1" gives one part and "RANGE:1,5,9" three, and both are refused. Empty parts are
    // kept, so "RANGE:,5" has two and reads as 0 to 5.
    if (bounds.size() != 2) {
        return false;
    }
    *minimum = bounds.at(0).toInt(nullptr, 10);
    *maximum = bounds.at(1).toInt(nullptr, 10);
    return true;
}

// Both ends belong to the range. Without a usable range, or with bounds the wrong way round such
// as "RANGE:10,5", no number passes.
bool Slider01SheetUIManager::InRange(int number) const {
    int minimum = 0;
    int maximum = 0;
    return Range(&minimum, &maximum) && minimum <= number && number <= maximum;
}

// The default has to lie in the range because ManageLineEditChange falls back to it without a test
// of its own. At least one of slider and field must be there to edit with, pictures need the
// slider they flank, and descriptions need the pictures they explain.
bool Slider01SheetUIManager::CheckParameters() const {
    return allowedValues_.startsWith(kRangePrefix) && InRange(defaultValue_.toInt(nullptr, 10)) &&
           (!showBindState_ || !bindTextID_.isEmpty()) && (!hasTitle_ || !titleTextID_.isEmpty()) &&
           (hasSlider_ || hasLineEdit_) && (!hasLineEdit_ || !lineEditInputMask_.isEmpty()) &&
           (!hasBitmap_ || hasSlider_) && (!hasBitmapDescription_ || (hasBitmap_ && hasSlider_));
}

bool Slider01SheetUIManager::Initialize() {
    // The check runs first, so refused parameters leave no widget behind, and the other methods
    // then return at their test of topWidget_.
    return InitializeOnce([this] { return CheckParameters() && CreateUI(); });
}

// Creates every widget, even those that stay hidden, so that a non-null topWidget_ is enough for
// TranslateUI and RefreshUI to use all the pointers. The order matters: CreateSlider reads the
// widths of the labels and the field, and CreateLayout places what the steps before it made.
bool Slider01SheetUIManager::CreateUI() {
    if (topWidget_ != nullptr) {
        return true;
    }
    topWidget_ = sheetui::MakeTopWidget(minWidth_, hasFixedSize_);
    CreateBindCheckBox();
    CreateLabels();
    CreateLineEdit();
    CreateSlider();
    layout_ = CreateLayout();
    topWidget_->setLayout(layout_);
    // Visibility is set only after setLayout has given the widgets their parent: showing a widget
    // without a parent would open it as a window of its own.
    bindCheckBox_->setVisible(showBindState_);
    titleLabel_->setVisible(hasTitle_);
    // The range numbers and the pictures share the places beside the slider, so the numbers give
    // way when there are pictures.
    rangeLabel1_->setVisible(hasSlider_ && !hasBitmap_);
    rangeLabel2_->setVisible(hasSlider_ && !hasBitmap_);
    bitmapLabel1_->setVisible(hasBitmap_);
    bitmapLabel2_->setVisible(hasBitmap_);
    descriptionLabel1_->setVisible(hasBitmapDescription_);
    descriptionLabel2_->setVisible(hasBitmapDescription_);
    lineEdit_->setVisible(hasLineEdit_);
    slider_->setVisible(hasSlider_);
    return true;
}

// The check box and the 4 pixels that CreateLayout keeps free in column 1 behind it.
int Slider01SheetUIManager::BindWidth() const {
    return bindCheckBox_->minimumWidth() + 4;
}

// The label is made without a parent; it gets its owner when CreateUI sets the layout it was added
// to.
QLabel* Slider01SheetUIManager::MakeTextLabel(int minimumWidth) const {
    auto* label = new QLabel();
    label->setMaximumHeight(16);
    label->setMinimumWidth(minimumWidth);
    label->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    label->setStyleSheet(sheetui::ColorStyle("QLabel", defaultTextColor_));
    return label;
}

QLabel* Slider01SheetUIManager::MakeBitmapLabel(const QString& imageID) const {
    IResourceManager* resources = context_ != nullptr ? context_->GetResourceManager() : nullptr;
    auto* label = new QLabel();
    label->setFixedSize(bitmapWidth_, bitmapHeight_);
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The picture is stretched to bitmapWidth_ by bitmapHeight_ whatever its own size. Without a
    // resource manager the path is empty, the pixmap is null and the label keeps its size but
    // stays blank.
    label->setScaledContents(true);
    label->setPixmap(
        QPixmap(resources != nullptr ? resources->GetResource(IResourceManager::kImage, imageID) : QString()));
    label->setStyleSheet(QString());
    return label;
}

// The title, the range labels, the bitmaps and their descriptions.
void Slider01SheetUIManager::CreateLabels() {
    titleLabel_ = new QLabel();
    // The title gives up the check box's share of its width: a titleMinWidth_ of 100 and a check
    // box of 16 leave 100 - (16 + 4) = 80. The result never drops below 0.
    titleLabel_->setMinimumWidth(qMax(0, showBindState_ ? titleMinWidth_ - BindWidth() : titleMinWidth_));
    titleLabel_->setMaximumHeight(16);
    titleLabel_->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    titleLabel_->setStyleSheet(sheetui::ColorStyle("QLabel", defaultTextColor_));
    rangeLabel1_ = MakeTextLabel(textLabelMinWidth_);
    rangeLabel2_ = MakeTextLabel(textLabelMinWidth_);
    bitmapLabel1_ = MakeBitmapLabel(bitmapID1_);
    bitmapLabel2_ = MakeBitmapLabel(bitmapID2_);
    descriptionLabel1_ = MakeTextLabel(imageTextLabelMinWidth_);
    descriptionLabel2_ = MakeTextLabel(imageTextLabelMinWidth_);
    descriptionLabel1_->setAlignment(Qt::AlignCenter);
    descriptionLabel2_->setAlignment(Qt::AlignCenter);
}

void Slider01SheetUIManager::CreateLineEdit() {
    lineEdit_ = new QLineEdit();
    lineEdit_->setMaximumHeight(20);
    // A fixed width takes the place of lineEditMinWidth_, which then has no effect.
    if (item2HasFixedSize_) {
        lineEdit_->setFixedWidth(item2Width_);
        lineEdit_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    } else {
        lineEdit_->setMinimumWidth(lineEditMinWidth_);
        lineEdit_->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    }
    lineEdit_->setAlignment(Qt::AlignCenter);
    lineEdit_->setInputMask(lineEditInputMask_);
    lineEdit_->setStyleSheet(QString());
    // Comes on Return or when the focus leaves, so half-typed numbers are neither judged nor sent.
    connect(lineEdit_, &QLineEdit::editingFinished, this, &Slider01SheetUIManager::ManageLineEditChange);
}

// After the labels and the line edit: without a fixed width the slider takes what they leave of minWidth.
void Slider01SheetUIManager::CreateSlider() {
    slider_ = new QSlider(Qt::Horizontal);
    slider_->setMaximumHeight(20);
    if (item1HasFixedSize_) {
        slider_->setFixedWidth(item1Width_);
        slider_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    } else {
        // Each step starts from the minimum the previous one left; widths are those before any layout.
        auto reduce = [&](int by) { slider_->setMinimumWidth(qMax(0, slider_->minimumWidth() - by)); };
        // With minWidth_ 300, spacings of 5 and 5, a bind width of 20 and two pictures of 24 as
        // the only other parts, this goes from 290 to 270 and then to 270 - (2 * 24 + 4) = 218.
        slider_->setMinimumWidth(qMax(0, minWidth_ - leftSpacing_ - rightSpacing_));
        if (showBindState_) {
            reduce(BindWidth());
        }
        if (hasTitle_) {
            reduce(titleLabel_->width() + 2);
        }
        // Only one of these three cases applies, for whatever flanks the slider. The factor 2
        // counts both sides, and the 4 is the 2 pixels each of spacer columns 6 and 11. In the
        // same way the 2 after the title is column 3 and the 3 before the field is column 14.
        if (hasBitmapDescription_) {
            reduce(2 * qMax(descriptionLabel1_->width(), bitmapLabel1_->width()) + 4);
        } else if (hasBitmap_) {
            reduce(2 * bitmapLabel1_->width() + 4);
        } else {
            reduce(2 * qMax(rangeLabel1_->width(), rangeLabel2_->width()) + 4);
        }
        if (hasLineEdit_) {
            reduce(lineEdit_->width() + 3);
        }
        slider_->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
    }
    // Qt's default page step is 10; with 1, a page key moves the value by a single unit.
    slider_->setPageStep(1);
    // Draws the minimum at the opposite end; RefreshUI swaps the two range labels to match.
    slider_->setInvertedAppearance(invertedValues_);
    slider_->setStyleSheet(sheetui::ColorStyle("QSlider", defaultTextColor_));
    // This signal also comes at each move of a drag, so its slot asks isSliderDown and leaves the
    // sending to sliderReleased.
    connect(slider_, &QSlider::valueChanged, this, &Slider01SheetUIManager::ManageSliderValueChanged);
    connect(slider_, &QSlider::sliderReleased, this, &Slider01SheetUIManager::ManageSliderReleased);
}

// The grid: the slider row, and below it the bitmaps' descriptions; stretches and spacer columns by what shows.
QGridLayout* Slider01SheetUIManager::CreateLayout() {
    auto* grid = new QGridLayout();
    ApplySpacing(grid);
    grid->setSpacing(0);
    grid->addWidget(bindCheckBox_, 0, 0, Qt::AlignVCenter);
    grid->addWidget(titleLabel_, 0, 2, Qt::AlignVCenter);
    grid->addWidget(rangeLabel1_, 0, 4, Qt::AlignVCenter);
    grid->addWidget(bitmapLabel1_, 0, 5, Qt::AlignCenter);
    // Spans columns 7 to 10 so that the row below can use the middle two as a gap: the first
    // description ends with column 7 and the second begins with column 10.
    grid->addWidget(slider_, 0, 7, 1, 4, Qt::AlignVCenter);
    grid->addWidget(bitmapLabel2_, 0, 12, Qt::AlignCenter);
    grid->addWidget(rangeLabel2_, 0, 13, Qt::AlignVCenter);
    grid->addWidget(lineEdit_, 0, 15, Qt::AlignVCenter);
    grid->addWidget(descriptionLabel1_, 2, 0, 1, 8, Qt::AlignVCenter | Qt::AlignRight);
    grid->addWidget(descriptionLabel2_, 2, 10, 1, 7, Qt::AlignVCenter | Qt::AlignLeft);
    if (hasTitle_) {
        grid->setColumnStretch(2, 2);
    }
    if (hasSlider_) {
        for (int column = 7; column <= 10; ++column) {
            grid->setColumnStretch(column, 2);
        }
    }
    if (hasLineEdit_) {
        grid->setColumnStretch(15, 2);
    }
    if (showBindState_) {
        grid->setColumnMinimumWidth(1, 4);
    }
    if (hasTitle_) {
        grid->setColumnMinimumWidth(3, 2);
    }
    if (hasSlider_) {
        grid->setColumnMinimumWidth(6, 2);
        grid->setColumnMinimumWidth(11, 2);
    }
    if (hasSlider_ && hasLineEdit_) {
        grid->setColumnMinimumWidth(14, 3);
    }
    int descriptionColumns = 0;
    if (hasBitmapDescription_) {
        grid->setRowMinimumHeight(1, 2);
        if (item1HasFixedSize_ || item2HasFixedSize_) {
            // Half the distance between the centres of the pictures, less half a description, so
            // that each description is centred under its picture. With a slider of 200, pictures
            // of 32 and descriptions of 80 this is 100 + 2 + 16 - 40 = 78 for each of columns 8
            // and 9.
            const float sum = static_cast<float>(item1Width_ / 2) + 2.0f + static_cast<float>(bitmapWidth_ / 2) -
                              static_cast<float>(imageTextLabelMinWidth_ / 2);
            descriptionColumns = static_cast<int>(std::floor(sum));
            grid->setColumnStretch(0, 2);
        }
    }
    grid->setColumnMinimumWidth(8, descriptionColumns);
    grid->setColumnMinimumWidth(9, descriptionColumns);
    if (item1HasFixedSize_ || item2HasFixedSize_) {
        // Column 16 holds nothing in the slider row, so it can take up spare width that a
        // fixed-width control does not use.
        grid->setColumnStretch(16, 2);
    }
    return grid;
}

void Slider01SheetUIManager::TranslateUI() {
    if (topWidget_ == nullptr) {
        return;
    }
    bindCheckBox_->setToolTip(sheetui::Text(context_, bindTextID_));
    titleLabel_->setText(sheetui::Text(context_, titleTextID_) + QStringLiteral(" :"));
    descriptionLabel1_->setText(sheetui::Text(context_, bitmapDescriptionTextID1_));
    descriptionLabel2_->setText(sheetui::Text(context_, bitmapDescriptionTextID2_));
    const bool mirrored = sheetui::IsRightToLeft(context_);
    sheetui::SetMargins(layout_, mirrored, leftSpacing_, topSpacing_, rightSpacing_, bottomSpacing_);
    // Comes after setText because the alignment is worked out from the title's text.
    titleLabel_->setAlignment(sheetui::DirectionalAlignment(mirrored, titleLabel_->text()));
    // Unmirrored, the first number is right-aligned and the second left-aligned, so both lean
    // towards the slider; mirrored, the two swap.
    rangeLabel1_->setAlignment(mirrored ? Qt::AlignLeft : Qt::AlignRight);
    rangeLabel2_->setAlignment(mirrored ? Qt::AlignRight : Qt::AlignLeft);
}

void Slider01SheetUIManager::RefreshUI() {
    if (topWidget_ == nullptr) {
        return;
    }
    // setRange and setValue can emit valueChanged; without this flag a mere refresh would send a
    // value back as if the user had edited it.
    updating_ = true;
    int minimum = 0;
    int maximum = 0;
    Range(&minimum, &maximum);
    slider_->setRange(minimum, maximum);
    // Read back from the slider, so the labels show the range it really uses: for "RANGE:10,5" Qt
    // keeps 10 as the only value and both labels say 10.
    rangeLabel1_->setText(QString::number(invertedValues_ ? slider_->maximum() : slider_->minimum()));
    rangeLabel2_->setText(QString::number(invertedValues_ ? slider_->minimum() : slider_->maximum()));
    // States 1 to 3 show the value but only state 2 lets the user change it; in any other state
    // the controls are emptied and disabled.
    const bool shown = uiState_ >= 1 && uiState_ <= 3;
    const bool editable = uiState_ == 2;
    for (QWidget* label :
         {static_cast<QWidget*>(titleLabel_), static_cast<QWidget*>(rangeLabel1_), static_cast<QWidget*>(rangeLabel2_),
          static_cast<QWidget*>(descriptionLabel1_), static_cast<QWidget*>(descriptionLabel2_),
          static_cast<QWidget*>(bitmapLabel1_), static_cast<QWidget*>(bitmapLabel2_)}) {
        label->setEnabled(shown && editable);
    }
    bindCheckBox_->setEnabled(shown && editable);
    bindCheckBox_->setChecked(shown && bindState_);
    if (shown && bindState_) {
        // The slider clamps a value outside its range, while the field shows the text of value_ as
        // it is.
        slider_->setValue(value_.toInt(nullptr, 10));
        lineEdit_->setText(value_);
        slider_->setEnabled(editable);
        lineEdit_->setEnabled(editable);
    } else {
        // 0 is clamped too: over a range of 5 to 20 the handle rests at 5, and the empty field
        // tells that there is no value.
        slider_->setValue(0);
        lineEdit_->clear();
        slider_->setEnabled(false);
        lineEdit_->setEnabled(false);
    }
    updating_ = false;
}

void Slider01SheetUIManager::SendValue(const QString& value) {
    // Stored before the signal goes out, so that a refresh set off by a receiver already shows the
    // new value.
    value_ = value;
    emit SignalSetValue(value_);
}

// With a range of 0 to 50 and a default of "10", typing "70" puts "10" in the field and sends it.
// A valid text is sent as typed, so "007" goes out as "007". The slider is not moved here; it
// takes value_ at the next RefreshUI.
void Slider01SheetUIManager::ManageLineEditChange() {
    if (updating_) {
        return;
    }
    const QString typed = lineEdit_->text();
    bool isNumber = false;
    const int number = typed.toInt(&isNumber, 10);
    if (typed.isEmpty() || !isNumber || !InRange(number)) {
        lineEdit_->setText(defaultValue_);
        SendValue(defaultValue_);
        return;
    }
    SendValue(typed);
}

void Slider01SheetUIManager::ManageSliderValueChanged(int value) {
    if (updating_) {
        return;
    }
    if (slider_->isSliderDown()) {
        // setText does not emit editingFinished, so following the handle sends nothing.
        lineEdit_->setText(QString::number(value));
        return;
    }
    SendValue(QString::number(value));
}

void Slider01SheetUIManager::ManageSliderReleased() {
    if (updating_) {
        return;
    }
    // The moves of the drag were not sent, so the final position goes out here, even when the
    // handle is back where it started.
    SendValue(QString::number(slider_->value()));
}
