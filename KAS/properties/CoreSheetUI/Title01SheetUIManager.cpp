/*
 * Turns a list of named parameters into a row of image, title and button, and keeps the row's
 * enabled state in step with the printer and the host. The constructor reads the parameters,
 * Initialize checks them before it builds a widget, and TranslateUI and RefreshUI then fill and
 * enable what was built. The state has two sources: with a button, refreshAllowed_ decides;
 * without one, uiState_ as set by the host. A click sends one request between showing and hiding
 * the wait dialog.
 */
#include "Title01SheetUIManager.h"

#include "DeviceActionSupport.h"
#include "IPrinterItemHelperManager.h"
#include "SheetFunctionRequest.h"
#include "SheetMessageBoxes.h"
#include "SheetUIControls.h"
#include "SheetUIParameterNames.h"
#include "SheetUIParameters.h"

#include <QApplication>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

namespace {
constexpr const char16_t* kClass = u"Title01SheetUIManager";
constexpr int kRefreshFunction = 3000;
constexpr int kButtonSide = 24;
} // namespace

Title01SheetUIManager::Title01SheetUIManager(ITransversalServicesProvider* context, QStringList* names,
                                             QStringList* values)
    : EditorSheetUIBase(context, kClass) {
    // Starts from the printer's present condition, because OnChangeMainUIState acts only when the
    // result differs from this value.
    refreshAllowed_ = !DeviceError();
    const sheetui::SheetUIParameters parameters(names, values);
    ReadLayoutParameters(parameters);
    isMinResMode_ = parameters.Bool(sheetui::layout::kIsMinResMode);
    isFixedMinResManaged_ = parameters.Bool(sheetui::layout::kIsFixedMinResManaged);
    textID_ = parameters.Text(sheetui::text::kTextID);
    isTitleCentered_ = parameters.Bool(sheetui::title01::kIsTitleCentered);
    hasRefreshButton_ = parameters.Bool(sheetui::title01::kHasRefreshButton);
    refreshButtonImageID_ = parameters.Text(sheetui::title01::kRefreshButtonImageID);
    refreshButtonTextID_ = parameters.Text(sheetui::title01::kRefreshButtonTextID);
    refreshButtonFunctionID_ = parameters.Text(sheetui::title01::kRefreshButtonFunctionID);
    groupInfoKeyIDList_ = parameters.Text(sheetui::title01::kGroupInfoKeyIDList);
    // Texts 0 and 2 go to the wait dialog; 0, 1 and 3 go to the warning box, where 0 follows the
    // printer name.
    parameters.Texts(sheetui::title01::kFctTextID, fctTextIDs_, 4);
    hasImage_ = parameters.Bool(sheetui::title01::kHasImage);
    // "0" stands for no image, and CheckParameters refuses it when an image is asked for.
    imageID_ = parameters.Text(sheetui::image::kImageID, QStringLiteral("0"));
    isImageScaled_ = parameters.Bool(sheetui::title01::kIsImageScaled);
    imageHeight_ = parameters.Int(sheetui::image::kImageHeight);
    imageWidth_ = parameters.Int(sheetui::image::kImageWidth);
}

Title01SheetUIManager::~Title01SheetUIManager() {
    LogDestructing();
    delete topWidget_;
}

// A missing printer item counts as an error, so the button stays disabled when there is no printer
// to ask.
bool Title01SheetUIManager::DeviceError() const {
    auto* printer = sheetui::PrinterItem(context_);
    return printer == nullptr || printer->HasDeviceError();
}

QString Title01SheetUIManager::PrinterName() const {
    auto* printer = sheetui::PrinterItem(context_);
    return printer != nullptr ? printer->GetPrinterName() : QString();
}

// Demands only what the chosen options use: a plain title needs just textID_, while an image with
// width 0, or a button with one of its eight texts empty, makes Initialize fail before anything is
// created.
bool Title01SheetUIManager::CheckParameters() const {
    if (textID_.isEmpty()) {
        return false;
    }
    if (hasImage_ && (imageID_ == QLatin1String("0") || imageHeight_ == 0 || imageWidth_ == 0)) {
        return false;
    }
    if (hasRefreshButton_) {
        for (const QString* text :
             {&refreshButtonImageID_, &refreshButtonTextID_, &refreshButtonFunctionID_, &groupInfoKeyIDList_,
              &fctTextIDs_[0], &fctTextIDs_[1], &fctTextIDs_[2], &fctTextIDs_[3]}) {
            if (text->isEmpty()) {
                return false;
            }
        }
    }
    return true;
}

