/*
 * Couples the printer list view to the wizard's buttons: a choice in the view enables Next, the
 * empty entry or a reload disables it. When the page's action runs, the printer name in the shared
 * context is turned into commLayerType before completion is signalled, because later pages build
 * their printer link from that value.
 */
#include "Page0K.h"

#include "Factories.h"
#include "IQLComGlobal.h"
#include "MainWizardFrameUI.h"
#include "Page0UI.h"
#include "WizardContext.h"
#include "WizardTextIds.h"

#include <memory>

namespace wizard {

Page0K::Page0K(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger,
               WizardContext* context)
    : WizardActionPage(frame, services, logger, context, u"Page0K") {
    auto* view = new Page0UI(frame, services, logger, context);
    view_ = view;
    titleId_ = text::kSelectionTitle;
    helpId_ = text::kHelp;
    pageIndex_ = 0;
    previousIndex_ = 0;
    nextIndex_ = 1;
    warningNumber_ = 0;
    // The view emitted its first printerSelected(false) while being built, before the connection
    // below existed, so the disabled Next comes from this call.
    initActionPage();
    connect(view, &Page0UI::printerSelected, this, &Page0K::onSelectedPrinter);
    if (frame) {
        connect(view, &Page0UI::SpecialRefreshUI, frame, &MainWizardFrameUI::onSpecialRefreshUI);
    }
}

Page0UI* Page0K::View() const {
    return static_cast<Page0UI*>(view_);
}

void Page0K::initActionPage() {
    WizardActionPage::initActionPage();
    SetButtons(PageButtons::First().NextEnabled(false));
}

void Page0K::onSelectedPrinter(bool state) {
    setNextEnabled(state);
}

bool Page0K::applyAction() {
    std::unique_ptr<IQLComGlobal> global(FactoryQLComGlobal::Build(logger_));
    // Without a service object the type falls back to 0.
    context_->commLayerType = global ? global->IsServiceAvailable(context_->printerName) : 0;
    global.reset();
    emitActionComplete();
    return true;
}

} // namespace wizard
