// Our mipmap chain on small pictures that show each fault of a plain chain.

#include "engine/host/file_control.h"
#include "engine/mipmaps/mipmap_chain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

using namespace quorvel;

namespace {

using F = MipmapFilterKind;
constexpr F kFilters[] = {F::Box, F::Triangle, F::Kaiser};

// Owns its pixels as four bytes each in the order blue, green, red, alpha, with rows packed one
// after another and no padding. At and PixelOf both rely on that layout.
struct Picture {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> bgra;
    // The index is widened before it is multiplied, so it cannot wrap at 32 bits on a large
    // picture.
    uint8_t* At(uint32_t x, uint32_t y) { return &bgra[(size_t{y} * width + x) * 4]; }
    // Only borrows the pixels: the Picture has to outlive the view, and bgra must not be resized
    // while the view is in use.
    LevelView Level() const { return {bgra.data(), width, height, true, true}; }
};

// All bytes are zero, so a fresh picture is transparent black and a test has to set alpha wherever
// it wants something visible.
Picture Blank(uint32_t width, uint32_t height)
{
    return {width, height, std::vector<uint8_t>(size_t{width} * height * 4, 0)};
}

const uint8_t* PixelOf(const LevelView& level, uint32_t x, uint32_t y)
{
    return level.pixels + (size_t{y} * level.width + x) * 4;
}

// The other options keep their defaults, and each test switches on just what it is about.
MipmapOptions Options(F filter)
{
    MipmapOptions o;
    o.filter = filter;
    return o;
}

}  // namespace

TEST(MipmapChain, CheckerAveragesInLinearLight)
{
    Picture checker = Blank(2, 2);
    for (uint32_t i = 0; i < 4; ++i) {
        // Pixels 0 and 3 are the diagonal, so each row and each column holds one white and one
        // black pixel and any filter with mirrored weights must arrive at the plain mean.
        const uint8_t v = (i == 0 || i == 3) ? 255 : 0;
        uint8_t* p = &checker.bgra[i * 4];
        p[0] = p[1] = p[2] = v;
        p[3] = 255;
    }
    for (F filter : kFilters) {
        for (bool linear : {true, false}) {
            MipmapOptions o = Options(filter);
            o.linearLight = linear;
            const MipmapChain chain = BuildMipmapChain(checker.Level(), o);
            ASSERT_EQ(chain.levels.size(), 2u);
            const uint8_t* p = chain.levels[1].pixels;
            // Half the light of white is sRGB 188; the stored values' mean is 128.
            const int expected = linear ? 188 : 128;
            for (int c = 0; c < 3; ++c) EXPECT_EQ(p[c], expected) << int(filter) << " linear " << linear;
            EXPECT_EQ(p[3], 255);
        }
    }
}

TEST(MipmapChain, SrgbCurvesAreThePiecewiseOnes)
{
    EXPECT_NEAR(SrgbToLinear(0.5), 0.214041, 1e-6);
    // 0.04 lies on the straight piece of the curve near black, where the value is only divided by
    // 12.92; 0.5 lies on the power piece. Together they cover both branches.
    EXPECT_NEAR(SrgbToLinear(0.04), 0.04 / 12.92, 1e-12);
    EXPECT_NEAR(LinearToSrgb(0.5), 0.735357, 1e-6);
    // Each of the 256 stored values must survive the way to linear light and back, or a flat
    // picture would drift from level to level.
    for (int v = 0; v < 256; ++v) EXPECT_NEAR(LinearToSrgb(SrgbToLinear(v / 255.0)) * 255.0, v, 1e-9);
}

