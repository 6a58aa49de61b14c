/*
 * Builds the six pages of the encoder test and runs the test itself. The views write the person's
 * choices straight into the shared WizardContext (reader name, station, test mode), and Page4K
 * reads them back when it runs. Its run drives the printer through an IMCommLayer, one text
 * command per card move, and after each move into the station asks the PC/SC reader whether the
 * card answers. The answers are counted in the context, where Page5UI shows them and Page5K judges
 * them. Helpers that fail have already reported the error and given up the layer, so their callers
 * just return.
 */
#include "SmartDuvoPages.h"

#include "../WzCommon/IResourceManager.h"
#include "../WzCommon/ITransversalServicesProvider.h"
#include "MainWizardFrameUI.h"
#include "PCSCDuvo.h"
#include "WizardContext.h"
#include "WizardSleep.h"
#include "WizardUtils.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace wizard {

namespace {

// Each page passes its own number, 1 to 6, together with this total; adding a page means raising
// it and renumbering those after it.
constexpr int kLastPage = 6;
constexpr int kRunCount = 10;
constexpr uint32_t kIntoStationTimeoutMs = 30000;
constexpr uint32_t kMoveTimeoutMs = 10000;
constexpr int kAfterMoveMs = 500;
constexpr int kAfterEjectMs = 1500;
constexpr int kCardByte = 4;
// Applied to byte 4 of the raw status: any of the low six bits set counts as a card present. 0x41
// gives 1, a card; 0x40 gives 0, none.
constexpr uint8_t kCardBits = 0x3F;
constexpr const char* kOk = "OK";

constexpr int kErrorLink = 4;
constexpr int kErrorRefused = 5;
constexpr int kErrorResults = 6;
constexpr int kErrorOpen = 7;
// Warning numbers are passed to emitWarningState and the error numbers above to Fail or
// emitErrorState, so the 7 here and the 7 of kErrorOpen are used separately.
constexpr int kWarningBeforeCard = 7;
constexpr int kWarningBeforeRun = 8;

} // namespace

// One card move of the test run: the command (none: the station the person chose), its time-out, the label
// logged for each way it can fail, and whether a refused move ejects the card.
struct Page4K::MoveStep {
    // Null makes RunMove ask StationCommand, since the station is known only at run time and these
    // tables are constants.
    const char* command;
    uint32_t timeoutMs;
    const char* writeFailed;
    const char* readFailed;
    const char* refused;
    bool ejectOnRefusal;
};

namespace {

using MoveStep = Page4K::MoveStep;

// One card at a time (the "several cards" run).
constexpr MoveStep kSomeIntoStation{nullptr, kIntoStationTimeoutMs, "Fail 1", "Fail 1", "Fail 2", true};
constexpr MoveStep kSomeEject{"Sce", kMoveTimeoutMs, "Fail 1", "Fail 1", "Fail 1", true};
constexpr const char* kSomeNoReader = "Fail 3";
// One card moved into the station and back, again and again (the "same card" run).
constexpr MoveStep kSameIntoStation{nullptr, kIntoStationTimeoutMs, "Fail 7", "Fail 1", "Fail 2", true};
// Sent between two passes, so the same card can enter the station again; the last pass is followed
// by kSameEnd instead.
constexpr MoveStep kSameBack{"Sib", kMoveTimeoutMs, "Fail 6", "Fail 4", "Fail 5", true};
// The one step that does not send the eject command after a refusal.
constexpr MoveStep kSameEnd{"Se", kMoveTimeoutMs, "Fail 10", "Fail 8", "Fail 9", false};
constexpr const char* kSameNoReader = "Fail 3";
// A single card (the "one card" run).
constexpr MoveStep kOneIntoStation{nullptr, kIntoStationTimeoutMs, "Fail 2", "Fail 3", "Fail 3", true};
constexpr MoveStep kOneEject{"Sce", kMoveTimeoutMs, "Fail 5", "Fail 6", "Fail 7", true};
constexpr const char* kOneNoReader = "Fail 4";

} // namespace

// ---- views

ColumnView::ColumnView(MainWizardFrameUI* frame, ITransversalServicesProvider* services, WizardContext* context)
    : QWidget(frame), services_(services), context_(context) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 20, 10, 0);
    if (frame) {
        // The slot is virtual, so the frame's signal reaches the override in Page2UI as well.
        connect(frame, &MainWizardFrameUI::refreshUI, this, &ColumnView::retranslateUI);
    }
}

