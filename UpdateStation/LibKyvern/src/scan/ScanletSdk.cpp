/*
 * Keeps one process-wide entry point record in a function-local static, created empty on first
 * use.
 */
#include "scan/ScanletSdk.h"

namespace kyvern {
namespace scanlet {

namespace {

EntryPoints& bound() {
    static EntryPoints points;
    return points;
}

} // namespace

void bind(const EntryPoints& entryPoints) {
    bound() = entryPoints;
}

const EntryPoints& entryPoints() {
    return bound();
}

} // namespace scanlet
} // namespace kyvern
