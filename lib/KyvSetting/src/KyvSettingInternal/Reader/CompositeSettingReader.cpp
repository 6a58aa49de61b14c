/*
 * Fans one request out to the member readers in order and applies a single error policy to their
 * failures. Get asks only the members that report IsVarMember, whereas Pull asks every non-null
 * member.
 */
#include "CompositeSettingReader.h"

#include "KyvSettingLog.h"

namespace KyvSettingInternal {

// The policy is read from the configuration once, here; SetContinueOnError can replace it later.
CompositeSettingReader::CompositeSettingReader(std::vector<ISettingReader*> members)
    : members_(std::move(members)), continue_(KyvBase_GetConfigUInt(kStopOnErrorKey, 0) != 0 ? 1 : 0),
      descriptor_(ConnectorDescriptor::kVariable, "") {}

bool CompositeSettingReader::Get(std::string key, SettingData* data) {
    bool found = false;
    for (ISettingReader* member : members_) {
        if (member == nullptr || !member->IsVarMember()) {
            continue;
        }
        if (member->Get(key, data)) {
            found = true;
            continue;
        }
        if (continue_ == 0) {
            KYVSETTING_LOG(KYVBASE_LOG_ERROR, this, "CompositeSettingReader::Get failed : Stop");
            return false;
        }
        KYVSETTING_LOG(KYVBASE_LOG_WARNING, this, "CompositeSettingReader::Get failed : Continue");
    }
    // One success is enough: under the continue policy, failures of other members do not change
    // the result.
    if (found) {
        return true;
    }
    KYVSETTING_LOG(KYVBASE_LOG_INFO, this, "CompositeSettingReader::Get - key '%S' not found (return default state)",
                   key.c_str());
    if (data != nullptr) {
        data->ResetToDefault();
    }
    return true;
}

bool CompositeSettingReader::Pull(SettingData* data) {
    bool result = true;
    for (ISettingReader* member : members_) {
        // Under the continue policy a failure is remembered in result while the remaining members
        // still pull, so false can be returned although some of them loaded their data.
        if (member == nullptr || member->Pull(data)) {
            continue;
        }
        if (continue_ == 0) {
            KYVSETTING_LOG(KYVBASE_LOG_ERROR, this, "CompositeSettingReader::Pull failed : Stop");
            return false;
        }
        KYVSETTING_LOG(KYVBASE_LOG_WARNING, this, "CompositeSettingReader::Pull failed : Continue");
        result = false;
    }
    return result;
}

} // namespace KyvSettingInternal
