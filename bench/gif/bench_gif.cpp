// Decoding speed of the GIF decoder beside giflib (DGifSlurp) and stb_image, on
// the show's picture sizes (320 x 200 screens, 256 x 256 textures, the 320 x 1300
// credits): dithered photographs, which compress poorly and make many short
// strings, and drawn pictures like the show's. All decode from memory. The real
// photographs of the shared corpus are used where it exists, synthetic ones
// always. After the runs a table gives each decoder's pixels per second and the
// ratios.
#include <benchmark/benchmark.h>
#include <gif_lib.h>
#include <stb_image.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "bench/gif/pictures.h"
#include "gif/gif_decode.h"
#include "tools/gifenc/gif_encode.h"

namespace {

namespace fs = std::filesystem;

// Builds a set of GIF files in memory, times three decoders on each and prints a table of how they
// compare. `main` calls `samples` once and registers one benchmark per decoder and picture, named
// "decoder/picture", passing a pointer to the sample. Each decode function ends in `finish`, whose
// item count makes the library report pixels per second. `RatioReporter` picks that rate out of
// the finished runs, splits the name at the slash to file it by picture and decoder, and works out
// the ratios once the runs are over.
struct Sample {
    std::string name;
    bool photographic;
    std::vector<uint8_t> file;
    size_t pixels;
};

// A file that cannot be opened gives an empty vector, not an error.
std::vector<uint8_t> read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Sample encoded(const std::string& name, bool photographic, const BenchPicture& p) {
    return {name, photographic, gif_encode(p.width, p.height, p.pixels.data(), p.palette.data()),
            size_t(p.width) * size_t(p.height)};
}

// Names ending in "_fs" mark dithered photographs, and `RatioReporter::Finalize` relies on that
// ending to choose the pictures for its mean. The drawn pictures must therefore not end that way.
std::vector<Sample> samples() {
    std::vector<Sample> all;
    const int sizes[][2] = {{320, 200}, {256, 256}, {320, 1300}};
    for (const auto& s : sizes) {
        const std::string size = std::to_string(s[0]) + "x" + std::to_string(s[1]);
        all.push_back(encoded("synthetic_" + size + "_fs", true, dithered_photo(s[0], s[1])));
        all.push_back(encoded("drawn_" + size, false, drawn_art(s[0], s[1])));
    }
    const fs::path corpus = fs::path(KELPO_SHARED_CORPUS) / "gif" / "bench";
    if (fs::is_directory(corpus)) {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(corpus)) files.push_back(entry.path());
        // Directory iteration has no defined order, so sorting keeps the order of the runs the
        // same from one machine to the next.
        std::sort(files.begin(), files.end());
        for (const auto& path : files) {
            // The pixel count stays 0 until the header has been read. A file whose header is
            // refused is left out of the list, so other files in the directory do no harm.
            Sample sample{path.stem().string(), path.stem().string().ends_with("_fs"),
                          read_file(path), 0};
            GifHeader header;
            if (gif_read_header(sample.file.data(), sample.file.size(), &header) != gif_ok)
                continue;
            sample.pixels = size_t(header.width) * size_t(header.height);
            all.push_back(std::move(sample));
        }
    } else {
        std::fprintf(stderr, "no shared corpus at %s: synthetic pictures only\n", corpus.c_str());
    }
    return all;
}

// Items are decoded pixels and bytes are compressed input, so a 320 x 200 picture counts 64000
// items per iteration whatever its file size. The reporter reads the item rate, so every decoder
// has to finish through here for its figures to be comparable.
void finish(benchmark::State& state, const Sample& sample) {
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(sample.pixels));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(sample.file.size()));
}

void decode_ours(benchmark::State& state, const Sample* sample) {
    // Allocated once, before timing starts, and reused by every iteration. The other two decoders
    // allocate and free their output inside the timed loop, so their figures include that cost.
    std::vector<uint8_t> pixels(sample->pixels);
    GifPalette palette;
    int32_t width, height;
    for (auto _ : state) {
        int ok = gif_decode(sample->file.data(), sample->file.size(), pixels.data(), pixels.size(),
                            &palette, &width, &height);
        benchmark::DoNotOptimize(ok);
        benchmark::ClobberMemory();
    }
    finish(state, *sample);
}

// Read position over a sample's bytes, handed to giflib as its user data. It borrows the vector,
// which must outlive the open GIF.
struct MemoryInput {
    const std::vector<uint8_t>* bytes;
    size_t at;
};

int read_memory(GifFileType* gif, GifByteType* out, int n) {
    auto* in = static_cast<MemoryInput*>(gif->UserData);
    // Limits the copy to what is left. With 10 bytes remaining and 256 wanted, 10 are copied and
    // returned; at the end the result is 0, and giflib takes a short count as a read error.
    const size_t count = std::min(size_t(n), in->bytes->size() - in->at);
    std::memcpy(out, in->bytes->data() + in->at, count);
    in->at += count;
    return int(count);
}

