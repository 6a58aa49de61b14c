/*
 * Builds and fills a side panel that shows a printer's picture, name and ribbon details and can be
 * folded down to its button. The constructor makes the widgets and then the layouts that hold
 * them, leaving the texts empty. After that ApplyState handles folding, ShowPrinter the values,
 * and TranslateTexts and TranslateLook the captions and the reading direction. The progress bar
 * depends on two of these: ribbonProgressHidden_ records whether the printer has a level to show,
 * and ApplyState combines it with the open state.
 */
#include "PrinterDetailsPanel.h"

#include "IAppConfigManager.h"
#include "IRibbonItemListManager.h"
#include "IRibbonItemManager.h"
#include "../properties/Include/IResourceManager.h"
#include "../properties/Include/ITransversalServicesProvider.h"
#include "../properties/Host/ConfigFunctions.h"
#include "PrinterItem.h"
#include "ResourceManager.h"

#include <QGridLayout>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QToolButton>

namespace quillonUI1 {

namespace {
// The parameter that tells ShowRibbon whether the bar may be visible; only "1" allows it.
const QString kShowFrame = QStringLiteral("ShowFrame");
// A ribbon code or label equal to this marker is never shown itself; ShowRibbon puts a fixed text
// in its place.
const QString kReadError = QStringLiteral("<re>");
// The least width of the printer's name and of a caption; a longer text widens them.
constexpr int kNameWidth = 136;
constexpr int kCaptionWidth = 110;
// Beyond this width a name or value is cut with an ellipsis (its tooltip holds it whole).
constexpr int kTextMaxWidth = 320;
// Text IDs of the captions, in row order; each index matches the one in captionLabels_ and
// valueLabels_.
const char* const kCaptionIds[4] = {"126", "127", "146", "128"};

// A missing or non-decimal setting counts as 0: "20" gives 20, "abc" gives 0.
int ConfigInt(ITransversalServicesProvider* servicesProvider, const QString& key) {
    bool ok = false;
    const int value = servicesProvider->GetAppConfigManager()->GetConfigValue(key).toInt(&ok, 10);
    return ok ? value : 0;
}

// Made without a parent; setLayout at the end of CreateLayouts gives the label to the panel, which
// then owns it.
QLabel* NamedLabel(const QString& name) {
    auto* made = new QLabel;
    made->setObjectName(name);
    return made;
}

// A text of the panel, drawn over its background.
void PanelText(QLabel* label) {
    label->setAttribute(Qt::WA_NoSystemBackground);
    label->setAutoFillBackground(true);
}

// Without margins or spacing, gaps come only from the minimum row and column sizes set below and
// in ApplyState, which can therefore close them completely.
QGridLayout* Grid() {
    auto* made = new QGridLayout;
    made->setContentsMargins(0, 0, 0, 0);
    made->setSpacing(0);
    return made;
}
} // namespace

// Neither pointer is owned, and both are used again whenever a printer is shown, so they must
// outlive the panel. The constructor itself reads no setting or text.
PrinterDetailsPanel::PrinterDetailsPanel(ITransversalServicesProvider* servicesProvider,
                                         const QMap<QString, int>* driverImageIds)
    : servicesProvider_(servicesProvider), driverImageIds_(driverImageIds) {
    setObjectName(QStringLiteral("detailsFrame"));
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Plain);
    // With a fixed policy the panel follows the size hint of its layout, so longer values make it
    // wider.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    openCloseButton_ = new QToolButton;
    openCloseButton_->setObjectName(QStringLiteral("openCloseButton"));
    openCloseButton_->setMaximumSize(21, 21);
    openCloseButton_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    openCloseButton_->setAutoRaise(true);
    openCloseButton_->setPopupMode(QToolButton::InstantPopup);
    // The labels and the bar must exist before CreateLayouts, which places them.
    CreateLabels();
    ribbonProgressBar_ = new QProgressBar;
    ribbonProgressBar_->setObjectName(QStringLiteral("ribbonProgressBar"));
    ribbonProgressBar_->setFixedHeight(10);
    ribbonProgressBar_->setMinimumWidth(108);
    ribbonProgressBar_->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
    // The ribbon's capacity is shown as it is, on a scale of 0 to 100.
    ribbonProgressBar_->setRange(0, 100);
    ribbonProgressBar_->setTextVisible(true);
    ribbonProgressBar_->setValue(100);
    ribbonProgressBar_->hide();
    CreateLayouts();
}

