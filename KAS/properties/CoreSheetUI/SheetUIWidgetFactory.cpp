#include "SheetUIWidgetFactory.h"

#include "Area01SheetUIManager.h"
#include "CheckBox01SheetUIManager.h"
#include "CmdPrompting01SheetUIManager.h"
#include "ComboBox01SheetUIManager.h"
#include "Container01SheetUIManager.h"
#include "Container02SheetUIManager.h"
#include "DeviceSettings01SheetUIManager.h"
#include "FwUpdate01SheetUIManager.h"
#include "IntSheetUIManager.h"
#include "Label01SheetUIManager.h"
#include "Label02SheetUIManager.h"
#include "List01SheetUIManager.h"
#include "Mag01SheetUIManager.h"
#include "MagPrompting01SheetUIManager.h"
#include "PrintHeadRpl01SheetUIManager.h"
#include "Radio01SheetUIManager.h"
#include "SheetUITypeKeys.h"
#include "Slider01SheetUIManager.h"
#include "SpecialButton01SheetUIManager.h"
#include "TestSheetUIManager.h"
#include "Title01SheetUIManager.h"

#include <iterator>
#include <new>

namespace {

template <typename Widget>
ISheetUIManager* Make(ITransversalServicesProvider* context, QStringList* names, QStringList* values) {
    return new (std::nothrow) Widget(context, names, values);
}

using Maker = ISheetUIManager* (*)(ITransversalServicesProvider*, QStringList*, QStringList*);

// One maker per type key, in the order of sheetui::kTypeKeys; null where the widget is not built yet.
constexpr Maker kMakers[] = {
    Make<TestSheetUIManager>,
    Make<IntSheetUIManager>,
    Make<Title01SheetUIManager>,
    Make<Container01SheetUIManager>,
    Make<Radio01SheetUIManager>,
    Make<CheckBox01SheetUIManager>,
    Make<ComboBox01SheetUIManager>,
    Make<Label01SheetUIManager>,
    Make<Slider01SheetUIManager>,
    Make<Area01SheetUIManager>,
    Make<Mag01SheetUIManager>,
    Make<SpecialButton01SheetUIManager>,
    Make<CmdPrompting01SheetUIManager>,
    Make<FwUpdate01SheetUIManager>,
    Make<MagPrompting01SheetUIManager>,
    Make<List01SheetUIManager>,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    Make<Container02SheetUIManager>,
    nullptr,
    Make<PrintHeadRpl01SheetUIManager>,
    nullptr,
    Make<Label02SheetUIManager>,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    Make<DeviceSettings01SheetUIManager>,
};
static_assert(std::size(kMakers) == std::size(sheetui::kTypeKeys), "one maker per type key");

} // namespace

ISheetUIManager* CreateSheetUIWidget(ITransversalServicesProvider* context, const QString& typeKey, QStringList* names,
                                     QStringList* values) {
    const QString key = typeKey.toLower();
    for (size_t index = 0; index < std::size(sheetui::kTypeKeys); ++index) {
        if (key == QLatin1String(sheetui::kTypeKeys[index])) {
            return kMakers[index] != nullptr ? kMakers[index](context, names, values) : nullptr;
        }
    }
    return nullptr;
}
