#include "CoreSheetUIManagerFactory.h"

#include "SheetUIWidgetFactory.h"

ISheetUIManager* CoreSheetUIManagerFactory::Create(ITransversalServicesProvider* context, QString typeKey,
                                                   QStringList* names, QStringList* values) {
    return CreateSheetUIWidget(context, typeKey, names, values);
}