// Puts a text at the side where reading starts. QLabel mirrors the alignment of a right-to-left
// text by itself, so AlignLeft already places it at the right edge; only a left-to-right text such
// as "A12" needs AlignRight in a right-to-left language. The direction is read from the label, so
// the text must be set first.
void PrinterDetailsPanel::AlignText(QLabel* label, bool rightToLeft) {
    label->setAlignment(rightToLeft && !label->text().isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft);
}

QString PrinterDetailsPanel::Config(const QString& key) const {
    return servicesProvider_->GetAppConfigManager()->GetConfigValue(key);
}

QString PrinterDetailsPanel::Text(const QString& id) const {
    return servicesProvider_->GetResourceManager()->GetResource(IResourceManager::kText, id);
}

QString PrinterDetailsPanel::RibbonLabelText(const QString& label) const {
    // The label is the printer's own text, in English. One the message files know (its text ID is the label
    // after "RibbonLabel ") is shown in the language; any other as the printer gives it.
    const QString translated = Text(QStringLiteral("RibbonLabel ") + label);
    return translated == ResourceManager::kTranslationMissing ? label : translated;
}

void PrinterDetailsPanel::CreateLabels() {
    QFont bold;
    bold.setBold(true);
    printerImageLabel_ = NamedLabel(QStringLiteral("printerImageLabel"));
    printerImageLabel_->setFixedSize(100, 60);
    printerImageLabel_->setAlignment(Qt::AlignHCenter);
    printerNameLabel_ = NamedLabel(QStringLiteral("printerNameLabel"));
    printerNameLabel_->setMinimumSize(kNameWidth, 16);
    printerNameLabel_->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    printerNameLabel_->setAlignment(Qt::AlignHCenter);
    printerNameLabel_->setFont(bold);
    PanelText(printerNameLabel_);
    detailsTitleLabel_ = NamedLabel(QStringLiteral("detailsTitleLabel"));
    detailsTitleLabel_->setMinimumSize(171, 16);
    detailsTitleLabel_->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
    detailsTitleLabel_->setFont(bold);
    PanelText(detailsTitleLabel_);
    // Object names count from 1: index 0 gives captionLabel1 and valueLabel1.
    for (int i = 0; i < 4; ++i) {
        captionLabels_[i] = NamedLabel(QStringLiteral("captionLabel%1").arg(i + 1));
        captionLabels_[i]->setMinimumSize(kCaptionWidth, 16);
        captionLabels_[i]->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
        PanelText(captionLabels_[i]);
        valueLabels_[i] = NamedLabel(QStringLiteral("valueLabel%1").arg(i + 1));
        valueLabels_[i]->setMinimumSize(105, 16);
        valueLabels_[i]->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
        PanelText(valueLabels_[i]);
    }
    ribbonCaptionLabel_ = NamedLabel(QStringLiteral("ribbonCaptionLabel"));
    // Unlike the other captions, this one has a fixed width and wraps, so a long translation makes
    // it taller instead of widening the panel.
    ribbonCaptionLabel_->setFixedWidth(kCaptionWidth);
    ribbonCaptionLabel_->setMinimumHeight(16);
    ribbonCaptionLabel_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Minimum);
    ribbonCaptionLabel_->setWordWrap(true);
    PanelText(ribbonCaptionLabel_);
}

