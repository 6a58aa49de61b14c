#include "SheetUIWidgetFactory.h"

#include "Container01SheetUIManager.h"
#include "Container02SheetUIManager.h"
#include "Duvo01SheetUIManager.h"
#include "HtmlLink01SheetUIManager.h"
#include "Image01SheetUIManager.h"
#include "Lamination01SheetUIManager.h"
#include "Lamination02SheetUIManager.h"
#include "LineEdit01SheetUIManager.h"
#include "SheetUITypeKeys.h"
#include "Spacer01SheetUIManager.h"
#include "Standby01SheetUIManager.h"
#include "Standby02SheetUIManager.h"
#include "SupervisedRibbon01SheetUIManager.h"
#include "TestSheetUIManager.h"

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
    nullptr,
    nullptr,
    Make<Container01SheetUIManager>,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    Make<Duvo01SheetUIManager>,
    Make<Spacer01SheetUIManager>,
    Make<Image01SheetUIManager>,
    Make<HtmlLink01SheetUIManager>,
    Make<Container02SheetUIManager>,
    Make<SupervisedRibbon01SheetUIManager>,
    nullptr,
    Make<Standby01SheetUIManager>,
    nullptr,
    Make<Standby02SheetUIManager>,
    Make<Lamination01SheetUIManager>,
    Make<Lamination02SheetUIManager>,
    Make<LineEdit01SheetUIManager>,
    nullptr,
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
