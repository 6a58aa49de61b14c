/*
 * Builds and runs a small form with one text field and one button, either of which starts the same
 * action. The constructor reads texts and sizes from the parameter lists, BuildWidgets creates the
 * controls, and OnTranslateUI and OnRefreshSheet later fill in captions and enabled state, doing
 * nothing while there is no root widget. ButtonClicked sends the typed key as a request and, only
 * if that is accepted, a spool job. The refreshing_ flag keeps a refresh from starting the action.
 */
#include "PrintHeadRpl01SheetUIManager.h"

#include "DeviceActionSupport.h"
#include "RawSpoolJob.h"
#include "SheetFunctionRequest.h"
#include "SheetUIParameterNames.h"
#include "SheetUIParameters.h"
#include "SheetUIControls.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>

namespace {

constexpr const char16_t* kClass = u"PrintHeadRpl01SheetUIManager";
using sheetfunction::Expect;
using sheetfunction::Parameter;

} // namespace

PrintHeadRpl01SheetUIManager::PrintHeadRpl01SheetUIManager(ITransversalServicesProvider* context, QStringList* names,
                                                           QStringList* values)
    : DeviceActionSheetBase(context, kClass, sheetui::SheetUIParameters(names, values)) {
    const sheetui::SheetUIParameters parameters(names, values);
    buttonTextID_ = parameters.Text(sheetui::control::kButtonTextID);
    buttonMinWidth_ = parameters.Int(sheetui::control::kButtonMinWidth);
    // Filling starts at element 1, so the six texts occupy textID_[1] to textID_[6] and element 0
    // stays empty. The completeness check loops over the same range.
    parameters.Texts(sheetui::text::kTextID, textID_ + 1, 6);
    labelMinWidth_ = parameters.Int(sheetui::text::kLabelMinWidth);
    lineEditMinWidth_ = parameters.Int(sheetui::control::kLineEditMinWidth);
    areas_.Read(parameters);
}

PrintHeadRpl01SheetUIManager::~PrintHeadRpl01SheetUIManager() {
    LogDestructing();
    // This must come before the root widget is deleted: deleting the root also deletes its child
    // widgets, which would leave these two pointers dangling.
    sheetui::ActionAreas::DeleteUnplaced(textArea_, imageArea_);
    delete rootWidget_;
}

bool PrintHeadRpl01SheetUIManager::HasCompleteParameters() const {
    // An area's text id is required only when that area is switched on. With hasTextArea false an
    // empty textAreaID still passes, but one empty entry among the six texts fails the whole
    // check.
    bool complete = !buttonTextID_.isEmpty() && (!areas_.hasTextArea || !areas_.textAreaID.isEmpty()) &&
                    (!areas_.hasImageArea || !areas_.imageAreaID.isEmpty());
    for (int i = 1; i <= 6; ++i) {
        complete = complete && !textID_[i].isEmpty();
    }
    return complete;
}

void PrintHeadRpl01SheetUIManager::BuildWidgets() {
    const QString labelStyle = defaultTextColor_.isEmpty()
                                   ? QString()
                                   : QStringLiteral(" QLabel { color: ") + defaultTextColor_ + QStringLiteral("}");

    textArea_ = new QLabel();
    textArea_->setMinimumHeight(areas_.textAreaMinHeight);
    textArea_->setMinimumWidth(areas_.textAreaMinWidth);
    QSizePolicy textPolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Minimum);
    // With word wrap the label's height depends on its width, so the layout has to ask for the
    // height that fits the current width.
    textPolicy.setHeightForWidth(true);
    textArea_->setSizePolicy(textPolicy);
    textArea_->setAlignment(Qt::AlignCenter);
    textArea_->setWordWrap(true);
    textArea_->setStyleSheet(labelStyle);

    imageArea_ = areas_.MakeImageArea(context_);

    caption_ = new QLabel();
    caption_->setMinimumHeight(16);
    caption_->setMinimumWidth(labelMinWidth_);
    caption_->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    caption_->setStyleSheet(labelStyle);

    keyField_ = new QLineEdit();
    keyField_->setMaximumHeight(20);
    keyField_->setMinimumWidth(lineEditMinWidth_);
    keyField_->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
    ConnectAction(keyField_, &QLineEdit::returnPressed, &PrintHeadRpl01SheetUIManager::ButtonClicked);

    button_ = new QPushButton();
    button_->setMaximumHeight(23);
    // The configured width includes the side spacings, so they are taken off: 120 with 5 on each
    // side leaves 110 for the button.
    button_->setMinimumWidth(buttonMinWidth_ - leftSpacing_ - rightSpacing_);
    button_->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
    ConnectAction(button_, &QPushButton::clicked, &PrintHeadRpl01SheetUIManager::ButtonClicked);

    row_ = new QHBoxLayout();
    row_->setContentsMargins(0, 0, 0, 0);
    row_->setSpacing(0);
    row_->addWidget(caption_);
    row_->addSpacing(2);
    row_->addWidget(keyField_);

    layout_ = new QGridLayout();
    ApplySpacing(layout_);
    layout_->setSpacing(0);
    areas_.Place(layout_, textArea_, imageArea_);
    // Row 2 holds caption and field, row 3 is an empty gap of 5 pixels and row 4 holds the button;
    // both filled rows span all three columns.
    layout_->addLayout(row_, 2, 0, 1, 3, Qt::AlignTop);
    layout_->setRowMinimumHeight(3, 5);
    layout_->addWidget(button_, 4, 0, 1, 3, Qt::AlignVCenter);
    rootWidget_->setLayout(layout_);
    // Visibility is set after setLayout, which gives the placed widgets their parent. Showing a
    // label that has no parent would open it as a window of its own.
    textArea_->setVisible(areas_.hasTextArea);
    imageArea_->setVisible(areas_.hasImageArea);
}

