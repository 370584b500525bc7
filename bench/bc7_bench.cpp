// Times our BC7 encoder at each effort on photo-like pictures over every core
// of the work pool, beside libsquish's BC1 cluster fit run the same way (block
// rows on the pool), and prints time (median of the runs, the encoders taking
// turns within each run) and PSNR.
//
// Usage: quorvel_bc7_bench [--runs N] photo.png...
// Each picture is measured as it is (RGB) and with a soft alpha of its own
// (RGBA): smooth blobs and ramps with mild noise, as smoke or glass would give.
// "1-bit alpha" is the alpha PSNR of the picture's alpha cut at 128, the best a
// DXT1 with 1-bit alpha can reach.

#include "engine/encoders/bc7.h"
#include "engine/host/work_pool.h"

#include <FreeImage.h>
#include <squish.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

using namespace quorvel;

namespace {

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;  // top row first
};

bool Load(const char* path, Picture& p)
{
    FIBITMAP* loaded = FreeImage_Load(FreeImage_GetFileType(path), path, 0);
    if (!loaded) return false;
    FIBITMAP* dib = FreeImage_ConvertTo32Bits(loaded);
    FreeImage_Unload(loaded);
    p.width = int(FreeImage_GetWidth(dib));
    p.height = int(FreeImage_GetHeight(dib));
    p.rgba.resize(size_t(p.width) * p.height * 4);
    for (int y = 0; y < p.height; ++y) {
        const BYTE* row = FreeImage_GetScanLine(dib, p.height - 1 - y);
        for (int x = 0; x < p.width; ++x) {
            uint8_t* px = &p.rgba[(size_t(y) * p.width + x) * 4];
            px[0] = row[4 * x + FI_RGBA_RED];
            px[1] = row[4 * x + FI_RGBA_GREEN];
            px[2] = row[4 * x + FI_RGBA_BLUE];
            px[3] = 255;
        }
    }
    FreeImage_Unload(dib);
    return true;
}

// A soft alpha over the whole range: a ramp, Gaussian blobs and mild noise.
void AddSoftAlpha(Picture& p)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    struct Blob { double x, y, s, a; } blobs[8];
    for (Blob& b : blobs) b = {u(rng), u(rng), 0.05 + 0.25 * u(rng), 1.4 * u(rng) - 0.7};
    std::normal_distribution<double> noise(0.0, 1.5);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const double fx = double(x) / p.width, fy = double(y) / p.height;
            double a = 0.3 + 0.4 * fx;
            for (const Blob& b : blobs)
                a += b.a * std::exp(-((fx - b.x) * (fx - b.x) + (fy - b.y) * (fy - b.y)) / (2 * b.s * b.s));
            const double v = std::clamp(a, 0.0, 1.0) * 255.0 + noise(rng);
            p.rgba[(size_t(y) * p.width + x) * 4 + 3] = uint8_t(std::clamp(std::lround(v), 0L, 255L));
        }
}

// The 16 pixels of block (bx, by).
void Gather(const Picture& p, int bx, int by, uint8_t out[64])
{
    for (int y = 0; y < 4; ++y) std::memcpy(out + 16 * y, &p.rgba[((size_t(by) * 4 + y) * p.width + bx * 4) * 4], 16);
}

void Scatter(Picture& p, int bx, int by, const uint8_t in[64])
{
    for (int y = 0; y < 4; ++y) std::memcpy(&p.rgba[((size_t(by) * 4 + y) * p.width + bx * 4) * 4], in + 16 * y, 16);
}

