// The card-rendering engine: encoding one face into the job stream at 300, 600 and 1200 dpi (colour panels,
// and monochrome by error diffusion), with its peak private-heap memory per face; decoding a job stream into
// panel bitmaps; and, beside them, ImageMagick's Floyd-Steinberg dithering of the same page against the
// DriverBench program encoding it (each a whole process: start-up, read, dither, write) and a plain buffered
// read of the stream (bulk, and in 4 KiB pieces through the reader's buffer). The ratios are printed after the
// table. The 1200-dpi face is DPI1200300 (4064 x 648 dots), the finest the driver offers.
#include "ChildProcess.h"
#include "TempMachineRoot.h"

#include "adapter/COemPDEV.h"
#include "adapter/UniDriverAdapter.h"
#include "infra/Allocator.h"
#include "options/ExternalInterSettings.h"
#include "supervisor/JobStreamDecoder.h"

#include "RunTable.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// root is declared before folder, so the private machine root exists before the scratch folder is
// made, and it is torn down after the folder's tree has been removed.
struct Setup {
    Setup() : folder(kyvtest::MakeTempFolder("drvbench-bench")) {}
    ~Setup() { kyvtest::RemoveTree(folder); }
    kyvtest::TempMachineRoot root;
    std::string folder;
};
// Built on the first call and destroyed when the program exits, so the page, option and stream
// files made by one benchmark stay there for the next.
Setup& setup() {
    static Setup s;
    return s;
}

// The dots across grow with the resolution while the height stays at 648 rows. The product is
// taken before the division, so nothing is lost: 1016 * 600 / 300 = 2032, and 1200 gives 4064.
uint32_t widthAt(int dpi) {
    return 1016u * uint32_t(dpi) / 300;
}
// Whatever is neither 300 nor 600 falls through to the 1200-dpi name, so a further resolution
// needs its own case here.
const char* resolutionOf(int dpi) {
    return dpi == 300 ? "DPI300" : (dpi == 600 ? "DPI600300" : "DPI1200300");
}

// A photo-like page (smooth ramps, a circle and text-like bars) at the face's size: 24-bit rows, bottom first.
const std::vector<uint8_t>& pageBits(int dpi) {
    // One page per resolution, built on first use. Map entries do not move when others are added,
    // so the references handed out stay valid to the end of the run.
    static std::map<int, std::vector<uint8_t>> pages;
    std::vector<uint8_t>& bits = pages[dpi];
    if (bits.empty()) {
        const uint32_t w = widthAt(dpi), h = 648;
        // Rounds a row up to a multiple of four bytes, as a bitmap file requires. The three widths
        // need no padding: 1016 * 3 = 3048 is already a multiple of four.
        const size_t stride = (size_t(w) * 3 + 3) & ~size_t(3);
        bits.assign(stride * h, 0);
        for (uint32_t y = 0; y < h; ++y) {
            // y counts from the top of the picture, but the rows are stored bottom first: y = 0
            // goes to row 647 and y = 647 to row 0.
            uint8_t* row = bits.data() + size_t(h - 1 - y) * stride;
            for (uint32_t x = 0; x < w; ++x) {
                const int dx = int(x) - int(w / 2), dy = int(y) - 324;
                // The horizontal distance is scaled back to 300 dpi, as the dots get narrower but
                // not lower. At 600 dpi dx = 400 gives 160000 / 4 = 40000, which is just outside
                // the radius of 200, so the disc is twice as many dots wide and still looks round.
                const bool disc = dx * dx / ((dpi / 300) * (dpi / 300)) + dy * dy < 200 * 200;
                // Twelve rows out of every 48 carry a bar, across the left third of the page.
                const bool bar = (y / 12) % 4 == 0 && x < w / 3;
                row[x * 3] = uint8_t(disc ? 40 : x * 255 / w);
                row[x * 3 + 1] = uint8_t(disc ? 200 : y * 255 / h);
                // The third byte repeats its ramp each time x + y grows by 1024, which gives the
                // encoder diagonal detail besides the smooth ramps. The bars clear this byte
                // alone.
                row[x * 3 + 2] = uint8_t(bar ? 0 : ((x + y) / 4) & 0xFF);
            }
        }
    }
    return bits;
}

