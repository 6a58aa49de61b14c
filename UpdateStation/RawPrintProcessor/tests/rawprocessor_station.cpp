// The processor's part of the update tool's life: the default tables are built when the program starts and
// released when it ends. Prints what it saw; exit code 0 when both happened.
#include "kyvprn/processor/raw/DefaultTables.h"
#include "kyvprn/processor/raw/ModelIds.h"

#include <cstdio>
#include <cstdlib>

namespace {
void atExit() {
    kyvprn::processor::raw::releaseDefaultTables();
    std::printf("tables released: %s\n", kyvprn::processor::raw::defaultTablesBuilt() ? "no" : "yes");
    std::fflush(stdout);
    if (kyvprn::processor::raw::defaultTablesBuilt()) {
        std::_Exit(2);
    }
}
} // namespace

int main() {
    using namespace kyvprn::processor::raw;
    buildDefaultTables();
    std::atexit(atExit);
    int models = 0;
    for (int32_t id = 0; id < 64; ++id) {
        models += defaultTableOf(id) != nullptr ? 1 : 0;
    }
    std::printf("tables built: %d models\n", models);
    return models == 9 ? 0 : 1;
}
