#include "infra/CardGeometry.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define KYVGDI_SHUFFLED_COLOUR_ROWS 1
#define KYVGDI_GATHERED_MONO_ROWS 1
#else
#define KYVGDI_SHUFFLED_COLOUR_ROWS 0
#define KYVGDI_GATHERED_MONO_ROWS 0
#endif

namespace kyvgdi {
namespace geometry {

namespace detail {
inline SimdLevel simdLevelNamed(const char* name) {
    if (name == nullptr) {
        return SimdLevel::kAvx512;
    }
    if (std::strcmp(name, "portable") == 0) {
        return SimdLevel::kPortable;
    }
    if (std::strcmp(name, "ssse3") == 0) {
        return SimdLevel::kSsse3;
    }
    if (std::strcmp(name, "avx2") == 0) {
        return SimdLevel::kAvx2;
    }
    return SimdLevel::kAvx512;
}
inline std::atomic<int>& simdCeilingValue() {
    static std::atomic<int> ceiling{static_cast<int>(simdLevelNamed(std::getenv("KYVGDI_SIMD")))};
    return ceiling;
}
} // namespace detail

SimdLevel simdCeiling() {
    return static_cast<SimdLevel>(detail::simdCeilingValue().load(std::memory_order_relaxed));
}
void setSimdCeiling(SimdLevel level) {
    detail::simdCeilingValue().store(static_cast<int>(level), std::memory_order_relaxed);
}
bool simdAllowed(SimdLevel level) {
    return static_cast<int>(level) <= static_cast<int>(simdCeiling());
}
bool simdSupported(SimdLevel level) {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    __builtin_cpu_init();
    switch (level) {
    case SimdLevel::kPortable:
        return true;
    case SimdLevel::kSsse3:
        return __builtin_cpu_supports("ssse3") != 0;
    case SimdLevel::kAvx2:
        return __builtin_cpu_supports("avx2") != 0;
    case SimdLevel::kAvx512:
        return __builtin_cpu_supports("avx512f") != 0 && __builtin_cpu_supports("avx512bw") != 0;
    }
    return false;
#else
    return level == SimdLevel::kPortable;
#endif
}

void clearRowEnds(uint8_t* target, uint64_t from, uint64_t stride, uint32_t rows) {
    if (from >= stride) {
        return;
    }
    const uint64_t zero = 0;
    for (uint32_t i = 0; i < rows; ++i) {
        uint8_t* row = target + i * stride;
        if (stride >= 8 && stride - from <= 8) {
            std::memcpy(row + stride - 8, &zero, 8);
        } else {
            std::memset(row + from, 0, stride - from);
        }
    }
}

// The sampling's paths (see the header): the column tables, the row builders of each instruction set and
// the pixel-by-pixel fallback.
namespace detail {

inline double sampleRatio(uint32_t source, uint32_t target) {
    return double(source) / double(target);
}
// index x ratio stays below the source size (under 2^32): the signed conversion truncates it the same way, in
// one instruction.
inline uint64_t sampledIndex(uint32_t index, double ratio) {
    return static_cast<uint64_t>(static_cast<int64_t>(index * ratio));
}

// Source column of each target column (below the source width, so it fits in 32 bits); null when it cannot be
// allocated, or for a row far wider than any card, where the table would outweigh the raster itself.
constexpr uint32_t kMaxTableColumns = 1u << 20;
inline std::unique_ptr<uint32_t[]> sourceColumns(uint32_t sw, uint32_t tw) {
    std::unique_ptr<uint32_t[]> columns(tw <= kMaxTableColumns ? new (std::nothrow) uint32_t[tw] : nullptr);
    if (columns) {
        const double ratio = sampleRatio(sw, tw);
        for (uint32_t j = 0; j < tw; ++j) {
            columns[j] = static_cast<uint32_t>(sampledIndex(j, ratio));
        }
    }
    return columns;
}

inline bool sourceBit(const uint8_t* row, uint64_t column) {
    return (row[column >> 3] & (0x80u >> (column & 7))) != 0;
}

// How two 1-bit target bytes (16 columns) are built. When their columns lie within the three source bytes from
// `first`, the 16 bits are the OR of three translations, one for each of those bytes: a translation sets the
// target bits that sample its byte, so one for a byte the pair does not reach gives 0 (and that byte is read
// from `first` again, never past the row). Otherwise (no tables) each bit is fetched on its own through the
// column table.
struct MonoPairRecipe {
    const uint16_t (*tables)[256];
    uint32_t first;
    uint32_t second;
    uint32_t third;
};

// The translations of a row: one set per distinct arrangement of 16 columns within three source bytes. A
// constant ratio gives few; pairs beyond kMaxPatterns go bit by bit.
struct MonoPatterns {
    static constexpr int kMaxPatterns = 64;
    uint8_t keys[kMaxPatterns][16];
    uint16_t tables[kMaxPatterns][3][256];
    int count = 0;

