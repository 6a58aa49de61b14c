/*
 * Gives sheet widgets their shared groundwork: log lines under the widget's class name, a build
 * step that succeeds at most once, and the layout values of the top widget. A derived class passes
 * its own build function to InitializeOnce. ReadLayoutParameters must run before ApplySpacing,
 * since the stored spacings are zero until then. The slots at the end are defaults that log and
 * change nothing.
 */
#include "SheetUIManagerBase.h"

#include "SheetUIControls.h"
#include "SheetUIParameterNames.h"

#include <string>

namespace sheetui {

// Only the pointer className is kept, so the text must outlive the widget; it is still read for
// the destructor's log line.
SheetUIManagerBase::SheetUIManagerBase(ITransversalServicesProvider* context, const char16_t* className)
    : context_(context), className_(className) {
    Log(kLevelInfo, u"Creating", className_);
}

void SheetUIManagerBase::Log(const char16_t* level, const char16_t* step, const char16_t* method) const {
    LogLine(context_, level, className_, step, method);
}

void SheetUIManagerBase::LogDestructing() const {
    const std::u16string method = std::u16string(u"~") + className_;
    Log(kLevelInfo, u"Destructing", method.c_str());
}

bool SheetUIManagerBase::InitializeOnce(const std::function<bool()>& build) {
    Log(kLevelInfo, u"Initialize", u"Initialize");
    if (initialised_) {
        return true;
    }
    // A failed build leaves initialised_ false, so the next call runs build again; build must cope
    // with what its failed attempt left behind.
    if (!build()) {
        // The logger sets the step in brackets, so this text comes out as two fields, [Initialize]
        // [fail].
        Log(kLevelError, u"Initialize] [fail", u"Initialize");
        return false;
    }
    initialised_ = true;
    Log(kLevelInfo, u"Initialize] [pass", u"Initialize");
    return true;
}

void SheetUIManagerBase::ReadLayoutParameters(const SheetUIParameters& parameters) {
    topSpacing_ = parameters.Int(layout::kTopSpacing);
    bottomSpacing_ = parameters.Int(layout::kBottomSpacing);
    leftSpacing_ = parameters.Int(layout::kLeftSpacing);
    rightSpacing_ = parameters.Int(layout::kRightSpacing);
    minWidth_ = parameters.Int(layout::kMinWidth);
    hasFixedSize_ = parameters.Bool(layout::kHasFixedSize, true);
    defaultTextColor_ = parameters.Text(layout::kDefaultTextColor);
}

void SheetUIManagerBase::ApplySpacing(QLayout* layout) const {
    // The text direction is asked for on each call and not stored. A null layout is ignored by
    // SetMargins.
    SetMargins(layout, IsRightToLeft(context_), leftSpacing_, topSpacing_, rightSpacing_, bottomSpacing_);
}

// An override of this or a following slot replaces the log line too, unless it calls LogDebug
// itself.
void SheetUIManagerBase::OnChangeUIState(int) {
    LogDebug(u"OnChangeUIState");
}

void SheetUIManagerBase::OnChangeMainUIState(bool) {
    LogDebug(u"OnChangeMainUIState");
}

void SheetUIManagerBase::OnSetValue(QString) {
    LogDebug(u"OnSetValue");
}

void SheetUIManagerBase::OnSetAllowedValues(QString) {
    LogDebug(u"OnSetAllowedValues");
}

void SheetUIManagerBase::OnSetDefaultValue(QString) {
    LogDebug(u"OnSetDefaultValue");
}

void SheetUIManagerBase::OnSetItemValue(QString, QString) {
    LogDebug(u"OnSetItemValue");
}

void SheetUIManagerBase::OnSetBindState(bool) {
    LogDebug(u"OnSetBindState");
}

bool SheetUIManagerBase::AddChildWidget(QWidget*) {
    return false;
}

} // namespace sheetui