void PrinterDetailsPanel::CreateLayouts() {
    headerLayout_ = Grid();
    headerLayout_->addWidget(printerImageLabel_, 0, 0, Qt::AlignCenter);
    headerLayout_->addWidget(printerNameLabel_, 0, 2, Qt::AlignCenter);
    infoLayout_ = Grid();
    infoLayout_->addWidget(detailsTitleLabel_, 0, 0, 1, 3);
    // Row 2 + 2 * i puts the four pairs in rows 2, 4, 6 and 8. The odd rows between them and
    // column 1 hold no widget and serve as gaps; the bar follows in row 10.
    for (int i = 0; i < 4; ++i) {
        infoLayout_->addWidget(captionLabels_[i], 2 + 2 * i, 0);
        infoLayout_->addWidget(valueLabels_[i], 2 + 2 * i, 2);
    }
    infoLayout_->addWidget(ribbonCaptionLabel_, 10, 0);
    infoLayout_->addWidget(ribbonProgressBar_, 10, 2);
    infoLayout_->setRowMinimumHeight(1, 4);
    for (int row : {3, 5, 7, 9}) {
        infoLayout_->setRowMinimumHeight(row, 2);
    }
    infoLayout_->setRowMinimumHeight(11, 1);
    auto* textGrid = Grid();
    textGrid->addLayout(headerLayout_, 1, 0, Qt::AlignTop | Qt::AlignHCenter);
    // The empty row 2 takes the spare height, which keeps the header at the top and the details at
    // the bottom.
    textGrid->setRowStretch(2, 1);
    textGrid->addLayout(infoLayout_, 3, 0, Qt::AlignCenter);
    textGrid->setRowMinimumHeight(0, 6);
    textGrid->setRowMinimumHeight(4, 6);
    detailsLayout_ = Grid();
    detailsLayout_->addWidget(openCloseButton_, 0, 0, Qt::AlignTop | Qt::AlignLeft);
    detailsLayout_->addLayout(textGrid, 0, 2, Qt::AlignCenter);
    // Keeps the height at 196 or more even when the details are hidden.
    detailsLayout_->setRowMinimumHeight(0, 196);
    // Equal stretch on both sides keeps the text block centred in the width left by the button.
    detailsLayout_->setColumnStretch(1, 1);
    detailsLayout_->setColumnStretch(3, 1);
    setLayout(detailsLayout_);
}

// Opens or folds the panel. It changes only visibility and sizes, so the texts survive folding and
// reappear unchanged.
void PrinterDetailsPanel::ApplyState(bool shown) {
    // The list keeps its four columns beside the open panel: the window widens instead.
    setMinimumSize(shown ? 285 : 23, kMinimumHeight);
    // The progress bar is left out of this list because it has a condition of its own.
    QWidget* details[] = {printerImageLabel_, printerNameLabel_, detailsTitleLabel_, captionLabels_[0],
                          valueLabels_[0],    captionLabels_[1], valueLabels_[1],    captionLabels_[3],
                          valueLabels_[3],    captionLabels_[2], valueLabels_[2],    ribbonCaptionLabel_};
    for (QWidget* widget : details) {
        widget->setVisible(shown);
    }
    // On opening, the bar returns only if the last printer shown had a level for it.
    ribbonProgressBar_->setVisible(shown && !ribbonProgressHidden_);
    // Hidden widgets take no room, but minimum column widths still do, so the gaps must drop to 0
    // for the panel to shrink to its button.
    detailsLayout_->setColumnMinimumWidth(1, shown ? 5 : 0);
    detailsLayout_->setColumnMinimumWidth(3, shown ? 8 : 0);
    headerLayout_->setColumnMinimumWidth(1, shown ? 5 : 0);
    infoLayout_->setColumnMinimumWidth(1, shown ? 3 : 0);
}

// Level -1 is always critical; 0 and other negative levels are not. A positive level is critical
// up to and including RangeCri1: with a setting of 20, level 20 is and 21 is not. A missing
// setting reads as 0, so no positive level is critical then.
bool PrinterDetailsPanel::IsCriticalLevel(ITransversalServicesProvider* servicesProvider, int level) {
    if (level == -1) {
        return true;
    }
    if (level <= 0) {
        return false;
    }
    return level <= ConfigInt(servicesProvider, QStringLiteral("RangeCri1"));
}

