#pragma once
namespace wizard {
class IWizardActionPage;
class IWizardActionPageUI;
} // namespace wizard

// One element of a wizard's page array: the page logic (owned through the array) and its view interface.
struct WizardPageEntry {
    wizard::IWizardActionPage* page = nullptr;
    wizard::IWizardActionPageUI* view = nullptr;
};