void PrintHeadRpl01SheetUIManager::OnTranslateUI() {
    LogDebug(u"OnTranslateUI");
    if (rootWidget_ == nullptr) {
        return;
    }
    button_->setText(Tr(buttonTextID_));
    textArea_->setText(Tr(areas_.textAreaID));
    caption_->setText(Tr(textID_[1]) + QStringLiteral(" :"));
    ApplySpacing(layout_);
    if (sheetui::IsRightToLeft(context_)) {
        // The caption text must already be set, because its own direction decides here. Qt mirrors
        // AlignLeft for right-to-left text, so a translated caption and a left-to-right one both
        // end up at the right edge.
        caption_->setAlignment(caption_->text().isRightToLeft() ? Qt::AlignLeft : Qt::AlignRight);
    } else {
        caption_->setAlignment(Qt::AlignLeft);
    }
}

// The arguments are ignored and the state is worked out afresh on each call, which is why
// MainUIStateChanged can pass empty ones.
void PrintHeadRpl01SheetUIManager::OnRefreshSheet(bool, QString, int, QStringList) {
    LogDebug(u"OnRefreshSheet");
    if (rootWidget_ == nullptr) {
        return;
    }
    refreshing_ = true;
    const bool usable = active_ && sheetui::HasUserRight(context_, minUserRight_);
    for (QWidget* control : std::initializer_list<QWidget*>{textArea_, caption_, imageArea_, button_, keyField_}) {
        control->setEnabled(usable);
    }
    refreshing_ = false;
}

void PrintHeadRpl01SheetUIManager::MainUIStateChanged(bool) {
    OnRefreshSheet(false, QString(), 0, {});
}

void PrintHeadRpl01SheetUIManager::ButtonClicked() {
    if (refreshing_) {
        return;
    }
    const QString key = keyField_->text();
    if (key.isEmpty()) {
        return;
    }
    sheetui::ShowWait(context_, Tr(textID_[3]), Tr(textID_[4]));
    QString answer;
    // Acceptance needs both a successful request and an empty answer; any text in the answer
    // counts as a refusal. The && also makes sure the answer is looked at only after the request
    // has filled it.
    bool ok = sheetfunction::Request(this, value_, 2102,
                                     {sheetui::PrinterNameParameter(context_), Parameter(QStringLiteral("pkn"), key)},
                                     Expect::AnyText, &answer) &&
              answer.isEmpty();
    if (ok) {
        ok = SendRawSpoolJob();
    }
    // The wait display is taken down on success and failure alike, and before the warning, so the
    // two are not up together.
    sheetui::HideWait(context_);
    if (!ok) {
        sheetui::ShowWarning(context_, Tr(textID_[3]), Tr(textID_[5]), Tr(textID_[6]),
                             isMinResMode_ && isFixedMinResManaged_);
    }
}

bool PrintHeadRpl01SheetUIManager::SendRawSpoolJob() {
    // An empty command text still gives a complete framed job, just with nothing between the
    // card's start and end blocks.
    return rawjob::SendRawSpoolJob(context_, rawjob::FramedCard(QString()), textID_[2]);
}
