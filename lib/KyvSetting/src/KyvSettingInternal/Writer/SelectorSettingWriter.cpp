/*
 * Forwards each request to whichever of its owned writers is currently selected, and fails with a
 * log entry when there is none. Changes gathered by Set stay in the writer that took them, so a
 * Push after switching reaches only the newly selected writer; push before selecting another one.
 */
#include "SelectorSettingWriter.h"

#include "KyvSettingLog.h"

namespace KyvSettingInternal {

SelectorSettingWriter::SelectorSettingWriter(WriterMap writers)
    : selection_(std::move(writers)), descriptor_(ConnectorDescriptor::kVariable, "") {}

SelectorSettingWriter::~SelectorSettingWriter() = default;

bool SelectorSettingWriter::Set(std::string key, SettingData* data) {
    if (selection_.Selected() == nullptr) {
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, this, "SelectorSettingWriter::Set failed : no writer selected");
        return false;
    }
    return selection_.Selected()->Set(std::move(key), data);
}

bool SelectorSettingWriter::Push(SettingData* data) {
    if (selection_.Selected() == nullptr) {
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, this, "SelectorSettingWriter::Push failed : no writer selected");
        return false;
    }
    return selection_.Selected()->Push(data);
}

ConnectorDescriptor* SelectorSettingWriter::GetType() {
    if (selection_.Selected() == nullptr) {
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, this, "SelectorSettingWriter::GetType failed : no writer selected");
        return nullptr;
    }
    // The pointer belongs to the selected writer, so it lives as long as this selector, but it no
    // longer describes the selection after a switch.
    return selection_.Selected()->GetType();
}

// A failed selection leaves requests going to the previous writer, so callers must check the
// result.
bool SelectorSettingWriter::SelectWriter(std::string name) {
    if (!selection_.Select(name)) {
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, this, "SelectorSettingWriter::SelectWriter failed : (%S) not found",
                       name.c_str());
        return false;
    }
    return true;
}

} // namespace KyvSettingInternal
