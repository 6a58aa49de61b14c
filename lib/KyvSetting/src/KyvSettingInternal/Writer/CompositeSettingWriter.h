#pragma once
// The composite writer ("VAR"): hands every setting to each member writer ("W*" in the connectors
// description) in the description's order, and pushes every member. The members belong to the selector that
// holds them.
#include "Writer/ISettingWriter.h"

#include <vector>

namespace KyvSettingInternal {

class CompositeSettingWriter : public ISettingWriter {
public:
    // members: not owned; they must outlive the composite. The writer starts with the continue policy.
    explicit CompositeSettingWriter(std::vector<ISettingWriter*> members);
    ~CompositeSettingWriter() override = default;

    void SetContinueOnError(bool continueOnError) override { continue_ = continueOnError ? 1 : 0; }
    // Members marked "W*" in order. A failing member stops (false) or, under the continue policy, is logged
    // and skipped: Set then still answers true, and the member's Push reports the failure.
    bool Set(std::string key, SettingData* data) override;
    // Every member's Push in order (marked or not); false when one failed.
    bool Push(SettingData* data) override;
    ConnectorDescriptor* GetType() override { return &descriptor_; }
    bool IsVarMember() override { return false; }
    bool SelectWriter(std::string) override { return false; }

    bool ContinuesOnError() const { return continue_ != 0; }

private:
    std::vector<ISettingWriter*> members_;
    int continue_ = 1;
    ConnectorDescriptor descriptor_;
};

} // namespace KyvSettingInternal
