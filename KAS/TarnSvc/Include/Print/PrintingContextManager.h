/*
 * Holds a print session's texts and file paths in memory, beside a mutex that the caller takes and
 * releases around its work; the inline getters do not lock.
 */
#pragma once
// One print session's context (see IPrintingContextManager).
#include "IPrintingContextManager.h"

#include <memory>
#include <mutex>
#include <vector>

namespace Tarn {

class PrintingContextManager : public IPrintingContextManager {
public:
    // Built from parallel parameter lists: "target" and "jobname" (each empty when absent). The caller owns it.
    static std::unique_ptr<IPrintingContextManager> Create(const std::vector<std::string>& names,
                                                           const std::vector<std::string>& values);

    // The reference points into this object, so it must not outlive the context.
    const std::string& GetTarget() const override { return target_; }
    const std::string& GetJobName() const override { return jobName_; }
    bool SetBitmapFile(int face, int panel, const std::string& path) override;
    bool GetBitmapFile(int face, int panel, std::string& path) const override;
    bool HasBitmapFile(int face, int panel) const override;
    bool SetSettingsFile(const std::string& path) override;
    bool GetSettingsFile(std::string& path) const override;
    // Tells only that a path is stored, not that the file exists.
    bool HasSettingsFile() const override { return !settingsFile_.empty(); }
    bool TryLock() override { return lock_.try_lock(); }
    // Must run on the thread whose TryLock succeeded, once per success, since std::mutex has an
    // owner and is not recursive.
    void Unlock() override { lock_.unlock(); }

private:
    static constexpr int kFaces = 2;
    static constexpr int kPanels = 3;
    static bool IsValid(int face, int panel);

    std::string target_;
    std::string jobName_;
    // All 2 x 3 = 6 paths start empty, which means no image.
    std::string bitmapFiles_[kFaces][kPanels];
    std::string settingsFile_;
    std::mutex lock_;
};

} // namespace Tarn