TEST(MipmapChain, AlphaWeightingKeepsEdgeColour)
{
    // A red square on a transparent black field, off the 2 x 2 grid so that
    // level 1 has pixels half inside.
    Picture field = Blank(12, 12);
    // The square covers columns 3 to 8, while a level 1 pixel covers an even column and the next
    // odd one. The pixel over columns 2 and 3 is therefore half red and half transparent black.
    for (uint32_t y = 3; y < 9; ++y)
        for (uint32_t x = 3; x < 9; ++x) {
            uint8_t* p = field.At(x, y);
            p[2] = 255;
            p[3] = 255;
        }
    for (F filter : kFilters) {
        for (bool weighted : {true, false}) {
            MipmapOptions o = Options(filter);
            o.linearLight = true;
            o.alphaWeighted = weighted;
            const MipmapChain chain = BuildMipmapChain(field.Level(), o);
            const LevelView& l1 = chain.levels.at(1);
            // partial counts the half-transparent pixels and darkened those whose colour is no
            // longer pure red. Without any partial pixel the second count would say nothing, so it
            // has to be above zero too.
            int partial = 0, darkened = 0;
            for (uint32_t y = 0; y < l1.height; ++y)
                for (uint32_t x = 0; x < l1.width; ++x) {
                    const uint8_t* p = PixelOf(l1, x, y);
                    // A fully transparent pixel shows no colour, and here it is legitimately
                    // black.
                    if (p[3] == 0) continue;
                    partial += p[3] < 255;
                    // Weighted by alpha, the black pixels count for nothing and red stays 255.
                    // Unweighted, a box pixel half inside mixes red with black and drops to 188 in
                    // linear light.
                    darkened += p[2] != 255 || p[1] != 0 || p[0] != 0;
                }
            EXPECT_GT(partial, 0) << int(filter);
            if (weighted)
                EXPECT_EQ(darkened, 0) << int(filter);
            else
                EXPECT_GT(darkened, 0) << int(filter) << ": the fault the option fixes is not shown";
        }
    }
}

TEST(MipmapChain, AlphaWeightingFillsHolesWithNeighbourColour)
{
    // A transparent hole in a green field: the hole's level-1 pixel keeps green, not black.
    Picture field = Blank(4, 4);
    for (uint32_t i = 0; i < 16; ++i) {
        field.bgra[i * 4 + 1] = 200;
        field.bgra[i * 4 + 3] = 255;
    }
    // The hole is exactly the four source pixels of level 1 pixel (0, 0) under the box filter, so
    // no opaque neighbour takes part in it.
    for (uint32_t y = 0; y < 2; ++y)
        for (uint32_t x = 0; x < 2; ++x) field.At(x, y)[3] = 0, field.At(x, y)[1] = 0;
    MipmapOptions o = Options(F::Box);
    o.alphaWeighted = true;
    const MipmapChain chain = BuildMipmapChain(field.Level(), o);
    const uint8_t* hole = PixelOf(chain.levels.at(1), 0, 0);
    EXPECT_EQ(hole[3], 0);
    // Straight colour of the hole: its own black pixels weigh in.
    EXPECT_EQ(hole[1], 0);
    const uint8_t* beside = PixelOf(chain.levels.at(1), 1, 0);
    // All four sources of this pixel are opaque green, so the hole next to it must not darken it.
    EXPECT_EQ(beside[1], 200);
}

namespace {

// A foliage cutout: many thin soft-edged leaves until half the picture is at
// or above the threshold.
Picture LeafCutout(uint32_t size, int threshold)
{
    Picture p = Blank(size, size);
    // A fixed seed gives the same leaves on each run, so the tolerances below are tested against
    // one steady picture.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::vector<double> alpha(size_t{size} * size, 0.0);
    auto covered = [&] {
        size_t n = 0;
        // Alpha is rounded to a byte before the comparison, just as it is when the picture is
        // written below, so this share matches what AlphaCoverage finds in the stored bytes.
        for (double a : alpha) n += std::lround(a * 255) >= threshold;
        return double(n) / double(alpha.size());
    };
    // Leaves only ever raise alpha, so the share climbs until the loop ends. At size 256 one leaf
    // covers at most about pi * 16 * 2.5 = 126 of 65536 pixels, 0.2 per cent, which keeps the
    // final share close to one half.
    while (covered() < 0.5) {
        const double cx = u(rng) * size, cy = u(rng) * size, angle = u(rng) * M_PI;
        const double length = 6 + 10 * u(rng), width = 1.0 + 1.5 * u(rng);
        const double ca = std::cos(angle), sa = std::sin(angle);
        // The leaf is at least 6 long and at most 2.5 wide to each side, so a square of the length
        // around the centre holds it at any angle. The extra pixel covers the cut to whole
        // numbers.
        for (int y = int(cy - length) - 1; y <= int(cy + length) + 1; ++y)
            for (int x = int(cx - length) - 1; x <= int(cx + length) + 1; ++x) {
                if (x < 0 || y < 0 || x >= int(size) || y >= int(size)) continue;
                const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
                // Turns the offset into the leaf's own axes and divides by its half sizes, so r is
                // 0 at the centre and 1 on the outline.
                const double along = (dx * ca + dy * sa) / length, across = (-dx * sa + dy * ca) / width;
                const double r = std::sqrt(along * along + across * across);
                const double a = std::clamp((1.0 - r) * width, 0.0, 1.0);  // about a pixel of soft edge
                double& cell = alpha[size_t(y) * size + size_t(x)];
                // Where leaves overlap the higher alpha wins; adding them up would harden the soft
                // edges.
                cell = std::max(cell, a);
            }
    }
    for (size_t i = 0; i < alpha.size(); ++i) {
        // The same green everywhere, under transparent pixels too, leaves alpha as the only thing
        // that varies.
        p.bgra[i * 4 + 1] = 160;
        p.bgra[i * 4 + 3] = static_cast<uint8_t>(std::lround(alpha[i] * 255));
    }
    return p;
}

}  // namespace