// Gives an empty text when there are no services or no resource manager, so callers need no check
// of their own.
QString ColumnView::Text(const QString& id) const {
    IResourceManager* resources = services_ ? services_->GetResourceManager() : nullptr;
    return resources ? resources->GetText(IResourceManager::kText, id) : QString();
}

// The label stays blank here: its identifier is remembered in texts_ and retranslateUI fills in
// the words, at the start as well as after a language change.
QLabel* ColumnView::AddLabel(const QString& textId, bool red) {
    auto* label = new QLabel(this);
    label->setWordWrap(true);
    if (red) {
        QFont bold = label->font();
        bold.setWeight(75);
        bold.setPointSize(12);
        label->setFont(bold);
        label->setStyleSheet("color: red;");
    }
    layout()->addWidget(label);
    texts_.emplace_back(label, textId);
    return label;
}

// The id becomes the value stored in the context when the option is clicked, so it must match what
// Page4K tests for.
QRadioButton* ColumnView::AddOption(QButtonGroup* group, const QString& textId, int id) {
    auto* option = new QRadioButton(this);
    group->addButton(option, id);
    layout()->addWidget(option);
    texts_.emplace_back(option, textId);
    return option;
}

void ColumnView::retranslateUI() {
    IResourceManager* resources = services_ ? services_->GetResourceManager() : nullptr;
    const bool rtl = resources && resources->IsRightToLeft();
    for (const auto& t : texts_) {
        const QString text = Text(t.second);
        // texts_ holds plain QWidget pointers, so the cast finds out which kind of setText
        // applies; a widget of another kind would be left without text.
        if (auto* label = qobject_cast<QLabel*>(t.first)) {
            label->setText(text);
            // QLabel mirrors left and right for a text that itself reads right to left. In a
            // right-to-left language such a text therefore gets AlignLeft and any other text
            // AlignRight, and both end up at the right edge.
            label->setAlignment(!rtl ? Qt::AlignLeft : (text.isRightToLeft() ? Qt::AlignLeft : Qt::AlignRight));
        } else if (auto* button = qobject_cast<QRadioButton*>(t.first)) {
            button->setText(text);
        }
    }
}

Page2UI::Page2UI(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger*, WizardContext* context)
    : ColumnView(frame, services, context) {
    AddLabel("100", true);
    AddLabel("101");
    auto* row = new QHBoxLayout();
    combo_ = new QComboBox(this);
    combo_->setMinimumWidth(300);
    refresh_ = new QPushButton(this);
    refresh_->setMaximumSize(24, 24);
    row->addWidget(combo_);
    row->addWidget(refresh_);
    row->addStretch(1);
    static_cast<QVBoxLayout*>(layout())->addLayout(row);
    AddLabel("42");
    static_cast<QVBoxLayout*>(layout())->addStretch(1);
    // activated fires when the person picks an entry, not when the code refills the list, so
    // LoadReaders does not trigger the slot.
    connect(combo_, QOverload<int>::of(&QComboBox::activated), this, &Page2UI::PrinterComboBoxIndexChanged);
    connect(refresh_, &QPushButton::clicked, this, &Page2UI::ManageRefreshPushButton);
    LoadReaders();
}

// Rebuilds the list from scratch and drops the earlier choice: the stored reader name is cleared
// and Next is disabled through the signal. If PC/SC cannot be reached or has no reader, just the
// placeholder remains.
void Page2UI::LoadReaders() {
    names_.clear();
    combo_->clear();
    // Keeps index 0 for the placeholder; its words are set by the retranslateUI call below.
    combo_->addItem(QString());
    // Lives for this call alone, so the library and its context are released again once the names
    // are copied.
    PCSCDuvo pcsc;
    if (pcsc.Initialize()) {
        for (const std::string& name : pcsc.readerNames) {
            names_ << QString::fromStdString(name);
        }
    }
    combo_->addItems(names_);
    retranslateUI();
    context_->readerName.clear();
    emit printerSelected(false);
}