// Writes the page as a bitmap file once per resolution and returns the same path afterwards.
// Callers fetch it before their timed loop, so making the file is not measured.
std::string pageFile(int dpi) {
    const std::string path = setup().folder + "/page" + std::to_string(dpi) + ".bmp";
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) {
        return path;
    }
    const std::vector<uint8_t>& bits = pageBits(dpi);
    // 14 bytes of file header and 40 of info header; the fields not set below stay zero, which
    // means no compression and no palette.
    std::vector<uint8_t> header(54, 0);
    // Stores the value low byte first whatever the machine's byte order: 648 (0x288) becomes 88 02
    // 00 00.
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            header[at + i] = uint8_t(v >> (8 * i));
        }
    };
    header[0] = 'B', header[1] = 'M';
    put32(2, uint32_t(54 + bits.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, widthAt(dpi));
    // A positive height declares the rows bottom first, the order pageBits lays them out in.
    put32(22, 648);
    header[26] = 1, header[28] = 24;
    put32(34, uint32_t(bits.size()));
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(header.data(), 1, header.size(), f);
    std::fwrite(bits.data(), 1, bits.size(), f);
    std::fclose(f);
    return path;
}

// Encodes one face as one document; the stream goes to *stream when given. Returns the stream size.
size_t encodeFace(int dpi, bool mono, std::vector<uint8_t>* stream) {
    // Each name and each value ends in a NUL. The NULs are appended as single characters, because
    // a string literal would be cut off at the first one.
    std::string options = std::string("Resolution") + '\0' + resolutionOf(dpi) + '\0';
    if (mono) {
        options += std::string("GRibbonType") + '\0' + "RM_KO" + '\0';
    }
    // The length is passed along because the text has NULs inside. settings is declared before
    // device, which is given a pointer to it, so it is destroyed later.
    kyvgdi::ExternalInterSettings settings(options.size(), options.data());
    kyvgdi::COemPDEV device;
    device.setSettingsReader(&settings);
    kyvgdi::DeviceRecord record;
    record.device = &device;
    size_t total = 0;
    // Takes the place of a printer or file: it counts every piece and reports it as fully written.
    // Without a stream the bytes are dropped, so the timed encoding does not pay for a growing
    // vector.
    device.adapter()->setWriteFunction([&](void*, const void* data, size_t size) {
        total += size;
        if (stream != nullptr) {
            stream->insert(stream->end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
        }
        return size;
    });
    const std::vector<uint8_t>& bits = pageBits(dpi);
    device.adapter()->startDoc(&record);
    // endDoc is reached only when the face was accepted. A failure of either returns 0, which
    // encode() takes as its error sign.
    if (!device.adapter()->newFace(&record, bits.data(), bits.size(), widthAt(dpi), 648, 24, true) ||
        !device.adapter()->endDoc(&record)) {
        return 0;
    }
    return total;
}

// Encodes the colour face once per resolution and keeps the file. The decoding and both reading
// benchmarks use this same file, so their rates compare like with like.
std::string streamFile(int dpi) {
    const std::string path = setup().folder + "/job" + std::to_string(dpi) + ".prn";
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        std::vector<uint8_t> stream;
        encodeFace(dpi, false, &stream);
        FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(stream.data(), 1, stream.size(), f);
        std::fclose(f);
    }
    return path;
}

