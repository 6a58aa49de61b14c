#pragma once
// The composite reader ("VAR"): asks every member reader ("R*" in the connectors description) in the
// description's order, all into the same SettingData, so the value left is the last successful member's. A key
// that no member finds is put back into its default state. The members belong to the selector that holds them.
#include "Reader/ISettingReader.h"

#include <vector>

namespace KyvSettingInternal {

class CompositeSettingReader : public ISettingReader {
public:
    // Configuration key of the reader's error policy: non-zero goes on past a failing member, 0 (the default)
    // stops at the first one.
    static constexpr const char* kStopOnErrorKey = "stop_on_error";

    // members: not owned; they must outlive the composite.
    explicit CompositeSettingReader(std::vector<ISettingReader*> members);
    ~CompositeSettingReader() override = default;

    void SetContinueOnError(bool continueOnError) override { continue_ = continueOnError ? 1 : 0; }
    // Members marked "R*" in order. A failing member stops the read (false) or, under the continue policy,
    // is logged and skipped. When no member succeeded the setting is reset to its default state (true).
    bool Get(std::string key, SettingData* data) override;
    // Every member's Pull in order; false when one failed (at once unless the continue policy holds).
    bool Pull(SettingData* data) override;
    ConnectorDescriptor* GetType() override { return &descriptor_; }
    bool IsVarMember() override { return false; }
    bool SelectReader(std::string) override { return false; }

    bool ContinuesOnError() const { return continue_ != 0; }

private:
    std::vector<ISettingReader*> members_;
    int continue_;
    ConnectorDescriptor descriptor_;
};

} // namespace KyvSettingInternal
