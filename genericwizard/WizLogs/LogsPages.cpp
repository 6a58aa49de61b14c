/*
 * Lets the user choose how the debug-log switches are set and writes them to the machine's
 * registry. Page3UI keeps the choice in the shared WizardContext as logChoice, and Page3K reads it
 * back in applyAction when the step is carried out. The switch names and levels come from a
 * settings file with numbered entries: entry 2 holds the count, and switch k takes entries 2k+1
 * and 2k+2. The other pages only display a document.
 */
#include "LogsPages.h"

#include "../WzCommon/IResourceManager.h"
#include "../WzCommon/ITransversalServicesProvider.h"
#include "MainWizardFrameUI.h"
#include "WizardContext.h"
#include "WizardUtils.h"

#include <platform/Registry.h>

#include <QButtonGroup>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

namespace wizard {

namespace {

constexpr const char* kConfigKey = "DebugConfig";
constexpr const char* kConfigFile = "Config1.xml";
constexpr const char* kCountEntry = "2";
constexpr const char* kSwitchKey = "Software\\Kyvern Duvo Printer";
constexpr int kErrorWrite = 4;
constexpr int kLastPage = 4;

} // namespace

Page3UI::Page3UI(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger*, WizardContext* context)
    : QWidget(frame), services_(services), context_(context) {
    title_ = new QLabel(this);
    QFont bold = title_->font();
    bold.setWeight(75);
    bold.setPointSize(12);
    title_->setFont(bold);
    title_->setStyleSheet("color: red;");
    title_->setWordWrap(true);
    upper_ = new QLabel(this);
    upper_->setWordWrap(true);
    levels_ = new QRadioButton(this);
    zeros_ = new QRadioButton(this);
    lower_ = new QLabel(this);
    lower_->setWordWrap(true);
    group_ = new QButtonGroup(this);
    // The button ids are the values stored in logChoice, so applyAction's comparison with 1
    // depends on them.
    group_->addButton(levels_, 1);
    group_->addButton(zeros_, 0);
    levels_->setChecked(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 20, 10, 0);
    layout->addWidget(title_);
    layout->addSpacing(20);
    layout->addWidget(upper_);
    layout->addSpacing(10);
    layout->addWidget(levels_);
    layout->addWidget(zeros_);
    layout->addSpacing(10);
    layout->addWidget(lower_);
    layout->addStretch(1);
    connect(group_, &QButtonGroup::idClicked, this, &Page3UI::RadioButtonClicked);
    // idClicked reports user clicks and not setChecked, so the preselected choice has to be stored
    // here; otherwise a user who just presses Next would get whatever logChoice held before.
    context_->logChoice = group_->id(levels_);
    if (frame) {
        connect(frame, &MainWizardFrameUI::refreshUI, this, &Page3UI::retranslateUI);
    }
}

QString Page3UI::Text(const QString& id) const {
    IResourceManager* resources = services_ ? services_->GetResourceManager() : nullptr;
    return resources ? resources->GetText(IResourceManager::kText, id) : QString();
}

void Page3UI::RadioButtonClicked(int id) {
    context_->logChoice = id;
}

// The constructor leaves the texts unset; this slot fills them in, and runs again on each
// refreshUI from the frame.
void Page3UI::retranslateUI() {
    title_->setText(Text("100"));
    upper_->setText(Text("101"));
    lower_->setText(Text("102"));
    levels_->setText(Text("103"));
    zeros_->setText(Text("104"));
}

Page1K::Page1K(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger,
               WizardContext* context)
    : InfoPage(frame, services, logger, context, u"Page1K", 1, kLastPage,
               context->selectPrinter ? text::kStepIntroduction : text::kSelectionTitle, text::kHelp,
               PageButtons::First(context->selectPrinter).WithHelp()) {
    // Document 4 goes with a preceding printer selection, document 1 with a start where this page
    // comes first; the title passed above follows the same condition.
    view_ = new Page1UI(frame, services, logger, nullptr, context->selectPrinter ? 4 : 1);
    initActionPage();
}

Page2K::Page2K(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger,
               WizardContext* context)
    : InfoPage(frame, services, logger, context, u"Page2K", 2, kLastPage, text::kStepDebugLogs, text::kHelpMore,
               PageButtons::Step().WithHelp()) {
    view_ = new Page2UI(frame, services, logger, nullptr, 2);
    initActionPage();
}

Page3K::Page3K(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger,
               WizardContext* context)
    : PrinterPage(frame, services, logger, context, u"Page3K", 3, kLastPage, text::kStepLogChoice, text::kHelp),
      frame_(frame) {
    view_ = new Page3UI(frame, services, logger, context);
    initActionPage();
}

void Page3K::initActionPage() {
    WizardActionPage::initActionPage();
    SetButtons(PageButtons::Step());
}

// Returns true on failure as well: the outcome travels through emitActionComplete or
// emitErrorState, not through the return value.
bool Page3K::applyAction() {
    LogStep(u"applyAction");
    SettingsMap config;
    if (frame_) {
        const QString folder = frame_->GetSettings() ? frame_->GetSettings()->value(kConfigKey) : QString();
        LoadDataFile(BackslashesToSlashes(frame_->GetAppPath() + folder + kConfigFile), config);
    }
    // A missing frame also ends here, since the map was then never filled; the registry has not
    // been touched yet.
    if (config.isEmpty()) {
        LogStep(u"applyAction", "[Fail 1]");
        emitErrorState(kErrorWrite, 0, true, QString(), QString());
        return true;
    }
    namespace reg = platform::registry;
    bool written = reg::CreateKey(reg::Root::LocalMachine, kSwitchKey) == 0;
    if (written) {
        const int count = config.value(kCountEntry).toInt();
        // For k = 1 the name is entry 3 and the level entry 4, for k = 2 they are entries 5 and 6.
        // A missing or non-numeric count converts to 0, so the loop is skipped and the step
        // succeeds.
        for (int k = 1; k <= count; ++k) {
            const QString nameEntry = QString::number(2 * k + 1);
            // A switch without a name is not written (it would land in the key's default value).
            if (!config.contains(nameEntry) || config.value(nameEntry).isEmpty()) {
                written = false;
                // The remaining switches are still written, and those already written stay; the
                // step as a whole reports an error.
                continue;
            }
            // toUInt gives 0 for a missing or unreadable level, so such a switch is written as 0
            // even when the levels are chosen.
            const uint32_t level = context_->logChoice == 1 ? config.value(QString::number(2 * k + 2)).toUInt() : 0;
            if (reg::SetDword(reg::Root::LocalMachine, kSwitchKey, config.value(nameEntry).toStdString(), level) != 0) {
                written = false;
            }
        }
    }
    if (written) {
        LogStep(u"applyAction", "[Pass]");
        emitActionComplete();
    } else {
        LogStep(u"applyAction", "[Fail 2]");
        emitErrorState(kErrorWrite, 0, true, QString(), QString());
    }
    return true;
}

Page4K::Page4K(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger,
               WizardContext* context)
    : InfoPage(frame, services, logger, context, u"Page4K", 4, kLastPage, text::kStepEnd, text::kHelp,
               PageButtons::Last()) {
    view_ = new Page4UI(frame, services, logger, nullptr, 3);
    initActionPage();
}

} // namespace wizard
