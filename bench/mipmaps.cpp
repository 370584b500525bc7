// Time and memory of building a mipmap chain: DevIL's iluBuildMipmaps against
// our chain with each filter, on the same pixels (a PNG loaded by FreeImage,
// 32-bit BGRA, as a conversion hands it over).
//
//   quorvel_bench_mipmaps time FILE RUNS      median and minimum of RUNS builds per road, in ms
//   quorvel_bench_mipmaps peak ROAD FILE      one build; prints the process's peak RSS in KiB
//                                             (ROAD: devil, BOX, TRIANGLE, KAISER; none: no chain)

#include "engine/mipmaps/mipmap_chain.h"

#include <FreeImage.h>
#include <IL/il.h>
#include <IL/ilu.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace quorvel;

namespace {

// The picture in DevIL's buffer, as the converter puts it there.
bool LoadIntoDevil(const char* path, ILuint& name, unsigned& width, unsigned& height)
{
    FIBITMAP* image = FreeImage_Load(FIF_PNG, path, PNG_DEFAULT);
    if (!image) return false;
    FIBITMAP* image32 = FreeImage_ConvertTo32Bits(image);
    FreeImage_Unload(image);
    if (!image32) return false;
    width = FreeImage_GetWidth(image32);
    height = FreeImage_GetHeight(image32);
    ilGenImages(1, &name);
    ilBindImage(name);
    if (!ilTexImage(width, height, 1, 4, IL_BGRA, IL_UNSIGNED_BYTE, nullptr)) return false;
    FreeImage_ConvertToRawBits(ilGetData(), image32, static_cast<int>(width * 4), 32, 0x00FF0000, 0x0000FF00,
                               0x000000FF, FALSE);
    FreeImage_Unload(image32);
    return true;
}

MipmapOptions OptionsFor(const std::string& road)
{
    MipmapOptions o;
    o.filter = road == "KAISER" ? MipmapFilterKind::Kaiser : road == "TRIANGLE" ? MipmapFilterKind::Triangle : MipmapFilterKind::Box;
    o.linearLight = true;
    return o;
}

double Ms(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s time FILE RUNS | peak ROAD FILE\n", argv[0]);
        return 2;
    }
    ilInit();
    iluInit();
    const std::string mode = argv[1];
    ILuint name = 0;
    unsigned width = 0, height = 0;
    const char* file = mode == "time" ? argv[2] : argv[3];
    if (!LoadIntoDevil(file, name, width, height)) {
        std::fprintf(stderr, "cannot load %s\n", file);
        return 1;
    }
    const LevelView top{ilGetData(), width, height, true, true};
    if (mode == "peak") {
        const std::string road = argv[2];
        size_t levels = 1;
        if (road == "devil") {
            iluBuildMipmaps();
            levels = static_cast<size_t>(ilGetInteger(IL_NUM_MIPMAPS)) + 1;
        } else if (road != "none") {
            levels = BuildMipmapChain(top, OptionsFor(road)).levels.size();
        }
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        std::printf("%s %ux%u levels %zu peak_rss_kib %ld\n", road.c_str(), width, height, levels, usage.ru_maxrss);
        return 0;
    }
    const int runs = std::max(1, std::atoi(argv[3]));
    const char* roads[] = {"devil", "BOX", "TRIANGLE", "KAISER"};
    for (const char* road : roads) {
        std::vector<double> times;
        for (int r = 0; r < runs; ++r) {
            if (std::strcmp(road, "devil") == 0) {
                // A fresh image each time: iluBuildMipmaps replaces the chain of the bound one.
                ILuint copy = 0;
                ilGenImages(1, &copy);
                ilBindImage(copy);
                ilCopyImage(name);
                const auto start = std::chrono::steady_clock::now();
                iluBuildMipmaps();
                times.push_back(Ms(std::chrono::steady_clock::now() - start));
                ilDeleteImages(1, &copy);
                ilBindImage(name);
            } else {
                const auto start = std::chrono::steady_clock::now();
                const MipmapChain chain = BuildMipmapChain(top, OptionsFor(road));
                times.push_back(Ms(std::chrono::steady_clock::now() - start));
                if (chain.levels.empty()) return 1;
            }
        }
        std::sort(times.begin(), times.end());
        std::printf("%ux%u %-8s median %8.2f ms  min %8.2f ms  (%d runs)\n", width, height, road, times[times.size() / 2],
                    times.front(), runs);
    }
    return 0;
}
