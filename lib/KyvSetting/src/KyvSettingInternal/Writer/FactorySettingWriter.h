#pragma once
// Builds the writer tree of a settings handle from its connectors description: items separated by ";", each a
// connector part (a descriptor text such as "DRV" or "QL1,Name"), a comma and flags. Items whose flags hold
// "W" get a writer, registered under their connector part; "W*" also makes it a member of the composite,
// which a "VAR" item asks for (registered as "VAR"). One item gives that writer itself; several give a
// selector over all of them with the first writing item selected.
#include "Connector/ConnectorBuildContext.h"
#include "IKyvMclInterface.h"
#include "Writer/ISettingWriter.h"
#include "intersettings/IPrinterSettingsSync.h"

#include <memory>
#include <string>

namespace KyvSettingInternal {

class FactorySettingWriter {
public:
    using Context = ConnectorBuildContext<ISettingWriter>;

    // printerName, model: the handle's texts, outliving the tree. device: for the printer connectors (may be
    // null). The buffers are the handle's; each writer that takes one adds its reference. folder: the model's
    // folder of description files. *writerWanted becomes true as soon as an item carries "W". Null (logged,
    // level 3) for an item without a comma, an undefined connector word, or a writer that cannot be made;
    // also null when no item carries "W" in a one-item description. Any thread, one run per context.
    static std::unique_ptr<ISettingWriter> Build(const char16_t* printerName, const char16_t* model, Context& context,
                                                 const std::string& description, IKyvMclInterface* device,
                                                 intersettings::IPrinterSettingsSync* printerBuffer,
                                                 intersettings::IPrinterSettingsSync* ql1Buffer,
                                                 const std::u16string& folder, bool* writerWanted);
};

} // namespace KyvSettingInternal
