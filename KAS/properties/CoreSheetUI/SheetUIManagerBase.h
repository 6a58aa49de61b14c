#pragma once
// What every sheet widget does the same way around its own display: the log lines of its life and of its
// slots, the Initialize that builds once, and the slots it takes without acting on them (they only log). A
// widget derives from it with its class name and overrides the slots it acts on.
#include "ISheetUIManager.h"
#include "SheetUIParameters.h"

#include <functional>

class ITransversalServicesProvider;
class QLayout;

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

    // The parameters of the top widget: the spacing around it, its minimum width, whether that width is also
    // its fixed width (true when absent) and the colour of its texts.
    void ReadLayoutParameters(const SheetUIParameters& parameters);
    // The spacing as the margins of layout, left and right exchanged when the language reads right to left.
    void ApplySpacing(QLayout* layout) const;

    ITransversalServicesProvider* context_;
    bool initialised_ = false;
    int topSpacing_ = 0;
    int bottomSpacing_ = 0;
    int leftSpacing_ = 0;
    int rightSpacing_ = 0;
    int minWidth_ = 0;
    bool hasFixedSize_ = true;
    QString defaultTextColor_;

private:
    const char16_t* className_;
};

} // namespace sheetui