void Page2UI::retranslateUI() {
    ColumnView::retranslateUI();
    if (combo_->count() > 0) {
        combo_->setItemText(0, Text("102"));
    }
    refresh_->setToolTip(Text("43"));
    IResourceManager* resources = services_ ? services_->GetResourceManager() : nullptr;
    if (resources) {
        refresh_->setIcon(QIcon(BackslashesToSlashes(resources->GetText(IResourceManager::kImagePath, "50"))));
    }
}

void Page2UI::ManageRefreshPushButton() {
    LoadReaders();
}

void Page2UI::PrinterComboBoxIndexChanged(int index) {
    // Index 0 is the placeholder, so choosing it counts as choosing no reader.
    if (index <= 0) {
        context_->readerName.clear();
        emit printerSelected(false);
        return;
    }
    context_->readerName = combo_->itemText(index);
    emit printerSelected(true);
}

void Page2UI::onInitActionPageUI() {
    // Repeats the present state without changing it. Page2K asks for this each time it sets its
    // buttons, so a reader chosen earlier enables Next again.
    emit printerSelected(combo_->currentText() != Text("102"));
}

Page3UI::Page3UI(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger*, WizardContext* context)
    : ColumnView(frame, services, context), group_(new QButtonGroup(this)) {
    AddLabel("110", true);
    AddLabel("111");
    QRadioButton* first = AddOption(group_, "112", 0);
    QRadioButton* second = AddOption(group_, "113", 1);
    AddLabel("114");
    static_cast<QVBoxLayout*>(layout())->addStretch(1);
    first->setChecked(true);
    // setChecked does not raise idClicked, so the default has to be put into the context by hand;
    // later clicks go through RadioButtonClicked.
    context_->stationKind = second->isChecked() ? 1 : 0;
    connect(group_, &QButtonGroup::idClicked, this, &Page3UI::RadioButtonClicked);
}

void Page3UI::RadioButtonClicked(int id) {
    context_->stationKind = id;
}

Page4UI::Page4UI(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger*, WizardContext* context)
    : ColumnView(frame, services, context), group_(new QButtonGroup(this)) {
    AddLabel("120", true);
    AddLabel("121");
    QRadioButton* one = AddOption(group_, "122", 0);
    // The ids do not follow the order on screen. The id is the test mode: 0 one card, 1 the same
    // card again and again, 2 several cards.
    QRadioButton* ten = AddOption(group_, "124", 2);
    AddOption(group_, "123", 1);
    AddLabel("125");
    AddLabel("126");
    static_cast<QVBoxLayout*>(layout())->addStretch(1);
    one->setChecked(true);
    context_->testMode = one->isChecked() ? 0 : (ten->isChecked() ? 2 : 1);
    connect(group_, &QButtonGroup::idClicked, this, &Page4UI::RadioButtonClicked);
}

void Page4UI::RadioButtonClicked(int id) {
    context_->testMode = id;
}

Page5UI::Page5UI(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger*, WizardContext* context)
    : ColumnView(frame, services, context) {
    AddLabel("130", true);
    // Going over the addresses of the two members lets one loop create both fields, and the
    // address also tells which caption belongs to the row.
    for (QLineEdit** field : {&pass_, &fail_}) {
        auto* row = new QHBoxLayout();
        auto* label = new QLabel(this);
        // AddLabel would put the label straight into the column, but it belongs in the row beside
        // its field, so it is registered for translation here.
        texts_.emplace_back(label, field == &pass_ ? "131" : "132");
        *field = new QLineEdit(this);
        (*field)->setReadOnly(true);
        (*field)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        (*field)->setMaximumWidth(80);
        row->addWidget(label);
        row->addWidget(*field);
        row->addStretch(1);
        static_cast<QVBoxLayout*>(layout())->addLayout(row);
    }
    AddLabel("133");
    static_cast<QVBoxLayout*>(layout())->addStretch(1);
}

// Reads the counts on request, because the view can be built before the test has run.
void Page5UI::onInitActionPageUI() {
    pass_->setText(QString::number(context_->passCount));
    fail_->setText(QString::number(context_->failCount));
}

// ---- pages

Page1K::Page1K(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger,
               WizardContext* context)
    : PrinterPage(frame, services, logger, context, u"Page1K", 1, kLastPage, text::kStepIntroduction, text::kHelp) {
    view_ = new Page1UI(frame, services, logger, nullptr, context->selectPrinter ? 3 : 1);
    initActionPage();
}