TEST(MipmapChain, AlphaCoverageKeepsACutoutAtEveryLevel)
{
    constexpr int kThreshold = 192;
    const Picture leaves = LeafCutout(256, kThreshold);
    const double top = AlphaCoverage(leaves.bgra.data(), leaves.bgra.size() / 4, kThreshold);
    // The comparison with 0.5 below only makes sense if the picture itself starts there.
    ASSERT_NEAR(top, 0.5, 0.01);
    for (F filter : kFilters) {
        for (bool keep : {true, false}) {
            MipmapOptions o = Options(filter);
            o.linearLight = true;
            // 0 switches the coverage option off.
            o.coverageThreshold = keep ? kThreshold : 0;
            const MipmapChain chain = BuildMipmapChain(leaves.Level(), o);
            ASSERT_EQ(chain.levels.size(), 9u);
            double worst = 0;
            for (const LevelView& l : chain.levels) {
                // Levels shrink in order, so the loop can stop here. A 2 x 2 level has four pixels
                // and its share can only move in steps of a quarter, too coarse for a tolerance of
                // 0.01.
                if (l.width < 4) break;
                const double c = AlphaCoverage(l.pixels, size_t{l.width} * l.height, kThreshold);
                if (keep) {
                    EXPECT_NEAR(c, 0.5, 0.01) << int(filter) << " at " << l.width;
                }
                worst = std::max(worst, std::abs(c - top));
            }
            // Without the option the cutout thins out (or fills in) on the way down.
            if (!keep) {
                EXPECT_GT(worst, 0.05) << int(filter);
            }
        }
    }
}

TEST(MipmapChain, CoverageScaleMeetsTheShare)
{
    // Alpha 0, 0.1, ..., 0.9 of 65535; threshold 128 of 255 lies at 0.4 once rounded.
    std::vector<uint16_t> alpha;
    for (int i = 0; i < 10; ++i) alpha.push_back(static_cast<uint16_t>(6553.5 * i));
    // Recomputes the share independently of the tested function: scale, cap at 1, round to a byte,
    // compare. At scale 1 the sixth value, 32767, rounds to 127 and misses, so only the last four
    // count and the share is 0.4.
    auto share = [&](double scale) {
        int n = 0;
        for (uint16_t a : alpha) n += std::lround(std::min(1.0, a / 65535.0 * scale) * 255) >= 128;
        return n / 10.0;
    };
    struct Case {
        double coverage, share;
    };
    // Unreachable shares come as near as they can: alpha 0 never counts.
    const Case cases[] = {{0.5, 0.5}, {0.2, 0.2}, {0.8, 0.8}, {0.9, 0.9}, {1.0, 0.9}, {0.0, 0.0}, {0.55, 0.5}};
    for (const Case& c : cases) {
        const double scale = CoverageScale(alpha.data(), alpha.size(), 128, c.coverage);
        EXPECT_NEAR(share(scale), c.share, 1e-12) << c.coverage << " scale " << scale;
    }
}

