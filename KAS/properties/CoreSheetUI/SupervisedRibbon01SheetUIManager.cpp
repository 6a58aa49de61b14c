/*
 * Shows what the printer's service reports about its ribbon, as four text lines and a bar for the
 * remainder, with a button to read it again. Initialize builds the widgets, OnTranslateUI fills in
 * titles and captions, and ReadRibbonInformation fills in the values both at a refresh and on a
 * click. Only the click shows a wait dialog, reports failure in a box and may ask the service to
 * reload the driver settings. Replies pass through value_, and refreshing_ makes the button ignore
 * clicks during a refresh.
 */
#include "SupervisedRibbon01SheetUIManager.h"

#include "DeviceActionSupport.h"
#include "IPrinterItemHelperManager.h"
#include "SheetFunctionRequest.h"
#include "SheetUIParameterNames.h"
#include "SheetUIParameters.h"
#include "SheetUIMessageBoxes.h"
#include "SheetUIControls.h"

#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace {

constexpr const char16_t* kClass = u"SupervisedRibbon01SheetUIManager";

// Request keys of the ribbon sheet.
const QString kIsAtStart = QStringLiteral("isAtStart");
const QString kForceUIRibbonMode = QStringLiteral("forceUIRibbonMode");
const QString kUIRibbonModeValue = QStringLiteral("uiRibbonModeValue");
// Reads the ribbon's data; the next request asks for the driver settings to be reloaded and is
// sent only after a successful read from the button.
constexpr int kRefreshSupRibbon = 1003;
constexpr int kRefreshSettings = 1004;
// The user needs this right for the button to be enabled; the ribbon's data is read and shown
// without it.
constexpr uint32_t kAdministerRight = 0x4;
constexpr int kButtonSize = 24;

} // namespace

SupervisedRibbon01SheetUIManager::SupervisedRibbon01SheetUIManager(ITransversalServicesProvider* context,
                                                                   QStringList* names, QStringList* values)
    : SheetUIManagerBase(context, kClass) {
    const sheetui::SheetUIParameters parameters(names, values);
    ReadLayoutParameters(parameters);
    isMinResMode_ = parameters.Bool(sheetui::layout::kIsMinResMode);
    isFixedMinResManaged_ = parameters.Bool(sheetui::layout::kIsFixedMinResManaged);
    // By index: 0 is the title, 1 to 5 the captions, 6 the button's tip, 7, 8 and 11 the failure
    // box, 9 and 10 the wait dialog.
    parameters.Texts(sheetui::text::kTextID, textIDs_, 12);
    // The member's initial value is passed along as the fallback for a page that names no image.
    imageID_ = parameters.Text(sheetui::image::kImageID, imageID_);
    label1MinWidth_ = parameters.Int(sheetui::text::kLabel1MinWidth);
    label2MinWidth_ = parameters.Int(sheetui::text::kLabel2MinWidth);
    internalLeftSpacing_ = parameters.Int(sheetui::layout::kInternalLeftSpacing);
}

SupervisedRibbon01SheetUIManager::~SupervisedRibbon01SheetUIManager() {
    LogDestructing();
    // Takes the layouts and the widgets placed in them along, as they are its children. Deleting
    // null does nothing if the UI was not built.
    delete rootWidget_;
}

bool SupervisedRibbon01SheetUIManager::Initialize() {
    return InitializeOnce([this] {
        // All twelve texts are required. One empty identifier makes the initialization fail before
        // any widget exists, and GetWidget then has nothing to return.
        for (const QString& id : textIDs_) {
            if (id.isEmpty()) {
                return false;
            }
        }
        // Keeps a repeated run from building a second widget tree over the first.
        if (rootWidget_ == nullptr) {
            CreateUI();
        }
        return true;
    });
}