void Page1K::initActionPage() {
    WizardActionPage::initActionPage();
    const bool withSelection = context_->selectPrinter;
    SetButtons(PageButtons::First(withSelection).WithHelp());
}

// Proves that the printer can be reached: opening it and reading one status is enough, and the
// status bytes themselves are not looked at.
bool Page1K::applyAction() {
    LogStep(u"applyAction");
    std::unique_ptr<IMCommLayer> layer = MakeLayer();
    if (!layer || !layer->Open(context_->printerName)) {
        LogStep(u"applyAction", "[Fail 1]");
        Fail(layer, kErrorLink, 0);
        return false;
    }
    uint8_t status[kRawStatusSize] = {};
    if (!layer->ReadStatus(status)) {
        LogStep(u"applyAction", "[Fail 2]");
        Fail(layer, kErrorLink, 0);
        return false;
    }
    LogStep(u"applyAction", "[Pass]");
    emitActionComplete();
    Release(layer);
    return true;
}

Page2K::Page2K(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger,
               WizardContext* context)
    : PrinterPage(frame, services, logger, context, u"Page2K", 2, kLastPage, text::kStepReader, text::kHelp) {
    auto* view = new Page2UI(frame, services, logger, context);
    view_ = view;
    connect(view, &Page2UI::printerSelected, this, &Page2K::onSelectedPrinter);
    connect(this, &Page2K::initActionPageUI, view, &Page2UI::onInitActionPageUI);
    // Comes after both connections, because it emits the signal that the view answers. The view's
    // own emission while it was being built came before anyone was connected.
    initActionPage();
}

void Page2K::initActionPage() {
    WizardActionPage::initActionPage();
    // Next starts disabled and the view's answer to the signal may enable it. In the reverse order
    // this call would wipe out that answer.
    SetButtons(PageButtons::Step().NextEnabled(false));
    emit initActionPageUI();
}

void Page2K::onSelectedPrinter(bool state) {
    setNextEnabled(state);
}

bool Page2K::applyAction() {
    LogStep(u"applyAction");
    emitActionComplete();
    return true;
}

Page3K::Page3K(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger,
               WizardContext* context)
    : InfoPage(frame, services, logger, context, u"Page3K", 3, kLastPage, text::kStepStation, text::kHelp,
               PageButtons::Step()) {
    // The view stores the choice in the context at every click, so the page has nothing to collect
    // when it is left.
    view_ = new Page3UI(frame, services, logger, context);
    initActionPage();
}

Page4K::Page4K(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger,
               WizardContext* context)
    : PrinterPage(frame, services, logger, context, u"Page4K", 4, kLastPage, text::kStepTest, text::kHelp) {
    warningNumber_ = pageIndex_;
    view_ = new Page4UI(frame, services, logger, context);
    initActionPage();
}

void Page4K::initActionPage() {
    WizardActionPage::initActionPage();
    SetButtons(PageButtons::Step());
}

const char* Page4K::StationCommand() const {
    return context_->stationKind == 0 ? "Sis" : "Sic";
}

// One command and its reply. The three failures are kept apart because RunMove logs a different
// label for each and may eject after a refusal.
Page4K::Move Page4K::Exchange(IMCommLayer& layer, const char* command, uint32_t timeoutMs) {
    if (!WriteCommand(layer, command, timeoutMs)) {
        return Move::WriteFailed;
    }
    char reply[kReplySize] = {};
    uint32_t read = 0;
    // One byte less than the buffer is offered, so the zero-filled array still ends in a zero byte
    // when the reply fills it.
    if (!layer.Read(reply, sizeof(reply) - 1, &read)) {
        return Move::ReadFailed;
    }
    // The whole reply has to match: "OK" is accepted, while "OK" followed by anything else counts
    // as refused.
    return std::string(reply) == kOk ? Move::Accepted : Move::Refused;
}

// The constant false lets a caller report and leave in a single return statement.
bool Page4K::Stop(std::unique_ptr<IMCommLayer>& layer, const char16_t* operation, const char* label, int errorId) {
    LogStep(operation, QString("[") + label + "]");
    Fail(layer, errorId, 0);
    return false;
}

