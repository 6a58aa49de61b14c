/*
 * Turns a type key from a page description into the matching sheet widget. Two parallel tables
 * drive it: the position of the key in sheetui::kTypeKeys selects the maker at the same position
 * in kMakers, and that maker constructs the widget with the caller's context and parameter lists.
 * A new widget type therefore needs an entry at the same place in both tables.
 */
#include "SheetUIWidgetFactory.h"

#include "Area01SheetUIManager.h"
#include "CheckBox01SheetUIManager.h"
#include "CmdPrompting01SheetUIManager.h"
#include "ComboBox01SheetUIManager.h"
#include "Container01SheetUIManager.h"
#include "Container02SheetUIManager.h"
#include "DeviceSettings01SheetUIManager.h"
#include "Duvo01SheetUIManager.h"
#include "FwUpdate01SheetUIManager.h"
#include "HtmlLink01SheetUIManager.h"
#include "Image01SheetUIManager.h"
#include "IntSheetUIManager.h"
#include "Label01SheetUIManager.h"
#include "Label02SheetUIManager.h"
#include "Lamination01SheetUIManager.h"
#include "Lamination02SheetUIManager.h"
#include "LineEdit01SheetUIManager.h"
#include "List01SheetUIManager.h"
#include "Mag01SheetUIManager.h"
#include "MagPrompting01SheetUIManager.h"
#include "PrintHeadRpl01SheetUIManager.h"
#include "Radio01SheetUIManager.h"
#include "SheetUITypeKeys.h"
#include "Slider01SheetUIManager.h"
#include "Spacer01SheetUIManager.h"
#include "SpecialButton01SheetUIManager.h"
#include "Standby01SheetUIManager.h"
#include "Standby02SheetUIManager.h"
#include "SupervisedRibbon01SheetUIManager.h"
#include "TestSheetUIManager.h"
#include "Title01SheetUIManager.h"

#include <iterator>
#include <new>

namespace {

// Gives every widget class the same function signature, so that the makers fit in one table. The
// nothrow form yields null when memory runs out; an exception thrown by the constructor itself
// still reaches the caller.
template <typename Widget>
ISheetUIManager* Make(ITransversalServicesProvider* context, QStringList* names, QStringList* values) {
    return new (std::nothrow) Widget(context, names, values);
}

using Maker = ISheetUIManager* (*)(ITransversalServicesProvider*, QStringList*, QStringList*);

// One maker per type key, in the order of sheetui::kTypeKeys.
constexpr Maker kMakers[] = {
    Make<TestSheetUIManager>,           Make<IntSheetUIManager>,
    Make<Title01SheetUIManager>,        Make<Container01SheetUIManager>,
    Make<Radio01SheetUIManager>,        Make<CheckBox01SheetUIManager>,
    Make<ComboBox01SheetUIManager>,     Make<Label01SheetUIManager>,
    Make<Slider01SheetUIManager>,       Make<Area01SheetUIManager>,
    Make<Mag01SheetUIManager>,          Make<SpecialButton01SheetUIManager>,
    Make<CmdPrompting01SheetUIManager>, Make<FwUpdate01SheetUIManager>,
    Make<MagPrompting01SheetUIManager>, Make<List01SheetUIManager>,
    Make<Duvo01SheetUIManager>,         Make<Spacer01SheetUIManager>,
    Make<Image01SheetUIManager>,        Make<HtmlLink01SheetUIManager>,
    Make<Container02SheetUIManager>,    Make<SupervisedRibbon01SheetUIManager>,
    Make<PrintHeadRpl01SheetUIManager>, Make<Standby01SheetUIManager>,
    Make<Label02SheetUIManager>,        Make<Standby02SheetUIManager>,
    Make<Lamination01SheetUIManager>,   Make<Lamination02SheetUIManager>,
    Make<LineEdit01SheetUIManager>,     Make<DeviceSettings01SheetUIManager>,
};
// Compares only the lengths, so a forgotten entry stops the build, but two swapped entries would
// compile and create the wrong widget.
static_assert(std::size(kMakers) == std::size(sheetui::kTypeKeys), "one maker per type key");

} // namespace

// The caller owns the result and must test it, because null stands both for an unknown key and for
// a failed allocation.
std::unique_ptr<ISheetUIManager> CreateSheetUIWidget(ITransversalServicesProvider* context, const QString& typeKey,
                                                     QStringList* names, QStringList* values) {
    // The table keys are all lower case, so lowering the input makes the match ignore case:
    // "Title01" becomes "title01", matches at index 2 and runs Make<Title01SheetUIManager>. Apart
    // from case the whole key must match, so a key with extra spaces finds nothing.
    const QString key = typeKey.toLower();
    for (size_t index = 0; index < std::size(sheetui::kTypeKeys); ++index) {
        if (key == QLatin1String(sheetui::kTypeKeys[index])) {
            return std::unique_ptr<ISheetUIManager>(kMakers[index] != nullptr ? kMakers[index](context, names, values)
                                                                              : nullptr);
        }
    }
    return nullptr;
}
