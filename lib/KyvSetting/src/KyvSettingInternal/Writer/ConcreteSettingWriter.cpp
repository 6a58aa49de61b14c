/*
 * Decides for the derived writers whether a setting concerns them, by comparing the setting's type
 * with the writer's own descriptor. CheckSet guards Set and logs its verdict; Carries is the
 * silent counterpart for Push, where null data means all settings.
 */
#include "ConcreteSettingWriter.h"

#include "KyvSettingLog.h"

namespace KyvSettingInternal {

ConcreteSettingWriter::ConcreteSettingWriter(const char* className, ConnectorDescriptor descriptor, bool member)
    : className_(className), descriptor_(std::move(descriptor)), member_(member) {}

ConcreteSettingWriter::Check ConcreteSettingWriter::CheckSet(const std::string& key, const SettingData* data) const {
    if (data == nullptr) {
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, this, "%S::Set : %S is NULL", className_, key.c_str());
        return Check::Refuse;
    }
    // A setting without a type counts as incompatible and is skipped, not refused.
    if (data->GetType() == nullptr || !data->GetType()->IsCompatible(descriptor_)) {
        KYVSETTING_LOG(KYVBASE_LOG_DEBUG, this, "%S::Set : %S not compatible", className_, key.c_str());
        return Check::Skip;
    }
    return Check::Proceed;
}

bool ConcreteSettingWriter::Carries(const SettingData* data) const {
    return data == nullptr || (data->GetType() != nullptr && data->GetType()->IsCompatible(descriptor_));
}

} // namespace KyvSettingInternal
