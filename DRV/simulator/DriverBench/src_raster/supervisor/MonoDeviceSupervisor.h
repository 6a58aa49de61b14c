#pragma once
// The panel supervisor of one raster, by type:
//   0 colour panels (Y, M, C)  1 black panel  2 overlay panel  3 24-bit page  4 24-bit page turned grey
//   5 1-bit page. Types above 5 have no collaborators.
// Dependencies not given are created and owned; given ones must outlive the supervisor. Not thread-safe.
#include "options/IGDataOptions.h"
#include "processor/IFactoryGDProcessor.h"
#include "store/IGDataManager.h"
#include "store/IGDataMemoryManager.h"
#include "store/IGDataSupervisor.h"

namespace kyvgdi {

class MonoDeviceSupervisor : public IGDataSupervisor {
public:
    enum Type { kColorPanels = 0, kBlackPanel = 1, kOverlayPanel = 2, kColorPage = 3, kGrayPage = 4, kMonoPage = 5 };

    // Throws NullException when a dependency is still missing after the defaults are made (only after an
    // allocation failure, or for a type above 5, which has no store).
    MonoDeviceSupervisor(MediaDefinition* media, int type, IGDataMemoryManager* memory = nullptr,
                         IGDataManager* dataManager = nullptr, IGDataOptions* options = nullptr);
    ~MonoDeviceSupervisor() override;
    MonoDeviceSupervisor(const MonoDeviceSupervisor&) = delete;
    MonoDeviceSupervisor& operator=(const MonoDeviceSupervisor&) = delete;

    IGDataOptions* getOptions() override { return options_; }
    std::unique_ptr<IGDataOutputBuilder> getOutputBuilder() override;
    void setOrientation(uint32_t code, MediaDefinition* media) override { dataManager_->setOrientation(code, media); }
    uint32_t getOrientation() const override { return dataManager_->getOrientation(); }
    void setPixel(int x, int y, const IPixel* pixel) override { dataManager_->setPixel(x, y, pixel); }
    void getPixel(int x, int y, IPixel* pixel) override { dataManager_->getPixel(x, y, pixel); }
    IPixel* pixelAt(int x, int y) override {
        dataManager_->getPixel(x, y, pixel_.get());
        return pixel_.get();
    }
    uint32_t getWidth() const override { return dataManager_->getWidth(); }
    uint32_t getHeight() const override { return dataManager_->getHeight(); }
    MediaDefinition* getMedia() override { return media_; }
    void setOption(uint32_t key, uint32_t value) override { options_->setOption(key, value); }
    bool clear(MediaDefinition* media, bool on) override { return dataManager_->clear(media, on); }
    bool process() override;
    bool readRun(const PixelRun& run, RunDot* dots) override;
    bool readRunComponents(const PixelRun& run, RunDot* dots) override { return dataManager_->readRun(run, dots); }
    bool writeRun(const PixelRun& run, const RunDot* dots) override { return dataManager_->writeRun(run, dots); }
    bool colourPixels() const override { return pixel_->isColor(); }

    // Parses a bitmap file (types 3..5) or a job stream (types 0..2: the panel of this type) into the raster.
    // With isStream, source is an open FILE*, else a path (const char*).
    bool load(const void* source, bool isStream);
    // Writes the builder's chunks to a file; false when it cannot be written fully.
    bool save(const std::string& fileName);
    // A supervisor of the same type sharing the media, owning copies of memory and options.
    std::unique_ptr<MonoDeviceSupervisor> clone();
    // Parses a raster buffer (types 3..5 only; the job-stream parser refuses one).
    bool setRaster(const uint8_t* buffer, size_t size, uint32_t width, uint32_t height, bool colour);

    int type() const { return type_; }
    IGDataMemoryManager* memory() const { return memory_; }
    IGDataManager* dataManager() const { return dataManager_; }

private:
    bool runAfterLoad();
    void releaseOwned();

    IGDataManager* dataManager_ = nullptr;
    IGDataOptions* options_ = nullptr;
    IGDataMemoryManager* memory_ = nullptr;
    std::unique_ptr<IFactoryGDProcessor> processorFactory_;
    int type_;
    std::unique_ptr<IPixel> pixel_;
    MediaDefinition* media_ = nullptr;
    bool ownsDataManager_ = false;
    bool ownsMemory_ = false;
    bool ownsOptions_ = false;
    bool ownsMedia_ = false;
};

} // namespace kyvgdi