bool Title01SheetUIManager::Initialize() {
    return InitializeOnce([this] { return CheckParameters() && CreateUI(); });
}

bool Title01SheetUIManager::CreateUI() {
    if (topWidget_ != nullptr) {
        return true;
    }
    IResourceManager* resources = context_ != nullptr ? context_->GetResourceManager() : nullptr;
    auto imagePath = [&](const QString& id) {
        return resources != nullptr ? resources->GetResource(IResourceManager::kImage, id) : QString();
    };
    topWidget_ = sheetui::MakeTopWidget(minWidth_, hasFixedSize_);
    // Button and image are created whatever the options say and hidden at the end if unused; a
    // grid layout gives hidden widgets no room.
    refreshButton_ = new QPushButton();
    refreshButton_->setMinimumSize(kButtonSide, kButtonSide);
    refreshButton_->setMaximumSize(kButtonSide, kButtonSide);
    refreshButton_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Inside a dialog, a push button is auto-default unless told otherwise, and Return pressed in
    // another field could then trigger a printer request.
    refreshButton_->setAutoDefault(false);
    refreshButton_->setDefault(false);
    refreshButton_->setIcon(QIcon(imagePath(refreshButtonImageID_)));
    refreshButton_->setStyleSheet(QString());
    // A printer action as the device-action widgets': one at a time, whichever way it is pressed.
    sheetui::ConnectAction(refreshButton_, &QPushButton::clicked, this, &Title01SheetUIManager::ButtonClicked);
    imageLabel_ = new QLabel();
    imageLabel_->setMinimumSize(imageWidth_, imageHeight_);
    imageLabel_->setMaximumSize(imageWidth_, imageHeight_);
    imageLabel_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    imageLabel_->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    imageLabel_->setScaledContents(isImageScaled_);
    imageLabel_->setPixmap(QPixmap(imagePath(imageID_)));
    imageLabel_->setStyleSheet(QString());
    titleLabel_ = new QLabel();
    QFont bold = QApplication::font();
    bold.setBold(true);
    titleLabel_->setFont(bold);
    titleLabel_->setWordWrap(true);
    titleLabel_->setMinimumHeight(16);
    titleLabel_->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    // The title gets what the margins, image and button leave. With minWidth_ 400, margins of 10
    // and 10, a button and an image 100 wide: 400 - 20 = 380, less 26 is 354, less 102 is 252.
    // Parameters that leave less than nothing give 0, since Qt does not accept negative minimum
    // sizes.
    int width = minWidth_ - leftSpacing_ - rightSpacing_;
    if (hasRefreshButton_) {
        width -= kButtonSide + 2;
    }
    if (hasImage_) {
        width -= imageWidth_ + 2;
    }
    titleLabel_->setMinimumWidth(qMax(0, width));
    titleLabel_->setStyleSheet(sheetui::ColorStyle("QLabel", defaultTextColor_));
    layout_ = new QGridLayout();
    ApplySpacing(layout_);
    layout_->setSpacing(0);
    layout_->addWidget(imageLabel_, 0, 0);
    layout_->addWidget(titleLabel_, 0, 2);
    layout_->addWidget(refreshButton_, 0, 4);
    // Columns 1 and 3 hold no widget and serve as the gaps. Their 2 pixels must match the 2
    // deducted from the title width above.
    if (hasImage_) {
        layout_->setColumnMinimumWidth(1, 2);
    }
    if (hasRefreshButton_) {
        layout_->setColumnMinimumWidth(3, 2);
    }
    topWidget_->setLayout(layout_);
    // Must come after setLayout, which makes the widgets children of topWidget_. Showing one while
    // it has no parent would open it as a window of its own.
    imageLabel_->setVisible(hasImage_);
    refreshButton_->setVisible(hasRefreshButton_);
    return true;
}

void Title01SheetUIManager::TranslateUI() {
    if (topWidget_ == nullptr) {
        return;
    }
    // Set before the alignment below, which depends on the direction of this text.
    titleLabel_->setText(sheetui::Text(context_, textID_));
    if (hasRefreshButton_) {
        // An icon alone: the tip is also what a screen reader calls the button.
        const QString tip = sheetui::Text(context_, refreshButtonTextID_);
        refreshButton_->setToolTip(tip);
        refreshButton_->setAccessibleName(tip);
    }
    const bool mirrored = sheetui::IsRightToLeft(context_);
    // The margins depend on the language direction, so they are set again at each translation.
    sheetui::SetMargins(layout_, mirrored, leftSpacing_, topSpacing_, rightSpacing_, bottomSpacing_);
    const Qt::Alignment horizontal =
        isTitleCentered_ ? Qt::AlignHCenter : sheetui::DirectionalAlignment(mirrored, titleLabel_->text());
    titleLabel_->setAlignment(horizontal | Qt::AlignVCenter);
}

