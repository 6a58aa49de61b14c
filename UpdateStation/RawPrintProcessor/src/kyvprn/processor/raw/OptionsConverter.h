#pragma once
// The conversion of one card print job: each named feature (the job's, else its model's default) becomes
// numeric options of the document, the card and the faces; custom bitmaps and the colour profile go to the
// resource slots, text regions to the rectangle lists, and passthrough commands, magnetic tracks and
// no-transfer areas to the command lists (slots 0..8, see InternalBufferAggregator.h). The converter is used
// for one job by one thread; it owns none of what it is given.
#include "kyvprn/processor/raw/DefaultTables.h"
#include "kyvprn/processor/raw/GpdFeatureSource.h"
#include "kyvprn/processor/raw/IGDataOptions.h"
#include "kyvprn/processor/raw/InternalBufferAggregator.h"
#include "kyvprn/processor/raw/ResourceReaders.h"
#include "kyvprn/processor/raw/graphic/rectangle/StdLGRectManager.h"

#include "platform/DevMode.h"

#include <string>

namespace kyvprn {
namespace processor {
namespace raw {

class OptionsConverter {
public:
    // defaults: the model's table (null: none). aggregators: nine lists (null: nothing is queued). rectangles,
    // devMode and resources may be null.
    OptionsConverter(const OptionTable* defaults, const GDataOptionsSet& options, GpdFeatureSource* features,
                     InternalBufferAggregator** aggregators, graphic::rectangle::StdLGRectManager* rectangles,
                     const platform::DEVMODEW* devMode, int32_t familyKind, ResourceReaders* resources);

    // Runs the 51 conversion steps in order.
    void convert();

    // The default table's keyword for a feature, or null.
    const char* getDefault(const char* name) const;
    // The job's value, else the default.
    const char* value(const char* name) const;
    // The job's value only.
    const char* jobValue(const char* name) const;

    // Files the text regions of a face (0 front, 1 back) from its value.
    static void updateTextRegionOptions(OptionsConverter* converter, const char* value, int face);
    static void updateBlackSubsStrategyOptions(OptionsConverter* converter);

    const OptionTable* defaults;
    GDataOptionsSet options;
    GpdFeatureSource* features;
    InternalBufferAggregator** aggregators;
    graphic::rectangle::StdLGRectManager* rectangles;
    const platform::DEVMODEW* devMode;
    int32_t familyKind;
    ResourceReaders* resources;
};

// Step 39: the commands of a passthrough text, each queued at the place its location block names.
namespace gpd_feature_passthrough {
void update(OptionsConverter* converter, const char* text);
}

// Step 40: the magnetic tracks of the job ("Track1Data" ... "Track3Data").
namespace gpd_feature_trackXdata {
// Standard family: a "<MAG Size=...>" section in slot 3.
void addKyvMagData(OptionsConverter* converter);
// Lunetra family: "B," blocks in ISO and JIS sections of slot 4.
void addLunMagData(OptionsConverter* converter);
// The Lunetra track block: 0x1C 'P' 0 0 0 L, ESC 'M', the type character, ',', the text length, '.', the text.
// Empty when the text is longer than 247 bytes (L would not fit its byte).
std::string makeLunMagBlock(char type, const std::string& text);
} // namespace gpd_feature_trackXdata

} // namespace raw
} // namespace processor
} // namespace kyvprn
