/*
 * Lays out the printer list and turns a choice in it into the printer fields of the shared
 * context. The constructor builds widgets and layouts, then LoadSettings fills the combo and
 * leaves no printer chosen; the refresh button runs that same path again. A user's choice goes to
 * PrinterComboBoxIndexChanged, which writes the context first and emits its signals afterwards, so
 * that receivers can read the new values. The frame's refreshUI renews just texts, icon, margins
 * and alignment and leaves the choice alone.
 */
#include "Page0UI.h"

#include "IResourceManager.h"
#include "ITransversalServicesProvider.h"
#include "MainWizardFrameUI.h"
#include "WizardContext.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

namespace wizard {

Page0UI::Page0UI(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger,
                 WizardContext* context)
    : QWidget(frame), logger_(logger), services_(services), context_(context), frame_(frame) {
    heading_ = new QLabel(this);
    heading_->setMinimumSize(410, 40);
    heading_->setWordWrap(true);
    heading_->setStyleSheet("color: red;");
    QFont bold = heading_->font();
    bold.setBold(true);
    bold.setPointSize(12);
    heading_->setFont(bold);
    upper_ = new QLabel(this);
    upper_->setMinimumSize(405, 16);
    upper_->setWordWrap(true);
    lower_ = new QLabel(this);
    lower_->setMinimumSize(405, 32);
    lower_->setWordWrap(true);
    combo_ = new QComboBox(this);
    combo_->setMinimumWidth(375);
    combo_->setMaximumHeight(22);
    refresh_ = new QPushButton(this);
    refresh_->setFixedSize(24, 24);
    // Keeps Enter in a dialog from pressing this button, which would discard the chosen printer.
    refresh_->setAutoDefault(false);
    refresh_->setDefault(false);

    comboRow_ = new QGridLayout();
    comboRow_->setContentsMargins(0, 0, 0, 0);
    comboRow_->setSpacing(0);
    comboRow_->addWidget(combo_, 0, 0);
    comboRow_->setColumnMinimumWidth(1, 5);
    comboRow_->addWidget(refresh_, 0, 2);
    comboRow_->setColumnStretch(3, 1);
    inner_ = new QGridLayout();
    inner_->addWidget(upper_, 0, 0);
    inner_->setRowMinimumHeight(1, 2);
    inner_->addLayout(comboRow_, 2, 0);
    inner_->setRowMinimumHeight(3, 192);
    inner_->addWidget(lower_, 4, 0);
    inner_->setRowStretch(5, 1);
    outer_ = new QGridLayout(this);
    outer_->setSpacing(0);
    outer_->setRowMinimumHeight(0, 20);
    outer_->addWidget(heading_, 1, 0);
    outer_->setRowMinimumHeight(2, 26);
    outer_->addLayout(inner_, 3, 0);
    outer_->setRowStretch(4, 1);

    // The activated signal comes from user action alone, so clearing and filling the combo in
    // LoadSettings does not run the handler. Picking the current entry again does run it.
    connect(combo_, QOverload<int>::of(&QComboBox::activated), this, &Page0UI::PrinterComboBoxIndexChanged);
    connect(refresh_, &QPushButton::clicked, this, &Page0UI::ManageRefreshPushButton);
    // Has to follow the widgets and layouts, since it calls retranslateUI, which uses the labels,
    // the button, outer_ and inner_.
    LoadSettings();
    if (frame_) {
        connect(frame_, &MainWizardFrameUI::refreshUI, this, &Page0UI::retranslateUI);
    }
}

QString Page0UI::Text(const QString& id) const {
    IResourceManager* resources = services_ ? services_->GetResourceManager() : nullptr;
    return resources ? resources->GetText(IResourceManager::kText, id) : QString();
}

void Page0UI::LoadSettings() {
    printers_.clear();
    combo_->clear();
    // Index 0 is a placeholder, not a printer. It must be added before retranslateUI runs, which
    // gives it its text.
    combo_->addItem(QString());
    GetSupportedPrinters(printers_, true, true, frame_ ? frame_->GetDriverTypes() : DriverMap());
    for (auto it = printers_.constBegin(); it != printers_.constEnd(); ++it) {
        combo_->addItem(it.key());
    }
    retranslateUI();
    // An empty name stands for no choice; the driver fields of the context keep their earlier
    // values.
    context_->printerName.clear();
    emit printerSelected(false);
}

void Page0UI::ManageRefreshPushButton() {
    LoadSettings();
}

void Page0UI::PrinterComboBoxIndexChanged(int index) {
    if (index <= 0) {
        context_->printerName.clear();
        emit printerSelected(false);
        return;
    }
    context_->printerName = combo_->itemText(index);
    // The combo's text is the key into printers_, and the driver type found there is in turn the
    // key into the frame's tables. The numeric fields become 0 when there is no frame or no match.
    context_->driverType = printers_.value(context_->printerName, 0);
    context_->cleaningType = frame_ ? frame_->GetCleaningTypes().value(context_->driverType, 0) : 0;
    context_->forceEntry = frame_ ? frame_->GetForceEntries().value(context_->driverType, 0) : 0;
    context_->forceEntryCmd = frame_ ? frame_->GetForceEntryCmds().value(context_->driverType) : QString();
    if (frame_ && frame_->GetStepTree()) {
        // Two neighbouring steps depend on the cleaning type: top-level items 4 and 5 with
        // selectPrinter set, otherwise 3 and 4. The flag is written both ways, so changing from a
        // printer of type 1 to another enables them again. An item the tree does not have is
        // skipped.
        const int first = context_->selectPrinter ? 4 : 3;
        for (int i = first; i <= first + 1; ++i) {
            if (QTreeWidgetItem* item = frame_->GetStepTree()->topLevelItem(i)) {
                item->setDisabled(context_->cleaningType == 1);
            }
        }
    }
    emit SpecialRefreshUI();
    emit printerSelected(true);
}

void Page0UI::retranslateUI() {
    heading_->setText(Text("90"));
    upper_->setText(Text("40"));
    lower_->setText(Text("42"));
    if (combo_->count() > 0) {
        combo_->setItemText(0, Text("41"));
    }
    refresh_->setToolTip(Text("43"));
    IResourceManager* resources = services_ ? services_->GetResourceManager() : nullptr;
    if (resources) {
        refresh_->setIcon(QIcon(BackslashesToSlashes(resources->GetText(IResourceManager::kImagePath, "50"))));
    }
    const bool rtl = resources && resources->IsRightToLeft();
    // The indents change sides with the reading direction: 10 and 5 pixels on the left, or on the
    // right for a right-to-left language.
    outer_->setContentsMargins(rtl ? 0 : 10, 0, rtl ? 10 : 0, 0);
    inner_->setContentsMargins(rtl ? 0 : 5, 0, rtl ? 5 : 0, 0);
    // QLabel mirrors AlignLeft for right-to-left text, so such text already lands on the right. In
    // a right-to-left language a label whose text still runs left to right needs AlignRight to get
    // there. The answer depends on the label's text, so the texts must be set first.
    const auto horizontal = [rtl](QLabel* label) {
        return !rtl ? Qt::AlignLeft : (label->text().isRightToLeft() ? Qt::AlignLeft : Qt::AlignRight);
    };
    heading_->setAlignment(horizontal(heading_) | Qt::AlignTop);
    upper_->setAlignment(horizontal(upper_));
    lower_->setAlignment(horizontal(lower_) | Qt::AlignBottom);
}

} // namespace wizard