double Psnr(const Picture& a, const Picture& b, int first, int count)
{
    double sum = 0;
    for (size_t i = 0; i < a.rgba.size(); i += 4)
        for (int c = first; c < first + count; ++c) {
            const double d = double(a.rgba[i + c]) - b.rgba[i + c];
            sum += d * d;
        }
    const double mse = sum / (double(a.rgba.size()) / 4 * count);
    return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void Measure(const char* name, const Picture& src, int runs)
{
    const int across = src.width / 4, down = src.height / 4;
    bool hasAlpha = false;
    for (size_t i = 3; i < src.rgba.size(); i += 4) hasAlpha = hasAlpha || src.rgba[i] != 255;
    WorkPool& pool = WorkPool::Shared();

    // The encoders of the comparison; one round times each once, in turn, so
    // that a change of the machine's load meets them all alike.
    struct Encoder {
        std::string label;
        int blockBytes;
        std::function<void(const uint8_t*, uint8_t*)> encode;
        std::function<void(const uint8_t*, uint8_t*)> decode;
        std::vector<uint8_t> blocks;
        std::vector<double> ms;
    };
    std::vector<Encoder> encoders;
    const struct { Bc7Effort effort; const char* name; } efforts[] = {
        {Bc7Effort::Fast, "fast"}, {Bc7Effort::Normal, "normal"}, {Bc7Effort::Best, "best"}};
    for (const auto& e : efforts)
        encoders.push_back({std::string("BC7 ") + e.name, 16,
                            [effort = e.effort](const uint8_t* px, uint8_t* b) { EncodeBc7Block(px, effort, b); },
                            [](const uint8_t* b, uint8_t* px) { DecodeBc7Block(b, px); }, {}, {}});
    // libsquish's BC1 cluster fit, block rows on the same pool (colour only).
    const int flags = squish::kDxt1 | squish::kColourClusterFit;
    if (!hasAlpha)
        encoders.push_back({"BC1 squish cluster", 8,
                            [flags](const uint8_t* px, uint8_t* b) { squish::Compress(px, b, flags); },
                            [flags](const uint8_t* b, uint8_t* px) { squish::Decompress(px, b, flags); }, {}, {}});
    for (Encoder& e : encoders) e.blocks.resize(size_t(across) * down * e.blockBytes);
    for (int r = 0; r < runs; ++r)
        for (Encoder& e : encoders) {
            const auto start = std::chrono::steady_clock::now();
            pool.Run(size_t(down), [&](size_t by) {
                uint8_t px[64];
                for (int bx = 0; bx < across; ++bx) {
                    Gather(src, bx, int(by), px);
                    e.encode(px, &e.blocks[(by * across + bx) * e.blockBytes]);
                }
            });
            e.ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }

    Picture out = src;
    for (const Encoder& e : encoders) {
        int modes[9] = {};
        for (int by = 0; by < down; ++by)
            for (int bx = 0; bx < across; ++bx) {
                const uint8_t* block = &e.blocks[(size_t(by) * across + bx) * e.blockBytes];
                uint8_t px[64];
                e.decode(block, px);
                Scatter(out, bx, by, px);
                int mode = 0;
                while (mode < 8 && !((block[0] >> mode) & 1)) ++mode;
                ++modes[mode];
            }
        std::printf("%-22s %-18s %9.1f ms  RGB %6.2f dB", name, e.label.c_str(), Median(e.ms), Psnr(src, out, 0, 3));
        if (hasAlpha) std::printf("  alpha %6.2f dB", Psnr(src, out, 3, 1));
        if (e.blockBytes == 16) {
            std::printf("  modes");
            for (int m = 0; m < 8; ++m)
                if (modes[m]) std::printf(" %d:%.1f%%", m, 100.0 * modes[m] / (across * down));
        }
        std::printf("\n");
    }
    if (hasAlpha) {
        Picture cut = src;
        for (size_t i = 3; i < cut.rgba.size(); i += 4) cut.rgba[i] = cut.rgba[i] < 128 ? 0 : 255;
        std::printf("%-22s %-18s %12s  alpha %6.2f dB\n", name, "1-bit alpha (cut)", "", Psnr(src, cut, 3, 1));
    }
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    int runs = 3;
    std::vector<const char*> paths;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
        else paths.push_back(argv[i]);
    }
    if (paths.empty()) {
        std::fprintf(stderr, "usage: %s [--runs N] photo.png...\n", argv[0]);
        return 2;
    }
    std::printf("%u threads, %d runs each (median)\n", WorkPool::Shared().Helpers() + 1, runs);
    for (const char* path : paths) {
        Picture p;
        if (!Load(path, p) || p.width % 4 || p.height % 4) {
            std::fprintf(stderr, "cannot use %s (sides must be multiples of 4)\n", path);
            return 1;
        }
        const std::string base = std::string(std::strrchr(path, '/') ? std::strrchr(path, '/') + 1 : path);
        Measure((base + " RGB").c_str(), p, runs);
        AddSoftAlpha(p);
        Measure((base + " RGBA").c_str(), p, runs);
    }
    return 0;
}
