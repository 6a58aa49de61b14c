#pragma once
// Turns the page of one face into its panels (colour Y/M/C, black, overlay) and writes them with their
// invariant commands between the face's head and tail.
#include "infra/IOutputWriter.h"
#include "infra/MediaDefinition.h"
#include "infra/StdLGRect.h"
#include "invariant/FactoryGDInvariantProcessor.h"
#include "options/IGDataOptions.h"
#include "processor/IMonochromeReader.h"
#include "supervisor/MonoDeviceSupervisor.h"

#include <memory>

namespace kyvgdi {

class FaceSupervisor {
public:
    // Throws NullException without options or media.
    FaceSupervisor(IGDataOptions* options, MediaDefinition* media);
    virtual ~FaceSupervisor();
    FaceSupervisor(const FaceSupervisor&) = delete;
    FaceSupervisor& operator=(const FaceSupervisor&) = delete;

    // Renders a page (24-bit when depth is 24, else 1-bit) into the panels. False when it cannot.
    bool runGraphicalProcessing(int depth, const uint8_t* bits, size_t size, uint32_t width, uint32_t height,
                                StdLGRect* regions, IMonochromeReader* overlayReader, IMonochromeReader* blackReader);
    bool runMonochromeProcessing(IMonochromeReader* blackReader, StdLGRect* regions);
    bool runOverlayProcessing(IMonochromeReader* overlayReader);
    // Writes head, the panel sections and tail to the card buffer; false when a write is short.
    bool sendFace(const uint8_t* head, size_t headSize, IOutputWriter* writer, void* handle, const uint8_t* tail,
                  size_t tailSize);

    MonoDeviceSupervisor* colourPanels() const { return YMCSupervisor_.get(); }
    MonoDeviceSupervisor* blackPanel() const { return KSupervisor_.get(); }
    MonoDeviceSupervisor* overlayPanel() const { return OSupervisor_.get(); }
    uint32_t orientation() const { return orientation_; }

private:
    bool designStep(const uint8_t* bits, size_t size, uint32_t width, uint32_t height);
    bool sendBinarySection(MonoDeviceSupervisor* supervisor, IOutputWriter* writer, void* handle);
    // A 1-bit outside raster rendered into a panel; the raster is released.
    bool applyOutsideRaster(uint8_t* raster, MonoDeviceSupervisor* target, bool turn);

    IGDataOptions* options_;
    MediaDefinition* media_;
    uint32_t orientation_ = 0;
    FactoryGDInvariantProcessor factoryGDInvariantProcessor_;
    std::unique_ptr<IGDInvariantProcessor> invariantColor_;
    std::unique_ptr<IGDInvariantProcessor> invariantMono_;
    std::unique_ptr<MonoDeviceSupervisor> YMCSupervisor_;
    std::unique_ptr<MonoDeviceSupervisor> KSupervisor_;
    std::unique_ptr<MonoDeviceSupervisor> OSupervisor_;
};

} // namespace kyvgdi
