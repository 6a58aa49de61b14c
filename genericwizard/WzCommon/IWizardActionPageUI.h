#pragma once
class QWidget;

namespace wizard {

// A page's view as the frame's page stack holds it.
class IWizardActionPageUI {
public:
    virtual QWidget* getWidget() = 0;
    virtual ~IWizardActionPageUI() = default;
};

} // namespace wizard
