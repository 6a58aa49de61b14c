#pragma once
// Builds the reader tree of a settings handle from its connectors description: items separated by ";", each a
// connector part (a descriptor text such as "DRV" or "QL1,Name"), a comma and flags. Items whose flags hold
// "R" get a reader, registered under their connector part; "R*" also makes it a member of the composite,
// which a "VAR" item asks for (registered as "VAR"). One item gives that reader itself; several give a
// selector over all of them with the first reading item selected.
#include "Connector/ConnectorBuildContext.h"
#include "IKyvMclInterface.h"
#include "Reader/ISettingReader.h"
#include "intersettings/IPrinterSettingsSync.h"

#include <memory>
#include <string>

namespace KyvSettingInternal {

class FactorySettingReader {
public:
    using Context = ConnectorBuildContext<ISettingReader>;

    // printerName, model: the handle's texts, outliving the tree. device: for the printer connectors (may be
    // null). The buffers are the handle's; each reader that takes one adds its reference. folder: the model's
    // folder of description files. *readerWanted becomes true as soon as an item carries "R". Null (logged,
    // level 3) for an item without a comma, an undefined connector word, or a reader that cannot be made;
    // also null when no item carries "R" in a one-item description. Any thread, one run per context.
    static std::unique_ptr<ISettingReader> Build(const char16_t* printerName, const char16_t* model, Context& context,
                                                 const std::string& description, IKyvMclInterface* device,
                                                 intersettings::IPrinterSettingsSync* printerBuffer,
                                                 intersettings::IPrinterSettingsSync* documentBuffer,
                                                 intersettings::IPrinterSettingsSync* ql1Buffer,
                                                 const std::u16string& folder, bool* readerWanted);
};

} // namespace KyvSettingInternal
