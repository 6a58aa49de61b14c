#pragma once
// One command and its answer with the printer's status through portmem, repeated for a benchmark: the
// reference the suite's other printer paths are measured against.
#include "portmem.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

// The loop on a handle the caller opened (and closes).
inline void PortmemExchangeLoopOn(benchmark::State& state, TombleHandle handle, const std::string& command) {
    char reply[512];
    char status[4096];
    for (auto _ : state) {
        uint32_t replyLength = 0;
        uint32_t statusLength = 0;
        if (!WriteTombleExEx(handle, command.data(), static_cast<uint32_t>(command.size()), 5000, nullptr, 0) ||
            !ReadWithStatus(handle, reply, sizeof reply, &replyLength, status, sizeof status, &statusLength, 5000,
                            nullptr, 0)) {
            state.SkipWithError("exchange failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

inline void PortmemExchangeLoop(benchmark::State& state, const std::string& address, const std::string& command) {
    const TombleHandle handle = OpenTombleEx1(address.c_str());
    if (handle == 0) {
        state.SkipWithError("OpenTombleEx1 failed");
        return;
    }
    PortmemExchangeLoopOn(state, handle, command);
    CloseTomble(handle);
}
