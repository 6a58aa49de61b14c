/*
 * Drives a lamination run: checks that a laminator is fitted, takes the number of cards, laminates
 * them one at a time and closes. The spin box writes the count to the shared WizardContext, and
 * Page2K::laminating reads it there. Its checkpoints go through Check, which reads the status,
 * lets FirstCondition pick a finding and hands that to Warn. Their int results steer the loops: 0
 * goes on, 1 ends the run, 2 repeats the checkpoint or the card. The printer link travels as a
 * unique_ptr by reference, because a failing step may give it up.
 */
#include "LaminatorPages.h"

#include "../WzCommon/IResourceManager.h"
#include "../WzCommon/ITransversalServicesProvider.h"
#include "../WzCommon/IWaitDialogHelperManager.h"
#include "MainWizardFrameUI.h"
#include "WizardContext.h"
#include "WizardSleep.h"

#include <QGridLayout>
#include <QLabel>
#include <QSpinBox>

#include <chrono>

namespace wizard {

namespace {

constexpr const char* kInsertCommand = "Si";
constexpr const char* kLaminateCommand = "Se";
// Sent between two attempts at a card, when the run goes on; the plain form below is sent when the
// run is being given up.
constexpr const char* kClearLaminatorCommand = "Scs;l";
constexpr const char* kCleanCommand = "Scs";
constexpr const char* kOk = "OK";
constexpr uint32_t kInsertTimeoutMs = 5000;
constexpr uint32_t kLaminateTimeoutMs = 300000;
constexpr uint32_t kCleanTimeoutMs = 30000;
constexpr int kPauseMs = 2000;
constexpr int kPollMs = 500;

constexpr int kErrorOpen = 3;
constexpr int kErrorNoLaminator = 4;
constexpr int kErrorLink = 17;
constexpr int kErrorRefused = 18;

// The byte numbers here and in the tables index the raw status array filled by ReadStatus.
constexpr int kCardByte = 4;
constexpr uint8_t kCardReady = 0x02;
constexpr int kLaminatorByte = 17;
constexpr uint8_t kLaminatorFitted = 0x08;
constexpr uint8_t kLaminating = 0x02;
constexpr int kModeByte = 18;
// While this bit is set, the next card is fed only after the current one is finished; while it is
// clear, the next card is fed during lamination.
constexpr uint8_t kControlledMode = 0x40;

// One testable status bit, with the name used in the log and the warning shown to the user. The
// name also selects special handling in Warn, so renaming a row changes behaviour there.
struct ConditionRow {
    int byte;
    uint8_t mask;
    // False turns the test round: the row then holds while the bit is clear, as for the card that
    // is not ready.
    bool whenSet;
    const char* name;
    int warningId;
};

// The conditions of each checkpoint in the order they are tested; the first that holds is reported.
const ConditionRow kBeforeLamination[] = {
    {kCardByte, kCardReady, false, "INF_DUVO_PRINT", 6},
    {22, 0x10, true, "DEF_LAMI_HOPPER_FULL", 13},
    {22, 0x40, true, "DEF_LAMI_COVER_OPEN", 11},
    {22, 0x08, true, "DEF_LAMINATE_UNSUPPORTED", 10},
    {22, 0x20, true, "DEF_LAMINATE_END", 9},
    {22, 0x80, true, "DEF_NO_LAMINATE", 7},
    {21, 0x40, true, "INF_LAMINATE_UNKNOWN", 8},
    {18, 0x80, true, "INF_LAMI_TEMP_NOT_READY", 12},
};
// Order decides when several bits are set: byte 23 = 0x30 matches the first two rows and is
// reported as warning 15, not 14.
const ConditionRow kAfterLamination[] = {
    {23, 0x20, true, "ERR_LAMI_MECHANICAL", 15},  {23, 0x10, true, "ERR_LAMINATE_END", 14},
    {23, 0x40, true, "ERR_LAMINATE", 5},          {23, 0x08, true, "ERR_LAMI_COVER_OPEN", 20},
    {23, 0x80, true, "ERR_LAMI_TEMPERATURE", 16},
};

// Returns the first matching row. With byte 4 = 0x02 and byte 22 = 0x50 the card row is passed
// over, the 0x10 row matches and warning 13 is returned; the open cover (0x40) shows up only in a
// later test.
template <size_t N> CheckpointCondition FirstOf(const ConditionRow (&rows)[N], const uint8_t* status) {
    for (const ConditionRow& row : rows) {
        if (((status[row.byte] & row.mask) != 0) == row.whenSet) {
            return {row.name, row.warningId};
        }
    }
    // An empty condition has no name, which Check takes as a pass.
    return {};
}

} // namespace

// Works on the status bytes alone, without touching the link, so the tables can be tested with a
// plain array. The array must reach at least to byte 23.
CheckpointCondition FirstCondition(Checkpoint checkpoint, const uint8_t* status) {
    switch (checkpoint) {
    case Checkpoint::Warranty:
        // A required cleaning outranks the warranty question: byte 6 = 0x41 gives warning 21, not
        // 22.
        if ((status[6] & 0x01) != 0) {
            return {"INF_CLEANING_REQUIRED", 21};
        }
        // Bit 0x80 suppresses the warning: byte 6 = 0x40 gives warning 22, 0xC0 gives none.
        if ((status[6] & 0x40) != 0 && (status[6] & 0x80) == 0) {
            return {"INF_CLEAN_OUTWARRANTY", 22};
        }
        return {};
    case Checkpoint::BeforeLamination:
        return FirstOf(kBeforeLamination, status);
    case Checkpoint::AfterLamination:
        return FirstOf(kAfterLamination, status);
    }
    return {};
}

// ---- card count view

Page2UI::Page2UI(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger,
                 WizardContext* context)
    : QWidget(frame), logger_(logger), services_(services), context_(context), frame_(frame) {
    heading_ = new QLabel(this);
    QFont bold = heading_->font();
    bold.setWeight(75);
    bold.setPointSize(12);
    heading_->setFont(bold);
    heading_->setMinimumSize(410, 40);
    heading_->setWordWrap(true);
    heading_->setStyleSheet("color: red;");
    upper_ = new QLabel(this);
    upper_->setMinimumSize(405, 32);
    upper_->setWordWrap(true);
    spin_ = new QSpinBox(this);
    spin_->setMaximumHeight(20);
    spin_->setMinimumWidth(100);
    // The lower bound keeps 0 out of the box, so a count taken from it asks for at least one card.
    spin_->setRange(1, 9999);
    spin_->setValue(1);
    lower_ = new QLabel(this);
    lower_->setMinimumSize(405, 32);
    lower_->setWordWrap(true);

    spinGrid_ = new QGridLayout();
    spinGrid_->addWidget(spin_, 0, 0);
    spinGrid_->setColumnMinimumWidth(1, 5);
    spinGrid_->setColumnStretch(3, 1);
    middle_ = new QGridLayout();
    middle_->addWidget(upper_, 0, 0);
    middle_->addLayout(spinGrid_, 2, 0);
    middle_->addWidget(lower_, 4, 0);
    middle_->setRowMinimumHeight(1, 2);
    middle_->setRowMinimumHeight(3, 192);
    middle_->setRowStretch(5, 1);
    outer_ = new QGridLayout(this);
    outer_->addWidget(heading_, 1, 0);
    outer_->addLayout(middle_, 3, 0);
    outer_->setRowMinimumHeight(0, 20);
    outer_->setRowMinimumHeight(2, 25);
    outer_->setRowStretch(4, 1);

    // Connected after the range and start value are set, so building the view does not overwrite
    // the count in the context.
    connect(spin_, QOverload<int>::of(&QSpinBox::valueChanged), this, &Page2UI::onTextEdited);
    if (frame_) {
        connect(frame_, &MainWizardFrameUI::refreshUI, this, &Page2UI::retranslateUI);
    }
}

// Gives an empty string when there are no services or no resource manager, so the view can be
// built without them.
QString Page2UI::Text(const QString& id) const {
    IResourceManager* resources = services_ ? services_->GetResourceManager() : nullptr;
    return resources ? resources->GetText(IResourceManager::kText, id) : QString();
}

void Page2UI::onTextEdited() {
    if (spin_->value() > 0) {
        // Stored at each change, not on Next: the run reads duvoCount from the context and does
        // not ask the view.
        context_->duvoCount = spin_->value();
        emit cardsnumberSelected(true);
    } else {
        emit cardsnumberSelected(false);
    }
}

void Page2UI::onInitActionPageUI() {
    spin_->setValue(context_->duvoCount);
    // setValue emits valueChanged only when the number really changes, so the state is also sent
    // explicitly to bring the Next button in line.
    emit cardsnumberSelected(spin_->value() != 0);
}

void Page2UI::retranslateUI() {
    heading_->setText(Text(text::kStepCards));
    upper_->setText(Text("100"));
    lower_->setText(Text("101"));
    IResourceManager* resources = services_ ? services_->GetResourceManager() : nullptr;
    const bool rtl = resources && resources->IsRightToLeft();
    // The margins are given as physical left and right, so they are swapped by hand to stay on the
    // side where the text starts.
    middle_->setContentsMargins(rtl ? 0 : 5, 0, rtl ? 5 : 0, 0);
    outer_->setContentsMargins(rtl ? 0 : 10, 0, rtl ? 10 : 0, 0);
    const auto horizontal = [rtl](const QString& text) {
        // In a right-to-left layout Qt mirrors these flags: AlignLeft puts right-to-left text at
        // the right edge, and AlignRight puts other text, such as the number in the spin box, at
        // the left edge.
        return !rtl ? Qt::AlignLeft : (text.isRightToLeft() ? Qt::AlignLeft : Qt::AlignRight);
    };
    heading_->setAlignment(horizontal(heading_->text()) | Qt::AlignTop);
    upper_->setAlignment(horizontal(upper_->text()) | Qt::AlignTop);
    spinGrid_->setAlignment(spin_, horizontal(spin_->text()) | Qt::AlignVCenter);
    lower_->setAlignment(horizontal(lower_->text()) | Qt::AlignBottom);
}

// ---- laminator check

Page1K::Page1K(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger,
               WizardContext* context)
    : CleaningFamilyPage(frame, services, logger, context, u"Page1K", 1, 3,
                         context->selectPrinter ? text::kStepLaminatorCheck : text::kSelectionTitle, text::kHelp) {
    // The introduction is the same for every printer type (the common pages).
    view_ = new Page1UI(frame, services, logger, nullptr, context->selectPrinter ? 19 : 1);
    initActionPage();
}

void Page1K::initActionPage() {
    WizardActionPage::initActionPage();
    SetFirstPageFlags();
}

bool Page1K::applyAction() {
    LogStep(u"applyAction");
    uint8_t status[kRawStatusSize] = {};
    // The link is opened for this check only; the lamination page opens its own.
    std::unique_ptr<IMCommLayer> layer = OpenWithStatus(status, {kErrorOpen, 0}, {kErrorOpen, 0});
    if (!layer || !Require(layer, (status[kLaminatorByte] & kLaminatorFitted) != 0, kErrorNoLaminator)) {
        // True is returned on failure as well, so the result does not tell whether the check
        // passed; only a pass reaches emitActionComplete.
        return true;
    }
    LogStep(u"applyAction", "[Pass]");
    emitActionComplete();
    Release(layer);
    return true;
}

// ---- lamination run

Page2K::Page2K(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger,
               WizardContext* context, int waitLimitSeconds)
    : CleaningFamilyPage(frame, services, logger, context, u"Page2K", 2, 3, text::kStepCards, text::kHelp),
      waitLimitMs_(waitLimitSeconds * 1000) {
    warningNumber_ = pageIndex_;
    auto* view = new Page2UI(frame, services, logger, context);
    view_ = view;
    // This first call comes before the connections below, so its initActionPageUI signal does not
    // reach the view; signals from later calls do.
    initActionPage();
    connect(view, &Page2UI::cardsnumberSelected, this, &Page2K::onCardsnumberSelected);
    connect(this, &Page2K::initActionPageUI, view, &Page2UI::onInitActionPageUI);
}

void Page2K::initActionPage() {
    WizardActionPage::initActionPage();
    // Next keeps the state it had, and the signal that follows lets the view correct it from its
    // count.
    SetButtons(PageButtons::Step().NextEnabled(isNextEnabled()));
    emit initActionPageUI();
}

void Page2K::onCardsnumberSelected(bool state) {
    setNextEnabled(state);
}

// Shows the card in work, for example "(2/5)" for the second of five. Without the wait dialog
// service the run goes on with no progress text.
void Page2K::SetProgress() {
    auto* wait =
        services_ ? static_cast<IWaitDialogHelperManager*>(services_->GetService(kWaitDialogServiceName)) : nullptr;
    if (wait) {
        wait->SetText(Text("20") + " (" + QString::number(currentCard_) + "/" + QString::number(context_->duvoCount) +
                      ")");
    }
}

// Tries to bring the printer back to a clean state when a run is given up. The result is 1 whether
// or not the command worked, so callers can pass it on as "stop". An empty layer is accepted,
// since an earlier failure may already have given up the link.
int Page2K::cleanPrinterLaminator(std::unique_ptr<IMCommLayer>& layer) {
    LogStep(u"cleanPrinterLaminator");
    if (!layer) {
        return 1;
    }
    std::string reply;
    const Exchange sent = SendCommand(*layer, kCleanCommand, kCleanTimeoutMs, &reply);
    if (sent != Exchange::Done) {
        LogStep(u"cleanPrinterLaminator", sent == Exchange::WriteFailed ? "[Fail 1]" : "[Fail 2]");
        // A failed exchange gives up the link; Warn looks at the layer afterwards to learn of
        // this.
        Release(layer);
    }
    return 1;
}

// Feeds one card. A completed exchange counts as success and the reply text is not examined;
// otherwise the printer is cleaned, error 17 is raised and the run stops.
int Page2K::insertDuvo(std::unique_ptr<IMCommLayer>& layer) {
    LogStep(u"insertDuvo", "[insert card]");
    std::string reply;
    const Exchange sent = SendCommand(*layer, kInsertCommand, kInsertTimeoutMs, &reply);
    if (sent == Exchange::Done) {
        return 0;
    }
    LogStep(u"insertDuvo", sent == Exchange::WriteFailed ? "[Fail 1]" : "[Fail 2]");
    cleanPrinterLaminator(layer);
    Fail(layer, kErrorLink, 0);
    return 1;
}

// Shows a warning and turns the answer into a result: 2 to test the checkpoint again, 0 to go on
// in spite of the finding, 1 to stop.
int Page2K::Warn(const CheckpointCondition& condition, const char16_t* operation, std::unique_ptr<IMCommLayer>& layer,
                 const QString& printerName) {
    // The link is not held while the user reads the warning.
    layer->Close();
    // Cleared before the dialog, so an answer that leaves it alone counts as cancel.
    retry_ = false;
    emitWarningState(condition.warningId, 0, "37", "38", true, QString(), QString());
    // Both answers need the link again: a retry reads the status or feeds a card, and a cancel
    // sends the cleaning command.
    if (!layer->Open(printerName)) {
        emitErrorState(kErrorLink, 0, true, QString(), QString());
        return 1;
    }
    const QString name = QString::fromLatin1(condition.name);
    if (retry_) {
        LogStep(operation, "[Retry " + name + "]");
        // The one condition that the wizard mends itself: it feeds a card and waits 2 s, so the
        // repeated test can find the card ready.
        if (name == "INF_DUVO_PRINT") {
            if (insertDuvo(layer) != 0) {
                return 1;
            }
            Sleep(kPauseMs);
        } else if (name == "INF_CLEAN_OUTWARRANTY") {
            LogStep(operation, "[Pass, warranty void]");
            // Accepting the loss of warranty must not lead to another test: the same status bits
            // would bring up the same warning again.
            return 0;
        }
        return 2;
    }
    LogStep(operation, "[Cancel " + name + "]");
    const int result = cleanPrinterLaminator(layer);
    // The cancel itself is no error, but a link lost while cleaning is reported.
    if (!layer) {
        emitErrorState(kErrorLink, 0, true, QString(), QString());
    }
    return result;
}

// Common body of the three checkpoints; a result of 2 comes only from Warn, after the user chose
// to retry.
int Page2K::Check(Checkpoint checkpoint, const char16_t* operation, std::unique_ptr<IMCommLayer>& layer,
                  const QString& printerName) {
    LogStep(operation);
    uint8_t status[kRawStatusSize] = {};
    if (!layer->ReadStatus(status)) {
        LogStep(operation, checkpoint == Checkpoint::AfterLamination ? "[Fail 1]" : "[Fail]");
        // A status that cannot be read says nothing about the laminator, so this stops the run
        // with error 17 instead of counting as a pass.
        const int result = cleanPrinterLaminator(layer);
        Fail(layer, kErrorLink, 0);
        return result;
    }
    const CheckpointCondition condition = FirstCondition(checkpoint, status);
    if (!condition.name) {
        LogStep(operation, "[Pass]");
        return 0;
    }
    return Warn(condition, operation, layer, printerName);
}

int Page2K::checkFlagsForWarranty(std::unique_ptr<IMCommLayer>& layer, const QString& printerName) {
    return Check(Checkpoint::Warranty, u"checkFlagsForWarranty", layer, printerName);
}

int Page2K::checkFlagsBeforeLamination(std::unique_ptr<IMCommLayer>& layer, const QString& printerName) {
    return Check(Checkpoint::BeforeLamination, u"checkFlagsBeforeLamination", layer, printerName);
}

int Page2K::checkFlagsAfterLamination(std::unique_ptr<IMCommLayer>& layer, const QString& printerName) {
    return Check(Checkpoint::AfterLamination, u"checkFlagsAfterLamination", layer, printerName);
}

int Page2K::RunFailure(std::unique_ptr<IMCommLayer>& layer, const char* tag, int errorId) {
    LogStep(u"laminating", QString("[") + tag + "]");
    // Cleaning comes before Fail because it still needs the link.
    cleanPrinterLaminator(layer);
    Fail(layer, errorId, 0);
    return 1;
}

// Repeats the warranty checkpoint until it passes or stops, and feeds a card only after a pass. A
// 0 therefore means that a card has been fed.
int Page2K::WarrantyThenInsert(std::unique_ptr<IMCommLayer>& layer, const QString& printerName, const char* tag) {
    int result = 2;
    while (result == 2) {
        SetProgress();
        LogStep(u"laminating", QString("[") + tag + "]");
        result = checkFlagsForWarranty(layer, printerName);
    }
    if (result != 0) {
        // The link is released on a stop; applyAction releases it once more on its way out.
        Release(layer);
        return result;
    }
    return insertDuvo(layer);
}

// Runs the whole batch and returns 0 only when duvoCount cards have passed. A card is fed before
// the loop, so each pass begins with one already on its way; later cards are fed either during
// lamination or after it, depending on the controlled mode bit.
int Page2K::laminating(std::unique_ptr<IMCommLayer>& layer, const QString& printerName) {
    LogStep(u"laminating");
    LogStep(u"laminating", "[start lamination process]");
    currentCard_ = 1;
    bool pause = true;
    int result = WarrantyThenInsert(layer, printerName, "checkpoint for warranty (initial)");
    if (result != 0) {
        return result;
    }
    uint8_t status[kRawStatusSize] = {};
    while (currentCard_ <= context_->duvoCount) {
        // Gives a freshly fed card 2 s to arrive. The wait is skipped when the card was fed while
        // the previous one was being laminated.
        if (pause) {
            Sleep(kPauseMs);
        }
        do {
            SetProgress();
            LogStep(u"laminating", "[checkpoint before lamination]");
            result = checkFlagsBeforeLamination(layer, printerName);
        } while (result == 2);
        if (result != 0) {
            LogStep(u"laminating", "[stop lamination process 1]");
            return 1;
        }
        LogStep(u"laminating", "[execute lamination]");
        std::string reply;
        uint32_t count = 0;
        const Exchange sent = SendCommand(*layer, kLaminateCommand, kLaminateTimeoutMs, &reply, &count);
        if (sent == Exchange::WriteFailed) {
            return RunFailure(layer, "Fail 1", kErrorLink);
        }
        // A zero count is treated as a lost link (error 17); only a reply with other text than OK
        // reaches error 18 below.
        if (sent == Exchange::ReadFailed || count == 0) {
            return RunFailure(layer, "Fail 2", kErrorLink);
        }
        if (reply != kOk) {
            return RunFailure(layer, "Fail 3", kErrorRefused);
        }
        pause = false;
        if (!layer->ReadStatus(status)) {
            return RunFailure(layer, "Fail 4", kErrorLink);
        }
        // Outside controlled mode the next card is fed while this one is laminated. With three
        // cards this happens during cards 1 and 2; card 3 has no successor and takes the other
        // branch.
        if ((status[kModeByte] & kControlledMode) == 0 && currentCard_ < context_->duvoCount) {
            LogStep(u"laminating", "[not in controlled mode]");
            result = WarrantyThenInsert(layer, printerName, "checkpoint for warranty (not in controlled mode)");
            if (result != 0) {
                return result;
            }
        } else {
            pause = true;
        }
        LogStep(u"laminating", "[wait end of lamination]");
        // The laminator may never report its end: the wait is bounded, then handled as a lost printer.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitLimitMs_);
        // Polls twice a second until the laminating bit clears. The sleep comes first, so the bit
        // is not read until 500 ms after the wait begins.
        do {
            Sleep(kPollMs);
            // The deadline is tested before the bit, so a poll that finishes too late fails even
            // if lamination has just ended.
            if (!layer->ReadStatus(status) || std::chrono::steady_clock::now() >= deadline) {
                return RunFailure(layer, "Fail 5", kErrorLink);
            }
        } while ((status[kLaminatorByte] & kLaminating) != 0);
        LogStep(u"laminating", "[checkpoint after lamination]");
        result = checkFlagsAfterLamination(layer, printerName);
        if (result == 1) {
            LogStep(u"laminating", "[stop lamination process 2]");
            return 1;
        }
        if (result == 2) {
            SetProgress();
            LogStep(u"laminating", "[retry, clear laminator error only]");
            // Warn has reopened the link by now. The card number is not advanced, so the same
            // number is laminated again with another card.
            const Exchange cleared = SendCommand(*layer, kClearLaminatorCommand, kCleanTimeoutMs, &reply);
            if (cleared == Exchange::WriteFailed) {
                return RunFailure(layer, "Fail 6", kErrorLink);
            }
            if (cleared == Exchange::ReadFailed) {
                return RunFailure(layer, "Fail 7", kErrorLink);
            }
        } else {
            LogStep(u"laminating", "[lamination process for current card pass]");
            // The only place where the count advances, so duvoCount means cards that passed, not
            // attempts.
            ++currentCard_;
        }
        // Read afresh, because the feeding decision below needs the mode as it is after
        // lamination.
        if (!layer->ReadStatus(status)) {
            return RunFailure(layer, "Fail 8", kErrorLink);
        }
        // In controlled mode the next card is fed only now. After the third of three cards
        // currentCard_ is 4, so nothing more is fed; after a retry it is unchanged and a
        // replacement is fed.
        if ((status[kModeByte] & kControlledMode) != 0 && currentCard_ <= context_->duvoCount) {
            result = WarrantyThenInsert(layer, printerName, "checkpoint for warranty");
            if (result != 0) {
                return result;
            }
        }
    }
    return 0;
}

bool Page2K::applyAction() {
    LogStep(u"applyAction");
    // One copy serves the whole run, so Warn reopens the link to the printer the run began with.
    const QString printerName = context_->printerName;
    uint8_t status[kRawStatusSize] = {};
    std::unique_ptr<IMCommLayer> layer = OpenWithStatus(status, {kErrorOpen, 0}, {kErrorLink, 0});
    if (!layer) {
        return true;
    }
    if (laminating(layer, printerName) == 0) {
        LogStep(u"applyAction", "[Pass]");
        // The link is given up before completion is announced, so whatever reacts to the signal
        // does not find it still held.
        Release(layer);
        emitActionComplete();
    } else {
        Release(layer);
        // A stopped run leaves the wizard instead of returning to the card count; errors were
        // already raised where they occurred.
        emit exitWizard();
    }
    return true;
}

// ---- closing page

Page3K::Page3K(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger,
               WizardContext* context)
    : PrinterPage(frame, services, logger, context, u"Page3K", 3, 3, text::kStepEnd, text::kHelp) {
    view_ = new Page3UI(frame, services, logger, nullptr, 2);
    initActionPage();
}

void Page3K::initActionPage() {
    WizardActionPage::initActionPage();
    SetButtons(PageButtons::Last());
}

// Needs no printer link: finishing the last page only reports completion.
bool Page3K::applyAction() {
    LogStep(u"applyAction");
    emitActionComplete();
    return true;
}

} // namespace wizard
