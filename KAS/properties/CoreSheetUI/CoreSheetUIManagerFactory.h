#pragma once
// The root object of the sheet-widget plug-in: makes a widget by its type key.
#include "ISheetUIManagerFactory.h"

#include <QObject>

class CoreSheetUIManagerFactory : public QObject, public ISheetUIManagerFactory {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "Kyvern.SheetUIManagerFactory/1.0" FILE "CoreSheetUI.json")
    Q_INTERFACES(ISheetUIManagerFactory)

public:
    // Null for a key none of the plug-in's widgets answers, and for the keys of widgets not built yet.
    ISheetUIManager* Create(ITransversalServicesProvider* context, QString typeKey, QStringList* names,
                            QStringList* values) override;
};
