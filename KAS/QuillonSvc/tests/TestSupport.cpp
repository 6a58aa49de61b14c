/*
 * Reads a printer's published values back as narrow strings, and stores formatted log messages
 * under one mutex so that a test can search them while other threads are still logging.
 */
#include "TestSupport.h"

#include "Utility/TextUtility.h"
#include "printerdata/FactoryPrinterDataGroupManager.h"
#include "printerdata/IPrinterDataManager.h"

#include <memory>

namespace quillontest {

std::vector<std::string> PublishedItems(const std::string& printerName, int groupBit, int count) {
    std::unique_ptr<printerdata::IPrinterDataGroupManager> group(printerdata::FactoryPrinterDataGroupManager::Build(
        utility::ToWideString(printerName).c_str(), groupBit - 1, groupBit));
    std::vector<std::string> values;
    if (!group || !group->Load()) {
        return values;
    }
    // Ids start at 1, so id 3 lands in values[2]; the placeholder for a missing item keeps later
    // values at their positions.
    for (int id = 1; id <= count; ++id) {
        printerdata::IPrinterDataManager* item = group->GetItem(id);
        values.push_back(item != nullptr ? utility::ToNarrowString(item->GetValue()) : "<none>");
    }
    return values;
}

void CapturingLogger::LogArgs(const char16_t* format, const platform::FormatArg* args, size_t count) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (enabled_) {
        // Formatted during the call, since args is a bare pointer to the caller's array and just
        // the finished text is kept.
        messages_.push_back(utility::ToNarrowString(platform::WinFormatArgsW(format, args, count)));
    }
}

std::vector<std::string> CapturingLogger::Messages() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // The copy is made under the lock, so the caller can walk it while logging goes on.
    return messages_;
}

bool CapturingLogger::Contains(const std::string& text) const {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const std::string& message : messages_) {
        if (message.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

} // namespace quillontest
