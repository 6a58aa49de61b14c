#include "CoreSheetUIManagerFactory.h"

#include "SheetUIWidgetFactory.h"

ISheetUIManager* CoreSheetUIManagerFactory::Create(ITransversalServicesProvider* context, QString typeKey,
                                                   QStringList* names, QStringList* values) {
    // Across the plug-in boundary the host takes the widget over as a plain pointer.
    return CreateSheetUIWidget(context, typeKey, names, values).release();
}
