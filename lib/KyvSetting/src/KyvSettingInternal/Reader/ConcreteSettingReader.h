#pragma once
// What every reader of one source shares: its class name for its log lines, its own descriptor, its member
// flag ("R*"), and the common checks of Get and Pull.
#include "Reader/ISettingReader.h"

namespace KyvSettingInternal {

class ConcreteSettingReader : public ISettingReader {
public:
    void SetContinueOnError(bool) override {}
    ConnectorDescriptor* GetType() override { return &descriptor_; }
    bool IsVarMember() override { return member_; }
    bool SelectReader(std::string) override { return false; }

    const char* ClassName() const { return className_; }

protected:
    // className: a static text.
    ConcreteSettingReader(const char* className, ConnectorDescriptor descriptor, bool member);

    enum class Check { Refuse, Skip, Proceed };
    // Get's common checks: null data is refused (logged at level 3, Get answers false); a setting whose type
    // is not compatible with this reader is skipped (logged at level 6, Get answers true).
    Check CheckGet(const std::string& key, const SettingData* data) const;
    // Pull acts for all settings (null) and for a setting this reader carries.
    bool Carries(const SettingData* data) const;

private:
    const char* className_;
    ConnectorDescriptor descriptor_;
    bool member_;
};

} // namespace KyvSettingInternal