    // The translations for the bit offsets (0..23, from the first byte's first bit) of 16 columns, or null when
    // all are taken.
    const uint16_t (*find(const uint8_t offsets[16]))[256] {
        for (int n = 0; n < count; ++n) {
            if (std::memcmp(keys[n], offsets, 16) == 0) {
                return tables[n];
            }
        }
        if (count == kMaxPatterns) {
            return nullptr;
        }
        std::memcpy(keys[count], offsets, 16);
        for (int part = 0; part < 3; ++part) {
            uint16_t* table = tables[count][part];
            table[0] = 0;
            // Value bit b of a source byte is its pixel 7 - b; adding it to every smaller value fills the table.
            for (int b = 0; b < 8; ++b) {
                unsigned targets = 0;
                for (int t = 0; t < 16; ++t) {
                    if (offsets[t] == part * 8 + 7 - b) {
                        targets |= 0x8000u >> t;
                    }
                }
                for (int v = 0; v < (1 << b); ++v) {
                    table[v | (1 << b)] = static_cast<uint16_t>(table[v] | targets);
                }
            }
        }
        return tables[count++];
    }
};

inline MonoPairRecipe monoPairRecipe(const uint32_t* columns, MonoPatterns& patterns) {
    const uint32_t first = columns[0] >> 3;
    MonoPairRecipe recipe{nullptr, first, first, first};
    const uint64_t reach = uint64_t(columns[15]) - uint64_t(first) * 8;
    if (reach > 23) {
        return recipe;
    }
    uint8_t offsets[16];
    for (int t = 0; t < 16; ++t) {
        offsets[t] = static_cast<uint8_t>(columns[t] - first * 8);
    }
    // A further byte is read only when the pair reaches into it: it then holds a sampled pixel.
    if (reach >= 8) {
        recipe.second = first + 1;
    }
    if (reach >= 16) {
        recipe.third = first + 2;
    }
    recipe.tables = patterns.find(offsets);
    return recipe;
}

inline unsigned monoBitsByColumn(const uint8_t* row, const uint32_t* columns, uint32_t count) {
    unsigned bits = 0;
    for (uint32_t t = 0; t < count; ++t) {
        bits = bits << 1 | (sourceBit(row, columns[t]) ? 1u : 0u);
    }
    return bits;
}

// The pairs of one target row. When no pair reaches a third source byte (enlarging by about two or more, or
// keeping the width), its translation, always 0, is skipped.
template <bool kThreeBytes>
void monoPairsOfRow(const uint8_t* srow, const MonoPairRecipe* recipes, uint32_t pairs, const uint32_t* columns,
                    uint8_t* trow) {
    for (uint32_t k = 0; k < pairs; ++k) {
        const MonoPairRecipe& recipe = recipes[k];
        unsigned bits;
        if (recipe.tables != nullptr) {
            bits = unsigned(recipe.tables[0][srow[recipe.first]]) | recipe.tables[1][srow[recipe.second]];
            if (kThreeBytes) {
                bits |= recipe.tables[2][srow[recipe.third]];
            }
        } else {
            bits = monoBitsByColumn(srow, columns + uint64_t(k) * 16, 16);
        }
        trow[2 * k] = static_cast<uint8_t>(bits >> 8);
        trow[2 * k + 1] = static_cast<uint8_t>(bits);
    }
}

// Every row of a 1-bit target: a row that samples the same source row as the row before it is a copy of that
// row, any other is built by buildRow (source row, target row), which sets the row's pixels, whole bytes and
// the pixels of its last, partly used byte.
template <typename BuildRow>
void monoRows(const uint8_t* source, uint32_t sh, uint64_t sourceStride, uint8_t* target, uint32_t tw, uint32_t th,
              uint64_t targetStride, BuildRow buildRow) {
    const uint32_t wholeBytes = tw / 8;
    const uint32_t lastBits = tw % 8;
    const auto lastMask = static_cast<uint8_t>(0xFF00u >> lastBits);
    const double rowRatio = sampleRatio(sh, th);
    for (uint32_t i = 0; i < th; ++i) {
        const uint64_t sr = sampledIndex(i, rowRatio);
        uint8_t* trow = target + i * targetStride;
        if (i > 0 && sr == sampledIndex(i - 1, rowRatio)) {
            const uint8_t* above = trow - targetStride;
            std::memcpy(trow, above, wholeBytes);
            if (lastBits != 0) {
                trow[wholeBytes] =
                    static_cast<uint8_t>((trow[wholeBytes] & ~lastMask) | (above[wholeBytes] & lastMask));
            }
        } else {
            buildRow(source + sr * sourceStride, trow);
        }
    }
}

// Target columns that sample source column j (the width kept) or j / 2 (twice as wide), as the column table
// says: then a row is a copy of its source row, or every source bit twice.
enum class MonoScale { kOther, kSame, kDoubled };
inline MonoScale monoScale(const uint32_t* columns, uint32_t tw) {
    // Both tests at once over the whole table, without a branch a column.
    uint32_t notSame = 0;
    uint32_t notDoubled = 0;
    for (uint32_t j = 0; j < tw; ++j) {
        notSame |= columns[j] ^ j;
        notDoubled |= columns[j] ^ (j >> 1);
    }
    return notSame == 0 ? MonoScale::kSame : notDoubled == 0 ? MonoScale::kDoubled : MonoScale::kOther;
}

// A row of the width kept: its source row's whole bytes, and the pixels of the last byte put in.
inline void copyMonoRow(const uint8_t* srow, uint32_t tw, uint8_t* trow) {
    const uint32_t wholeBytes = tw / 8;
    std::memcpy(trow, srow, wholeBytes);
    if (tw % 8 != 0) {
        const auto lastMask = static_cast<uint8_t>(0xFF00u >> (tw % 8));
        trow[wholeBytes] = static_cast<uint8_t>((trow[wholeBytes] & ~lastMask) | (srow[wholeBytes] & lastMask));
    }
}

// The four pixels of a nibble (first pixel most significant), each twice.
inline uint8_t doubledNibble(unsigned nibble) {
    unsigned bits = 0;
    for (int p = 0; p < 4; ++p) {
        bits |= ((nibble >> (3 - p)) & 1u) * (0xC0u >> (2 * p));
    }
    return static_cast<uint8_t>(bits);
}

// Whether the paths that need only the instructions of SSSE3 or of AVX2 (level) may run: the processor has
// them (asked once) and the ceiling allows them.
inline bool shufflesRun(SimdLevel level) {
    static const bool ssse3 = simdSupported(SimdLevel::kSsse3);
    static const bool avx2 = simdSupported(SimdLevel::kAvx2);
    return (level == SimdLevel::kAvx2 ? avx2 : ssse3) && simdAllowed(level);
}

#if KYVGDI_GATHERED_MONO_ROWS
// 1-bit rows a chunk of whole target bytes (8, 4, 2 or 1, the same for the whole row) at a time, where the
// processor extracts and deposits bits in one step (BMI2, not microcoded): when every chunk's columns lie within
// the 8 source bytes from its first column's byte, those bytes are read as one big-endian word, PEXT takes the
// distinct source pixels the chunk samples, PDEP puts each at the first target column that samples it, and an
// occluded fill copies it on to the columns after it that sample it too (a doubling step for each factor of two
// of the longest such run). A chunk's bytes go out in one 8-byte store while it stays within the row's whole
// bytes (what lies past the chunk is written again by the next one); the row's last chunks go byte by byte.
struct MonoChunk {
    uint64_t select;   // the sampled pixels among the 64 bits from `first`, bit 63 the first
    uint64_t starts;   // the chunk's columns that sample a pixel other than the column before, bit 63 the first
    uint32_t first;    // the source byte holding the chunk's first sampled pixel
    uint32_t readable; // bytes of the source row from `first`, at most 8
};

// Where the processor also picks bits by index (AVX-512 BITALG), a chunk of 8 target bytes is one step: the
// chunk's source word in every lane, and for each target column the index of the bit it samples, in the order
// of the 64-bit result's bits (least significant first, so each byte's first column last). The chunks near the
// row's end read only the source bytes of the row (a masked read) and store only the row's own target bytes.
struct MonoChunks {
    std::unique_ptr<MonoChunk[]> chunks;
    std::unique_ptr<uint8_t[]> picks; // 64 bit indices a chunk, or null
    uint32_t picked = 0;              // the leading chunks, which are picked 8 bytes in, 8 bytes out
    bool allPicked = false;           // the chunks after them are picked too, else gathered
    uint32_t count = 0;               // 0: the rows cannot be built this way
    uint32_t bytes = 0;               // target bytes a chunk
    int fillSteps = 0;
};

inline bool bitsPicked() {
    static const bool supported = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx512f") != 0 && __builtin_cpu_supports("avx512bw") != 0 &&
               __builtin_cpu_supports("avx512vl") != 0 && __builtin_cpu_supports("avx512bitalg") != 0;
    }();
    return supported && simdAllowed(SimdLevel::kAvx512);
}

inline bool bitsGathered() {
    static const bool supported = [] {
        __builtin_cpu_init();
        // The processors of these families run PDEP and PEXT in microcode, slower than the translation tables.
        return __builtin_cpu_supports("bmi2") != 0 && __builtin_cpu_is("amdfam15h") == 0 &&
               __builtin_cpu_is("amdfam17h") == 0;
    }();
    return supported && simdAllowed(SimdLevel::kAvx2);
}

inline MonoChunks monoChunks(const uint32_t* columns, uint32_t tw, uint64_t sourceStride) {
    MonoChunks result;
    if (!bitsGathered()) {
        return result;
    }
    // The widest chunk whose columns all lie within 64 bits of the byte of its first one.
    uint32_t bytes = 8;
    for (; bytes != 0; bytes /= 2) {
        const uint64_t span = uint64_t(bytes) * 8;
        bool fits = true;
        for (uint64_t t0 = 0; t0 < tw && fits; t0 += span) {
            const uint64_t last = (t0 + span < tw ? t0 + span : tw) - 1;
            fits = columns[last] - (columns[t0] & ~7u) < 64;
        }
        if (fits) {
            break;
        }
    }
    if (bytes == 0) {
        return result;
    }
    const uint64_t span = uint64_t(bytes) * 8;
    const auto count = static_cast<uint32_t>((tw + span - 1) / span);
    result.chunks.reset(new (std::nothrow) MonoChunk[count]);
    if (!result.chunks) {
        return result;
    }
    for (uint32_t k = 0; k < count; ++k) {
        MonoChunk& chunk = result.chunks[k];
        chunk.first = columns[uint64_t(k) * span] >> 3;
        const uint64_t left = sourceStride - chunk.first;
        chunk.readable = static_cast<uint32_t>(left < 8 ? left : 8);
    }
    // Every chunk is picked where the processor can; the leading ones within the row's whole bytes that can
    // read 8 source bytes in one plain step. Otherwise the chunks need their masks.
    if (bytes == 8 && bitsPicked()) {
        result.picks.reset(new (std::nothrow) uint8_t[uint64_t(count) * 64]);
    }
    if (result.picks) {
        const uint32_t whole = tw / 64;
        while (result.picked < count && result.picked < whole && result.chunks[result.picked].readable == 8) {
            ++result.picked;
        }
        result.allPicked = true;
        for (uint32_t k = 0; k < count; ++k) {
            uint8_t* picks = result.picks.get() + uint64_t(k) * 64;
            const uint64_t t0 = uint64_t(k) * 64;
            const uint32_t base = result.chunks[k].first * 8;
            for (uint32_t bit = 0; bit < 64; ++bit) {
                const uint64_t t = t0 + (bit & ~7u) + 7 - (bit & 7);
                // A column past the row's end is never stored: any bit will do.
                const uint32_t offset = t < tw ? columns[t] - base : 0;
                // Source pixel p of the word's byte b (first pixel most significant) is bit 8b + 7 - p of the word.
                picks[bit] = static_cast<uint8_t>((offset & ~7u) + 7 - (offset & 7));
            }
        }
    }
    uint32_t longestRun = 1;
    for (uint32_t k = result.allPicked ? count : 0; k < count; ++k) {
        const uint64_t t0 = uint64_t(k) * span;
        const uint64_t end = t0 + span < tw ? t0 + span : tw;
        MonoChunk& chunk = result.chunks[k];
        chunk.select = 0;
        chunk.starts = 0;
        uint32_t run = 0;
        for (uint64_t t = t0; t < end; ++t) {
            chunk.select |= uint64_t(1) << (63 - (columns[t] - chunk.first * 8));
            if (t == t0 || columns[t] != columns[t - 1]) {
                chunk.starts |= uint64_t(1) << (63 - (t - t0));
                run = 1;
            } else {
                ++run;
            }
            longestRun = run > longestRun ? run : longestRun;
        }
    }
    while ((uint32_t(1) << result.fillSteps) < longestRun) {
        ++result.fillSteps;
    }
    result.count = count;
    result.bytes = bytes;
    return result;
}

// The chunk's target bits, bit 63 its first column.
template <int kFillSteps>
__attribute__((target("bmi2"))) inline uint64_t gatheredBits(const uint8_t* srow, const MonoChunk& chunk,
                                                             int fillSteps) {
    uint64_t word = 0;
    if (chunk.readable == 8) {
        std::memcpy(&word, srow + chunk.first, 8);
    } else {
        // Byte by byte at the row's end, in the order an 8-byte read gives them.
        for (uint32_t b = 0; b < chunk.readable; ++b) {
            word |= uint64_t(srow[chunk.first + b]) << (8 * b);
        }
    }
    uint64_t bits = _pdep_u64(_pext_u64(__builtin_bswap64(word), chunk.select), chunk.starts);
    uint64_t open = ~chunk.starts;
    const int steps = kFillSteps >= 0 ? kFillSteps : fillSteps;
    for (int step = 0; step < steps; ++step) {
        bits |= (bits >> (1 << step)) & open;
        open &= open >> (1 << step);
    }
    return bits;
}

// A row of picked chunks: first those that read and store 8 bytes, then those near the row's end.
__attribute__((target("avx512f,avx512bw,avx512vl,avx512bitalg"))) inline void
pickMonoRow(const uint8_t* srow, const MonoChunks& chunks, uint32_t wholeBytes, uint32_t lastBits, uint8_t* trow) {
    const MonoChunk* chunk = chunks.chunks.get();
    const uint8_t* picks = chunks.picks.get();
    const uint32_t picked = chunks.picked;
    for (uint32_t k = 0; k < picked; ++k) {
        uint64_t bytes;
        std::memcpy(&bytes, srow + chunk[k].first, 8);
        const __m512i word = _mm512_set1_epi64(static_cast<long long>(bytes));
        const uint64_t bits =
            _cvtmask64_u64(_mm512_bitshuffle_epi64_mask(word, _mm512_loadu_si512(picks + uint64_t(k) * 64)));
        std::memcpy(trow + uint64_t(k) * 8, &bits, 8);
    }
    const auto lastMask = static_cast<uint8_t>(0xFF00u >> lastBits);
    for (uint32_t k = picked; k < chunks.count; ++k) {
        const __m128i bytes =
            _mm_maskz_loadu_epi8(static_cast<__mmask16>((1u << chunk[k].readable) - 1), srow + chunk[k].first);
        const uint64_t bits = _cvtmask64_u64(
            _mm512_bitshuffle_epi64_mask(_mm512_maskz_broadcastq_epi64(static_cast<__mmask8>(0xFF), bytes),
                                         _mm512_loadu_si512(picks + uint64_t(k) * 64)));
        const uint64_t at = uint64_t(k) * 8;
        if (at + 8 <= wholeBytes) {
            std::memcpy(trow + at, &bits, 8);
            continue;
        }
        for (uint64_t index = at; index < wholeBytes; ++index) {
            trow[index] = static_cast<uint8_t>(bits >> (8 * (index - at)));
        }
        if (lastBits != 0) {
            const auto byte = static_cast<uint8_t>(bits >> (8 * (wholeBytes - at)));
            trow[wholeBytes] = static_cast<uint8_t>((trow[wholeBytes] & ~lastMask) | (byte & lastMask));
        }
    }
}

template <int kFillSteps>
__attribute__((target("bmi2"))) inline void gatherMonoRow(const uint8_t* srow, const MonoChunks& chunks,
                                                          uint32_t wholeBytes, uint32_t lastBits, uint8_t* trow) {
    const MonoChunk* chunk = chunks.chunks.get();
    const uint32_t count = chunks.count;
    const uint32_t bytes = chunks.bytes;
    const int fillSteps = chunks.fillSteps;
    if (chunks.allPicked) {
        pickMonoRow(srow, chunks, wholeBytes, lastBits, trow);
        return;
    }
    uint32_t k = 0;
    for (; k < count && uint64_t(k) * bytes + 8 <= wholeBytes; ++k) {
        const uint64_t bits = __builtin_bswap64(gatheredBits<kFillSteps>(srow, chunk[k], fillSteps));
        std::memcpy(trow + uint64_t(k) * bytes, &bits, 8);
    }
    const auto lastMask = static_cast<uint8_t>(0xFF00u >> lastBits);
    for (; k < count; ++k) {
        const uint64_t bits = gatheredBits<kFillSteps>(srow, chunk[k], fillSteps);
        for (uint32_t b = 0; b < bytes; ++b) {
            const uint64_t index = uint64_t(k) * bytes + b;
            const auto byte = static_cast<uint8_t>(bits >> (56 - 8 * b));
            if (index < wholeBytes) {
                trow[index] = byte;
            } else if (index == wholeBytes && lastBits != 0) {
                trow[index] = static_cast<uint8_t>((trow[index] & ~lastMask) | (byte & lastMask));
            }
        }
    }
}

// Every row of a 1-bit target from its chunks.
template <int kFillSteps>
void gatherMonoRows(const uint8_t* source, uint32_t sh, uint64_t sourceStride, uint8_t* target, uint32_t tw,
                    uint32_t th, uint64_t targetStride, const MonoChunks& chunks) {
    const uint32_t wholeBytes = tw / 8;
    const uint32_t lastBits = tw % 8;
    monoRows(source, sh, sourceStride, target, tw, th, targetStride, [&](const uint8_t* srow, uint8_t* trow) {
        gatherMonoRow<kFillSteps>(srow, chunks, wholeBytes, lastBits, trow);
    });
}

// A row twice as wide as its source, 64 target bytes a step, where the processor multiplies bytes by bit
// matrices (GFNI on AVX-512): 32 source bytes widened to words, each byte in both halves of its word, then the
// first byte of a word takes its high nibble's pixels twice and the second its low nibble's.
inline bool bitsDoubled() {
    static const bool supported = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx512f") != 0 && __builtin_cpu_supports("avx512bw") != 0 &&
               __builtin_cpu_supports("avx512vl") != 0 && __builtin_cpu_supports("gfni") != 0;
    }();
    return supported && simdAllowed(SimdLevel::kAvx512);
}

// Source pixels of 32 bytes, each twice, as 64 bytes.
__attribute__((target("avx512f,avx512bw,avx512vl,gfni"))) inline __m512i doubledBytes(__m256i pixels) {
    // Row 7 - b of a matrix (its byte 7 - b) picks the source bits of target bit b.
    const __m512i highNibble = _mm512_set1_epi64(0x1010202040408080);
    const __m512i lowNibble = _mm512_set1_epi64(0x0101020204040808);
    __m512i words = _mm512_cvtepu8_epi16(pixels);
    words = _mm512_or_si512(words, _mm512_slli_epi16(words, 8));
    const __m512i firsts = _mm512_gf2p8affine_epi64_epi8(words, highNibble, 0);
    return _mm512_mask_gf2p8affine_epi64_epi8(firsts, static_cast<__mmask64>(0xAAAAAAAAAAAAAAAAull), words, lowNibble,
                                              0);
}

// Whole steps read 32 source bytes and write 64 target bytes as they are; the row's last step reads and writes
// only the row's bytes (masked).
__attribute__((target("avx512f,avx512bw,avx512vl,gfni"))) inline void doubleMonoRow(const uint8_t* srow, uint32_t tw,
                                                                                    uint8_t* trow) {
    const uint64_t wholeBytes = tw / 8;
    uint64_t t = 0;
    for (; t + 64 <= wholeBytes; t += 64) {
        const __m256i pixels = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(srow + t / 2));
        _mm512_storeu_si512(trow + t, doubledBytes(pixels));
    }
    if (t < wholeBytes) {
        const uint64_t bytes = wholeBytes - t; // below 64, from up to 32 source bytes
        const uint64_t sourceBytes = (bytes + 1) / 2;
        const __m256i pixels = _mm256_maskz_loadu_epi8(
            static_cast<__mmask32>(sourceBytes == 32 ? ~0u : (1u << sourceBytes) - 1), srow + t / 2);
        _mm512_mask_storeu_epi8(trow + t, static_cast<__mmask64>((1ull << bytes) - 1), doubledBytes(pixels));
    }
    if (tw % 8 != 0) {
        const auto lastMask = static_cast<uint8_t>(0xFF00u >> (tw % 8));
        const unsigned pixels = srow[wholeBytes / 2];
        const uint8_t last = doubledNibble(wholeBytes % 2 == 0 ? pixels >> 4 : pixels & 0xFu);
        trow[wholeBytes] = static_cast<uint8_t>((trow[wholeBytes] & ~lastMask) | (last & lastMask));
    }
}

