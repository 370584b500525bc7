// The decode stage of a conversion, ours against FreeImage's: from the file
// to the BGRA bottom-up pixels DevIL takes. Rounds alternate between the two;
// every round checks that both give the same bytes. Also times the bare
// inflate of the file's IDAT stream with libdeflate and with ISA-L (ours uses
// libdeflate: ISA-L takes streams zlib refuses).
//
// Usage: quorvel_png_decode [-n rounds] file.png...
// Prints one line per file: medians in ms of FreeImage (load, 32 bits, raw
// copy), ours (read, inflate, unfilter, BGRA), the part of ours before the
// unfiltering (read, CRCs, inflate), libdeflate's and ISA-L's bare inflate.
//        quorvel_png_decode [-n rounds] --check
// Times the reader's check against FreeImage: its first run in the process,
// then the median of the runs after it.

#include "engine/png/png_decode.h"

#include <FreeImage.h>
#include <isa-l/igzip_lib.h>
#include <libdeflate.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

using namespace quorvel;

namespace {

double Now()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

uint32_t Be32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// The IDAT payloads joined, and the size of the inflated rows.
std::vector<uint8_t> IdatStream(const std::vector<uint8_t>& png, size_t& rawSize)
{
    std::vector<uint8_t> z;
    const uint32_t width = Be32(&png[16]), height = Be32(&png[20]);
    const size_t channels = png[25] == 2 ? 3 : png[25] == 6 ? 4 : png[25] == 4 ? 2 : 1;
    rawSize = 0;
    if (png[28] == 1) {
        // Adam7: every pass with pixels has its own rows, each with its filter byte.
        const uint32_t grid[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                     {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
        for (const auto& g : grid) {
            const size_t across = width > g[0] ? (width - g[0] + g[2] - 1) / g[2] : 0;
            const size_t down = height > g[1] ? (height - g[1] + g[3] - 1) / g[3] : 0;
            if (across && down) rawSize += down * (1 + across * channels);
        }
    } else {
        rawSize = size_t{height} * (1 + size_t{width} * channels);
    }
    for (size_t at = 8; at + 12 <= png.size();) {
        const uint32_t length = Be32(&png[at]);
        if (std::memcmp(&png[at + 4], "IDAT", 4) == 0) z.insert(z.end(), &png[at + 8], &png[at + 8] + length);
        at += 12 + size_t{length};
    }
    return z;
}

// A fresh buffer each time, as the converter gets one from DevIL.
std::unique_ptr<uint8_t[]> FreeImageDecode(const char* path, size_t bytes)
{
    FIBITMAP* dib = FreeImage_Load(FIF_PNG, path, PNG_DEFAULT);
    if (!dib) return nullptr;
    FIBITMAP* wide = FreeImage_GetBPP(dib) == 32 ? dib : FreeImage_ConvertTo32Bits(dib);
    std::unique_ptr<uint8_t[]> out(new uint8_t[bytes]);
    FreeImage_ConvertToRawBits(out.get(), wide, static_cast<int>(FreeImage_GetWidth(dib) * 4), 32, 0x00FF0000,
                               0x0000FF00, 0x000000FF, FALSE);
    if (wide != dib) FreeImage_Unload(wide);
    FreeImage_Unload(dib);
    return out;
}

// Ours, with the time of Open (read, CRCs, inflate) kept apart from the rest.
std::unique_ptr<uint8_t[]> OurDecode(const char* path, size_t bytes, double& openMs)
{
    const double start = Now();
    PngDecoder png;
    if (!png.OpenFile(path)) return nullptr;
    openMs = Now() - start;
    std::unique_ptr<uint8_t[]> out(new uint8_t[bytes]);
    png.DecodeInto(out.get());
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    int rounds = 7, first = 1;
    if (argc > 2 && std::strcmp(argv[1], "-n") == 0) {
        rounds = std::atoi(argv[2]);
        first = 3;
    }
    if (first < argc && std::strcmp(argv[first], "--check") == 0) {
        double t = Now();
        bool same = PngDecoder::CompareWithFreeImage();
        const double firstMs = Now() - t;
        std::vector<double> again;
        for (int r = 0; r < rounds; ++r) {
            t = Now();
            same = PngDecoder::CompareWithFreeImage() && same;
            again.push_back(Now() - t);
        }
        std::printf("check: first run %.3f ms, then %.3f ms (median of %d); %s\n", firstMs, Median(again), rounds,
                    same ? "passed" : "FAILED");
        return same ? 0 : 1;
    }
    std::printf("%-16s %8s %8s %8s %8s %8s %8s  %s\n", "file", "FI ms", "ours ms", "x", "open", "deflate", "isa-l",
                "same");
    int status = 0;
    for (int f = first; f < argc; ++f) {
        const char* path = argv[f];
        std::ifstream in(path, std::ios::binary);
        const std::vector<uint8_t> png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (png.size() < 33) return 2;
        const size_t bytes = size_t{Be32(&png[16])} * Be32(&png[20]) * 4;
        size_t rawSize = 0;
        std::vector<uint8_t> z = IdatStream(png, rawSize);
        std::unique_ptr<uint8_t[]> raw(new uint8_t[rawSize]);
        std::memset(raw.get(), 0, rawSize);  // the inflate timings leave page faults out
        std::vector<double> tFi, tOurs, tOpen, tDeflate, tIsal;
        bool same = true;
        libdeflate_decompressor* d = libdeflate_alloc_decompressor();
        for (int r = 0; r < rounds; ++r) {
            double t = Now();
            auto theirs = FreeImageDecode(path, bytes);
            tFi.push_back(Now() - t);
            t = Now();
            double openMs = 0;
            auto ours = OurDecode(path, bytes, openMs);
            tOurs.push_back(Now() - t);
            tOpen.push_back(openMs);
            same = same && theirs && ours && std::memcmp(theirs.get(), ours.get(), bytes) == 0;

            t = Now();
            size_t out = 0;
            const bool okDeflate = libdeflate_zlib_decompress(d, z.data(), z.size(), raw.get(), rawSize, &out) ==
                                   LIBDEFLATE_SUCCESS && out == rawSize;
            tDeflate.push_back(Now() - t);
            t = Now();
            inflate_state state;
            isal_inflate_init(&state);
            state.crc_flag = ISAL_ZLIB;
            state.next_in = z.data();
            state.avail_in = static_cast<uint32_t>(z.size());
            state.next_out = raw.get();
            state.avail_out = static_cast<uint32_t>(rawSize);
            const bool okIsal = isal_inflate(&state) == ISAL_DECOMP_OK && state.block_state == ISAL_BLOCK_FINISH &&
                                state.total_out == rawSize;
            tIsal.push_back(Now() - t);
            if (!okDeflate || !okIsal) {
                std::fprintf(stderr, "%s: inflate failed (libdeflate %d, ISA-L %d)\n", path, okDeflate, okIsal);
                status = 1;
            }
        }
        libdeflate_free_decompressor(d);
        const char* name = std::strrchr(path, '/') ? std::strrchr(path, '/') + 1 : path;
        std::printf("%-16s %8.1f %8.1f %8.2f %8.1f %8.1f %8.1f  %s\n", name, Median(tFi), Median(tOurs),
                    Median(tFi) / Median(tOurs), Median(tOpen), Median(tDeflate), Median(tIsal), same ? "yes" : "NO");
        if (!same) status = 1;
    }
    return status;
}
