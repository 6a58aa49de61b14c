/*
 * Holds what one print session has collected: target, job name, the path of a settings file and
 * one bitmap path for each face and panel. It keeps paths only and does not open, check or delete
 * the files. An empty path means that nothing is set.
 */
#include "PrintingContextManager.h"

#include "ConfigurationList.h"

#include <new>

namespace Tarn {

std::unique_ptr<IPrintingContextManager> PrintingContextManager::Create(const std::vector<std::string>& names,
                                                                        const std::vector<std::string>& values) {
    std::unique_ptr<PrintingContextManager> context(new (std::nothrow) PrintingContextManager());
    if (context) {
        context->target_ = ConfigText(names, values, "target", "");
        context->jobName_ = ConfigText(names, values, "jobname", "");
    }
    return context;
}

// Faces and panels count from 1 and the array from 0, hence the - 1 at each access. Code 0 is out
// of range.
bool PrintingContextManager::IsValid(int face, int panel) {
    return face >= 1 && face <= kFaces && panel >= 1 && panel <= kPanels;
}

bool PrintingContextManager::SetBitmapFile(int face, int panel, const std::string& path) {
    if (!IsValid(face, panel)) {
        return false;
    }
    bitmapFiles_[face - 1][panel - 1] = path;
    return true;
}

bool PrintingContextManager::GetBitmapFile(int face, int panel, std::string& path) const {
    if (!IsValid(face, panel)) {
        return false;
    }
    // Succeeds for an empty slot too and then gives an empty path; HasBitmapFile tells the two
    // cases apart.
    path = bitmapFiles_[face - 1][panel - 1];
    return true;
}

bool PrintingContextManager::HasBitmapFile(int face, int panel) const {
    return IsValid(face, panel) && !bitmapFiles_[face - 1][panel - 1].empty();
}

bool PrintingContextManager::SetSettingsFile(const std::string& path) {
    settingsFile_ = path;
    return true;
}

bool PrintingContextManager::GetSettingsFile(std::string& path) const {
    path = settingsFile_;
    return true;
}

} // namespace Tarn
