#pragma once
// The root object of the sheet-widget plug-in, found by the interface identifier below.
#include <QString>
#include <QStringList>
#include <QtPlugin>

class ISheetUIManager;
class ITransversalServicesProvider;

class ISheetUIManagerFactory {
public:
    virtual ~ISheetUIManagerFactory() = default;
    // A new, not yet initialised widget for the type key (compared lower-cased), owned by the caller; null for
    // a key the plug-in does not build. The widget reads names and values at once and keeps no reference;
    // context must outlive it.
    virtual ISheetUIManager* Create(ITransversalServicesProvider* context, QString typeKey, QStringList* names,
                                    QStringList* values) = 0;
};

#define ISheetUIManagerFactory_iid "Kyvern.SheetUIManagerFactory/1.0"
Q_DECLARE_INTERFACE(ISheetUIManagerFactory, ISheetUIManagerFactory_iid)