// The same without AVX-512, where the processor shuffles bytes: every nibble of the source picks its doubled
// byte from a table of 16 in one shuffle, the nibbles of a byte interleaved so that its high nibble's byte comes
// first. With AVX2 32 source bytes make 64 target bytes a step, with SSSE3 16 make 32; the row's last bytes go
// one by one.
inline bool nibblesShuffled(SimdLevel level) {
    return shufflesRun(level);
}

#define KYVGDI_DOUBLED_NIBBLES                                                                                         \
    0x00, 0x03, 0x0C, 0x0F, 0x30, 0x33, 0x3C, 0x3F, static_cast<char>(0xC0), static_cast<char>(0xC3),                  \
        static_cast<char>(0xCC), static_cast<char>(0xCF), static_cast<char>(0xF0), static_cast<char>(0xF3),            \
        static_cast<char>(0xFC), static_cast<char>(0xFF)

// Target bytes from t to the row's end (whole bytes, then the last one's pixels), one by one.
inline void doubleMonoRowEnd(const uint8_t* srow, uint32_t tw, uint64_t t, uint8_t* trow) {
    static constexpr uint8_t kDoubled[16] = {0x00, 0x03, 0x0C, 0x0F, 0x30, 0x33, 0x3C, 0x3F,
                                             0xC0, 0xC3, 0xCC, 0xCF, 0xF0, 0xF3, 0xFC, 0xFF};
    const uint64_t wholeBytes = tw / 8;
    for (; t < wholeBytes; ++t) {
        const unsigned pixels = srow[t / 2];
        trow[t] = kDoubled[t % 2 == 0 ? pixels >> 4 : pixels & 0xFu];
    }
    if (tw % 8 != 0) {
        const auto lastMask = static_cast<uint8_t>(0xFF00u >> (tw % 8));
        const unsigned pixels = srow[wholeBytes / 2];
        const uint8_t last = kDoubled[wholeBytes % 2 == 0 ? pixels >> 4 : pixels & 0xFu];
        trow[wholeBytes] = static_cast<uint8_t>((trow[wholeBytes] & ~lastMask) | (last & lastMask));
    }
}