std::unique_ptr<PCSCDuvo> Page4K::Reader() {
    auto pcsc = std::make_unique<PCSCDuvo>();
    if (!pcsc->Initialize()) {
        return nullptr;
    }
    return pcsc;
}

void Page4K::Count(bool answered) {
    // The conditional yields one of the two counters itself, not a copy, so the increment lands in
    // the context.
    ++(answered ? context_->passCount : context_->failCount);
}

int Page4K::checkEmptyDuvo(std::unique_ptr<IMCommLayer>& layer, int warningId) {
    LogStep(u"checkEmptyDuvo");
    uint8_t status[kRawStatusSize] = {};
    if (!layer->ReadStatus(status)) {
        LogStep(u"checkEmptyDuvo", "[Fail 1]");
        Fail(layer, kErrorRefused, 0);
        return 1;
    }
    // Despite the method's name, a bit set here means a card is present, and the run may go on.
    if ((status[kCardByte] & kCardBits) != 0) {
        LogStep(u"checkEmptyDuvo", "[Pass]");
        return 0;
    }
    // Cleared before the warning is raised, so an earlier answer cannot count. The new answer is
    // read right after the call, so it has to be set before emitWarningState returns.
    retry_ = false;
    emitWarningState(warningId, 0, QString(), QString(), true, QString(), QString());
    if (retry_) {
        LogStep(u"checkEmptyDuvo", "[Retry]");
        // The layer stays open here, unlike in the two cases giving 1, because the caller loops
        // and reads the status again through it.
        return 2;
    }
    LogStep(u"checkEmptyDuvo", "[Nok]");
    Release(layer);
    return 1;
}

// Turns the outcome of one exchange into the step's label and an error number. With
// kOneIntoStation a refusal sends "Sce", logs "[Fail 3]" and raises error 5, while a failed write
// logs "[Fail 2]" and raises error 4.
bool Page4K::RunMove(std::unique_ptr<IMCommLayer>& layer, const char16_t* operation, const MoveStep& step) {
    const char* label = nullptr;
    int errorId = kErrorLink;
    switch (Exchange(*layer, step.command ? step.command : StationCommand(), step.timeoutMs)) {
    case Move::Accepted:
        return true;
    case Move::WriteFailed:
        label = step.writeFailed;
        break;
    case Move::ReadFailed:
        label = step.readFailed;
        break;
    case Move::Refused:
        if (step.ejectOnRefusal) {
            // Must come before Stop, which gives up the layer. The result is ignored, since the
            // run ends with the refusal either way.
            Exchange(*layer, "Sce", kMoveTimeoutMs);
        }
        label = step.refused;
        errorId = kErrorRefused;
        break;
    }
    return Stop(layer, operation, label, errorId);
}

// A card that does not answer is a result, not a reason to stop: it adds to failCount and the run
// continues. The call gives false just when no PC/SC object could be set up.
bool Page4K::AskCard(std::unique_ptr<IMCommLayer>& layer, const char16_t* operation, const char* noReaderLabel) {
    // Leaves 500 ms between the end of the move and the first look at the reader.
    Sleep(kAfterMoveMs);
    // A new object for each card. It is destroyed on return, which closes the connection to the
    // card before the next move command is sent.
    std::unique_ptr<PCSCDuvo> pcsc = Reader();
    if (!pcsc) {
        Exchange(*layer, "Sce", kMoveTimeoutMs);
        return Stop(layer, operation, noReaderLabel, kErrorRefused);
    }
    Count(pcsc->Connect(context_->readerName.toStdString()));
    return true;
}

bool Page4K::testSomeCards(std::unique_ptr<IMCommLayer>& layer, int count) {
    LogStep(u"testSomeCards");
    for (int card = 0; card < count; ++card) {
        // Starts at 2, the retry code, so the check runs at least once and repeats for as long as
        // the person asks for another try.
        int check = 2;
        while (check == 2) {
            check = checkEmptyDuvo(layer, kWarningBeforeCard);
        }
        if (check != 0) {
            return false;
        }
        if (!RunMove(layer, u"testSomeCards", kSomeIntoStation) || !AskCard(layer, u"testSomeCards", kSomeNoReader) ||
            !RunMove(layer, u"testSomeCards", kSomeEject)) {
            return false;
        }
        // Waits 1500 ms after the eject before the next round looks for a card.
        Sleep(kAfterEjectMs);
    }
    LogStep(u"testSomeCards", "[Pass]");
    return true;
}

