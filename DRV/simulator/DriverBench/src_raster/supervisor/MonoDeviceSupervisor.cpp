/*
 * Holds one pixel store with the pieces that fill, read and write it, chosen by a type number.
 * Data comes in through a parser in load or setRaster, or is drawn into the store by a raster
 * operation and followed by process; these ways end in the after-load chain. It leaves through
 * getOutputBuilder, which save uses to write a file. A dependency passed as null is created and
 * owned here, while a passed one stays with the caller.
 */
#include "supervisor/MonoDeviceSupervisor.h"

#include "infra/KyvGdiException.h"
#include "infra/Trace.h"
#include "options/GDataOptions.h"
#include "options/OptionKeys.h"
#include "output/FactoryOutputBuilder.h"
#include "parser/FactoryParser.h"
#include "store/FactoryDataManager.h"
#include "store/FactoryPixel.h"
#include "store/GDMemoryManager.h"

#include <cstdio>

namespace kyvgdi {

// The data manager is built over media_ and memory_, so both must exist first. A media made here
// takes its size from the options only when the caller gave some; the default options are created
// later.
MonoDeviceSupervisor::MonoDeviceSupervisor(MediaDefinition* media, int type, IGDataMemoryManager* memory,
                                           IGDataManager* dataManager, IGDataOptions* options)
    : dataManager_(dataManager), options_(options), memory_(memory), type_(type), media_(media) {
    pixel_ = FactoryPixel(type);
    if (media_ == nullptr) {
        media_ = new MediaDefinition();
        ownsMedia_ = true;
        if (options != nullptr) {
            media_->setResolution(options->getOption(OptDpiX), options->getOption(OptDpiY),
                                  options->getOption(OptDuvoWidth), options->getOption(OptDuvoHeight));
        }
    }
    if (memory_ == nullptr) {
        memory_ = new GDMemoryManager();
        ownsMemory_ = true;
    }
    if (dataManager_ == nullptr) {
        dataManager_ = FactoryDataManager(media_, memory_, type).release();
        ownsDataManager_ = dataManager_ != nullptr;
    }
    if (options_ == nullptr) {
        options_ = new GDataOptions();
        ownsOptions_ = true;
    }
    processorFactory_ = FactoryProcessor(type);
    // The destructor does not run for an object whose constructor throws, so what was created so
    // far is released by hand.
    if (dataManager_ == nullptr || pixel_ == nullptr) {
        releaseOwned();
        throw NullException("[MonoDeviceSupervisor::MonoDeviceSupervisor] Null DataManager");
    }
    trace("[KYVERN UNIDRIVER][Object LifeLine] +MonoDeviceSupervisor (%lx) \tDependancy: MediaDefinition(%lx), "
          "IGDataMemoryManager(%lx), IGDataManager(%lx), IGDataOptions(%lx)\r\n",
          this, media_, memory_, dataManager_, options_);
}

bool MonoDeviceSupervisor::readRun(const PixelRun& run, RunDot* dots) {
    if (!dataManager_->readRun(run, dots)) {
        return false;
    }
    // Comparing the sum with three times the level compares the average without a division: at
    // level 100, a dot of (120, 100, 80) adds up to 300 and gives 1, while (100, 100, 99) gives 0.
    const unsigned blackSum = 3u * IPixel::blackLevel();
    if (pixel_->isColor()) {
        for (uint32_t i = 0; i < run.count; ++i) {
            dots[i].black = unsigned(dots[i].c0) + dots[i].c1 + dots[i].c2 >= blackSum ? 1 : 0;
        }
    } else {
        for (uint32_t i = 0; i < run.count; ++i) {
            dots[i].black = dots[i].c0 != 0 ? 1 : 0;
        }
    }
    return true;
}

MonoDeviceSupervisor::~MonoDeviceSupervisor() {
    trace("[KYVERN UNIDRIVER][Object LifeLine] Start destruction : MonoDeviceSupervisor (%lx)\r\n", this);
    releaseOwned();
    trace("[KYVERN UNIDRIVER][Object LifeLine] -MonoDeviceSupervisor (%lx)\r\n", this);
}

// The data manager goes first because it was built over the memory and the media. Clearing the
// flags and pointers lets a second call do nothing.
void MonoDeviceSupervisor::releaseOwned() {
    if (ownsDataManager_) {
        delete dataManager_;
    }
    if (ownsMemory_) {
        delete memory_;
    }
    if (ownsOptions_) {
        delete options_;
    }
    if (ownsMedia_) {
        delete media_;
    }
    ownsDataManager_ = ownsMemory_ = ownsOptions_ = ownsMedia_ = false;
    dataManager_ = nullptr;
    memory_ = nullptr;
    options_ = nullptr;
    media_ = nullptr;
}

// A missing factory is a failure, but a missing chain means there is nothing to run and counts as
// success.
bool MonoDeviceSupervisor::runAfterLoad() {
    if (!processorFactory_) {
        return false;
    }
    std::unique_ptr<IGDataProcessor> chain = processorFactory_->create(options_, IFactoryGDProcessor::kAfterLoad);
    const bool ok = chain ? chain->process(dataManager_, memory_, media_) : true;
    if (chain) {
        trace("[KYVERN UNIDRIVER MEM] processor FREE - \t\tPTR: %lx\r\n", chain.get());
    }
    return ok;
}

bool MonoDeviceSupervisor::process() {
    return runAfterLoad();
}

// source is an open FILE* when isStream is true and a path otherwise; the flag must match, as the
// cast checks nothing.
bool MonoDeviceSupervisor::load(const void* source, bool isStream) {
    trace("[KYVERN UNIDRIVER][MonoDeviceSupervisor::load] (ptr:%lx)\r\n", this);
    if (type_ > 5 || source == nullptr) {
        return false;
    }
    std::unique_ptr<IGDataParser> parser = FactoryParser(type_, memory_, true);
    if (!parser) {
        return false;
    }
    const bool parsed = isStream ? parser->parseStream(static_cast<FILE*>(const_cast<void*>(source)), options_, media_)
                                 : parser->parseFile(static_cast<const char*>(source), options_, media_);
    if (!parsed || parser->hasFailed() || !processorFactory_) {
        return false;
    }
    dataManager_->setOrientation(parser->getOrientation(), nullptr);
    return runAfterLoad();
}

bool MonoDeviceSupervisor::setRaster(const uint8_t* buffer, size_t size, uint32_t width, uint32_t height, bool colour) {
    trace("[KYVERN UNIDRIVER][MonoDeviceSupervisor::setRaster] (ptr:%lx - buff:%lx, sz:%lu, w:%lu, h:%lu, "
          "color:%d)\r\n",
          this, buffer, size, width, height, colour ? 1 : 0);
    if (type_ > 5) {
        return false;
    }
    std::unique_ptr<IGDataParser> parser = FactoryParser(type_, memory_, true);
    if (!parser || !parser->parse(buffer, size, width, height, colour, options_, media_)) {
        trace("[KYVERN UNIDRIVER][MonoDeviceSupervisor::setRaster] WARNING - (ptr:%lx) failed\r\n", this);
        return false;
    }
    if (parser->hasFailed() || !processorFactory_) {
        return false;
    }
    // The parser's orientation replaces any set before, so a caller that wants another must set it
    // after this call, as FaceSupervisor does.
    dataManager_->setOrientation(parser->getOrientation(), nullptr);
    return runAfterLoad();
}

std::unique_ptr<IGDataOutputBuilder> MonoDeviceSupervisor::getOutputBuilder() {
    std::unique_ptr<IGDataOutputBuilder> builder = FactoryOutputBuilder(dataManager_, type_, memory_, options_);
    if (!builder) {
        return nullptr;
    }
    std::unique_ptr<IGDataProcessor> chain =
        processorFactory_ ? processorFactory_->create(options_, IFactoryGDProcessor::kOutput) : nullptr;
    // The chain, which may be null, is destroyed when this method returns, so the builder must be
    // done with it by the end of build.
    builder->build(chain.get());
    return builder;
}

bool MonoDeviceSupervisor::save(const std::string& fileName) {
    trace("[KYVERN UNIDRIVER][MonoDeviceSupervisor::save] (ptr:%lx - file:%S)\r\n", this, fileName);
    // Opening comes first, so an existing file is emptied even when no builder can be made.
    FILE* file = std::fopen(fileName.c_str(), "wbe");
    if (file == nullptr) {
        return false;
    }
    std::unique_ptr<IGDataOutputBuilder> builder = getOutputBuilder();
    if (!builder) {
        std::fclose(file);
        return false;
    }
    bool gotChunk = false;
    bool ok = true;
    do {
        const uint8_t* chunk = builder->getCommand();
        gotChunk = chunk != nullptr;
        const size_t size = builder->getCommandSize();
        if (chunk != nullptr && size > 0 && std::fwrite(chunk, 1, size, file) != size) {
            ok = false;
            break;
        }
    } while (builder->nextPanel());
    // Buffered bytes may fail only at fclose, so its result counts too. gotChunk reflects the last
    // panel visited: a null command there makes save return false.
    if (std::fclose(file) != 0) {
        ok = false;
    }
    return ok && gotChunk;
}

std::unique_ptr<MonoDeviceSupervisor> MonoDeviceSupervisor::clone() {
    trace("[KYVERN UNIDRIVER][MonoDeviceSupervisor::clone] (ptr:%lx)\r\n", this);
    std::unique_ptr<IGDataMemoryManager> memory = memory_->clone();
    std::unique_ptr<IGDataOptions> options = options_->clone();
    if (!memory || !options) {
        return nullptr;
    }
    // The constructor treats passed objects as the caller's, so the flags are set by hand to give
    // the copy its cloned memory and options. media_ is shared and must outlive the copy. The copy
    // gets a new data manager, so the orientation is carried over separately.
    auto copy = std::make_unique<MonoDeviceSupervisor>(media_, type_, memory.release(), nullptr, options.release());
    copy->ownsMemory_ = true;
    copy->ownsOptions_ = true;
    copy->dataManager_->setOrientation(getOrientation(), nullptr);
    return copy;
}

} // namespace kyvgdi
