#pragma once
// The sheet widgets by type key: the work of the plug-in's factory, without its root object.
#include "ISheetUIManager.h"

#include <QString>
#include <QStringList>

#include <memory>

class ITransversalServicesProvider;

// A new widget for the key (lower-cased, then compared exactly with the type keys in order); null for an
// unknown key and for the keys of widgets not built yet.
std::unique_ptr<ISheetUIManager> CreateSheetUIWidget(ITransversalServicesProvider* context, const QString& typeKey,
                                                     QStringList* names, QStringList* values);