// 16 source bytes from srow + t / 2 to the 32 target bytes from trow + t (t even).
__attribute__((target("ssse3"))) inline void doubleMonoStep16(const uint8_t* srow, uint64_t t, uint8_t* trow) {
    const __m128i table = _mm_setr_epi8(KYVGDI_DOUBLED_NIBBLES);
    const __m128i low = _mm_set1_epi8(0x0F);
    const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(srow + t / 2));
    const __m128i highNibbles = _mm_and_si128(_mm_srli_epi16(pixels, 4), low);
    const __m128i lowNibbles = _mm_and_si128(pixels, low);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(trow + t),
                     _mm_shuffle_epi8(table, _mm_unpacklo_epi8(highNibbles, lowNibbles)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(trow + t + 16),
                     _mm_shuffle_epi8(table, _mm_unpackhi_epi8(highNibbles, lowNibbles)));
}

// The row from target byte t on (t even) in steps of 32, the last step moved back to end with the row's whole
// bytes (it writes some bytes again, with the same values), then what is left one by one.
__attribute__((target("ssse3"))) inline void doubleMonoRowFrom(const uint8_t* srow, uint32_t tw, uint64_t t,
                                                               uint8_t* trow) {
    const uint64_t wholeBytes = tw / 8;
    if (wholeBytes >= 32) {
        for (; t + 32 <= wholeBytes; t += 32) {
            doubleMonoStep16(srow, t, trow);
        }
        if (t < wholeBytes) {
            const uint64_t back = (wholeBytes - 32) & ~uint64_t(1);
            doubleMonoStep16(srow, back, trow);
            t = back + 32;
        }
    }
    doubleMonoRowEnd(srow, tw, t, trow);
}

