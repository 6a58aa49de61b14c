#include "SelectorSettingWriter.h"

#include "KyvSettingLog.h"

namespace KyvSettingInternal {

SelectorSettingWriter::SelectorSettingWriter(WriterMap writers)
    : writers_(std::move(writers)), descriptor_(ConnectorDescriptor::kVariable, "") {
    if (!writers_.empty()) {
        selected_ = writers_.begin()->second.get();
        selectedName_ = writers_.begin()->first;
    }
}

// The composite refers to members held in the same map: it goes first, so it never sees a deleted member.
SelectorSettingWriter::~SelectorSettingWriter() {
    auto composite = writers_.find(ConnectorDescriptor::KindName(ConnectorDescriptor::kVariable));
    if (composite != writers_.end()) {
        composite->second.reset();
    }
}

bool SelectorSettingWriter::Set(std::string key, SettingData* data) {
    if (selected_ == nullptr) {
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, this, "SelectorSettingWriter::Set failed : no writer selected");
        return false;
    }
    return selected_->Set(std::move(key), data);
}

bool SelectorSettingWriter::Push(SettingData* data) {
    if (selected_ == nullptr) {
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, this, "SelectorSettingWriter::Push failed : no writer selected");
        return false;
    }
    return selected_->Push(data);
}

ConnectorDescriptor* SelectorSettingWriter::GetType() {
    if (selected_ == nullptr) {
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, this, "SelectorSettingWriter::GetType failed : no writer selected");
        return nullptr;
    }
    return selected_->GetType();
}

bool SelectorSettingWriter::SelectWriter(std::string name) {
    auto found = writers_.find(name);
    if (found == writers_.end() || found->second == nullptr) {
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, this, "SelectorSettingWriter::SelectWriter failed : (%S) not found",
                       name.c_str());
        return false;
    }
    selected_ = found->second.get();
    selectedName_ = found->first;
    return true;
}

} // namespace KyvSettingInternal
