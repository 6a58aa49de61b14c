/*
 * Lets the user choose between LCD firmware and an LCD picture, and supplies the values the file
 * page needs for that choice. The combo box writes the choice to the shared FirmwareWizardData and
 * signals the page, which switches Next on or off. LcdFirmwareMember reads the same record
 * whenever it is called, so a changed choice takes effect at the next call without rebuilding the
 * file page.
 */
#include "UpdateChoicePage.h"

#include "../WzCommon/IResourceManager.h"
#include "../WzCommon/ITransversalServicesProvider.h"
#include "MainWizardFrameUI.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>

namespace wizard {

namespace {

// The step title of the update choice in Messages/Msg_xx.xml.
constexpr const char* kStepUpdateChoice = "72";

} // namespace

UpdateChoiceView::UpdateChoiceView(MainWizardFrameUI* frame, ITransversalServicesProvider* services)
    : QWidget(frame), services_(services) {
    title_ = new QLabel(this);
    QFont bold = title_->font();
    bold.setBold(true);
    bold.setPointSize(12);
    title_->setFont(bold);
    title_->setStyleSheet("color: red;");
    title_->setWordWrap(true);
    text1_ = new QLabel(this);
    text2_ = new QLabel(this);
    text3_ = new QLabel(this);
    for (QLabel* label : {text1_, text2_, text3_}) {
        label->setWordWrap(true);
        label->setMinimumWidth(405);
    }
    choice_ = new QComboBox(this);
    // Three empty entries fix the indexes 0 to 2. retranslateUI only sets the text of existing
    // items, so they must be there before it runs.
    choice_->addItems({QString(), QString(), QString()});
    choice_->setMinimumWidth(375);
    // QComboBox emits activated only when the user picks an entry, also when it is the same one
    // again. Index changes made by code do not reach the slot.
    connect(choice_, QOverload<int>::of(&QComboBox::activated), this, &UpdateChoiceView::UpdateComboBoxIndexChanged);
    auto* grid = new QGridLayout(this);
    grid->setSpacing(0);
    grid->setRowMinimumHeight(0, 20);
    grid->addWidget(title_, 1, 0);
    grid->setRowMinimumHeight(2, 26);
    grid->addWidget(text1_, 3, 0);
    grid->setRowMinimumHeight(4, 16);
    grid->addWidget(choice_, 5, 0, Qt::AlignLeft);
    grid->setRowMinimumHeight(6, 16);
    grid->addWidget(text2_, 7, 0);
    grid->addWidget(text3_, 9, 0, Qt::AlignBottom);
    grid->setRowStretch(8, 1);
    const bool rtl = services_ && services_->GetResourceManager() && services_->GetResourceManager()->IsRightToLeft();
    grid->setContentsMargins(rtl ? 0 : 10, 0, rtl ? 10 : 0, 0);
    if (frame) {
        connect(frame, &MainWizardFrameUI::refreshUI, this, &UpdateChoiceView::retranslateUI);
    }
}

QString UpdateChoiceView::Text(const QString& id) const {
    IResourceManager* resources = services_ ? services_->GetResourceManager() : nullptr;
    return resources ? resources->GetText(IResourceManager::kText, id) : QString();
}

void UpdateChoiceView::retranslateUI() {
    title_->setText(Text(kStepUpdateChoice));
    text1_->setText(Text("100"));
    choice_->setItemText(0, Text("101"));
    choice_->setItemText(1, Text("102"));
    choice_->setItemText(2, Text("103"));
    text2_->setText(Text("104"));
    text3_->setText(Text("105"));
}

// Stores the choice and drops the file path, so a file picked for one kind is not carried over to
// the other. Picking entry 2 sets updateType to 2, empties the path and enables Next; entry 0 sets
// 0 and disables it. Without an installed record only the signal goes out.
void UpdateChoiceView::UpdateComboBoxIndexChanged(int index) {
    FirmwareWizardData* data = FirmwareWizardData::Current();
    if (data) {
        data->firmwarePath.clear();
    }
    if (index == 0) {
        if (data) {
            data->updateType = 0;
        }
        emit updateSelected(false);
        return;
    }
    if (data) {
        data->updateType = choice_->currentIndex();
    }
    emit updateSelected(true);
}

// As page 2 of 4 it gets index 1, or 2 when the printer-selection page comes first.
UpdateChoicePage::UpdateChoicePage(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger,
                                   WizardContext* context)
    : FirmwarePage(frame, services, logger, context, u"Page2K", 2, 4, kStepUpdateChoice) {
    auto* view = new UpdateChoiceView(frame, services);
    view_ = view;
    connect(view, &UpdateChoiceView::updateSelected, this, &UpdateChoicePage::onSelectedUpdate);
    initActionPage();
}

void UpdateChoicePage::initActionPage() {
    FirmwarePage::initActionPage();
    FirmwareWizardData* data = FirmwareWizardData::Current();
    const int type = data ? data->updateType : 0;
    // Next depends on the stored type, so a choice made earlier keeps it enabled when the page is
    // initialised again.
    SetButtons(PageButtons::Step().NextEnabled(type == 1 || type == 2));
}

void UpdateChoicePage::onSelectedUpdate(bool selected) {
    setNextEnabled(selected);
}

// Nothing is sent to the printer here; the choice was already stored when the entry was picked.
bool UpdateChoicePage::applyAction() {
    LogStep(u"applyAction");
    emitActionComplete();
    return true;
}

FirmwareMember LcdFirmwareMember() {
    FirmwareWizardData* data = FirmwareWizardData::Current();
    // A missing record counts as firmware. With a record, only type 1 does, so type 0 gets the
    // picture values until a choice is made.
    const bool firmware = !data || data->updateType == 1;
    FirmwareMember member;
    // The same for both kinds, because FirmwareFilePage reads it only once, in its constructor,
    // when the choice may still change.
    member.className = u"Page3K";
    member.filter = firmware ? "(*.lcdfirm)" : "(*.lcdbmp)";
    member.captionId = kStepUpdateChoice;
    member.titleTextId = "91";
    member.text1Id = firmware ? "92" : "96";
    member.text2Id = firmware ? "94" : "97";
    member.buttonTextId = "93";
    member.noteTextId = "95";
    // A picture is given more time than firmware: 300 s against 120 s for the timeout, and 55 s
    // against 25 s for settling.
    member.timeoutMs = firmware ? 120000 : 300000;
    member.busyByte = 7;
    // Tests bit 1 of status byte 7: a value of 0x02 or 0x03 means busy, 0x01 does not.
    member.busyMask = 0x02;
    member.settleMs = firmware ? 25000 : 55000;
    return member;
}

} // namespace wizard