TEST(MipmapChain, NormalMapLevelsStayUnit)
{
    // Normals of a bumpy height field with sharp creases.
    constexpr uint32_t kSize = 64;
    Picture map = Blank(kSize, kSize);
    for (uint32_t y = 0; y < kSize; ++y)
        for (uint32_t x = 0; x < kSize; ++x) {
            // The second term flips between slopes 2 and -2 every three columns, which puts
            // strongly different normals side by side.
            const double dx = 1.5 * std::cos(x * 0.9) + ((x / 3) % 2 ? 2.0 : -2.0);
            const double dy = 1.5 * std::sin(y * 0.7 + x * 0.3);
            const double len = std::sqrt(dx * dx + dy * dy + 1.0);
            uint8_t* p = map.At(x, y);
            // Maps -1 to 1 onto 0 to 255. The normal is the height field's slope negated, with 1
            // for the upward part, scaled to unit length; x goes to red, y to green and z to blue.
            p[2] = static_cast<uint8_t>(std::lround((-dx / len + 1) * 127.5));
            p[1] = static_cast<uint8_t>(std::lround((-dy / len + 1) * 127.5));
            p[0] = static_cast<uint8_t>(std::lround((1 / len + 1) * 127.5));
            p[3] = 255;
        }
    // Decodes each pixel back to -1 to 1 and returns the largest distance of a length from 1. The
    // channel order does not matter for a length.
    auto worstLength = [](const LevelView& l) {
        double worst = 0;
        for (size_t i = 0; i < size_t{l.width} * l.height; ++i) {
            double sum = 0;
            for (int c = 0; c < 3; ++c) {
                const double v = l.pixels[i * 4 + c] / 127.5 - 1.0;
                sum += v * v;
            }
            worst = std::max(worst, std::abs(std::sqrt(sum) - 1.0));
        }
        return worst;
    };
    // Rounding to bytes moves each part by up to 1 / 255, so a unit normal can be off by sqrt(3) /
    // 255 = 0.0068. That stays just below 1 / 127, the bound used for the levels as well.
    ASSERT_LE(worstLength(map.Level()), 1.0 / 127);
    for (F filter : kFilters) {
        for (bool normal : {true, false}) {
            MipmapOptions o = Options(filter);
            o.linearLight = true;  // a normal map is never taken as sRGB
            o.normalMap = normal;
            const MipmapChain chain = BuildMipmapChain(map.Level(), o);
            ASSERT_EQ(chain.levels.size(), 7u);
            double worst = 0;
            for (size_t n = 1; n < chain.levels.size(); ++n) {
                const double w = worstLength(chain.levels[n]);
                if (normal) {
                    EXPECT_LE(w, 1.0 / 127) << int(filter) << " level " << n;
                }
                worst = std::max(worst, w);
            }
            if (!normal) {
                // Plain averaging shortens normals that point apart: slopes 2 and -2 give (-0.894,
                // 0, 0.447) and (0.894, 0, 0.447), whose mean is only 0.447 long.
                EXPECT_GT(worst, 0.05) << int(filter);
            }
        }
    }
}

