#pragma once
// The selecting writer: owns the writers of a connectors description by their names there ("DRV", "QL1,Name",
// "VAR" for the composite) and forwards every request to the selected one.
#include "Connector/ConnectorSelection.h"
#include "Writer/ISettingWriter.h"

#include <map>
#include <memory>
#include <string>

namespace KyvSettingInternal {

class SelectorSettingWriter : public ISettingWriter {
public:
    using WriterMap = std::map<std::string, std::unique_ptr<ISettingWriter>>;

    // Takes the writers; the first one in name order is selected (none when the map is empty).
    explicit SelectorSettingWriter(WriterMap writers);
    ~SelectorSettingWriter() override;

    void SetContinueOnError(bool) override {}
    // Forwarded to the selected writer; false (logged) when none is selected.
    bool Set(std::string key, SettingData* data) override;
    bool Push(SettingData* data) override;
    // The selected writer's descriptor; null (logged) when none is selected.
    ConnectorDescriptor* GetType() override;
    bool IsVarMember() override { return false; }
    // The writer registered under name becomes the selected one; an unknown name is logged and changes nothing.
    bool SelectWriter(std::string name) override;

    // The selected writer, null when none.
    ISettingWriter* GetSelected() const { return selection_.Selected(); }
    // The name of the selected writer, empty when none.
    const std::string& GetSelectedName() const { return selection_.SelectedName(); }

private:
    ConnectorSelection<ISettingWriter> selection_;
    ConnectorDescriptor descriptor_;
};

} // namespace KyvSettingInternal
