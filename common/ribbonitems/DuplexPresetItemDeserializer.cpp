/*
 * Turns one preset element into a preset record. The seven fields are first gathered as text, then
 * converted and handed to Create together. A missing field or a refusal by Create gives null, so
 * no half-filled preset gets out.
 */
#include "DuplexPresetItemDeserializer.h"

#include "DuplexPresetItemManager.h"
#include "RibbonItemConstants.h"
#include "serialization/StringDeserializer.h"
#include "serialization/TextConversion.h"
#include "serialization/XmlNodeHelpers.h"

namespace serialization {

std::unique_ptr<IDuplexPresetItemManager> DuplexPresetItemDeserializer::Deserialize(const std::string& name,
                                                                                    XmlReadContext& context) const {
    using namespace ribbonitems;
    XmlNode* element = LocateTypedElement(context, name, kDuplexPresetItemType);
    if (element == nullptr) {
        return nullptr;
    }
    // The order fixes the indexes used in the Create call below, which takes them in another
    // order: the code, texts[3], goes before texts[1] and texts[2].
    static const char* const kFields[] = {
        kDuplexPresetID,    kTranslationDuplexPresetID,   kDescriptionDuplexPresetID,
        kGpdDuplexModeCode, kRectoVirtualPrinterRibbonID, kVersoVirtualPrinterRibbonID,
        kDuplexPresetCustom};
    std::string texts[7];
    StringDeserializer text;
    for (int i = 0; i < 7; ++i) {
        // Each field is looked up from the preset's own element, so the position is set back
        // first.
        context.SetCurrentNode(element);
        std::unique_ptr<std::string> field = text.Deserialize(kFields[i], context);
        if (field == nullptr) {
            return nullptr;
        }
        texts[i] = std::move(*field);
    }
    return DuplexPresetItemManager::Create(TextToInt(texts[0]), texts[3], texts[1], texts[2], TextToInt(texts[4]),
                                           TextToInt(texts[5]), TextToFlag(texts[6]));
}

} // namespace serialization
