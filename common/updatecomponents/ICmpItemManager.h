#pragma once
// One entry of the component list "check.xml": the seven texts of one installable component, as 8-bit text.
// Not thread-safe: an entry belongs to the list that read it and is used by one thread at a time.
#include <string>

namespace quillon {

class ICmpItemManager {
public:
    virtual ~ICmpItemManager() = default;

    // Copies of the fields.
    virtual std::string GetType() const = 0;      // kind of component ("1": the suite)
    virtual std::string GetTarget() const = 0;    // product the entry is for
    virtual std::string GetCriticity() const = 0; // kept, not interpreted
    virtual std::string GetSha1() const = 0;      // kept, not interpreted
    virtual std::string GetVersion() const = 0;   // four dot-separated decimal numbers
    virtual std::string GetFile() const = 0;      // kept, not interpreted
    virtual std::string GetChangelog() const = 0; // text of the changes

    // Each replaces its field.
    virtual void SetType(std::string value) = 0;
    virtual void SetTarget(std::string value) = 0;
    virtual void SetCriticity(std::string value) = 0;
    virtual void SetSha1(std::string value) = 0;
    virtual void SetVersion(std::string value) = 0;
    virtual void SetFile(std::string value) = 0;
    virtual void SetChangelog(std::string value) = 0;
};

} // namespace quillon