// Keeps one card in the printer for the whole run, so it checks for a card at no point itself and
// relies on the check in applyAction. A count of 10 gives ten moves into the station, nine back
// and one final move.
bool Page4K::testSameDuvo(std::unique_ptr<IMCommLayer>& layer, int count) {
    LogStep(u"testSameDuvo");
    for (int pass = 1; pass <= count; ++pass) {
        if (!RunMove(layer, u"testSameDuvo", kSameIntoStation) || !AskCard(layer, u"testSameDuvo", kSameNoReader)) {
            return false;
        }
        if (pass < count && !RunMove(layer, u"testSameDuvo", kSameBack)) {
            return false;
        }
    }
    if (!RunMove(layer, u"testSameDuvo", kSameEnd)) {
        return false;
    }
    LogStep(u"testSameDuvo", "[Pass]");
    return true;
}

bool Page4K::applyAction() {
    LogStep(u"applyAction");
    // Reset before anything can fail, so the results page cannot show the counts of an earlier
    // run.
    context_->passCount = 0;
    context_->failCount = 0;
    std::unique_ptr<IMCommLayer> layer = MakeLayer();
    if (!layer || !layer->Open(context_->printerName)) {
        return Stop(layer, u"applyAction", "Fail 1", kErrorOpen);
    }
    int check = 2;
    while (check == 2) {
        check = checkEmptyDuvo(layer, kWarningBeforeRun);
    }
    // checkEmptyDuvo has already given up the layer, whether it reported an error or the person
    // declined, so nothing is released here.
    if (check != 0) {
        return true;
    }
    if (context_->testMode == 0) {
        if (!RunMove(layer, u"applyAction", kOneIntoStation) || !AskCard(layer, u"applyAction", kOneNoReader) ||
            !RunMove(layer, u"applyAction", kOneEject)) {
            return false;
        }
        LogStep(u"applyAction", "[Pass 1]");
        // The layer is given up before completion is announced, so the printer is no longer held
        // when the wizard reacts.
        Release(layer);
        emitActionComplete();
        return true;
    }
    if (context_->testMode != 1 && context_->testMode != 2) {
        Release(layer);
        return true;
    }
    const bool same = context_->testMode == 1;
    // Each run asks the reader ten times when it gets to its end, so passCount and failCount then
    // add up to 10. On failure the helpers have released the layer already.
    if (same ? testSameDuvo(layer, kRunCount) : testSomeCards(layer, kRunCount)) {
        LogStep(u"applyAction", same ? "[Pass 3]" : "[Pass 2]");
        Release(layer);
        emitActionComplete();
    }
    return true;
}

Page5K::Page5K(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger,
               WizardContext* context)
    : PrinterPage(frame, services, logger, context, u"Page5K", 5, kLastPage, text::kStepResults, text::kHelp) {
    auto* view = new Page5UI(frame, services, logger, context);
    view_ = view;
    // Connected before initActionPage, whose signal makes the view fill in its two fields.
    connect(this, &Page5K::initActionPageUI, view, &Page5UI::onInitActionPageUI);
    initActionPage();
}

void Page5K::initActionPage() {
    WizardActionPage::initActionPage();
    SetButtons(PageButtons::First());
    emit initActionPageUI();
}

void Page5K::startAction() {
    LogStep(u"startAction");
    // A single card without an answer is enough for the error: nine passes and one failure still
    // raise kErrorResults.
    if (context_->failCount == 0) {
        LogStep(u"startAction", "[Pass]");
        emitActionComplete();
        return;
    }
    LogStep(u"startAction", "[Fail]");
    emitErrorState(kErrorResults, 0, false, Text(text::kHelpMore), QString());
}

Page6K::Page6K(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger,
               WizardContext* context)
    : InfoPage(frame, services, logger, context, u"Page6K", 6, kLastPage, text::kStepEnd, text::kHelp,
               PageButtons::Closing()) {
    view_ = new Page6UI(frame, services, logger, nullptr, 2);
    initActionPage();
}

} // namespace wizard
