/*
 * Shows one label holding an HTML link, which Qt opens with the system's handler when it is
 * clicked. Initialize builds the label without any text, and OnTranslateUI writes the link, so the
 * sheet stays blank until it has been translated once. The first text gives the target, with the
 * driver type filled in, and the second gives the words to click.
 */
#include "HtmlLink01SheetUIManager.h"

#include "DeviceActionSupport.h"
#include "SheetUIUtilities.h"
#include "IAppConfigManager.h"
#include "IPrinterItemHelperManager.h"
#include "SheetUIParameterNames.h"
#include "SheetUIParameters.h"
#include "SheetUIControls.h"

#include <QFont>
#include <QGridLayout>
#include <QLabel>

namespace {
constexpr const char16_t* kClass = u"HtmlLink01SheetUIManager";
}

HtmlLink01SheetUIManager::HtmlLink01SheetUIManager(ITransversalServicesProvider* context, QStringList* names,
                                                   QStringList* values)
    : EditorSheetUIBase(context, kClass) {
    const sheetui::SheetUIParameters parameters(names, values);
    topSpacing_ = parameters.Int(sheetui::layout::kTopSpacing);
    bottomSpacing_ = parameters.Int(sheetui::layout::kBottomSpacing);
    leftSpacing_ = parameters.Int(sheetui::layout::kLeftSpacing);
    rightSpacing_ = parameters.Int(sheetui::layout::kRightSpacing);
    minWidth_ = parameters.Int(sheetui::layout::kMinWidth);
    // Unlike the spacings, this one passes a default: the size is fixed unless the parameter says
    // otherwise.
    hasFixedSize_ = parameters.Bool(sheetui::layout::kHasFixedSize, true);
    textID1_ = parameters.NumberedText(sheetui::text::kTextID, 1);
    textID2_ = parameters.NumberedText(sheetui::text::kTextID, 2);
}

HtmlLink01SheetUIManager::~HtmlLink01SheetUIManager() {
    LogDestructing();
    delete topWidget_;
}

bool HtmlLink01SheetUIManager::Initialize() {
    return InitializeOnce([this] {
        // Both the target and the visible words are needed; without either one no widget is built.
        if (textID1_.isEmpty() || textID2_.isEmpty()) {
            return false;
        }
        if (topWidget_ == nullptr) {
            topWidget_ = sheetui::MakeTopWidget(minWidth_, hasFixedSize_);
            linkLabel_ = new QLabel();
            linkLabel_->setObjectName(QStringLiteral("LinkLabel"));
            // The label fills what the side spacings leave of the sheet: with a minimum width of
            // 300 and spacings of 10 and 10 it is at least 280 wide.
            linkLabel_->setMinimumWidth(minWidth_ - leftSpacing_ - rightSpacing_);
            linkLabel_->setFixedHeight(16);
            linkLabel_->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
            QFont font;
            // This is the label's base font; the link's words carry their own size of 8pt in the
            // HTML set by OnTranslateUI.
            font.setPointSize(7);
            linkLabel_->setFont(font);
            linkLabel_->setAlignment(Qt::AlignCenter);
            // With this set the label opens the target by itself, so no slot is connected for the
            // click.
            linkLabel_->setOpenExternalLinks(true);
            linkLabel_->setStyleSheet(QString());
            layout_ = new QGridLayout();
            layout_->setSpacing(0);
            ApplySpacing(layout_);
            layout_->addWidget(linkLabel_, 0, 0, Qt::AlignCenter);
            topWidget_->setLayout(layout_);
            linkLabel_->show();
        }
        return true;
    });
}

void HtmlLink01SheetUIManager::OnTranslateUI() {
    LogDebug(u"OnTranslateUI");
    if (topWidget_ == nullptr) {
        return;
    }
    IAppConfigManager* config = context_ != nullptr ? context_->GetAppConfigManager() : nullptr;
    auto* item = sheetui::PrinterItem(context_);
    QString replacement;
    if (config != nullptr) {
        // The type is 0 when there is no printer item, and also when its text is not a decimal
        // number, since toInt then returns 0.
        const int driverType = item != nullptr ? item->GetDriverTypeID().toInt(nullptr, 10) : 0;
        // The folder and the configured path are joined as they are, with no separator put between
        // them.
        replacement = sheetui::LookupValueForDriverType(
            driverType, config->GetAppDirPath() + config->GetConfigValue(QStringLiteral("DrvTypePath")),
            config->GetConfigValue(QStringLiteral("IDDefDrvType")));
    }
    // Without a configuration manager the replacement is still empty at this point.
    const QString target = sheetui::ExpandDriverTypePlaceholder(sheetui::Text(context_, textID1_), replacement);
    // The whole markup is rebuilt from the current texts, so calling this again after a language
    // or printer change leaves nothing of the former link.
    linkLabel_->setText(QStringLiteral("<p align=\"center\" style=\"margin-top:0px; margin-bottom:0px; "
                                       "margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px;\">"
                                       "<a href=\"") +
                        target +
                        QStringLiteral("\"><span style=\" font-size:8pt; text-decoration: underline; "
                                       "color:#0000ff;\">") +
                        sheetui::Text(context_, textID2_) + QStringLiteral("</span></a></p>"));
    ApplySpacing(layout_);
}