void encode(benchmark::State& state, bool mono) {
    const int dpi = int(state.range(0));
    // Builds the page ahead of the loop; otherwise the first iteration would also be timed drawing
    // it.
    pageBits(dpi);
    uint64_t peak = 0;
    size_t bytes = 0;
    for (auto _ : state) {
        // What is already live is subtracted from the peak, so the figure is the growth caused by
        // this face: 10 MiB live before and a peak of 34 MiB give 24 MiB. The largest growth of
        // the iterations is kept.
        const uint64_t before = kyvgdi::Allocator::liveBytes();
        kyvgdi::Allocator::resetPeak();
        bytes = encodeFace(dpi, mono, nullptr);
        peak = std::max(peak, kyvgdi::Allocator::peakBytes() - before);
        if (bytes == 0) {
            state.SkipWithError("encoding failed");
            // SkipWithError does not leave a range-based loop by itself, so the function has to
            // return.
            return;
        }
    }
    state.counters["peak_MiB"] = double(peak) / (1024.0 * 1024.0);
    state.counters["stream_MiB"] = double(bytes) / (1024.0 * 1024.0);
}

void BM_EncodeColourFace(benchmark::State& state) {
    encode(state, false);
}
void BM_EncodeMonoFloydFace(benchmark::State& state) {
    encode(state, true);
}

void BM_ImageMagickFloyd(benchmark::State& state) {
    const int dpi = int(state.range(0));
    const std::string convert = "/usr/bin/convert";
    struct stat info {};
    if (::stat(convert.c_str(), &info) != 0) {
        state.SkipWithError("ImageMagick (/usr/bin/convert) is not installed");
        return;
    }
    // The input is written before the loop; each iteration then starts a new process that
    // overwrites the same output file.
    const std::string in = pageFile(dpi);
    const std::string out = setup().folder + "/dithered" + std::to_string(dpi) + ".bmp";
    for (auto _ : state) {
        const int code = kyvtest::RunProgram(
            convert, {in, "-colorspace", "Gray", "-dither", "FloydSteinberg", "-monochrome", out}, 60000);
        if (code != 0) {
            state.SkipWithError("convert failed");
            return;
        }
    }
}

// The DriverBench program encoding the same page by error diffusion, as a whole process (start-up, reading the
// bitmap, encoding, writing the stream): what ImageMagick's process is compared with.
void BM_DriverBenchProcessFloyd(benchmark::State& state) {
    const int dpi = int(state.range(0));
    const std::string program = kyvtest::BinDir() + "/DriverBench";
    const std::string options = setup().folder + "/floyd" + std::to_string(dpi) + ".opt";
    if (FILE* f = std::fopen(options.c_str(), "wb")) {
        // Names and values on alternating lines: the same two settings encodeFace passes for a
        // monochrome face, so both roads do the same work.
        std::fprintf(f, "GRibbonType\nRM_KO\nResolution\n%s\n", resolutionOf(dpi));
        std::fclose(f);
    }
    const std::string in = pageFile(dpi);
    const std::string out = setup().folder + "/floyd" + std::to_string(dpi) + ".prn";
    for (auto _ : state) {
        if (kyvtest::RunProgram(program, {"-e", "-o", options, "-f", out, in}, 60000) != 0) {
            state.SkipWithError("DriverBench failed");
            return;
        }
    }
}

void BM_DecodeStream(benchmark::State& state) {
    const int dpi = int(state.range(0));
    const std::string path = streamFile(dpi);
    struct stat info {};
    ::stat(path.c_str(), &info);
    const std::string pattern = setup().folder + "/decoded" + std::to_string(dpi);
    for (auto _ : state) {
        FILE* f = std::fopen(path.c_str(), "rb");
        // A new decoder for each iteration, so no state or section count carries over. The file
        // holds one face, hence exactly one section is expected.
        kyvgdi::JobStreamDecoder decoder(pattern);
        const bool ok = decoder.run(f);
        std::fclose(f);
        if (!ok || decoder.sections() != 1) {
            state.SkipWithError("decoding failed");
            return;
        }
    }
    // The rate counts bytes of the job stream read, not of the bitmaps produced, which makes it
    // comparable with the plain reads of the same file.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(info.st_size));
}

void BM_PlainReadStream(benchmark::State& state) {
    const std::string path = streamFile(int(state.range(0)));
    std::vector<char> chunk(1 << 16);
    size_t total = 0;
    for (auto _ : state) {
        FILE* f = std::fopen(path.c_str(), "rb");
        size_t n = 0, sum = 0;
        while ((n = std::fread(chunk.data(), 1, chunk.size(), f)) > 0) {
            sum += n;
            // Makes the compiler treat the buffer as used, so the read data cannot be optimised
            // away.
            benchmark::DoNotOptimize(chunk.data());
        }
        std::fclose(f);
        total += sum;
    }
    state.SetBytesProcessed(int64_t(total));
}

