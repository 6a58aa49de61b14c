#pragma once
// The monochrome readers and the set of four that the driver adapter keeps.
#include "processor/IMonochromeReader.h"

#include <array>
#include <memory>

namespace kyvgdi {

// A bitmap file of any size (fitted to the media by the bitmap parser). Names up to 4095 bytes; a longer
// one reads nothing (never a shortened path).
class FileMonochromeReader : public IMonochromeReader {
public:
    static constexpr size_t kMaxName = 4095;
    explicit FileMonochromeReader(const std::string& fileName);
    ~FileMonochromeReader() override;
    void update(IPrinterHandle* printer, const std::string& name) override;
    uint8_t* read(const MediaDefinition* media) override;
    const std::string& name() const override { return fileName_; }

private:
    std::string fileName_;
};

// A driver-data value of the printer holding the raster of a 1016 x 648 card at 300 dpi (82944 bytes),
// resized to the media when it differs.
class RegMonochromeReader : public IMonochromeReader {
public:
    static constexpr uint32_t kStoredSize = ((1016 + 31) >> 5) * 4 * 648;
    static constexpr size_t kMaxName = 259;
    RegMonochromeReader(IPrinterHandle* printer, const std::string& valueName);
    ~RegMonochromeReader() override;
    void update(IPrinterHandle* printer, const std::string& name) override;
    uint8_t* read(const MediaDefinition* media) override;
    const std::string& name() const override { return valueName_; }

private:
    IPrinterHandle* printer_;
    std::string valueName_;
};

// Kind 0 a RegMonochromeReader, 1 a FileMonochromeReader, other null.
std::unique_ptr<IMonochromeReader> FactoryMonochromeReader(int kind, const std::string& name, IPrinterHandle* printer);

// The four readers of a document by slot (0 front overlay, 1 back overlay, 2 front black, 3 back black) and
// their kind (0 registry, 1 file).
class MonochromeReaderSet {
public:
    static constexpr int kFrontOverlay = 0;
    static constexpr int kBackOverlay = 1;
    static constexpr int kFrontBlack = 2;
    static constexpr int kBackBlack = 3;
    static constexpr int kRegistry = 0;
    static constexpr int kFile = 1;

    // A different kind destroys the four readers (they are made again with the new kind).
    void setKind(int kind);
    int kind() const { return kind_; }
    IMonochromeReader* get(int slot) const { return slot >= 0 && slot < 4 ? readers_[slot].get() : nullptr; }
    // Gives the slot's reader the name, creating it with the current kind when missing.
    void assign(int slot, const std::string& name, IPrinterHandle* printer);

private:
    std::array<std::unique_ptr<IMonochromeReader>, 4> readers_;
    int kind_ = kRegistry;
};

} // namespace kyvgdi