void SupervisedRibbon01SheetUIManager::CreateUI() {
    rootWidget_ = sheetui::MakeTopWidget(minWidth_, hasFixedSize_);

    button_ = new QPushButton();
    button_->setObjectName(QStringLiteral("Button"));
    button_->setMinimumSize(kButtonSize, kButtonSize);
    button_->setMaximumSize(kButtonSize, kButtonSize);
    button_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    button_->setAutoDefault(false);
    button_->setDefault(false);
    IResourceManager* resources = context_ != nullptr ? context_->GetResourceManager() : nullptr;
    // Without a resource manager the button has no icon but still works, and its tip still names
    // it.
    if (resources != nullptr) {
        button_->setIcon(QIcon(resources->GetResource(IResourceManager::kImage, imageID_)));
    }
    button_->setStyleSheet(QString());
    sheetui::ConnectAction(button_, &QPushButton::clicked, this, &SupervisedRibbon01SheetUIManager::ButtonClicked);

    const QString labelStyle = defaultTextColor_.isEmpty()
                                   ? QString()
                                   : QStringLiteral(" QLabel { color: ") + defaultTextColor_ + QStringLiteral("}");
    titleLabel_ = new QLabel();
    titleLabel_->setObjectName(QStringLiteral("TitleLabel"));
    QFont bold;
    bold.setBold(true);
    titleLabel_->setFont(bold);
    // The width left beside the button: the 2 is the gap added in the header row. With a minimum
    // width of 300 and margins of 10, this gives 300 - 10 - 10 - 24 - 2 = 254.
    titleLabel_->setMinimumWidth(minWidth_ - leftSpacing_ - rightSpacing_ - kButtonSize - 2);
    titleLabel_->setMinimumHeight(16);
    titleLabel_->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    titleLabel_->setWordWrap(true);
    titleLabel_->setStyleSheet(labelStyle);
    // One caption more than there are value labels: the fifth stands beside the progress bar.
    for (int i = 0; i < 5; ++i) {
        captionLabels_[i] = new QLabel();
        captionLabels_[i]->setObjectName(QStringLiteral("CaptionLabel%1").arg(i + 1));
        captionLabels_[i]->setMinimumHeight(16);
        captionLabels_[i]->setMinimumWidth(label1MinWidth_);
        captionLabels_[i]->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
        captionLabels_[i]->setWordWrap(true);
        captionLabels_[i]->setStyleSheet(labelStyle);
    }
    for (int i = 0; i < 4; ++i) {
        valueLabels_[i] = new QLabel();
        valueLabels_[i]->setObjectName(QStringLiteral("ValueLabel%1").arg(i + 1));
        valueLabels_[i]->setMinimumHeight(16);
        valueLabels_[i]->setMinimumWidth(label2MinWidth_);
        valueLabels_[i]->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Minimum);
        valueLabels_[i]->setWordWrap(true);
        valueLabels_[i]->setStyleSheet(labelStyle);
    }
    progressBar_ = new QProgressBar();
    progressBar_->setObjectName(QStringLiteral("ProgressBar"));
    progressBar_->setMaximumHeight(10);
    progressBar_->setMinimumWidth(label2MinWidth_);
    progressBar_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    progressBar_->setRange(0, 100);
    progressBar_->setStyleSheet(defaultTextColor_.isEmpty() ? QString()
                                                            : QStringLiteral(" QProgressBar { color: ") +
                                                                  defaultTextColor_ + QStringLiteral("}"));

    headerRow_ = new QHBoxLayout();
    headerRow_->setContentsMargins(0, 0, 0, 0);
    headerRow_->setSpacing(0);
    headerRow_->addWidget(titleLabel_);
    headerRow_->addStretch(0);
    headerRow_->addSpacing(2);
    headerRow_->addWidget(button_);

    grid_ = new QGridLayout();
    grid_->setSpacing(0);
    // The header spans all four columns: 0 is the indent, 1 the captions, 2 a gap of 3 pixels, 3
    // the values, which take the spare width.
    grid_->addLayout(headerRow_, 0, 0, 1, 4);
    grid_->setRowMinimumHeight(1, 2);
    for (int i = 0; i < 4; ++i) {
        // Captions and values use the even rows 2, 4, 6 and 8, and the odd row after each is a 4
        // pixel gap. The bar therefore goes in row 10; another line would have to move it.
        grid_->addWidget(captionLabels_[i], 2 + 2 * i, 1, Qt::AlignTop | Qt::AlignLeft);
        grid_->addWidget(valueLabels_[i], 2 + 2 * i, 3);
        grid_->setRowMinimumHeight(3 + 2 * i, 4);
    }
    grid_->addWidget(captionLabels_[4], 10, 1, Qt::AlignVCenter | Qt::AlignLeft);
    grid_->addWidget(progressBar_, 10, 3, Qt::AlignVCenter | Qt::AlignLeft);
    grid_->setColumnMinimumWidth(0, internalLeftSpacing_);
    grid_->setColumnMinimumWidth(2, 3);
    grid_->setColumnStretch(3, 1);
    rootWidget_->setLayout(grid_);
    ApplySpacing(grid_);
}

