/*
 * Fans settings and pushes out to a list of member writers, in list order. Set reaches just the
 * marked members, while Push reaches unmarked ones too; null entries are passed over in both. The
 * shared continue flag decides whether a failure ends the loop.
 */
#include "CompositeSettingWriter.h"

#include "KyvSettingLog.h"

namespace KyvSettingInternal {

CompositeSettingWriter::CompositeSettingWriter(std::vector<ISettingWriter*> members)
    : members_(std::move(members)), descriptor_(ConnectorDescriptor::kVariable, "") {}

bool CompositeSettingWriter::Set(std::string key, SettingData* data) {
    for (ISettingWriter* member : members_) {
        // A member that skips an incompatible setting answers true, so it does not count as a
        // failure here.
        if (member == nullptr || !member->IsVarMember() || member->Set(key, data)) {
            continue;
        }
        if (continue_ == 0) {
            KYVSETTING_LOG(KYVBASE_LOG_ERROR, this, "CompositeSettingWriter::Set failed : Stop");
            return false;
        }
        KYVSETTING_LOG(KYVBASE_LOG_WARNING, this, "CompositeSettingWriter::Set failed : Continue");
    }
    return true;
}

bool CompositeSettingWriter::Push(SettingData* data) {
    bool result = true;
    for (ISettingWriter* member : members_) {
        if (member == nullptr || member->Push(data)) {
            continue;
        }
        if (continue_ == 0) {
            KYVSETTING_LOG(KYVBASE_LOG_ERROR, this, "CompositeSettingWriter::Push failed : Stop");
            // Members after the failing one are not pushed; those before it already have been.
            return false;
        }
        KYVSETTING_LOG(KYVBASE_LOG_WARNING, this, "CompositeSettingWriter::Push failed : Continue");
        result = false;
    }
    return result;
}

} // namespace KyvSettingInternal
