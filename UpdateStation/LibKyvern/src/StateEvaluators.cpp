/*
 * Translates the status words and conditions of a kind 1 device into state codes. Each evaluator
 * fetches the status, gives 0 if there is none, and otherwise answers with the first of its rules
 * that holds. The order of a rule table is therefore its priority, and moving a line changes which
 * state is reported when several bits are set. The evaluators keep no data and do not call one
 * another.
 */
#include "StateEvaluators.h"

#include "DeviceState.h"
#include "KyvHwStatus.h"

#include <cstdint>

namespace kyvio {

namespace {

// Bit 0 is the lowest, so bit 5 tests 0x20. n must stay within 0 to 31, as a wider shift is
// undefined.
bool bit(uint32_t word, int n) {
    return (word >> n) & 1u;
}

// The status of a state of kind 1, or null.
const KyvHwStatus* kyvStatusOf(const DeviceState& state) {
    // A status of another class behind kind 1 gives null as well, through the dynamic_cast, so the
    // callers' one null test covers both cases.
    if (state.kind() != kStatusKindKyvern) {
        return nullptr;
    }
    return dynamic_cast<const KyvHwStatus*>(&state.status());
}

// A rule: when it holds, the evaluator answers its state.
struct Rule {
    // Computed while the table is built, so the conditions of later rules are evaluated even when
    // an earlier rule already holds.
    bool holds;
    int state;
};

// The array size is deduced, so a rule can be added without a count to update. No rule may use
// state 0, which means that nothing was found.
template <size_t N> int firstOf(const Rule (&rules)[N]) {
    for (const Rule& rule : rules) {
        if (rule.holds) {
            return rule.state;
        }
    }
    return 0;
}

} // namespace

// Link flags mostly outrank what the printer itself reports: with kLinkOffline and info bit 21
// both set the answer is 3, not 4. kLinkInitializing is the exception and yields to nearly
// everything. kLinkUnmanaged counts only while kLinkRead is clear.
int DevMgmtConnectivityStateEvaluator::evaluate(const DeviceState& state) const {
    const KyvHwStatus* s = kyvStatusOf(state);
    if (s == nullptr) {
        return 0;
    }
    const uint32_t f = s->linkFlags;
    const Rule rules[] = {
        {(f & kLinkUnmanaged) != 0 && (f & kLinkRead) == 0, 1},
        {(f & kLinkNoFrame) != 0, 7},
        {(f & kLinkFullSleep) != 0, 5},
        {(f & kLinkOffline) != 0, 3},
        {state.condition(3), 3},
        {state.condition(7), 10},
        {bit(s->info, 21), 4},
        {state.condition(5), 9},
        {(f & kLinkInitializing) != 0, 2},
        {bit(s->info, 0) && state.condition(6), 8},
    };
    return firstOf(rules);
}

int KyvLamErrorWarningStateEvaluator::evaluate(const DeviceState& state) const {
    const KyvHwStatus* s = kyvStatusOf(state);
    if (s == nullptr) {
        return 0;
    }
    const uint32_t l = s->ext[1];
    // Bit 23 of the first extension word silences four of the rules below. With only bit 11 set in
    // the second word the answer is 26, but 0 once bit 23 is set too.
    const bool notMasked = !bit(s->ext[0], 23);
    const Rule rules[] = {
        {bit(l, 5), 27},
        {bit(l, 4), 24},
        {bit(l, 6), 25},
        {bit(l, 3), 29},
        {bit(l, 7), 31},
        {bit(l, 12), 32},
        {bit(l, 14), 28},
        {bit(l, 11) && notMasked, 26},
        {bit(l, 13) && notMasked, 23},
        {bit(l, 15) && notMasked, 22},
        {bit(l, 22) && notMasked, 20},
        {bit(s->ext[0], 15), 30},
    };
    return firstOf(rules);
}

// State 21 obeys the same mask bit as the laminator errors and needs condition 11 as well; state
// 17 depends on its bit alone.
int KyvLamInformationStateEvaluator::evaluate(const DeviceState& state) const {
    const KyvHwStatus* s = kyvStatusOf(state);
    if (s == nullptr) {
        return 0;
    }
    const Rule rules[] = {
        {bit(s->ext[1], 21) && !bit(s->ext[0], 23) && state.condition(11), 21},
        {bit(s->ext[0], 17), 17},
    };
    return firstOf(rules);
}

// With both bits set, bit 19 wins and the answer is 18.
int KyvLamMaintenanceActionsStateEvaluator::evaluate(const DeviceState& state) const {
    const KyvHwStatus* s = kyvStatusOf(state);
    if (s == nullptr) {
        return 0;
    }
    const Rule rules[] = {
        {bit(s->ext[1], 19), 18},
        {bit(s->ext[1], 18), 19},
    };
    return firstOf(rules);
}

// The order does not follow the words: warning bit 30 comes second, ahead of all error bits but
// 27. State 59 needs info bits 25 to 28 clear (0x1E000000). Info bit 20 gives 65 or 79 by
// condition, 65 first. Error bit 22 comes last and is dropped while info bit 3 is set, so those
// two bits without condition 49 give 0.
int KyvPrinterErrorWarningRibbonStateEvaluator::evaluate(const DeviceState& state) const {
    const KyvHwStatus* s = kyvStatusOf(state);
    if (s == nullptr) {
        return 0;
    }
    const uint32_t e = s->error;
    const uint32_t w = s->warning;
    const uint32_t i = s->info;
    const Rule rules[] = {
        {bit(e, 27), 75},
        {bit(w, 30), 85},
        {bit(e, 24), 42},
        {bit(e, 21), 76},
        {bit(e, 26), 43},
        {bit(e, 25), 44},
        {bit(e, 29), 45},
        {bit(e, 20), 55},
        {bit(e, 23), 47},
        {bit(e, 19), 49},
        {bit(e, 18), 50},
        {bit(e, 17), 51},
        {bit(e, 16), 52},
        {bit(w, 20), 56},
        {bit(w, 26), 57},
        {bit(w, 21), 60},
        {bit(w, 17), 61},
        {bit(w, 15), 78},
        {bit(w, 19), 62},
        {bit(w, 16), 63},
        {bit(w, 25), 58},
        {bit(w, 24) && (i & 0x1E000000u) == 0, 59},
        {bit(w, 18), 64},
        {bit(i, 20) && state.condition(46), 65},
        {bit(i, 20) && state.condition(60), 79},
        {bit(i, 4) && state.condition(47), 66},
        {bit(i, 10) && state.condition(48), 67},
        {bit(i, 3) && state.condition(49), 68},
        {bit(e, 22) && !bit(i, 3), 48},
    };
    return firstOf(rules);
}

// Answers only when condition 61 holds while config bit 20 is clear; the bit alone says nothing.
int KyvPrinterFlipOptActivationStateEvaluator::evaluate(const DeviceState& state) const {
    const KyvHwStatus* s = kyvStatusOf(state);
    if (s == nullptr) {
        return 0;
    }
    return state.condition(61) && !bit(s->config, 20) ? 80 : 0;
}

// The first three rules need no condition, and a running cleaning (bit 5) hides a firmware update
// (bit 1). Bit 14 counts only while bit 15 is clear; with both set, the search goes on to the
// rules that need a condition.
int KyvPrinterMaintenanceActionsStateEvaluator::evaluate(const DeviceState& state) const {
    const KyvHwStatus* s = kyvStatusOf(state);
    if (s == nullptr) {
        return 0;
    }
    const uint32_t i = s->info;
    const Rule rules[] = {
        {bit(i, 5), 13},
        {bit(i, 1), 16},
        {bit(i, 8), 69},
        {bit(i, 14) && !bit(i, 15), 70},
        {bit(i, 11) && state.condition(52), 71},
        {bit(i, 13) && state.condition(53), 72},
        {bit(i, 17) && state.condition(54), 73},
    };
    return firstOf(rules);
}

// Condition 62 is enough for 82 and wins over 77, which also needs config bit 17 clear.
int KyvPrinterOptStateEvaluator::evaluate(const DeviceState& state) const {
    const KyvHwStatus* s = kyvStatusOf(state);
    if (s == nullptr) {
        return 0;
    }
    const Rule rules[] = {
        {state.condition(62), 82},
        {state.condition(58) && !bit(s->config, 17), 77},
    };
    return firstOf(rules);
}

// Error bit 15 is handled only here; the ribbon evaluator's table does not test it.
int KyvUnsupportedFeatureStateEvaluator::evaluate(const DeviceState& state) const {
    const KyvHwStatus* s = kyvStatusOf(state);
    if (s == nullptr) {
        return 0;
    }
    return bit(s->error, 15) ? 84 : 0;
}

// The first three rules need their condition besides the bit. State 14, for print session 2 or
// info bit 7, comes last, so a print job with info bit 6 set is reported as 12.
int KyvPrinterInformationStateEvaluator::evaluate(const DeviceState& state) const {
    const KyvHwStatus* s = kyvStatusOf(state);
    if (s == nullptr) {
        return 0;
    }
    const Rule rules[] = {
        {bit(s->info, 19) && state.condition(55), 74},  {bit(s->warning, 31) && state.condition(65), 86},
        {bit(s->ext[0], 8) && state.condition(63), 83}, {bit(s->info, 6), 12},
        {s->sessionId == 2 || bit(s->info, 7), 14},
    };
    return firstOf(rules);
}

} // namespace kyvio