__attribute__((target("ssse3"))) inline void doubleMonoRowSsse3(const uint8_t* srow, uint32_t tw, uint8_t* trow) {
    doubleMonoRowFrom(srow, tw, 0, trow);
}

__attribute__((target("avx2"))) inline void doubleMonoRowAvx2(const uint8_t* srow, uint32_t tw, uint8_t* trow) {
    const uint64_t wholeBytes = tw / 8;
    const __m256i table = _mm256_setr_epi8(KYVGDI_DOUBLED_NIBBLES, KYVGDI_DOUBLED_NIBBLES);
    const __m256i low = _mm256_set1_epi8(0x0F);
    uint64_t t = 0;
    for (; t + 64 <= wholeBytes; t += 64) {
        const __m256i pixels = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(srow + t / 2));
        const __m256i highNibbles = _mm256_and_si256(_mm256_srli_epi16(pixels, 4), low);
        const __m256i lowNibbles = _mm256_and_si256(pixels, low);
        // In each half: its first 8 source bytes' nibbles, and its last 8's.
        const __m256i firsts = _mm256_shuffle_epi8(table, _mm256_unpacklo_epi8(highNibbles, lowNibbles));
        const __m256i lasts = _mm256_shuffle_epi8(table, _mm256_unpackhi_epi8(highNibbles, lowNibbles));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(trow + t), _mm256_permute2x128_si256(firsts, lasts, 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(trow + t + 32), _mm256_permute2x128_si256(firsts, lasts, 0x31));
    }
    doubleMonoRowFrom(srow, tw, t, trow);
}
#undef KYVGDI_DOUBLED_NIBBLES

// 1-bit rows of any other width where the processor shuffles bytes but has no quick bit extraction (SSSE3, or
// AVX2 on the processors that run PDEP and PEXT in microcode): a chunk of 32 target columns (4 target bytes)
// whose source bits lie within 16 bytes of the row takes those bytes in one load; for each half of the chunk
// (16 target columns) one shuffle puts the source byte of each column in a byte of its own, a mask keeps the
// column's bit, a comparison makes it a whole byte and the byte signs are the 16 target bits. The chunks run
// from the row's start as long as their target bytes are whole and their source bits within 16 bytes; those
// whose 16 bytes would reach past the row's stride read the row's bytes into a copy first. The bytes after
// the chunks go one by one.
struct MonoShuffleChunks {
    std::unique_ptr<uint8_t[]> recipes; // 64 bytes a chunk: 32 source byte indices, then 32 bit masks
    std::unique_ptr<uint32_t[]> firsts; // each chunk's first source byte
    uint32_t count = 0;
    uint32_t direct = 0; // the leading chunks whose 16 source bytes lie within the stride
};

inline bool bitsShuffled() {
    return shufflesRun(SimdLevel::kSsse3);
}

inline MonoShuffleChunks monoShuffleChunks(const uint32_t* columns, uint32_t tw, uint64_t sourceStride) {
    MonoShuffleChunks chunks;
    const uint32_t most = tw / 32;
    if (!bitsShuffled() || most == 0) {
        return chunks;
    }
    chunks.recipes.reset(new (std::nothrow) uint8_t[uint64_t(most) * 64]);
    chunks.firsts.reset(new (std::nothrow) uint32_t[most]);
    if (!chunks.recipes || !chunks.firsts) {
        return MonoShuffleChunks();
    }
    uint32_t k = 0;
    for (; k < most; ++k) {
        const uint32_t* chunk = columns + uint64_t(k) * 32;
        const uint32_t first = chunk[0] >> 3;
        if ((chunk[31] >> 3) - first >= 16) {
            break;
        }
        if (uint64_t(first) + 16 <= sourceStride) {
            chunks.direct = k + 1;
        }
        uint8_t* recipe = chunks.recipes.get() + uint64_t(k) * 64;
        // Byte l of the comparison is bit l of its sign mask: bit 7 - j of target byte b is column 8b + j.
        for (uint32_t l = 0; l < 32; ++l) {
            const uint32_t column = chunk[(l / 8) * 8 + 7 - l % 8];
            recipe[l] = static_cast<uint8_t>((column >> 3) - first);
            recipe[32 + l] = static_cast<uint8_t>(0x80u >> (column & 7));
        }
        chunks.firsts[k] = first;
    }
    chunks.count = k;
    return chunks;
}

__attribute__((target("ssse3"))) inline unsigned shuffledBits(__m128i window, const uint8_t* recipe) {
    const __m128i masks = _mm_loadu_si128(reinterpret_cast<const __m128i*>(recipe + 32));
    const __m128i bytes = _mm_shuffle_epi8(window, _mm_loadu_si128(reinterpret_cast<const __m128i*>(recipe)));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(bytes, masks), masks)));
}