// The same stream through the reader's own buffer: pieces of 4 KiB, smaller than the buffer, so every byte is
// copied out of it (a bulk read as above goes straight from the file into the caller's memory).
void BM_BufferedReadStream(benchmark::State& state) {
    const std::string path = streamFile(int(state.range(0)));
    std::vector<char> piece(4096);
    size_t total = 0;
    // The file is opened anew each time, so every iteration starts with an empty reader's buffer.
    for (auto _ : state) {
        FILE* f = std::fopen(path.c_str(), "rb");
        std::setvbuf(f, nullptr, _IOFBF, 1 << 16);
        size_t n = 0, sum = 0;
        while ((n = std::fread(piece.data(), 1, piece.size(), f)) > 0) {
            sum += n;
            benchmark::DoNotOptimize(piece.data());
        }
        std::fclose(f);
        total += sum;
    }
    state.SetBytesProcessed(int64_t(total));
}

// The argument becomes part of the run's name, as in BM_EncodeColourFace/300, and PrintRatios
// looks runs up by that name. Renaming a function, or adding an option that extends the name such
// as UseRealTime, must be matched there.
BENCHMARK(BM_EncodeColourFace)->Arg(300)->Arg(600)->Arg(1200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeMonoFloydFace)->Arg(300)->Arg(600)->Arg(1200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImageMagickFloyd)->Arg(300)->Arg(600)->Arg(1200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DriverBenchProcessFloyd)->Arg(300)->Arg(600)->Arg(1200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeStream)->Arg(300)->Arg(600)->Arg(1200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainReadStream)->Arg(300)->Arg(600)->Arg(1200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BufferedReadStream)->Arg(300)->Arg(600)->Arg(1200)->Unit(benchmark::kMillisecond);

// The column IM / mono enc sets a whole process against an encoding inside this one; IM /
// DriverBench compares two whole processes. Above 1, ImageMagick took longer.
void PrintRatios(const kyvbench::RunTable& runs) {
    std::printf("\nRatios per resolution (processes: ImageMagick and DriverBench each run whole, start-up "
                "included)\n");
    std::printf("%6s %15s %13s %15s %18s %13s %15s %15s\n", "dpi", "colour enc ms", "mono enc ms", "IM / mono enc",
                "IM / DriverBench", "decode MB/s", "decode / read", "decode / 4K rd");
    for (const char* dpi : {"300", "600", "1200"}) {
        auto time = [&](const char* name) { return runs.Time(std::string(name) + "/" + dpi); };
        auto rate = [&](const char* name) { return runs.BytesPerSecond(std::string(name) + "/" + dpi); };
        const double mono = time("BM_EncodeMonoFloydFace");
        const double im = time("BM_ImageMagickFloyd");
        // The percentages are 14 wide plus their sign, which fills the 15 columns of the heading.
        // MB/s counts a million bytes, unlike the MiB counters.
        std::printf("%6s %15.2f %13.2f %15.2f %18.2f %13.1f %14.2f%% %14.2f%%\n", dpi, time("BM_EncodeColourFace"),
                    mono, kyvbench::Ratio(im, mono), kyvbench::Ratio(im, time("BM_DriverBenchProcessFloyd")),
                    rate("BM_DecodeStream") / 1e6,
                    100.0 * kyvbench::Ratio(rate("BM_DecodeStream"), rate("BM_PlainReadStream")),
                    100.0 * kyvbench::Ratio(rate("BM_DecodeStream"), rate("BM_BufferedReadStream")));
    }
}

} // namespace

int main(int argc, char** argv) {
    // Creates the machine root before any benchmark touches the engine.
    setup();
    return kyvbench::RunAndPrint(argc, argv, PrintRatios);
}
