#pragma once
// Builds the value formatter of a connector type from the model's map files: "formats.xml" (configuration
// key "formats_map_file") for PRN, DRV, DRVP and QL1, "registry_map.xml" ("reg_map_file") for REG.
#include "SettingsCollection/MapFileCache.h"
#include "ValueFormattor/ValueFormattor.h"

#include <memory>
#include <string>

namespace KyvSettingInternal {

class FactoryValueFormattor {
public:
    // folder: the model's folder (base folder, "\" and the model name); type: the connector type number (the
    // ConnectorDescriptor kinds); reading: the reader's lists, else the writer's. A new formatter, or null
    // (logged, level 3) when a list the type needs is missing; DEV, DEVG, VAR and undefined types get a
    // formatter without maps. Reads the map file once. Thread-safe.
    static std::unique_ptr<ValueFormattor> Build(const std::u16string& folder, int type, bool reading);

    // The same from the map files of the cache's folder: each file is parsed once for all the formatters
    // built from one cache, which share the lists. Not thread-safe (the cache is not).
    static std::unique_ptr<ValueFormattor> Build(MapFileCache& files, int type, bool reading);
};

} // namespace KyvSettingInternal
