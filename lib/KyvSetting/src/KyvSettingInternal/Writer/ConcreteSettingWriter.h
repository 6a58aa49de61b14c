#pragma once
// What every writer of one source shares: its class name for its log lines, its own descriptor, its member
// flag ("W*"), and the common checks of Set and Push.
#include "Writer/ISettingWriter.h"

namespace KyvSettingInternal {

class ConcreteSettingWriter : public ISettingWriter {
public:
    void SetContinueOnError(bool) override {}
    ConnectorDescriptor* GetType() override { return &descriptor_; }
    bool IsVarMember() override { return member_; }
    bool SelectWriter(std::string) override { return false; }

    const char* ClassName() const { return className_; }

protected:
    // className: a static text.
    ConcreteSettingWriter(const char* className, ConnectorDescriptor descriptor, bool member);

    enum class Check { Refuse, Skip, Proceed };
    // Set's common checks: null data is refused (logged at level 3, Set answers false); a setting whose type
    // is not compatible with this writer is skipped (logged at level 6, Set answers true).
    Check CheckSet(const std::string& key, const SettingData* data) const;
    // Push acts for all settings (null) and for a setting this writer carries.
    bool Carries(const SettingData* data) const;

private:
    const char* className_;
    ConnectorDescriptor descriptor_;
    bool member_;
};

} // namespace KyvSettingInternal