__attribute__((target("ssse3"))) inline void shuffleMonoRow(const uint8_t* srow, uint64_t sourceStride,
                                                            const MonoShuffleChunks& chunks, const uint32_t* columns,
                                                            uint32_t tw, uint8_t* trow) {
    const uint8_t* recipes = chunks.recipes.get();
    const uint32_t* firsts = chunks.firsts.get();
    for (uint32_t k = 0; k < chunks.count; ++k) {
        __m128i window;
        if (k < chunks.direct) {
            window = _mm_loadu_si128(reinterpret_cast<const __m128i*>(srow + firsts[k]));
        } else {
            uint8_t copy[16] = {};
            std::memcpy(copy, srow + firsts[k], sourceStride - firsts[k]);
            window = _mm_loadu_si128(reinterpret_cast<const __m128i*>(copy));
        }
        const uint8_t* recipe = recipes + uint64_t(k) * 64;
        const uint32_t bits = shuffledBits(window, recipe) | shuffledBits(window, recipe + 16) << 16;
        std::memcpy(trow + uint64_t(k) * 4, &bits, 4);
    }
    const uint32_t wholeBytes = tw / 8;
    for (uint32_t b = chunks.count * 4; b < wholeBytes; ++b) {
        trow[b] = static_cast<uint8_t>(monoBitsByColumn(srow, columns + uint64_t(b) * 8, 8));
    }
    const uint32_t lastBits = tw % 8;
    if (lastBits != 0) {
        const auto lastMask = static_cast<uint8_t>(0xFF00u >> lastBits);
        const unsigned last = monoBitsByColumn(srow, columns + uint64_t(wholeBytes) * 8, lastBits) << (8 - lastBits);
        trow[wholeBytes] = static_cast<uint8_t>((trow[wholeBytes] & ~lastMask) | (last & lastMask));
    }
}
#endif

#if KYVGDI_SHUFFLED_COLOUR_ROWS
// 24-bit rows five target pixels (15 bytes) at a time, where the processor shuffles bytes (SSSE3): when the
// five sample source pixels within the 16 bytes from the first one's, the group is one 16-byte load, one
// shuffle and one 16-byte store, whose last byte (the next pixel's first) is written again by what follows.
// Where it also permutes 64 bytes (AVX-512 VBMI), groups of 21 pixels (63 bytes) within 64 source bytes go the
// same way first. Groups go from their first column as long as they can: their source bytes within the row, a
// pixel after each.
struct ColourGroups {
    std::unique_ptr<uint64_t[]> starts;  // the source byte of each group's first pixel
    std::unique_ptr<uint8_t[]> shuffles; // a window a group: the group's byte of each target byte
    uint32_t count = 0;
};

inline bool bytesShuffle() {
    return shufflesRun(SimdLevel::kSsse3);
}

inline bool bytesPermuted() {
    static const bool supported = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx512f") != 0 && __builtin_cpu_supports("avx512vbmi") != 0;
    }();
    return supported && simdAllowed(SimdLevel::kAvx512);
}

// Groups of `pixels` pixels in windows of pixels x 3 + 1 bytes, from target column `from`.
inline ColourGroups colourGroups(const uint32_t* columns, uint32_t sw, uint32_t tw, uint32_t from, uint32_t pixels) {
    ColourGroups groups;
    if (pixels == 21 ? !bytesPermuted() : !bytesShuffle()) {
        return groups;
    }
    const uint32_t window = pixels * 3 + 1;
    const uint64_t sourceBytes = uint64_t(sw) * 3;
    const uint64_t targetBytes = (uint64_t(tw) - from) * 3;
    uint32_t count = 0;
    for (uint64_t first = from; uint64_t(count) * (window - 1) + window <= targetBytes; ++count, first += pixels) {
        if (uint64_t(columns[first]) * 3 + window > sourceBytes ||
            columns[first + pixels - 1] - columns[first] > pixels - 1) {
            break;
        }
    }
    if (count == 0) {
        return groups;
    }
    groups.starts.reset(new (std::nothrow) uint64_t[count]);
    groups.shuffles.reset(new (std::nothrow) uint8_t[uint64_t(count) * window]);
    if (!groups.starts || !groups.shuffles) {
        return ColourGroups();
    }
    for (uint32_t g = 0; g < count; ++g) {
        const uint32_t* group = columns + from + uint64_t(g) * pixels;
        uint8_t* order = groups.shuffles.get() + uint64_t(g) * window;
        for (uint32_t t = 0; t + 1 < window; ++t) {
            order[t] = static_cast<uint8_t>((group[t / 3] - group[0]) * 3 + t % 3);
        }
        order[window - 1] = pixels == 21 ? 0 : 0x80; // any byte, overwritten by the next pixel
        groups.starts[g] = uint64_t(group[0]) * 3;
    }
    groups.count = count;
    return groups;
}

__attribute__((target("avx512f,avx512vbmi"))) inline void
permuteColourGroups(const uint8_t* srow, const ColourGroups& groups, uint8_t* trow) {
    const uint64_t* starts = groups.starts.get();
    const uint8_t* shuffles = groups.shuffles.get();
    const uint32_t count = groups.count;
    for (uint32_t g = 0; g < count; ++g) {
        const __m512i pixels = _mm512_loadu_si512(srow + starts[g]);
        _mm512_storeu_si512(
            trow + uint64_t(g) * 63,
            _mm512_maskz_permutexvar_epi8(~__mmask64(0), _mm512_loadu_si512(shuffles + uint64_t(g) * 64), pixels));
    }
}

__attribute__((target("ssse3"))) inline void shuffleColourGroups(const uint8_t* srow, const ColourGroups& groups,
                                                                 uint8_t* trow) {
    const uint64_t* starts = groups.starts.get();
    const uint8_t* shuffles = groups.shuffles.get();
    const uint32_t count = groups.count;
    for (uint32_t g = 0; g < count; ++g) {
        const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(srow + starts[g]));
        _mm_storeu_si128(
            reinterpret_cast<__m128i*>(trow + uint64_t(g) * 15),
            _mm_shuffle_epi8(pixels, _mm_loadu_si128(reinterpret_cast<const __m128i*>(shuffles + uint64_t(g) * 16))));
    }
}

// Where the processor has AVX2, groups of ten target pixels (30 bytes, one 32-byte store whose last two bytes
// are written again by what follows) within the 32 source bytes from the first one's: each half of the register
// takes up to four of the window's 4-byte words (one cross-half permute), then shuffles its 16 bytes out of
// them. When every group has the same recipe (a constant ratio whose pattern repeats every ten columns, as
// doubling does), the recipe stays in registers.
struct ColourWideGroups {
    static constexpr uint32_t kPixels = 10;
    std::unique_ptr<uint64_t[]> starts; // the source byte of each group's first pixel
    std::unique_ptr<uint8_t[]> recipes; // 64 bytes a group: eight word indices (32-bit), then 32 shuffle bytes
    bool uniform = false;               // every group's recipe is the first's
    uint32_t count = 0;
};

inline bool wordsPermuted() {
    return shufflesRun(SimdLevel::kAvx2);
}