// 2 means enabled and any other value disabled, as RefreshUI reads it. With a button the host's
// uiState_ is left out.
int Title01SheetUIManager::GetUIState() const {
    if (hasRefreshButton_) {
        return refreshAllowed_ ? 2 : 0;
    }
    return uiState_;
}

void Title01SheetUIManager::RefreshUI() {
    if (topWidget_ == nullptr) {
        return;
    }
    updating_ = true;
    // With a button, a device error greys only the button and the title stays readable; without
    // one, the title itself shows the state.
    if (hasRefreshButton_) {
        titleLabel_->setEnabled(true);
        refreshButton_->setEnabled(GetUIState() == 2);
    } else {
        titleLabel_->setEnabled(GetUIState() == 2);
    }
    updating_ = false;
}

// Returns false both when a value is refused before sending and when Send fails, so the caller
// shows the same warning for either. The groups come as a comma list: "1,2" goes out as 1, kSep3,
// 2.
bool Title01SheetUIManager::SendRefreshRequest(const QString& function, const QString& groups) {
    const QString printer = PrinterName();
    // A marker inside a value would be read as the start of another field, so such a value stops
    // the request here.
    if (sheetfunction::HoldsMarker(function) || sheetfunction::HoldsMarker(printer) ||
        sheetfunction::HoldsMarker(groups)) {
        return false;
    }
    QString groupText = groups;
    groupText.replace(QLatin1Char(','), QLatin1String(sheetfunction::kSep3));
    // Nor may a name or group complete a marker with the separators joined around it.
    QString checked;
    // Used only for its verdict; the text it builds in checked is dropped.
    if (!sheetfunction::BuildRequest(kRefreshFunction,
                                     {{QLatin1String(sheetui::request::kPrinterName), printer},
                                      {QStringLiteral("groupIDList"), groups.split(QLatin1Char(','))}},
                                     &checked)) {
        return false;
    }
    // The function number goes out as written ("03000" stays), so the text is put together here.
    const QString request = QLatin1String(sheetfunction::kFunction) + function + QLatin1String(sheetfunction::kSep1) +
                            QString::fromLatin1(sheetui::request::kPrinterName) + QLatin1String(sheetfunction::kSep2) +
                            printer + QLatin1String(sheetfunction::kSep1) + QStringLiteral("groupIDList") +
                            QLatin1String(sheetfunction::kSep2) + groupText;
    return sheetfunction::Send(this, value_, request, sheetfunction::Expect::AnyText, nullptr);
}

void Title01SheetUIManager::ButtonClicked() {
    // The parameter is compared as a number, so "03000" passes, while text that is no number
    // converts to 0 and the click does nothing.
    if (updating_ || refreshButtonFunctionID_.toInt(nullptr, 10) != kRefreshFunction) {
        return;
    }
    sheetui::ShowWait(context_, sheetui::Text(context_, fctTextIDs_[0]), sheetui::Text(context_, fctTextIDs_[2]));
    const bool answered = SendRefreshRequest(refreshButtonFunctionID_, groupInfoKeyIDList_);
    // Hidden on success and failure alike, and before the warning box, so that the wait dialog is
    // not left up behind a box waiting for the user.
    sheetui::HideWait(context_);
    if (!answered) {
        sheetui::MessageBoxes().Warning(PrinterName() + QStringLiteral(" - ") + sheetui::Text(context_, fctTextIDs_[0]),
                                        sheetui::Text(context_, fctTextIDs_[1]),
                                        sheetui::Text(context_, fctTextIDs_[3]),
                                        isMinResMode_ && isFixedMinResManaged_);
    }
}

void Title01SheetUIManager::OnChangeUIState(int state) {
    LogDebug(u"OnChangeUIState");
    // With a button the state comes from refreshAllowed_, so the host's value is ignored.
    // Otherwise it is only stored, and shows at the next RefreshUI.
    if (!hasRefreshButton_) {
        uiState_ = state;
    }
}

void Title01SheetUIManager::OnChangeMainUIState(bool state) {
    LogDebug(u"OnChangeMainUIState");
    // The host's consent is not enough: state true while the printer reports an error still gives
    // false. The printer is asked again at each call, so a repeated true can enable the button
    // once the error is gone.
    const bool allowed = state && !DeviceError();
    if (allowed == refreshAllowed_) {
        return;
    }
    refreshAllowed_ = allowed;
    if (hasRefreshButton_) {
        RefreshUI();
    }
}
