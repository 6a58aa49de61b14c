/*
 * Declares the class that Qt's plug-in loader instantiates, whose create method makes contents
 * managers.
 */
#pragma once
// The root object of the contents plug-in.
#include "ITableOfContentUIManagerFactory.h"

#include <QObject>

class ContentsUI1ManagerFactory : public QObject, public ITableOfContentUIManagerFactory {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "Kyvern.ITableOfContentUIManagerFactory/1.0" FILE "ContentsUI1.json")
    Q_INTERFACES(ITableOfContentUIManagerFactory)

public:
    // Either list may be null; a value belongs to the name at its index.
    ITableOfContentUIManager* create(ITransversalServicesProvider* host, QStringList* names,
                                     QStringList* values) override;
};