// Picks the icon of the range that holds the level. The settings are upper bounds, and each range
// starts one above the bound before it. With bounds 10, 20, 30 and 40, level 15 is above 10, the
// next range runs from 11 to 20, and IDRangeCriIco2 is used. Levels below 1 or above the last
// bound keep the default icon.
QString PrinterDetailsPanel::GetCriticityIcon(ITransversalServicesProvider* servicesProvider, int level) {
    const auto bound = [&](int range) { return ConfigInt(servicesProvider, QStringLiteral("RangeCri%1").arg(range)); };
    const int bounds[4] = {bound(1), bound(2), bound(3), bound(4)};
    IAppConfigManager* config = servicesProvider->GetAppConfigManager();
    QString icon = config->GetConfigValue(QStringLiteral("IDDefStaIco"));
    int lower = 1;
    for (int range = 0; range < 4; ++range) {
        if (level >= lower && level <= bounds[range]) {
            icon = config->GetConfigValue(QStringLiteral("IDRangeCriIco%1").arg(range + 1));
            break;
        }
        // A missing bound counts as 0, which leaves its range empty and lets the next one start at
        // 1 again.
        lower = bounds[range] + 1;
    }
    return servicesProvider->GetResourceManager()->GetResource(2, icon);
}

// The flag is set along with hiding, as otherwise ApplyState would bring the bar back when the
// panel opens.
void PrinterDetailsPanel::HideBar() {
    ribbonProgressHidden_ = true;
    ribbonProgressBar_->hide();
}

// Fills the panel for one printer. The cases are tried in order: no printer, a critical level, no
// ribbon brand, and last the full ribbon details. Each branch sets or clears all four values and
// the bar, so nothing remains from the printer shown before.
void PrinterDetailsPanel::ShowPrinter(const PrinterItem& item) {
    IResourceManager* resources = servicesProvider_->GetResourceManager();
    const bool rightToLeft = resources->IsRightToLeft();
    const auto clearValues = [this] {
        for (QLabel* value : valueLabels_) {
            value->setText(QString());
        }
    };
    // The ID "0" stands for no printer, so picture, name, values and bar are all cleared.
    if (item.GetPrinterID() == QLatin1String("0")) {
        printerImageLabel_->setPixmap(QPixmap());
        printerNameLabel_->setText(QString());
        printerNameLabel_->setToolTip(QString());
        clearValues();
        HideBar();
    } else {
        int level = 0;
        int message = 0;
        item.GetStatus(&level, &message);
        const RibbonInfo ribbon = item.GetRibbonInfo();
        const QString type = QString::number(item.GetDriverType());
        // The map is keyed by the driver type written as a decimal string; a type without an entry
        // gets the default image from the configuration.
        const QString imageId = driverImageIds_->contains(type) ? QString::number(driverImageIds_->value(type))
                                                                : Config(QStringLiteral("Driver_DefaultImageID1"));
        printerImageLabel_->setPixmap(QPixmap(resources->GetResource(IResourceManager::kImage, imageId)));
        printerNameLabel_->setText(
            printerNameLabel_->fontMetrics().elidedText(item.GetPrinterName(), Qt::ElideRight, kTextMaxWidth));
        printerNameLabel_->setToolTip(item.GetPrinterName());
        // A critical level comes before the ribbon data: the name and picture stay, but no ribbon
        // details are shown.
        if (IsCriticalLevel(servicesProvider_, level)) {
            clearValues();
            HideBar();
        } else if (ribbon.brand == 0) {
            clearValues();
            // With brand 0 only the first value gets a text; the other three stay empty.
            valueLabels_[0]->setText(Text(QStringLiteral("134")));
            HideBar();
        } else {
            ShowRibbon(item, ribbon);
        }
    }
    // Runs after the values are set, since the direction and the tooltip come from the whole text,
    // before it is cut. A text that fits in kTextMaxWidth comes back from elidedText unchanged.
    for (QLabel* value : valueLabels_) {
        AlignText(value, rightToLeft);
        // The panel widens to its values; only an unusually long one is cut, and its tooltip shows it whole.
        const QString whole = value->text();
        value->setToolTip(whole);
        value->setText(value->fontMetrics().elidedText(whole, Qt::ElideRight, kTextMaxWidth));
    }
    // Sent last and in every case, also when the panel was cleared, so a listener finds the values
    // complete.
    emit Changed();
}

