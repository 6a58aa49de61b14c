#pragma once
// The sheet widgets by type key: the work of the plug-in's factory, without its root object.
#include <QString>
#include <QStringList>

class ISheetUIManager;
class ITransversalServicesProvider;

// A new widget for the key (lower-cased, then compared exactly with the type keys in order), owned by the
// caller; null for an unknown key and for the keys of widgets not built yet.
ISheetUIManager* CreateSheetUIWidget(ITransversalServicesProvider* context, const QString& typeKey, QStringList* names,
                                     QStringList* values);
