#pragma once
// What every sheet widget does the same way around its own display: the log lines of its life and of its
// slots, the Initialize that builds once, and the slots it takes without acting on them (they only log). A
// widget derives from it with its class name and overrides the slots it acts on.
#include "ISheetUIManager.h"
#include "SheetUIParameters.h"

#include <functional>

class ITransversalServicesProvider;

namespace sheetui {

class SheetUIManagerBase : public ISheetUIManager {
public:
    ~SheetUIManagerBase() override = default;
    SheetUIManagerBase(const SheetUIManagerBase&) = delete;
    SheetUIManagerBase& operator=(const SheetUIManagerBase&) = delete;

    // Each only writes its debug line.
    void OnChangeUIState(int state) override;
    void OnChangeMainUIState(bool state) override;
    void OnSetValue(QString value) override;
    void OnSetAllowedValues(QString allowedValues) override;
    void OnSetDefaultValue(QString defaultValue) override;
    void OnSetItemValue(QString allowedValues, QString value) override;
    void OnSetBindState(bool state) override;
    // Nests no widget: false.
    bool AddChildWidget(QWidget* widget) override;

protected:
    // Writes the "Creating" line; className (a literal) names the widget in every line.
    SheetUIManagerBase(ITransversalServicesProvider* context, const char16_t* className);

    // "[<level>] [<class>] [<step>] {<class>::<method>}" through the host's logger.
    void Log(const char16_t* level, const char16_t* step, const char16_t* method) const;
    // The debug line of a slot: its name as step and method.
    void LogDebug(const char16_t* method) const { Log(kLevelDebug, method, method); }
    // The "Destructing" line, written first by the widget's destructor.
    void LogDestructing() const;

    // The Initialize line; then true at once when built already, else build's result with its pass or fail
    // line, remembered as built when it passes.
    bool InitializeOnce(const std::function<bool()>& build);

    ITransversalServicesProvider* context_;
    bool initialised_ = false;

private:
    const char16_t* className_;
};

} // namespace sheetui
