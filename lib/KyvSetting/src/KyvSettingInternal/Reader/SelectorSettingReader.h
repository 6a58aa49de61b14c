#pragma once
// The selecting reader: owns the readers of a connectors description by their names there ("DRV", "QL1,Name",
// "VAR" for the composite) and forwards every request to the selected one.
#include "Connector/ConnectorSelection.h"
#include "Reader/ISettingReader.h"

#include <map>
#include <memory>
#include <string>

namespace KyvSettingInternal {

class SelectorSettingReader : public ISettingReader {
public:
    using ReaderMap = std::map<std::string, std::unique_ptr<ISettingReader>>;

    // Takes the readers; the first one in name order is selected (none when the map is empty).
    explicit SelectorSettingReader(ReaderMap readers);
    ~SelectorSettingReader() override;

    void SetContinueOnError(bool) override {}
    // Forwarded to the selected reader; false (logged) when none is selected.
    bool Get(std::string key, SettingData* data) override;
    bool Pull(SettingData* data) override;
    // The selected reader's descriptor; null (logged) when none is selected.
    ConnectorDescriptor* GetType() override;
    bool IsVarMember() override { return false; }
    // The reader registered under name becomes the selected one; an unknown name is logged and changes nothing.
    bool SelectReader(std::string name) override;

    // The selected reader, null when none.
    ISettingReader* GetSelected() const { return selection_.Selected(); }
    // The name of the selected reader, empty when none.
    const std::string& GetSelectedName() const { return selection_.SelectedName(); }

private:
    ConnectorSelection<ISettingReader> selection_;
    ConnectorDescriptor descriptor_;
};

} // namespace KyvSettingInternal
