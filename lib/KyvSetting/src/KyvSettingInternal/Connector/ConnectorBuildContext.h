#pragma once
// What one run of a connector factory gathers from a connectors description: the connectors built, by their
// names in the description (the connector part of each item), the members of the composite ("R*" / "W*"),
// and the default selection (the first item that carries the factory's direction letter).
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace KyvSettingInternal {

class MapFileCache;

template <typename Connector> struct ConnectorBuildContext {
    // Owned until a selector takes them (or the single connector is handed out).
    std::map<std::string, std::unique_ptr<Connector>> connectors;
    // Refer to connectors of the map; handed to the composite.
    std::vector<Connector*> members;
    bool severalItems = false;
    bool compositeWanted = false;
    bool defaultChosen = false;
    std::string defaultName;
    // The name of the connector handed out when the description has one item.
    std::string singleName;
    // The model's map files, parsed once for all the value formatters of a handle's connectors (not owned);
    // null: each formatter reads them itself.
    MapFileCache* mapFiles = nullptr;
};

} // namespace KyvSettingInternal
