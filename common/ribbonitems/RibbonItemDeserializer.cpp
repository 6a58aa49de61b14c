/*
 * Builds one ribbon with its presets from its element. The plain fields are read as text first,
 * then the preset map, and only when both are complete is the ribbon created and filled. Any
 * failure returns null, and what was read so far is freed by its owners. The context's position is
 * shared with the nested readers, so it is set back to the ribbon's element before each read.
 */
#include "RibbonItemDeserializer.h"

#include "DuplexPresetItemDeserializer.h"
#include "RibbonItemConstants.h"
#include "RibbonItemManager.h"
#include "serialization/ListDeserializer.h"
#include "serialization/PairDeserializer.h"
#include "serialization/StringDeserializer.h"
#include "serialization/TextConversion.h"
#include "serialization/XmlNodeHelpers.h"

namespace serialization {

namespace {

using PresetPairDeserializer =
    PairDeserializer<std::string, StringDeserializer, IDuplexPresetItemManager, DuplexPresetItemDeserializer>;
using PresetMapDeserializer = ListDeserializer<PresetPairDeserializer>;

// Indexes both the name table and the texts read, so its order must match kFields. kFieldCount has
// to stay last, since it sizes both arrays.
enum Field {
    kFieldRibbonID,
    kFieldTranslation,
    kFieldRange1,
    kFieldRange2,
    kFieldGpdCode,
    kFieldSubstituable,
    kFieldRangeType,
    kFieldOverlay,
    kFieldK,
    kFieldOnlyK,
    kFieldShort,
    kFieldDefaultDuplex,
    kFieldSimplex,
    kFieldCount
};

} // namespace

std::unique_ptr<IRibbonItemManager> RibbonItemDeserializer::Deserialize(const std::string& name,
                                                                        XmlReadContext& context) const {
    using namespace ribbonitems;
    XmlNode* element = LocateTypedElement(context, name, kRibbonItemType);
    if (element == nullptr) {
        return nullptr;
    }
    // A new enumerator without a name here would leave a null pointer at the end of the table.
    static const char* const kFields[kFieldCount] = {kRibbonID,
                                                     kTranslationRibbonID,
                                                     kTranslationRange1RibbonID,
                                                     kTranslationRange2RibbonID,
                                                     kGpdRibbonCode,
                                                     kSubstituableRibbonID,
                                                     kRibbonRangeTypeID,
                                                     kRibbonOverlay,
                                                     kRibbonK,
                                                     kRibbonOnlyK,
                                                     kRibbonShort,
                                                     kDefaultUIDuplexPresetID,
                                                     kUISimplexPresetID};
    std::string texts[kFieldCount];
    StringDeserializer text;
    for (int i = 0; i < kFieldCount; ++i) {
        context.SetCurrentNode(element);
        std::unique_ptr<std::string> field = text.Deserialize(kFields[i], context);
        if (field == nullptr) {
            return nullptr;
        }
        texts[i] = std::move(*field);
    }
    context.SetCurrentNode(element);
    std::unique_ptr<PresetMapDeserializer::List> presets =
        PresetMapDeserializer().Deserialize(kDuplexPresetItemManagerMap, context);
    // A map that cannot be read fails the whole ribbon; it is not taken as a ribbon without
    // presets.
    if (presets == nullptr) {
        return nullptr;
    }

    std::unique_ptr<RibbonItemManager> ribbon = RibbonItemManager::Create(
        TextToInt(texts[kFieldRibbonID]), texts[kFieldTranslation], texts[kFieldRange1], texts[kFieldRange2],
        texts[kFieldGpdCode], TextToInt(texts[kFieldSubstituable]), TextToInt(texts[kFieldRangeType]),
        TextToFlag(texts[kFieldOverlay]), TextToFlag(texts[kFieldK]), TextToFlag(texts[kFieldOnlyK]),
        TextToFlag(texts[kFieldShort]));
    // Create may refuse the values; the presets already read are then freed with their list.
    if (ribbon == nullptr) {
        return nullptr;
    }
    ribbon->SetDefaultUIDuplexPresetID(TextToInt(texts[kFieldDefaultDuplex]));
    ribbon->SetUISimplexPresetID(TextToInt(texts[kFieldSimplex]));
    // Each preset moves from its pair into the ribbon. The key comes from the pair, not from the
    // preset's own number: the key text "3" stores it under 3, and a later pair with the same key
    // replaces the earlier preset.
    for (auto& pair : *presets) {
        ribbon->AddDuplexPreset(TextToInt(*pair->key), std::move(pair->value));
    }
    return ribbon;
}

} // namespace serialization
