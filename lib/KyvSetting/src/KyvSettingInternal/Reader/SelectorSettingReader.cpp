#include "SelectorSettingReader.h"

#include "KyvSettingLog.h"

namespace KyvSettingInternal {

SelectorSettingReader::SelectorSettingReader(ReaderMap readers)
    : readers_(std::move(readers)), descriptor_(ConnectorDescriptor::kVariable, "") {
    if (!readers_.empty()) {
        selected_ = readers_.begin()->second.get();
        selectedName_ = readers_.begin()->first;
    }
}

// The composite refers to members held in the same map: it goes first, so it never sees a deleted member.
SelectorSettingReader::~SelectorSettingReader() {
    auto composite = readers_.find(ConnectorDescriptor::KindName(ConnectorDescriptor::kVariable));
    if (composite != readers_.end()) {
        composite->second.reset();
    }
}

bool SelectorSettingReader::Get(std::string key, SettingData* data) {
    if (selected_ == nullptr) {
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, this, "SelectorSettingReader::Get failed : no reader selected");
        return false;
    }
    return selected_->Get(std::move(key), data);
}

bool SelectorSettingReader::Pull(SettingData* data) {
    if (selected_ == nullptr) {
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, this, "SelectorSettingReader::Pull failed : no reader selected");
        return false;
    }
    return selected_->Pull(data);
}

ConnectorDescriptor* SelectorSettingReader::GetType() {
    if (selected_ == nullptr) {
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, this, "SelectorSettingReader::GetType failed : no reader selected");
        return nullptr;
    }
    return selected_->GetType();
}

bool SelectorSettingReader::SelectReader(std::string name) {
    auto found = readers_.find(name);
    if (found == readers_.end() || found->second == nullptr) {
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, this, "SelectorSettingReader::SelectReader failed : (%S) not found",
                       name.c_str());
        return false;
    }
    selected_ = found->second.get();
    selectedName_ = found->first;
    return true;
}

} // namespace KyvSettingInternal