// Left, vertically centred; in a right-to-left language right unless the label's own text runs right to left.
void SupervisedRibbon01SheetUIManager::AlignLabel(QLabel* label) {
    // Reads the label's current text, so call it again whenever the text or the language changes.
    const bool left = !sheetui::IsRightToLeft(context_) || label->text().isRightToLeft();
    label->setAlignment((left ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
}

// The remaining ribbon's bar and its caption, shown or hidden together: no caption stands beside nothing.
void SupervisedRibbon01SheetUIManager::ShowRemaining(bool shown) {
    progressBar_->setVisible(shown);
    captionLabels_[4]->setVisible(shown);
}

QWidget* SupervisedRibbon01SheetUIManager::GetWidget() {
    return rootWidget_;
}

void SupervisedRibbon01SheetUIManager::OnTranslateUI() {
    LogDebug(u"OnTranslateUI");
    if (rootWidget_ == nullptr) {
        return;
    }
    const QString caption = QStringLiteral(" :");
    titleLabel_->setText(sheetui::Text(context_, textIDs_[0]) + caption);
    for (int i = 0; i < 5; ++i) {
        // Caption i uses text i + 1, because text 0 is the title.
        captionLabels_[i]->setText(sheetui::Text(context_, textIDs_[i + 1]) + caption);
    }
    // The button shows an icon alone and the bar no text of its own: what a screen reader calls them.
    const QString tip = sheetui::Text(context_, textIDs_[6]);
    button_->setToolTip(tip);
    button_->setAccessibleName(tip);
    // The same text as the fifth caption, without the colon.
    progressBar_->setAccessibleName(sheetui::Text(context_, textIDs_[5]));
    ApplySpacing(grid_);
    AlignLabel(titleLabel_);
    for (QLabel* label : captionLabels_) {
        AlignLabel(label);
    }
    // The value texts do not change here, but the language's direction may have, so they are
    // aligned again too.
    for (QLabel* label : valueLabels_) {
        AlignLabel(label);
    }
}

// Returns true when the reply had the entries it needs and the reload, if one was due, succeeded.
// isAtStart is true for a refresh and false for the button; it is sent to the service and also
// rules out the reload.
bool SupervisedRibbon01SheetUIManager::ReadRibbonInformation(bool isAtStart) {
    QString answer;
    if (!sheetfunction::Request(this, value_, kRefreshSupRibbon,
                                {sheetui::PrinterNameParameter(context_),
                                 {kIsAtStart, isAtStart ? QStringLiteral("1") : QStringLiteral("0")}},
                                sheetfunction::Expect::Entries, &answer)) {
        // Leaves before any label is touched, so the values shown earlier stay on the sheet.
        return false;
    }
    const sheetfunction::EntryList fields = sheetfunction::ReadEntryList(answer);
    // A missing entry yields an empty text, so an incomplete reply blanks that line instead of
    // failing the read.
    auto field = [&fields](const char* key) {
        QString text;
        fields.Find(QLatin1String(key), &text);
        return text;
    };
    QString ribbonMode;
    if (!fields.Find(QStringLiteral("9"), &ribbonMode)) {
        // A reply without entry "9" counts as mode "0" and so causes no reload.
        ribbonMode = QStringLiteral("0");
    }
    QString supervised;
    // Entry "1" decides the layout and is the one entry a supervised ribbon cannot do without. A
    // text that is no number counts as 0, that is, not supervised.
    bool result = fields.Find(QStringLiteral("1"), &supervised);
    if (result && supervised.toInt(nullptr, 10) != 0) {
        valueLabels_[0]->setText(field("3"));
        valueLabels_[1]->setText(field("4"));
        // The display order differs from the order of the keys: the third line shows entry "6" and
        // the fourth entry "5".
        valueLabels_[2]->setText(field("6"));
        valueLabels_[3]->setText(field("5"));
        // Only an exact "0" hides the bar; a missing entry "7" leaves it shown.
        if (field("7") == QLatin1String("0")) {
            ShowRemaining(false);
        } else {
            // With "8" = "45" the bar stands at 45 percent. A missing or non-numeric entry gives
            // 0, and QProgressBar ignores a value outside its range of 0 to 100, keeping the
            // previous one.
            progressBar_->setValue(field("8").toInt(nullptr, 10));
            ShowRemaining(true);
        }
    } else if (result) {
        QString line;
        // Without supervision, entry "3" is the only line and is required. The other lines are
        // cleared only once it is found, so a failure does not leave the sheet half updated.
        result = fields.Find(QStringLiteral("3"), &line);
        if (result) {
            valueLabels_[0]->setText(line);
            for (int i = 1; i < 4; ++i) {
                valueLabels_[i]->clear();
            }
            ShowRemaining(false);
        }
    }
    // The new texts may run in another direction than the ones they replace.
    for (QLabel* label : valueLabels_) {
        AlignLabel(label);
    }
    // Reloads only after a read from the button with mode exactly "1", so refreshing the sheet
    // does not set off a reload.
    if (result && !isAtStart && ribbonMode == QLatin1String("1")) {
        // The service reloads the driver settings and answers with an empty text.
        QString reloadAnswer;
        const bool answered =
            sheetfunction::Request(this, value_, kRefreshSettings,
                                   {{kForceUIRibbonMode, QStringLiteral("1")}, {kUIRibbonModeValue, ribbonMode}},
                                   sheetfunction::Expect::AnyText, &reloadAnswer);
        // A reply with any text in it counts as a failure, and ButtonClicked then shows the
        // warning although the labels already hold the new values.
        result = answered && reloadAnswer.isEmpty();
    }
    // Both replies have been used by now, so nothing old is left for the next request.
    value_.clear();
    return result;
}

void SupervisedRibbon01SheetUIManager::OnRefreshSheet(bool, QString, int, QStringList) {
    LogDebug(u"OnRefreshSheet");
    if (rootWidget_ == nullptr) {
        return;
    }
    shownRefresh_.Run(rootWidget_, [this] { RefreshFromPrinter(); });
}

void SupervisedRibbon01SheetUIManager::RefreshFromPrinter() {
    // Set for the whole read, so a click arriving meanwhile does not start a second one.
    refreshing_ = true;
    button_->setEnabled(dialogUsable_ && sheetui::HasUserRight(context_, kAdministerRight));
    // The result is dropped on purpose of the flow: a refresh that fails shows no box and leaves
    // the user to press the button.
    ReadRibbonInformation(true);
    refreshing_ = false;
}

void SupervisedRibbon01SheetUIManager::ButtonClicked() {
    if (refreshing_) {
        return;
    }
    sheetui::ShowWait(context_, sheetui::Text(context_, textIDs_[9]), sheetui::Text(context_, textIDs_[10]));
    const bool done = ReadRibbonInformation(false);
    // Closed whatever the result, and before the warning box opens.
    sheetui::HideWait(context_);
    if (!done) {
        sheetui::ShowWarningBox(sheetui::PrinterName(context_) + QStringLiteral(" - ") +
                                    sheetui::Text(context_, textIDs_[8]),
                                sheetui::Text(context_, textIDs_[7]), sheetui::Text(context_, textIDs_[11]),
                                isMinResMode_ && isFixedMinResManaged_);
    }
}

void SupervisedRibbon01SheetUIManager::OnChangeMainUIState(bool state) {
    LogDebug(u"OnChangeMainUIState");
    // Only stored: the button takes on the new state at the next RefreshFromPrinter.
    dialogUsable_ = state;
}

void SupervisedRibbon01SheetUIManager::OnSetValue(QString value) {
    LogDebug(u"OnSetValue");
    // ReadRibbonInformation hands this member to both of its requests.
    value_ = value;
}