// The recipe of the group whose first target column is `first`, or false when its bytes do not fit.
inline bool colourWideRecipe(const uint32_t* columns, uint32_t first, uint8_t recipe[64]) {
    uint32_t words[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    uint8_t* shuffle = recipe + 32;
    for (uint32_t half = 0; half < 2; ++half) {
        uint32_t taken = 0;
        for (uint32_t b = half * 16; b < half * 16 + 16; ++b) {
            if (b >= ColourWideGroups::kPixels * 3) {
                shuffle[b] = 0x80; // a byte of the next pixel, written again
                continue;
            }
            const uint32_t offset = (columns[first + b / 3] - columns[first]) * 3 + b % 3;
            if (offset >= 32) {
                return false;
            }
            uint32_t slot = 0;
            while (slot < taken && words[half * 4 + slot] != offset / 4) {
                ++slot;
            }
            if (slot == taken) {
                if (taken == 4) {
                    return false;
                }
                words[half * 4 + taken++] = offset / 4;
            }
            shuffle[b] = static_cast<uint8_t>(slot * 4 + offset % 4);
        }
    }
    std::memcpy(recipe, words, sizeof(words));
    return true;
}

// Groups from target column `from`, as long as their source bytes lie within the row and a pixel follows each.
inline ColourWideGroups colourWideGroups(const uint32_t* columns, uint32_t sw, uint32_t tw, uint32_t from) {
    ColourWideGroups groups;
    constexpr uint32_t kPixels = ColourWideGroups::kPixels;
    const uint64_t sourceBytes = uint64_t(sw) * 3;
    const uint64_t targetBytes = (uint64_t(tw) - from) * 3;
    if (!wordsPermuted() || targetBytes < 32) {
        return groups;
    }
    const uint64_t most = (targetBytes - 32) / (kPixels * 3) + 1;
    groups.starts.reset(new (std::nothrow) uint64_t[most]);
    groups.recipes.reset(new (std::nothrow) uint8_t[most * 64]);
    if (!groups.starts || !groups.recipes) {
        return ColourWideGroups();
    }
    uint32_t count = 0;
    for (uint64_t first = from; count < most; ++count, first += kPixels) {
        uint8_t* recipe = groups.recipes.get() + uint64_t(count) * 64;
        if (uint64_t(columns[first]) * 3 + 32 > sourceBytes ||
            !colourWideRecipe(columns, static_cast<uint32_t>(first), recipe)) {
            break;
        }
        groups.starts[count] = uint64_t(columns[first]) * 3;
    }
    groups.count = count;
    groups.uniform = true;
    for (uint32_t g = 1; g < count && groups.uniform; ++g) {
        groups.uniform = std::memcmp(groups.recipes.get(), groups.recipes.get() + uint64_t(g) * 64, 64) == 0;
    }
    return groups;
}

__attribute__((target("avx2"))) inline __m256i wideGroupPixels(const uint8_t* window, __m256i words, __m256i shuffle) {
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(window));
    return _mm256_shuffle_epi8(_mm256_permutevar8x32_epi32(bytes, words), shuffle);
}

__attribute__((target("avx2"))) inline void shuffleColourWideGroups(const uint8_t* srow, const ColourWideGroups& groups,
                                                                    uint8_t* trow) {
    const uint64_t* starts = groups.starts.get();
    const uint8_t* recipes = groups.recipes.get();
    const uint32_t count = groups.count;
    if (groups.uniform) {
        const __m256i words = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(recipes));
        const __m256i shuffle = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(recipes + 32));
        for (uint32_t g = 0; g < count; ++g) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(trow + uint64_t(g) * 30),
                                wideGroupPixels(srow + starts[g], words, shuffle));
        }
        return;
    }
    for (uint32_t g = 0; g < count; ++g) {
        const uint8_t* recipe = recipes + uint64_t(g) * 64;
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(trow + uint64_t(g) * 30),
                            wideGroupPixels(srow + starts[g],
                                            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(recipe)),
                                            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(recipe + 32))));
    }
}
#endif

// The same arithmetic pixel by pixel, for when the tables cannot be had: setPixel (source row, target row,
// target column, source column) copies one pixel.
template <typename SetPixel>
void sampleByPixel(const uint8_t* source, uint32_t sw, uint32_t sh, uint64_t sourceStride, uint8_t* target, uint32_t tw,
                   uint32_t th, uint64_t targetStride, SetPixel setPixel) {
    const double rowRatio = sampleRatio(sh, th);
    const double columnRatio = sampleRatio(sw, tw);
    for (uint32_t i = 0; i < th; ++i) {
        const uint8_t* srow = source + sampledIndex(i, rowRatio) * sourceStride;
        uint8_t* trow = target + i * targetStride;
        for (uint32_t j = 0; j < tw; ++j) {
            setPixel(srow, trow, j, sampledIndex(j, columnRatio));
        }
    }
}

inline void sampleNearestColourByPixel(const uint8_t* source, uint32_t sw, uint32_t sh, uint64_t sourceStride,
                                       uint8_t* target, uint32_t tw, uint32_t th, uint64_t targetStride) {
    sampleByPixel(source, sw, sh, sourceStride, target, tw, th, targetStride,
                  [](const uint8_t* srow, uint8_t* trow, uint32_t j, uint64_t column) {
                      const uint64_t sc = column * 3;
                      trow[j * 3] = srow[sc];
                      trow[j * 3 + 1] = srow[sc + 1];
                      trow[j * 3 + 2] = srow[sc + 2];
                  });
}

inline void sampleNearestMonoByPixel(const uint8_t* source, uint32_t sw, uint32_t sh, uint64_t sourceStride,
                                     uint8_t* target, uint32_t tw, uint32_t th, uint64_t targetStride) {
    sampleByPixel(source, sw, sh, sourceStride, target, tw, th, targetStride,
                  [](const uint8_t* srow, uint8_t* trow, uint32_t j, uint64_t column) {
                      const auto mask = static_cast<uint8_t>(0x80u >> (j & 7));
                      trow[j >> 3] = sourceBit(srow, column) ? static_cast<uint8_t>(trow[j >> 3] | mask)
                                                             : static_cast<uint8_t>(trow[j >> 3] & ~mask);
                  });
}

} // namespace detail

void sampleNearestColour(const uint8_t* source, uint32_t sw, uint32_t sh, uint64_t sourceStride, uint8_t* target,
                         uint32_t tw, uint32_t th, uint64_t targetStride) {
    const std::unique_ptr<uint32_t[]> columns = detail::sourceColumns(sw, tw);
    if (!columns) {
        detail::sampleNearestColourByPixel(source, sw, sh, sourceStride, target, tw, th, targetStride);
        return;
    }
    // A pixel is copied as four bytes while both its source and its target are followed by another pixel in the
    // row (the fourth byte is overwritten next); columns only grow, so those pixels come first.
    uint32_t wideCopies = 0;
    while (wideCopies + 1 < tw && columns[wideCopies] + 1 < sw) {
        ++wideCopies;
    }
#if KYVGDI_SHUFFLED_COLOUR_ROWS
    const detail::ColourGroups wideGroups = detail::colourGroups(columns.get(), sw, tw, 0, 21);
    const detail::ColourWideGroups avxGroups = detail::colourWideGroups(columns.get(), sw, tw, wideGroups.count * 21);
    const detail::ColourGroups groups =
        detail::colourGroups(columns.get(), sw, tw, wideGroups.count * 21 + avxGroups.count * 10, 5);
#endif
    const uint64_t rowBytes = uint64_t(tw) * 3;
    const double rowRatio = detail::sampleRatio(sh, th);
    for (uint32_t i = 0; i < th; ++i) {
        const uint64_t sr = detail::sampledIndex(i, rowRatio);
        uint8_t* trow = target + i * targetStride;
        if (i > 0 && sr == detail::sampledIndex(i - 1, rowRatio)) {
            std::memcpy(trow, trow - targetStride, rowBytes);
            continue;
        }
        const uint8_t* srow = source + sr * sourceStride;
        uint32_t j = 0;
#if KYVGDI_SHUFFLED_COLOUR_ROWS
        if (wideGroups.count != 0) {
            detail::permuteColourGroups(srow, wideGroups, trow);
            j = wideGroups.count * 21;
            trow += uint64_t(wideGroups.count) * 63;
        }
        if (avxGroups.count != 0) {
            detail::shuffleColourWideGroups(srow, avxGroups, trow);
            j += avxGroups.count * 10;
            trow += uint64_t(avxGroups.count) * 30;
        }
        if (groups.count != 0) {
            detail::shuffleColourGroups(srow, groups, trow);
            j += groups.count * 5;
            trow += uint64_t(groups.count) * 15;
        }
#endif
        for (; j < wideCopies; ++j) {
            std::memcpy(trow, srow + uint64_t(columns[j]) * 3, 4);
            trow += 3;
        }
        for (; j < tw; ++j) {
            std::memcpy(trow, srow + uint64_t(columns[j]) * 3, 3);
            trow += 3;
        }
    }
}

