#pragma once
// Our mipmap chain: from a level's 8-bit pixels (4 bytes a pixel, as DevIL
// holds them) to the following levels by a proper 2:1 reduction, in linear
// light when asked, with colour weighted by alpha, alpha coverage kept and
// normal vectors renormalised. Levels are made in order, each level's rows in
// parallel on the work pool; all levels below the top share one buffer (a
// third of the top level).

#include "engine/encoders/level_view.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace quorvel {

struct FileControl;  // engine/host/file_control.h

enum class MipmapFilterKind { Box, Triangle, Kaiser };

struct MipmapOptions {
    MipmapFilterKind filter = MipmapFilterKind::Box;
    bool linearLight = false;   // colour is sRGB-encoded: decode, filter, encode back
    bool alphaWeighted = false;  // a pixel's colour counts by its alpha
    int coverageThreshold = 0;   // 1-255: keep the top level's share of alpha at or above it; 0 off
    bool normalMap = false;      // colour is a vector (x, y, z from R, G, B): renormalised on every level
    uint32_t maxLevels = 0;      // at most this many levels, the top one included; 0: all
    uint32_t minSize = 0;        // no level below the top narrower or lower than this; 0: down to 1 x 1
};

// How many levels a picture of this size gets (the top one included).
uint32_t MipmapLevelCount(uint32_t width, uint32_t height, uint32_t maxLevels, uint32_t minSize);

// The source pixels one destination pixel of a 2:1 reduction reads along one
// axis: `count` weights (summing to 1) from source index `first` on.
struct FilterTaps {
    uint32_t first = 0;
    uint32_t count = 0;
    std::vector<float> weights;
};
// The taps of every destination index for a source of `length` pixels
// (destination max(1, length / 2)). Taps past an edge go to the edge pixel.
std::vector<FilterTaps> ReductionTaps(MipmapFilterKind filter, uint32_t length);

struct MipmapChain {
    std::unique_ptr<uint8_t[]> storage;  // every level below the top
    std::vector<LevelView> levels;        // the top level (the caller's pixels) first
};

// The whole chain of `top`; no levels when memory runs out or a stop through
// `control` came between levels (progress told there). The top level's pixels
// are read, never written, and must outlive the chain.
MipmapChain BuildMipmapChain(const LevelView& top, const MipmapOptions& options, FileControl* control = nullptr);

// One 2:1 reduction of `source` into `out` (max(1, w / 2) x max(1, h / 2) pixels,
// same layout); `alpha`, when given, gets each pixel's alpha in 1/65535 steps.
void ReduceLevel(const LevelView& source, const MipmapOptions& options, uint8_t* out, uint16_t* alpha = nullptr);

// Share of `count` pixels whose alpha is at or above `threshold`.
double AlphaCoverage(const uint8_t* pixels, size_t count, int threshold);
// The one factor for every alpha (1/65535 steps) whose share at or above
// `threshold` (of 255) once scaled and rounded comes nearest `coverage`.
double CoverageScale(const uint16_t* alpha, size_t count, int threshold, double coverage);

// The exact sRGB curves, on values in [0, 1].
double SrgbToLinear(double v);
double LinearToSrgb(double v);

}  // namespace quorvel
