#pragma once
// The state of one print session: printer, job name, the bitmap file of each face (1 front, 2 back) and panel
// (1 color, 2 resin, 3 varnish), the print-settings file, and a lock taken without waiting. The print service
// writes the texts while it holds the lock, or before the context is published.
#include <string>

namespace Tarn {

class IPrintingContextManager {
public:
    virtual ~IPrintingContextManager() = default;
    virtual const std::string& GetTarget() const = 0;
    virtual const std::string& GetJobName() const = 0;
    // False (nothing stored) for a face other than 1-2 or a panel other than 1-3.
    virtual bool SetBitmapFile(int face, int panel, const std::string& path) = 0;
    // False (path unchanged) for an invalid face or panel.
    virtual bool GetBitmapFile(int face, int panel, std::string& path) const = 0;
    // True when the stored path of a valid face and panel is not empty.
    virtual bool HasBitmapFile(int face, int panel) const = 0;
    virtual bool SetSettingsFile(const std::string& path) = 0;
    virtual bool GetSettingsFile(std::string& path) const = 0;
    virtual bool HasSettingsFile() const = 0;
    // Takes the context lock when free; never blocks.
    virtual bool TryLock() = 0;
    virtual void Unlock() = 0;
};

} // namespace Tarn
