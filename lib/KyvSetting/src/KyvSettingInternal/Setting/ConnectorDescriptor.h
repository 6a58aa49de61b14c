#pragma once
// Names a connector, a place where setting values live, by its kind and an optional qualifier: the text
// "REG,UISettings" is kind REG with qualifier "UISettings".
#include <string>

namespace KyvSettingInternal {

class ConnectorDescriptor {
public:
    // Kinds, numbered as the connectors' type numbers.
    enum Kind {
        kPrinter = 0,        // "PRN": the printer, through printer commands
        kDriver = 1,         // "DRV": the driver settings in the spooler's printer data
        kUserInterface = 2,  // "QL1": the user-interface settings in the spooler's printer data
        kRegistry = 3,       // "REG": binary values in the spooler's printer data
        kDevmode = 4,        // "DEV": the DEVMODE
        kDevmodeGlobal = 5,  // "DEVG": the DEVMODE, second variant
        kDriverDocument = 6, // "DRVP": the driver settings with document settings
        kVariable = 7,       // "VAR": what composite and selecting connectors report
        kUndefined = 8       // "UNDEFINED": any other text
    };

    // From a descriptor text: the kind from the text before the first "," (the whole text without one),
    // matched exactly, kUndefined when no name matches; the qualifier is everything after the first ",".
    explicit ConnectorDescriptor(const std::string& text);
    ConnectorDescriptor(int kind, const std::string& qualifier);
    virtual ~ConnectorDescriptor() = default;

    int GetKind() const { return kind_; }
    const std::string& GetQualifier() const { return qualifier_; }

    // The kind's name, then "," and the qualifier when it is not empty; "UNDEFINED" alone for kUndefined.
    std::string ToString() const;

    // The name of a kind ("UNDEFINED" outside 0 to 7), and the kind of a name (kUndefined when unknown).
    static const char* KindName(int kind);
    static int KindOf(const std::string& name);

private:
    int kind_;
    std::string qualifier_;
};

} // namespace KyvSettingInternal
