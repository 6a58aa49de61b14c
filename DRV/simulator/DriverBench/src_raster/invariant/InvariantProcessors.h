#pragma once
// The invariant processors:
//   Pida:   ESC "Pida;" blank share (%) ";" mean yellow ";" mean magenta ";" mean cyan CR (whole numbers).
//   Psp:    first and last inked x between the start shift and W - end shift ("Psplc;c;x;s" / "...;e", or
//           "Psp" alone), for management 3; the configured shifts for management 2; nothing otherwise.
//   Pspolc: the same along x and y for the overlay.
#include "invariant/GenericCompositeInvariantProcessor.h"

#include <cstdint>

namespace kyvgdi {

class GdInvariantPIDAProcessor : public GenericCompositeInvariantProcessor {
public:
    GdInvariantPIDAProcessor(uint64_t area, std::unique_ptr<IGDInvariantProcessor> next = nullptr)
        : GenericCompositeInvariantProcessor(std::move(next)), area_(area == 0 ? 1 : area) {}

protected:
    void processOwnPixel(int x, int y, const IPixel* pixel) override;
    void processOwnRun(const PixelRun& run, const RunDot* dots) override;
    std::string ownText() override;
    void resetOwn() override;

private:
    uint32_t blank_ = 0;
    uint32_t total_ = 0;
    double yellow_ = 0;
    double magenta_ = 0;
    double cyan_ = 0;
    uint64_t area_;
};

class GdInvariantPspProcessor : public GenericCompositeInvariantProcessor {
public:
    // secondName may be empty.
    GdInvariantPspProcessor(std::string name, std::string secondName, uint32_t management, uint32_t startShift,
                            uint32_t endShift, uint32_t width, std::unique_ptr<IGDInvariantProcessor> next = nullptr);

protected:
    void processOwnPixel(int x, int y, const IPixel* pixel) override;
    void processOwnRun(const PixelRun& run, const RunDot* dots) override;
    std::string ownText() override;

private:
    std::string name_;
    std::string secondName_;
    uint32_t management_;
    int64_t startShift_;
    int64_t endShift_;
    int64_t endLimit_;
    int64_t firstX_;
    int64_t lastX_ = -1;
};

class GdInvariantPspOverlayProcessor : public GenericCompositeInvariantProcessor {
public:
    GdInvariantPspOverlayProcessor(uint32_t management, uint32_t xStart, uint32_t xEnd, uint32_t yStart, uint32_t yEnd,
                                   uint32_t width, uint32_t height,
                                   std::unique_ptr<IGDInvariantProcessor> next = nullptr);

protected:
    void processOwnPixel(int x, int y, const IPixel* pixel) override;
    void processOwnRun(const PixelRun& run, const RunDot* dots) override;
    std::string ownText() override;

private:
    // An inked dot at (x, y).
    void measure(int x, int y);

    uint32_t management_;
    int64_t xStart_, xEnd_, yStart_, yEnd_;
    int64_t xLimit_, yLimit_;
    int64_t firstX_, lastX_ = -1, firstY_, lastY_ = -1;
};

} // namespace kyvgdi