TEST(MipmapChain, LevelCounts)
{
    struct Case {
        uint32_t width, height, maxLevels, minSize, levels;
    };
    // 0 means no bound for either setting. The shorter side decides for minSize: 256 x 64 with 4
    // stops at 16 x 4, five levels. A side that has reached 1 stays there while the other goes on
    // halving, so 4096 x 1 has 13. The full picture counts even if its next level would be too
    // small, as with 5 x 5.
    const Case cases[] = {
        {256, 256, 0, 0, 9}, {256, 256, 3, 0, 3}, {256, 256, 1, 0, 1}, {256, 256, 0, 4, 7}, {256, 256, 3, 4, 3},
        {256, 64, 0, 4, 5},  {7, 5, 0, 0, 3},     {1, 9, 0, 0, 4},     {1, 1, 0, 0, 1},     {4096, 1, 0, 0, 13},
        {5, 5, 0, 4, 1},     {2, 2, 0, 1, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MipmapLevelCount(c.width, c.height, c.maxLevels, c.minSize), c.levels)
            << c.width << "x" << c.height << " max " << c.maxLevels << " min " << c.minSize;
}

TEST(MipmapChain, OddSizesWeighTheirEdges)
{
    // Box weights of 7 -> 3 and 9 -> 4: each destination pixel covers 7/3 or 9/4 source pixels.
    struct Case {
        uint32_t length;
        std::vector<std::vector<double>> weights;  // per destination pixel, from its first tap
        std::vector<uint32_t> first;
    };
    // The weights are written in whole numbers and divided by their sum below. For 7 to 3 the
    // first pixel covers sources 0 and 1 fully and a third of source 2, hence 3, 3, 1; the next
    // starts with the remaining two thirds of source 2.
    const Case cases[] = {
        {7, {{3, 3, 1}, {2, 3, 2}, {1, 3, 3}}, {0, 2, 4}},
        {9, {{4, 4, 1}, {3, 4, 2}, {2, 4, 3}, {1, 4, 4}}, {0, 2, 4, 6}},
        {1, {{1}}, {0}},
        {2, {{1, 1}}, {0}},
    };
    for (const Case& c : cases) {
        const std::vector<FilterTaps> taps = ReductionTaps(F::Box, c.length);
        ASSERT_EQ(taps.size(), c.weights.size()) << c.length;
        for (size_t i = 0; i < taps.size(); ++i) {
            double sum = 0;
            for (double w : c.weights[i]) sum += w;
            ASSERT_EQ(taps[i].count, c.weights[i].size()) << c.length << " pixel " << i;
            EXPECT_EQ(taps[i].first, c.first[i]);
            for (size_t t = 0; t < taps[i].count; ++t)
                EXPECT_NEAR(taps[i].weights[t], c.weights[i][t] / sum, 1e-6) << c.length << " pixel " << i;
        }
    }
    // Every filter: weights sum to 1, mirror each other and reach every source pixel.
    for (F filter : kFilters)
        for (uint32_t length : {1u, 2u, 3u, 7u, 9u, 16u, 33u}) {
            const std::vector<FilterTaps> taps = ReductionTaps(filter, length);
            // A length of 1 cannot be halved but still yields one pixel.
            ASSERT_EQ(taps.size(), std::max(1u, length / 2));
            std::vector<double> reach(length, 0.0);
            for (size_t i = 0; i < taps.size(); ++i) {
                const FilterTaps& t = taps[i];
                const FilterTaps& m = taps[taps.size() - 1 - i];
                ASSERT_EQ(t.count, m.count) << int(filter) << " " << length << " pixel " << i;
                double sum = 0;
                for (uint32_t k = 0; k < t.count; ++k) {
                    sum += t.weights[k];
                    // The absolute value is added so that negative weights cannot cancel positive
                    // ones and make a used source look unread.
                    reach[t.first + k] += std::abs(t.weights[k]);
                    EXPECT_NEAR(t.weights[k], m.weights[m.count - 1 - k], 1e-6);
                }
                EXPECT_NEAR(sum, 1.0, 1e-6);
                // The last source of one pixel mirrors the first source of its partner. For the
                // box over 7, pixel 0 ends at source 2 and pixel 2 starts at 4, and 7 - 1 - 4 = 2.
                EXPECT_EQ(t.first + t.count - 1, length - 1 - m.first);
            }
            for (uint32_t j = 0; j < length; ++j) EXPECT_GT(reach[j], 0.0) << int(filter) << " " << length << " at " << j;
        }
}

TEST(MipmapChain, OddSizedPicturesGiveTheExpectedLevels)
{
    struct Case {
        uint32_t width, height;
        std::vector<std::pair<uint32_t, uint32_t>> sizes;
    };
    const Case cases[] = {
        {7, 5, {{7, 5}, {3, 2}, {1, 1}}},
        {1, 9, {{1, 9}, {1, 4}, {1, 2}, {1, 1}}},
    };
    for (const Case& c : cases) {
        // A ramp along the longer side, in stored values: level 1 is the box weights' mean.
        Picture p = Blank(c.width, c.height);
        auto value = [](uint32_t i) { return static_cast<uint8_t>(20 + 30 * i); };
        for (uint32_t y = 0; y < c.height; ++y)
            for (uint32_t x = 0; x < c.width; ++x) {
                uint8_t* px = p.At(x, y);
                px[0] = value(x);
                px[1] = value(y);
                // A constant channel must come out unchanged on both odd axes, which holds only if
                // the weights add up to 1.
                px[2] = 77;
                px[3] = 255;
            }
        // The expected values are means of stored bytes, so this relies on linearLight being off
        // by default.
        const MipmapChain chain = BuildMipmapChain(p.Level(), Options(F::Box));
        ASSERT_EQ(chain.levels.size(), c.sizes.size());
        for (size_t n = 0; n < c.sizes.size(); ++n) {
            EXPECT_EQ(chain.levels[n].width, c.sizes[n].first);
            EXPECT_EQ(chain.levels[n].height, c.sizes[n].second);
        }
        const LevelView& l1 = chain.levels[1];
        // Blue varies only with x and green only with y, so each can be predicted from the weights
        // of one axis alone; the other axis averages equal values.
        const std::vector<FilterTaps> cols = ReductionTaps(F::Box, c.width), rows = ReductionTaps(F::Box, c.height);
        for (uint32_t y = 0; y < l1.height; ++y)
            for (uint32_t x = 0; x < l1.width; ++x) {
                double bx = 0, gy = 0;
                for (uint32_t k = 0; k < cols[x].count; ++k) bx += cols[x].weights[k] * value(cols[x].first + k);
                for (uint32_t k = 0; k < rows[y].count; ++k) gy += rows[y].weights[k] * value(rows[y].first + k);
                const uint8_t* px = PixelOf(l1, x, y);
                EXPECT_EQ(px[0], std::lround(bx)) << c.width << "x" << c.height << " at " << x << "," << y;
                EXPECT_EQ(px[1], std::lround(gy));
                EXPECT_EQ(px[2], 77);
            }
    }
    // 7 -> 3: the middle pixel weighs its outer sources 2/7, the edge pixel its far source 1/7.
    Picture row = Blank(7, 1);
    for (uint32_t x = 0; x < 7; ++x) row.At(x, 0)[0] = x == 2 ? 210 : 0, row.At(x, 0)[3] = 255;
    const MipmapChain chain = BuildMipmapChain(row.Level(), Options(F::Box));
    EXPECT_EQ(PixelOf(chain.levels[1], 0, 0)[0], 30);  // 210 / 7
    EXPECT_EQ(PixelOf(chain.levels[1], 1, 0)[0], 60);  // 2 * 210 / 7
    EXPECT_EQ(PixelOf(chain.levels[1], 2, 0)[0], 0);
}

TEST(MipmapChain, LargeLevelsOnThePoolMatchRowByRow)
{
    // A level big enough for the pool against the same rows reduced from a
    // strip of the picture small enough for the calling thread alone.
    constexpr uint32_t kWidth = 300, kHeight = 240;
    Picture p = Blank(kWidth, kHeight);
    std::mt19937 rng(3);
    // Takes the top byte of each 32-bit number. Alpha is random as well, so the alpha weighting
    // takes part in the comparison.
    for (uint8_t& b : p.bgra) b = static_cast<uint8_t>(rng() >> 24);
    // The box reads only its own two source rows, so a strip gives the same rows.
    MipmapOptions o = Options(F::Box);
    o.linearLight = true;
    o.alphaWeighted = true;
    // ReduceLevel writes into memory the caller provides, which must hold half the width times
    // half the height at four bytes a pixel.
    std::vector<uint8_t> whole(size_t{kWidth / 2} * (kHeight / 2) * 4);
    ReduceLevel(p.Level(), o, whole.data());
    // Starts at source row 40 and is 40 rows high, so it gives rows 20 to 39 of the full result.
    // The start must be even, or the strip would pair other rows than the whole picture does.
    const LevelView strip{p.bgra.data() + size_t{40} * kWidth * 4, kWidth, 40, true, true};
    std::vector<uint8_t> part(size_t{kWidth / 2} * 20 * 4);
    ReduceLevel(strip, o, part.data());
    EXPECT_EQ(0, std::memcmp(part.data(), whole.data() + size_t{20} * (kWidth / 2) * 4, part.size()));
}

TEST(MipmapChain, StopBetweenLevelsEndsTheChainAndProgressMovesUntilThen)
{
    Picture p = Blank(64, 64);  // 7 levels
    for (size_t i = 3; i < p.bgra.size(); i += 4) p.bgra[i] = 255;
    // 1 stops before any level is made, 4 after a few levels are done.
    for (int stopAt : {1, 4}) {
        FileControl control;
        int checks = 0;
        // The callback counts how often the builder looks for a stop and raises cancel on the
        // chosen look, which makes the moment of the stop exact without a second thread.
        control.hold = [&] {
            if (++checks == stopAt) control.cancel = true;
        };
        control.holdRequested = true;
        const MipmapChain chain = BuildMipmapChain(p.Level(), Options(F::Box), &control);
        // A stopped chain comes back empty, not with the levels made so far, so a caller can tell
        // it from a finished one.
        EXPECT_TRUE(chain.levels.empty()) << stopAt;
        EXPECT_EQ(checks, stopAt) << "no level made after the stop";
        // Each level made before the stop moves the bar within the mipmap stage.
        const int32_t permille = control.permille.load();
        if (stopAt == 1) EXPECT_EQ(permille, 0);
        else EXPECT_GT(permille, StepsDonePermille);
        // The end mark of the stage is reserved for a finished chain, as the untouched control
        // below shows.
        EXPECT_LT(permille, MipmapsDonePermille);
    }
    FileControl untouched;
    EXPECT_EQ(BuildMipmapChain(p.Level(), Options(F::Box), &untouched).levels.size(), 7u);
    EXPECT_EQ(untouched.permille.load(), MipmapsDonePermille);
}
