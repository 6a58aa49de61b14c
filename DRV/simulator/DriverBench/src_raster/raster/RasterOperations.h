#pragma once
// The raster operations. Each holds its destination supervisor (not owned); the invariant operations also
// an invariant processor (not owned).
#include "invariant/IGDInvariantProcessor.h"
#include "raster/IGRasterOperation.h"

#include <memory>

namespace kyvgdi {

class GenericRasterOperation : public IGRasterOperation {
public:
    explicit GenericRasterOperation(IGDataSupervisor* destination) : destination_(destination) {}

protected:
    IGDataSupervisor* destination_;
};

// dest(x, y) = op(dest(x, y), src(fx, fy)).
class StandardRasterOperation : public GenericRasterOperation {
public:
    using GenericRasterOperation::GenericRasterOperation;
    bool apply(IGDataSupervisor* source, PixelOperation operation, ILGRectIterator* iterator, CoordinateFunction fx,
               CoordinateFunction fy) override;
};

// The source dot set on when currentThreshold <= 255 - component2, then as the standard operation.
class ThresholdingRasterOperation : public GenericRasterOperation {
public:
    using GenericRasterOperation::GenericRasterOperation;
    bool apply(IGDataSupervisor* source, PixelOperation operation, ILGRectIterator* iterator, CoordinateFunction fx,
               CoordinateFunction fy) override;
};

// Ordered dither with the 8 x 8 matrix: on when 255 - component2 > D[y & 7][x & 7].
class DitheringRasterOperation : public GenericRasterOperation {
public:
    using GenericRasterOperation::GenericRasterOperation;
    bool apply(IGDataSupervisor* source, PixelOperation operation, ILGRectIterator* iterator, CoordinateFunction fx,
               CoordinateFunction fy) override;
    static const uint8_t kMatrix[8][8];
};

// Clustered-dot screen: on when component2 < 3, else when component2 < 8 x S[y & 7][x & 7].
class OrderedClusteredDotDitheringRasterOperation : public GenericRasterOperation {
public:
    using GenericRasterOperation::GenericRasterOperation;
    bool apply(IGDataSupervisor* source, PixelOperation operation, ILGRectIterator* iterator, CoordinateFunction fx,
               CoordinateFunction fy) override;
    static const uint8_t kOrders[8][8]; // 0..31, each twice; used multiplied by 8
};

// Floyd-Steinberg error diffusion over the whole destination media (the iterator is ignored), every row
// left to right.
class FloydRasterOperation : public GenericRasterOperation {
public:
    using GenericRasterOperation::GenericRasterOperation;
    bool apply(IGDataSupervisor* source, PixelOperation operation, ILGRectIterator* iterator, CoordinateFunction fx,
               CoordinateFunction fy) override;
};

// Each source dot passes through the invariant processor on its way to the destination.
class StandardRasterOperationWithInvariant : public GenericRasterOperation {
public:
    StandardRasterOperationWithInvariant(IGDataSupervisor* destination, IGDInvariantProcessor* invariant)
        : GenericRasterOperation(destination), invariant_(invariant) {}
    bool apply(IGDataSupervisor* source, PixelOperation operation, ILGRectIterator* iterator, CoordinateFunction fx,
               CoordinateFunction fy) override;

private:
    IGDInvariantProcessor* invariant_;
};

// A statistics pass: the destination's own dots (read at fx, fy) feed the invariant processor; nothing is
// written and the source is not used.
class TrivialRasterOperationWithInvariant : public GenericRasterOperation {
public:
    TrivialRasterOperationWithInvariant(IGDataSupervisor* destination, IGDInvariantProcessor* invariant)
        : GenericRasterOperation(destination), invariant_(invariant) {}
    bool apply(IGDataSupervisor* source, PixelOperation operation, ILGRectIterator* iterator, CoordinateFunction fx,
               CoordinateFunction fy) override;

private:
    IGDInvariantProcessor* invariant_;
};

// Black extraction: each source dot whose sum reaches 3 x black level goes to the destination at (fx, fy)
// and is replaced in the source by the fixed colour OptBlackSubColor1..3 of the source's options.
class StandardRasterOperationWithFixedColor : public GenericRasterOperation {
public:
    using GenericRasterOperation::GenericRasterOperation;
    bool apply(IGDataSupervisor* source, PixelOperation operation, ILGRectIterator* iterator, CoordinateFunction fx,
               CoordinateFunction fy) override;
};

// Black extraction: a black dot goes to the destination and is replaced in the source by the last dot above
// it in its column that was lighter than the dark level.
class StandardRasterOperationWithMem : public GenericRasterOperation {
public:
    using GenericRasterOperation::GenericRasterOperation;
    bool apply(IGDataSupervisor* source, PixelOperation operation, ILGRectIterator* iterator, CoordinateFunction fx,
               CoordinateFunction fy) override;
};

// Codes: 1 trivial with invariant, 3 black extraction (fixed colour when the supervisor's OptBlackSub is 1,
// else with memory), 4 standard with invariant, 5 error diffusion, 6 dithering, 7 threshold, 8 clustered
// dot, any other standard.
std::unique_ptr<IGRasterOperation> FactoryRasterOperation(int code, IGDInvariantProcessor* invariant,
                                                          IGDataSupervisor* supervisor);

} // namespace kyvgdi