void sampleNearestMono(const uint8_t* source, uint32_t sw, uint32_t sh, uint64_t sourceStride, uint8_t* target,
                       uint32_t tw, uint32_t th, uint64_t targetStride) {
    const uint32_t pairs = tw / 16;
    const bool oddByte = (tw / 8) % 2 != 0;
    const uint32_t lastBits = tw % 8;
    const uint32_t wholeBytes = tw / 8;
    // The same width or exactly twice it (ratio 1 or 0.5, exact in double precision) samples column j or j / 2
    // without a table; any other width is known from its table.
    detail::MonoScale scale = tw == sw                    ? detail::MonoScale::kSame
                              : uint64_t(tw) == 2ull * sw ? detail::MonoScale::kDoubled
                                                          : detail::MonoScale::kOther;
    std::unique_ptr<uint32_t[]> columns;
    if (scale == detail::MonoScale::kOther) {
        columns = detail::sourceColumns(sw, tw);
        scale = columns ? detail::monoScale(columns.get(), tw) : detail::MonoScale::kOther;
    }
    if (scale == detail::MonoScale::kSame) {
        detail::monoRows(source, sh, sourceStride, target, tw, th, targetStride,
                         [tw](const uint8_t* srow, uint8_t* trow) { detail::copyMonoRow(srow, tw, trow); });
        return;
    }
#if KYVGDI_GATHERED_MONO_ROWS
    if (scale == detail::MonoScale::kDoubled && detail::bitsDoubled()) {
        detail::monoRows(source, sh, sourceStride, target, tw, th, targetStride,
                         [tw](const uint8_t* srow, uint8_t* trow) { detail::doubleMonoRow(srow, tw, trow); });
        return;
    }
    if (scale == detail::MonoScale::kDoubled && detail::nibblesShuffled(SimdLevel::kAvx2)) {
        detail::monoRows(source, sh, sourceStride, target, tw, th, targetStride,
                         [tw](const uint8_t* srow, uint8_t* trow) { detail::doubleMonoRowAvx2(srow, tw, trow); });
        return;
    }
    if (scale == detail::MonoScale::kDoubled && detail::nibblesShuffled(SimdLevel::kSsse3)) {
        detail::monoRows(source, sh, sourceStride, target, tw, th, targetStride,
                         [tw](const uint8_t* srow, uint8_t* trow) { detail::doubleMonoRowSsse3(srow, tw, trow); });
        return;
    }
#endif
    if (scale == detail::MonoScale::kDoubled && !columns) {
        columns = detail::sourceColumns(sw, tw);
    }
#if KYVGDI_GATHERED_MONO_ROWS
    if (columns) {
        const detail::MonoChunks chunks = detail::monoChunks(columns.get(), tw, sourceStride);
        if (chunks.count != 0) {
            switch (chunks.fillSteps) {
            case 0:
                detail::gatherMonoRows<0>(source, sh, sourceStride, target, tw, th, targetStride, chunks);
                break;
            case 1:
                detail::gatherMonoRows<1>(source, sh, sourceStride, target, tw, th, targetStride, chunks);
                break;
            case 2:
                detail::gatherMonoRows<2>(source, sh, sourceStride, target, tw, th, targetStride, chunks);
                break;
            default:
                detail::gatherMonoRows<-1>(source, sh, sourceStride, target, tw, th, targetStride, chunks);
                break;
            }
            return;
        }
    }
    if (columns) {
        const detail::MonoShuffleChunks chunks = detail::monoShuffleChunks(columns.get(), tw, sourceStride);
        if (chunks.count != 0) {
            const uint32_t* table = columns.get();
            detail::monoRows(source, sh, sourceStride, target, tw, th, targetStride,
                             [&](const uint8_t* srow, uint8_t* trow) {
                                 detail::shuffleMonoRow(srow, sourceStride, chunks, table, tw, trow);
                             });
            return;
        }
    }
#endif
    std::unique_ptr<detail::MonoPairRecipe[]> recipes(new (std::nothrow) detail::MonoPairRecipe[pairs]);
    std::unique_ptr<detail::MonoPatterns> patterns(new (std::nothrow) detail::MonoPatterns);
    if (!columns || !recipes || !patterns) {
        detail::sampleNearestMonoByPixel(source, sw, sh, sourceStride, target, tw, th, targetStride);
        return;
    }
    bool threeBytes = false;
    for (uint32_t k = 0; k < pairs; ++k) {
        recipes[k] = detail::monoPairRecipe(columns.get() + uint64_t(k) * 16, *patterns);
        threeBytes = threeBytes || recipes[k].third != recipes[k].first;
    }
    const auto lastMask = static_cast<uint8_t>(0xFF00u >> lastBits);
    const double rowRatio = detail::sampleRatio(sh, th);
    for (uint32_t i = 0; i < th; ++i) {
        const uint64_t sr = detail::sampledIndex(i, rowRatio);
        uint8_t* trow = target + i * targetStride;
        unsigned last = 0;
        if (i > 0 && sr == detail::sampledIndex(i - 1, rowRatio)) {
            const uint8_t* above = trow - targetStride;
            std::memcpy(trow, above, wholeBytes);
            last = above[wholeBytes];
        } else {
            const uint8_t* srow = source + sr * sourceStride;
            if (threeBytes) {
                detail::monoPairsOfRow<true>(srow, recipes.get(), pairs, columns.get(), trow);
            } else {
                detail::monoPairsOfRow<false>(srow, recipes.get(), pairs, columns.get(), trow);
            }
            if (oddByte) {
                trow[wholeBytes - 1] =
                    static_cast<uint8_t>(detail::monoBitsByColumn(srow, columns.get() + uint64_t(pairs) * 16, 8));
            }
            if (lastBits != 0) {
                last = detail::monoBitsByColumn(srow, columns.get() + uint64_t(wholeBytes) * 8, lastBits)
                       << (8 - lastBits);
            }
        }
        if (lastBits != 0) {
            trow[wholeBytes] = static_cast<uint8_t>((trow[wholeBytes] & ~lastMask) | (last & lastMask));
        }
    }
}

} // namespace geometry
} // namespace kyvgdi
