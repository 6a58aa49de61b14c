#pragma once
// The page-list builder: the one piece each wizard writes for its own pages (defined in the wizard's
// program). Returns a new array of pageCount entries (the frame owns it and deletes its pages) after adding every
// page's view to the page stack in list order and connecting each page's stateChanged() to the frame's
// refresh() and exitWizard() to its quit().
#include "WizardPageEntry.h"
#include "WizardUtils.h"

#include <memory>

class ITransversalServicesProvider;
class QStackedWidget;
struct WizardContext;

namespace wizard {

class ILogger;
class MainWizardFrameUI;

struct WAPIteratorBuilder {
    static std::unique_ptr<WizardPageEntry[]> Build(MainWizardFrameUI* frame, QStackedWidget* stack, ILogger* logger,
                                                    ITransversalServicesProvider* services, WizardContext* context,
                                                    SettingsMap* settings, int pageCount);
};

} // namespace wizard