// Called by ShowPrinter once a brand is known and the level is not critical. It sets whole texts;
// ShowPrinter aligns and cuts them afterwards.
void PrinterDetailsPanel::ShowRibbon(const PrinterItem& item, const RibbonInfo& ribbon) {
    // A code "A12" is added to text 133 as " (A12)"; the read-error marker or a single space
    // leaves text 133 alone.
    valueLabels_[0]->setText(ribbon.code == kReadError || ribbon.code == QLatin1String(" ")
                                 ? Text(QStringLiteral("133"))
                                 : Text(QStringLiteral("133")) + QStringLiteral(" (") + ribbon.code + QLatin1Char(')'));
    valueLabels_[2]->setText(ribbon.label == kReadError ? Text(QStringLiteral("134")) : RibbonLabelText(ribbon.label));
    // Null when the type is -1, the printer has no ribbon list, or GetRibbonItem returns null; the
    // list is asked only after the first two checks pass.
    const IRibbonItemManager* ribbonItem = ribbon.type != -1 && item.GetRibbonItemList() != nullptr
                                               ? item.GetRibbonItemList()->GetRibbonItem(ribbon.type)
                                               : nullptr;
    // Without a listed ribbon both names read as unknown.
    valueLabels_[1]->setText(ribbonItem != nullptr
                                 ? Text(QString::fromStdString(ribbonItem->GetTranslationRange1RibbonID()))
                                 : Text(QStringLiteral("134")));
    valueLabels_[3]->setText(ribbonItem != nullptr ? Text(QString::fromStdString(ribbonItem->GetTranslationRibbonID()))
                                                   : Text(QStringLiteral("134")));
    // A capacity of -1 means there is no level to show. QProgressBar ignores a value outside its
    // range, so such a capacity would leave the previous one in place.
    if (ribbon.capacity == -1) {
        HideBar();
    } else {
        ribbonProgressBar_->setValue(ribbon.capacity);
        // Cleared even if the bar stays invisible because the panel is folded, so that ApplyState
        // can show it on opening.
        ribbonProgressHidden_ = false;
        ribbonProgressBar_->setVisible(servicesProvider_->GetAppConfigManager()->GetParamValue(kShowFrame) ==
                                       QLatin1String("1"));
    }
}

// The button's tooltip depends on the open state, so this is needed after folding or opening as
// well as after a language change.
void PrinterDetailsPanel::TranslateTexts(bool shown) {
    openCloseButton_->setToolTip(Text(shown ? QStringLiteral("131") : QStringLiteral("130")));
    detailsTitleLabel_->setText(Text(QStringLiteral("125")));
    for (int i = 0; i < 4; ++i) {
        captionLabels_[i]->setText(Text(QString::fromLatin1(kCaptionIds[i])) + QStringLiteral(" :"));
    }
    ribbonCaptionLabel_->setText(Text(QStringLiteral("129")) + QStringLiteral(" :"));
}

// Must follow TranslateTexts, because the captions are aligned by the direction of their new
// texts. The values are aligned in ShowPrinter, so a change of language needs that call too.
void PrinterDetailsPanel::TranslateLook(bool rightToLeft, bool shown) {
    IResourceManager* resources = servicesProvider_->GetResourceManager();
    // In a style sheet url() a backslash is an escape character, so the path needs forward
    // slashes.
    const QString image = ToForwardSlashes(
        resources->GetResource(IResourceManager::kImage,
                               Config(rightToLeft ? QStringLiteral("UIBgImageIDRtL") : QStringLiteral("UIBgImageID"))));
    // Both arguments go into one arg call, so a "%2" inside the path would not be replaced. The
    // QFrame selector also matches the labels, as QLabel derives from QFrame.
    setStyleSheet(
        QStringLiteral("QFrame{background-image: url(%1);background-position: top %2; background-origin: content; "
                       "background-repeat: none;}")
            .arg(image, rightToLeft ? QStringLiteral("right") : QStringLiteral("left")));
    // Left to right, the arrow points right when open and left when folded; right to left, it is
    // the reverse.
    openCloseButton_->setArrowType(rightToLeft == shown ? Qt::LeftArrow : Qt::RightArrow);
    QLabel* captions[] = {detailsTitleLabel_, captionLabels_[0], captionLabels_[1],
                          captionLabels_[2],  captionLabels_[3], ribbonCaptionLabel_};
    for (QLabel* caption : captions) {
        AlignText(caption, rightToLeft);
    }
}

} // namespace quillonUI1
