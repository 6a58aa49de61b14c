/*
 * Passes each request on to whichever owned reader is currently selected and returns its answer
 * unchanged. The selection is the only state that changes after construction, and Get, Pull and
 * GetType all depend on it.
 */
#include "SelectorSettingReader.h"

#include "KyvSettingLog.h"

namespace KyvSettingInternal {

SelectorSettingReader::SelectorSettingReader(ReaderMap readers)
    : selection_(std::move(readers)), descriptor_(ConnectorDescriptor::kVariable, "") {}

SelectorSettingReader::~SelectorSettingReader() = default;

bool SelectorSettingReader::Get(std::string key, SettingData* data) {
    if (selection_.Selected() == nullptr) {
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, this, "SelectorSettingReader::Get failed : no reader selected");
        return false;
    }
    // Data is not checked here; a concrete reader makes its own checks, so a setting it does not
    // carry comes back true and unchanged.
    return selection_.Selected()->Get(std::move(key), data);
}

bool SelectorSettingReader::Pull(SettingData* data) {
    if (selection_.Selected() == nullptr) {
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, this, "SelectorSettingReader::Pull failed : no reader selected");
        return false;
    }
    return selection_.Selected()->Pull(data);
}

// The result follows the selection, so it must be asked for again after SelectReader, and callers
// have to allow for null.
ConnectorDescriptor* SelectorSettingReader::GetType() {
    if (selection_.Selected() == nullptr) {
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, this, "SelectorSettingReader::GetType failed : no reader selected");
        return nullptr;
    }
    return selection_.Selected()->GetType();
}

// Names must match the registered ones, qualifier included: a reader held as "QL1,Name" is
// registered under that whole text.
bool SelectorSettingReader::SelectReader(std::string name) {
    if (!selection_.Select(name)) {
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, this, "SelectorSettingReader::SelectReader failed : (%S) not found",
                       name.c_str());
        return false;
    }
    return true;
}

} // namespace KyvSettingInternal
