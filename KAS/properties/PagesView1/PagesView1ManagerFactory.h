/*
 * Lets Qt load the plug-in and hand the host a factory, whose create returns a new pages manager
 * on each call.
 */
#pragma once
// The root object of the pages plug-in.
#include "IPagesUIManagerFactory.h"

#include <QObject>

class PagesView1ManagerFactory : public QObject, public IPagesUIManagerFactory {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "Kyvern.IPagesUIManagerFactory/1.0" FILE "PagesView1.json")
    Q_INTERFACES(IPagesUIManagerFactory)

public:
    IPagesUIManager* create(ITransversalServicesProvider* host, QStringList* names, QStringList* values) override;
};
