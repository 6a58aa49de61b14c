#pragma once
// Turns the driver's named text options into the four numeric option maps, once per document; also fills the
// text regions, the magnetic delimiters and track commands, the monochrome readers' names and the passthrough
// commands. Values match a keyword when they begin with it. Made on the stack for one conversion.
#include "adapter/DeviceRecord.h"
#include "aggregator/ExternalBufferAggregator.h"
#include "infra/StdLGRectManager.h"
#include "magnetic/MagCommandParserManager.h"
#include "options/IGDataOptions.h"
#include "processor/MonochromeReaders.h"

#include <string>

namespace kyvgdi {

class OptionsConverter {
public:
    OptionsConverter(IGDataOptions* docOptions, IGDataOptions* duvoOptions, IGDataOptions* frontFaceOptions,
                     IGDataOptions* backFaceOptions, const DeviceRecord* device, void* driverInterface,
                     ExternalBufferAggregator* aggregator, StdLGRectManager* rectangles,
                     MagCommandParserManager* magnetic, MonochromeReaderSet* readers);
    virtual ~OptionsConverter() = default;

    // False when a map is missing; otherwise converts every option and returns true.
    bool convert();

    // Parts, public for their tests.
    static uint32_t levelOf(const char* value);
    void updateTextRegionOptions(const char* text, int face);
    void updatePassthrough(const char* text);
    void updatePipeDefinitionOptions(const char* value);
    bool loadDelimStringFromRegistry(std::u16string* start, std::u16string* end);
    void updateMagData();

private:
    const char* loadOptionValue(const char* name) const;
    void setBoth(uint32_t key, uint32_t value);
    IGDataOptions* face(int f) const; // 0 the front, 1 the back
    // The option groups, in the order convert takes them.
    void convertCopies();
    void convertResolution();
    void convertPaperSize();
    void convertPrintMode();
    void convertBlackAndOverlay();
    void convertRotation();
    void convertRibbon();
    void convertDuplex();
    void convertHalftoningAndSmoothing();
    void convertTrays();
    void convertLevels();
    void convertMagnetic();
    void convertPanels();
    void convertSession();
    void convertIqla();
    void convertBlackSub();

    IGDataOptions* doc_;
    IGDataOptions* duvo_;
    IGDataOptions* front_;
    IGDataOptions* back_;
    const DeviceRecord* device_;
    ExternalBufferAggregator* aggregator_;
    StdLGRectManager* rectangles_;
    MagCommandParserManager* magnetic_;
    MonochromeReaderSet* readers_;
};

} // namespace kyvgdi