void decode_giflib(benchmark::State& state, const Sample* sample) {
    for (auto _ : state) {
        // A fresh input per iteration starts reading at byte 0 again; opening and closing the GIF
        // are part of the measured time.
        MemoryInput in{&sample->file, 0};
        int error = 0;
        GifFileType* gif = DGifOpen(&in, read_memory, &error);
        if (!gif || DGifSlurp(gif) != GIF_OK) {
            state.SkipWithError("giflib cannot decode the picture");
            // `DGifOpen` may have failed and left nothing to close, while a failed `DGifSlurp`
            // leaves an open handle that still has to be released.
            if (gif) DGifCloseFile(gif, &error);
            break;
        }
        benchmark::DoNotOptimize(gif->SavedImages[0].RasterBits);
        DGifCloseFile(gif, &error);
    }
    finish(state, *sample);
}

void decode_stb(benchmark::State& state, const Sample* sample) {
    for (auto _ : state) {
        int width, height, components;
        // The final 0 asks for the channel count stb_image itself picks. The result is expanded
        // colour, not palette indices, so this decoder also does the palette lookup within its
        // time.
        stbi_uc* rgba = stbi_load_from_memory(sample->file.data(), int(sample->file.size()), &width,
                                              &height, &components, 0);
        if (!rgba) {
            state.SkipWithError("stb_image cannot decode the picture");
            break;
        }
        benchmark::DoNotOptimize(rgba);
        stbi_image_free(rgba);
    }
    finish(state, *sample);
}

const char* const decoders[] = {"gif_decode", "giflib", "stb_image"};

// The console table, then pixels per second by picture and decoder with the
// ratios of gif_decode to its peers.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // Failed runs have no usable rate, and aggregates such as mean or median would
            // otherwise be filed as if they were measurements.
            if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
            const std::string name = run.benchmark_name();  // decoder/picture
            const size_t slash = name.find('/');
            auto rate = run.counters.find("items_per_second");
            if (slash == std::string::npos || rate == run.counters.end()) continue;
            // For "giflib/drawn_256x256" the outer key is "drawn_256x256" and the inner one
            // "giflib". A repeated run with the same name replaces the earlier rate.
            rates_[name.substr(slash + 1)][name.substr(0, slash)] = rate->second.value;
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%-32s %12s %12s %12s %9s %9s\n", "picture (Mpixel/s)", decoders[0],
                    decoders[1], decoders[2], "x giflib", "x stb");
        double log_sum[2] = {0, 0};
        int photos = 0;
        for (const auto& [picture, by_decoder] : rates_) {
            // A decoder without a recorded rate, because it failed or was filtered out on the
            // command line, reads as 0.
            auto get = [&](const char* d) {
                auto it = by_decoder.find(d);
                return it == by_decoder.end() ? 0.0 : it->second;
            };
            const double ours = get(decoders[0]), giflib = get(decoders[1]), stb = get(decoders[2]);
            // Both peers are divisors below, so a picture lacking either rate gets no row and no
            // share in the mean.
            if (giflib <= 0 || stb <= 0) continue;
            std::printf("%-32s %12.1f %12.1f %12.1f %9.2f %9.2f\n", picture.c_str(), ours / 1e6,
                        giflib / 1e6, stb / 1e6, ours / giflib, ours / stb);
            if (picture.ends_with("_fs")) {
                // Summing logarithms and taking the exponential of their average gives the
                // geometric mean, which treats ratios evenly: 2.0 and 0.5 average to 1.00, where
                // an arithmetic mean would say 1.25.
                log_sum[0] += std::log(ours / giflib);
                log_sum[1] += std::log(ours / stb);
                ++photos;
            }
        }
        if (photos > 0)
            std::printf("dithered photographs, geometric mean: %.2f x giflib, %.2f x stb_image\n",
                        std::exp(log_sum[0] / photos), std::exp(log_sum[1] / photos));
    }

private:
    // Picture name to decoder name to pixels per second. Being a map, it also puts the table's
    // rows in name order.
    std::map<std::string, std::map<std::string, double>> rates_;
};

}  // namespace

int main(int argc, char** argv) {
    // The registered benchmarks keep pointers into this vector, so it must stay alive and
    // unchanged until the runs have ended.
    static const std::vector<Sample> all = samples();
    for (const Sample& sample : all) {
        benchmark::RegisterBenchmark((std::string(decoders[0]) + "/" + sample.name).c_str(),
                                     decode_ours, &sample);
        benchmark::RegisterBenchmark((std::string(decoders[1]) + "/" + sample.name).c_str(),
                                     decode_giflib, &sample);
        benchmark::RegisterBenchmark((std::string(decoders[2]) + "/" + sample.name).c_str(),
                                     decode_stb, &sample);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
