#pragma once
// The parts the reader and writer factories share: splitting a connectors description into its items,
// reading one item's connector part and flags, registering the connector built for it, and assembling the
// tree (composite, selector or the single connector). Header only; the factories give the connector types.
#include "Connector/ConnectorBuildContext.h"
#include "Setting/ConnectorDescriptor.h"

#include <memory>
#include <string>
#include <utility>

namespace KyvSettingInternal {

// What ReadConnectorItem found in one item.
enum class ConnectorItemState {
    kInvalid, // no comma (logged by the caller)
    kSkipped, // the flags do not carry the direction letter
    kWanted,  // the item asks for a connector of this direction
};

// Reads "<connector part>,<flags>": *name gets the connector part, *member whether the flags hold
// "<letter>*". For a wanted item the context's default selection becomes the item when none is chosen yet.
template <typename Connector>
ConnectorItemState ReadConnectorItem(ConnectorBuildContext<Connector>& context, const std::string& item, char letter,
                                     std::string* name, bool* member) {
    const size_t comma = item.rfind(',');
    if (comma == std::string::npos) {
        return ConnectorItemState::kInvalid;
    }
    const std::string flags = item.substr(comma + 1);
    const char memberFlag[] = {letter, '*', '\0'};
    *member = flags.find(memberFlag) != std::string::npos;
    if (flags.find(letter) == std::string::npos) {
        return ConnectorItemState::kSkipped;
    }
    *name = item.substr(0, comma);
    if (!context.defaultChosen) {
        context.defaultChosen = true;
        context.defaultName = *name;
    }
    return ConnectorItemState::kWanted;
}

// Registers a built (non-null) connector under name. A name already taken keeps its first connector; the
// second one is not kept at all (nor made a member).
template <typename Connector>
void AddBuiltConnector(ConnectorBuildContext<Connector>& context, const std::string& name, bool member,
                       std::unique_ptr<Connector> connector) {
    Connector* built = connector.get();
    if (!context.connectors.emplace(name, std::move(connector)).second) {
        return;
    }
    if (member) {
        context.members.push_back(built);
    }
}

// Runs buildItem(item) (bool) on each ";"-separated item of description, then assembles the tree: the
// Composite over the members when a "VAR" item asked for it, a Selector over all connectors (select(selector,
// name) picks the default) when there are several items, else the single connector. Null when an item fails
// or a one-item description gives no connector. May throw std::bad_alloc (the callers catch it).
template <typename Connector, typename Composite, typename Selector, typename BuildItem, typename Select>
std::unique_ptr<Connector> BuildConnectorTree(ConnectorBuildContext<Connector>& context, const std::string& description,
                                              BuildItem buildItem, Select select) {
    size_t start = 0;
    for (size_t separator = description.find(';'); separator != std::string::npos;
         separator = description.find(';', start)) {
        if (!buildItem(description.substr(start, separator - start))) {
            return nullptr;
        }
        context.severalItems = true;
        start = separator + 1;
    }
    if (!buildItem(description.substr(start))) {
        return nullptr;
    }
    if (context.compositeWanted) {
        context.connectors.emplace(ConnectorDescriptor::KindName(ConnectorDescriptor::kVariable),
                                   std::make_unique<Composite>(context.members));
    }
    if (context.severalItems) {
        auto selector = std::make_unique<Selector>(std::move(context.connectors));
        context.connectors.clear();
        if (context.defaultChosen) {
            select(*selector, context.defaultName);
        }
        return selector;
    }
    if (context.connectors.empty()) {
        return nullptr;
    }
    context.singleName = context.connectors.begin()->first;
    std::unique_ptr<Connector> single = std::move(context.connectors.begin()->second);
    context.connectors.clear();
    context.members.clear();
    return single;
}

} // namespace KyvSettingInternal
