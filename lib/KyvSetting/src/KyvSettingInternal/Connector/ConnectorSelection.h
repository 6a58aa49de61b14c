#pragma once
// What the selecting reader and writer share: the connectors of a connectors description by their names there
// ("DRV", "QL1,Name", "VAR" for the composite), owned, and the one selected among them. Not thread-safe: the
// owner serialises its calls.
#include "Setting/ConnectorDescriptor.h"

#include <map>
#include <memory>
#include <string>
#include <utility>

namespace KyvSettingInternal {

template <typename Connector> class ConnectorSelection {
public:
    using Map = std::map<std::string, std::unique_ptr<Connector>>;

    // Takes the connectors; the first one in name order is selected (none when the map is empty).
    explicit ConnectorSelection(Map connectors) : connectors_(std::move(connectors)) {
        if (!connectors_.empty()) {
            selected_ = connectors_.begin()->second.get();
            selectedName_ = connectors_.begin()->first;
        }
    }

    // The composite refers to members held in the same map: it goes first, so it never sees a deleted member.
    ~ConnectorSelection() {
        auto composite = connectors_.find(ConnectorDescriptor::KindName(ConnectorDescriptor::kVariable));
        if (composite != connectors_.end()) {
            composite->second.reset();
        }
    }

    ConnectorSelection(const ConnectorSelection&) = delete;
    ConnectorSelection& operator=(const ConnectorSelection&) = delete;

    // The connector registered under name becomes the selected one; false (nothing changed, not logged) when
    // no connector is registered under it.
    bool Select(const std::string& name) {
        auto found = connectors_.find(name);
        if (found == connectors_.end() || found->second == nullptr) {
            return false;
        }
        selected_ = found->second.get();
        selectedName_ = found->first;
        return true;
    }

    // The selected connector, null when none; its name, empty when none.
    Connector* Selected() const { return selected_; }
    const std::string& SelectedName() const { return selectedName_; }

private:
    Map connectors_;
    Connector* selected_ = nullptr;
    std::string selectedName_;
};

} // namespace KyvSettingInternal
