/*
 * Decides for the concrete readers whether a request concerns them, by comparing the setting's
 * type with the reader's own descriptor.
 */
#include "ConcreteSettingReader.h"

#include "KyvSettingLog.h"

namespace KyvSettingInternal {

ConcreteSettingReader::ConcreteSettingReader(const char* className, ConnectorDescriptor descriptor, bool member)
    : className_(className), descriptor_(std::move(descriptor)), member_(member) {}

ConcreteSettingReader::Check ConcreteSettingReader::CheckGet(const std::string& key, const SettingData* data) const {
    if (data == nullptr) {
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, this, "%S::Get : %S is NULL", className_, key.c_str());
        return Check::Refuse;
    }
    // A setting without a type counts as not compatible, so it is skipped and not refused.
    if (data->GetType() == nullptr || !data->GetType()->IsCompatible(descriptor_)) {
        KYVSETTING_LOG(KYVBASE_LOG_DEBUG, this, "%S::Get : %S not compatible", className_, key.c_str());
        return Check::Skip;
    }
    return Check::Proceed;
}

// Null means the opposite of what it means in CheckGet: there it is refused, here it stands for
// all settings and is accepted.
bool ConcreteSettingReader::Carries(const SettingData* data) const {
    return data == nullptr || (data->GetType() != nullptr && data->GetType()->IsCompatible(descriptor_));
}

} // namespace KyvSettingInternal
