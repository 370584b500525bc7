// Our BC7 blocks: the reader against values worked out by hand from the
// format's description, the encoder's round trips per kind of block, and
// Pillow reading our blocks to the same pixels as our reader.

#include "engine/encoders/bc7.h"
#include "engine/host/work_pool.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <FreeImage.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <random>
#include <string>
#include <utility>
#include <vector>

using namespace quorvel;

namespace {

// Fields of a block, lowest bit first, as {value, bit count}.
using Fields = std::vector<std::pair<unsigned, int>>;

// One run of sixteen indices as it lies in the block. A block whose colour and alpha have separate
// indices, as in the mode 4 and mode 5 entries, lists two sets, and they are packed in list order.
struct IndexSet {
    int bits;
    std::vector<int> anchors;   // pixels whose index is a bit shorter
    // In pixel order, row by row. The value at an anchor must fit in bits - 1, because Assemble
    // writes only that many of its low bits and would silently drop the top one.
    std::array<int, 16> values;
};

// An expected colour at position index = 4 * row + column. Pixels that are not listed are not
// compared, so an entry needs just those that exercise a subset, an end or a weight.
struct Pixel {
    int index;
    uint8_t rgba[4];
};

// The first field is the mode: mode n is the value 1 << n in n + 1 bits, so mode 2 is {4, 3}. The
// remaining fields must follow in the format's bit order, since Assemble packs them exactly as
// listed.
struct HandBlock {
    const char* name;
    Fields fields;  // everything before the indices
    std::vector<IndexSet> indexSets;
    std::vector<Pixel> expected;
};

// Packs fields and then indices from bit 0 of byte 0 upwards, the low bit of a value first. The
// total goes to bitCount, so the caller can tell whether the table entry describes a full block.
std::array<uint8_t, 16> Assemble(const HandBlock& b, int* bitCount)
{
    std::array<uint8_t, 16> out{};
    int pos = 0;
    // The position keeps counting past 128 while the write is skipped. An overlong entry therefore
    // cannot write outside the array, yet still shows up as a wrong total.
    auto put = [&](unsigned value, int count) {
        for (int i = 0; i < count; ++i, ++pos)
            if (pos < 128) out[pos >> 3] |= uint8_t(((value >> i) & 1) << (pos & 7));
    };
    for (const auto& [value, count] : b.fields) put(value, count);
    for (const IndexSet& set : b.indexSets)
        for (int i = 0; i < 16; ++i) {
            // The format leaves out the top bit of an anchor's index because it is known to be
            // zero. In mode 0 three anchors make the indices 16 * 3 - 3 = 45 bits, which with 83
            // bits of fields gives 128.
            bool anchor = false;
            for (int a : set.anchors) anchor = anchor || a == i;
            put(unsigned(set.values[i]), anchor ? set.bits - 1 : set.bits);
        }
    *bitCount = pos;
    return out;
}

// Endpoint values and blends below were worked out by hand: p-bits appended,
// channels widened by repeating their top bits, blends ((64-w)a + wb + 32) >> 6.
const std::vector<HandBlock>& HandBlocks()
{
    // Mode 6 shows the arithmetic. Red ends 100 and 27 with p-bits 1 and 0 become 201 and 54;
    // pixel 2 has index 8, weight 34, so red is (30 * 201 + 34 * 54 + 32) >> 6 = 123. Where an
    // entry has a rotation, the expected colour is the one after the swap: in the first mode 4
    // entry pixel 1 blends alpha to 183 and red to 0, and comes out with red 183 and alpha 0.
    static const std::vector<HandBlock> blocks = {
        {"mode0 three subsets, 4-bit ends, p-bit per end",
         {{1, 1}, {1, 4},
          {15, 4}, {0, 4}, {1, 4}, {4, 4}, {0, 4}, {15, 4},
          {0, 4}, {15, 4}, {2, 4}, {5, 4}, {0, 4}, {15, 4},
          {8, 4}, {4, 4}, {3, 4}, {6, 4}, {0, 4}, {15, 4},
          {1, 1}, {0, 1}, {0, 1}, {1, 1}, {0, 1}, {1, 1}},
         {{3, {0, 3, 8}, {0, 7, 3, 0, 0, 0, 4, 0, 3, 0, 0, 0, 7, 0, 0, 0}}},
         {{0, {255, 8, 140, 255}}, {1, {0, 247, 66, 255}}, {2, {147, 109, 109, 255}},
          {3, {16, 33, 49, 255}}, {4, {255, 8, 140, 255}}, {6, {50, 66, 83, 255}},
          {8, {108, 108, 108, 255}}, {12, {255, 255, 255, 255}}}},
        {"mode1 two subsets, 6-bit ends, shared p-bit",
         {{2, 2}, {13, 6},
          {63, 6}, {0, 6}, {10, 6}, {20, 6},
          {0, 6}, {63, 6}, {30, 6}, {40, 6},
          {32, 6}, {16, 6}, {50, 6}, {60, 6},
          {1, 1}, {0, 1}},
         {{3, {0, 15}, {0, 7, 0, 5, 0, 0, 0, 7, 7, 0, 0, 0, 0, 0, 0, 3}}},
         {{0, {255, 2, 131, 255}}, {1, {2, 255, 66, 255}}, {3, {73, 184, 84, 255}},
          {7, {2, 255, 66, 255}}, {8, {80, 161, 241, 255}}, {15, {57, 137, 218, 255}}}},
        {"mode2 three subsets, 5-bit ends",
         {{4, 3}, {0, 6},
          {31, 5}, {0, 5}, {5, 5}, {10, 5}, {16, 5}, {17, 5},
          {0, 5}, {31, 5}, {6, 5}, {11, 5}, {1, 5}, {2, 5},
          {8, 5}, {24, 5}, {7, 5}, {12, 5}, {3, 5}, {4, 5}},
         {{2, {0, 3, 15}, {0, 3, 0, 1, 1, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0}}},
         {{0, {255, 0, 66, 255}}, {1, {0, 255, 198, 255}}, {3, {54, 62, 71, 255}},
          {4, {171, 84, 109, 255}}, {9, {140, 16, 33, 255}}, {15, {132, 8, 24, 255}}}},
        {"mode3 two subsets, 7-bit ends, p-bit per end",
         {{8, 4}, {0, 6},
          {127, 7}, {0, 7}, {64, 7}, {1, 7},
          {0, 7}, {127, 7}, {32, 7}, {2, 7},
          {100, 7}, {50, 7}, {3, 7}, {126, 7},
          {1, 1}, {0, 1}, {0, 1}, {1, 1}},
         {{2, {0, 15}, {0, 3, 1, 3, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}},
         {{0, {255, 1, 201, 255}}, {1, {0, 254, 100, 255}}, {2, {87, 45, 87, 255}},
          {3, {3, 5, 253, 255}}, {4, {84, 171, 133, 255}}, {15, {128, 64, 6, 255}}}},
        {"mode4 red rotated into alpha, narrow indices for colour",
         {{16, 5}, {1, 2}, {0, 1},
          {31, 5}, {0, 5}, {10, 5}, {20, 5}, {0, 5}, {31, 5},
          {63, 6}, {0, 6}},
         {{2, {0}, {0, 3, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
          {3, {0}, {0, 2, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}},
         {{0, {255, 82, 0, 255}}, {1, {183, 165, 255, 0}}, {2, {0, 109, 84, 171}}}},
        {"mode4 wide indices for colour",
         {{16, 5}, {0, 2}, {1, 1},
          {31, 5}, {0, 5}, {10, 5}, {20, 5}, {0, 5}, {31, 5},
          {63, 6}, {0, 6}},
         {{2, {0}, {0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
          {3, {0}, {0, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}},
         {{0, {255, 82, 0, 255}}, {1, {72, 142, 183, 84}}}},
        {"mode5 blue rotated into alpha, 8-bit alpha",
         {{32, 6}, {3, 2},
          {127, 7}, {0, 7}, {64, 7}, {65, 7}, {1, 7}, {126, 7},
          {200, 8}, {10, 8}},
         {{2, {0}, {0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
          {2, {0}, {0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}},
         {{0, {255, 129, 200, 2}}, {5, {84, 130, 138, 171}}}},
        {"mode6 one subset, 4-bit indices",
         {{64, 7},
          {100, 7}, {27, 7}, {0, 7}, {127, 7}, {127, 7}, {0, 7}, {127, 7}, {64, 7},
          {1, 1}, {0, 1}},
         {{4, {0}, {0, 15, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}},
         {{0, {201, 1, 255, 255}}, {1, {54, 254, 0, 128}}, {2, {123, 135, 120, 188}}}},
        {"mode7 two subsets with alpha",
         {{128, 8}, {13, 6},
          {31, 5}, {0, 5}, {8, 5}, {16, 5},
          {0, 5}, {31, 5}, {9, 5}, {17, 5},
          {15, 5}, {16, 5}, {10, 5}, {18, 5},
          {31, 5}, {0, 5}, {11, 5}, {19, 5},
          {1, 1}, {0, 1}, {0, 1}, {1, 1}},
         {{2, {0, 15}, {0, 3, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 1}}},
         {{0, {255, 4, 125, 255}}, {1, {0, 251, 130, 0}}, {8, {111, 119, 127, 135}},
          {15, {88, 96, 104, 112}}}},
    };
    return blocks;
}

TEST(Bc7Decode, HandMadeBlockOfEveryMode)
{
    for (const HandBlock& b : HandBlocks()) {
        SCOPED_TRACE(b.name);
        int bits = 0;
        const std::array<uint8_t, 16> block = Assemble(b, &bits);
        // Checked before decoding, because a missing or extra bit in the table would shift the
        // later fields and look like a decoder error. ASSERT leaves the whole test here, not just
        // this entry.
        ASSERT_EQ(bits, 128);
        uint8_t rgba[64];
        DecodeBc7Block(block.data(), rgba);
        for (const Pixel& p : b.expected) {
            SCOPED_TRACE(p.index);
            // The casts to int make a failure print numbers; gtest would otherwise show uint8_t
            // values as characters.
            for (int c = 0; c < 4; ++c) EXPECT_EQ(int(rgba[4 * p.index + c]), int(p.rgba[c])) << "channel " << c;
        }
    }
}

TEST(Bc7Decode, ReservedModeIsTransparentBlack)
{
    // A first byte of zero has no mode bit set, which is the reserved case. The other bytes are
    // non-zero so that a decoder which went on to read them would be likely to show it.
    uint8_t block[16];
    for (int i = 0; i < 16; ++i) block[i] = uint8_t(i == 0 ? 0 : 0xA5);
    uint8_t rgba[64];
    // Filled with a value other than the expected zero, so that a decoder returning without
    // writing its output fails too.
    std::memset(rgba, 7, sizeof rgba);
    DecodeBc7Block(block, rgba);
    for (uint8_t v : rgba) EXPECT_EQ(v, 0);
}

// ---- Round trips -----------------------------------------------------------

enum class Kind { Flat, Gradient, TwoColour, SoftAlpha, HardAlpha, Noise, Grey };

// Tightly packed RGBA: pixel (x, y) starts at byte (y * width + x) * 4, with no padding between
// rows.
struct Picture {
    int width, height;
    std::vector<uint8_t> rgba;  // top row first
};

// Limits first and rounds afterwards, so the value handed to uint8_t is already within 0 to 255
// and cannot wrap: 255.4 gives 255 and -3 gives 0.
uint8_t Clamp(double v)
{
    return uint8_t(std::lround(std::fmin(255.0, std::fmax(0.0, v))));
}

// Draws a test picture that depends only on its arguments, so a failure can be repeated. The
// standard fixes the output of mt19937 but not of uniform_int_distribution, so the random kinds
// may differ between standard libraries.
Picture MakePicture(Kind kind, int width, int height, uint32_t seed)
{
    Picture p{width, height, std::vector<uint8_t>(size_t(width) * height * 4)};
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> byte(0, 255);
    // The two colours are drawn for every kind, used or not. Dropping a draw would shift the
    // random sequence that Noise and Grey read later and so change their pictures.
    const uint8_t a[3] = {uint8_t(byte(rng)), uint8_t(byte(rng)), uint8_t(byte(rng))};
    const uint8_t b[3] = {uint8_t(byte(rng)), uint8_t(byte(rng)), uint8_t(byte(rng))};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* px = &p.rgba[(size_t(y) * width + x) * 4];
            // Both run from 0 up to but not including 1, so a gradient stops just short of its end
            // value: at width 64 the last column has u = 63/64 and red 251.
            const double u = double(x) / width, v = double(y) / height;
            // Opaque unless the kind overwrites it below, which SoftAlpha, HardAlpha and Noise do.
            px[3] = 255;
            switch (kind) {
            case Kind::Flat:
                for (int c = 0; c < 3; ++c) px[c] = a[c];
                break;
            case Kind::Gradient:
                px[0] = Clamp(255 * u);
                px[1] = Clamp(255 * v);
                px[2] = Clamp(128 + 100 * std::sin(6 * u + 4 * v));
                break;
            case Kind::TwoColour:  // hard edges inside blocks
                // Cells are 3 pixels wide and 2 high. Since 3 does not divide 4, the vertical
                // edges fall at changing places in the blocks: columns 0 to 2 have one colour, and
                // column 3 already has the other.
                for (int c = 0; c < 3; ++c) px[c] = ((x / 3 + y / 2) % 2) ? a[c] : b[c];
                break;
            case Kind::SoftAlpha:
                px[0] = Clamp(200 * u + 30);
                px[1] = Clamp(90 + 60 * v);
                px[2] = Clamp(220 - 150 * u * v);
                px[3] = Clamp(127.5 + 127.5 * std::sin(9 * u) * std::cos(7 * v));
                break;
            case Kind::HardAlpha:
                px[0] = Clamp(255 * v);
                px[1] = Clamp(40 + 120 * u);
                px[2] = 90;
                // Rings around the top left corner, one in three of them clear. Along the top row
                // x = 0 to 4 is clear, x = 5 to 8 is opaque (25 / 23 = 1, 64 / 23 = 2), and x = 9
                // is clear again (81 / 23 = 3).
                px[3] = ((x * x + y * y) / 23) % 3 == 0 ? 0 : 255;
                break;
            case Kind::Noise:
                // Runs over four channels, so alpha is noise as well.
                for (int c = 0; c < 4; ++c) px[c] = uint8_t(byte(rng));
                break;
            case Kind::Grey:
                // The random term adds -2 to 2. It is drawn once per pixel and assigned to the
                // three channels together, which keeps the input exactly grey.
                px[0] = px[1] = px[2] = Clamp(128 + 90 * std::sin(5 * u) * std::cos(3 * v) + (byte(rng) % 5) - 2);
                break;
            }
        }
    return p;
}

// Encodes and decodes a picture whose sides are multiples of 4.
Picture RoundTrip(const Picture& in, Bc7Effort effort)
{
    // Starts as zeros and is filled block by block. With a side that is not a multiple of 4 the
    // leftover columns or rows would stay zero and count as error; EncodePicture handles such
    // sizes.
    Picture out{in.width, in.height, std::vector<uint8_t>(in.rgba.size())};
    for (int by = 0; by < in.height / 4; ++by)
        for (int bx = 0; bx < in.width / 4; ++bx) {
            // A block travels as 64 bytes of pixels, 16 bytes of code and 64 bytes of pixels
            // again. The copies move 16 bytes at a time, one row of four RGBA pixels.
            uint8_t block[64], coded[16], decoded[64];
            for (int y = 0; y < 4; ++y)
                std::memcpy(block + 16 * y, &in.rgba[((size_t(by) * 4 + y) * in.width + bx * 4) * 4], 16);
            EncodeBc7Block(block, effort, coded);
            DecodeBc7Block(coded, decoded);
            for (int y = 0; y < 4; ++y)
                std::memcpy(&out.rgba[((size_t(by) * 4 + y) * in.width + bx * 4) * 4], decoded + 16 * y, 16);
        }
    return out;
}

// PSNR over the listed channels; 99 when equal.
double Psnr(const Picture& a, const Picture& b, int first, int count)
{
    double sum = 0;
    for (size_t i = 0; i < a.rgba.size(); i += 4)
        for (int c = first; c < first + count; ++c) {
            const double d = double(a.rgba[i + c]) - b.rgba[i + c];
            sum += d * d;
        }
    // The mean is taken over pixels times compared channels, so results for one, three and four
    // channels are on the same scale.
    const double mse = sum / (double(a.rgba.size()) / 4 * count);
    // Equal pictures would divide by zero, hence the fixed 99. At 64 x 64 a single alpha value off
    // by one gives about 84 dB, so a floor of 99 on alpha there demands an exact match.
    return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

// The least PSNR accepted for a kind, with colour and alpha apart so that a good score in one
// cannot hide a loss in the other.
struct KindFloor {
    Kind kind;
    const char* name;
    double rgb;    // dB, at every effort
    double alpha;
};

// Floors any sound encoder clears with room; a swapped channel, a wrong
// endpoint or a misplaced mode bit costs far more than the room.
constexpr KindFloor kKindFloors[] = {
    {Kind::Flat, "flat", 48, 99},
    {Kind::Gradient, "gradient", 37, 99},
    {Kind::TwoColour, "two colours", 45, 99},
    {Kind::SoftAlpha, "soft alpha", 40, 42},
    {Kind::HardAlpha, "1-bit alpha", 36, 48},
    {Kind::Noise, "noise", 12, 12},
    {Kind::Grey, "grey", 52, 99},
};

TEST(Bc7Encode, RoundTripsStayAboveTheFloorOfTheirKind)
{
    for (const KindFloor& k : kKindFloors) {
        for (Bc7Effort effort : {Bc7Effort::Fast, Bc7Effort::Normal, Bc7Effort::Best}) {
            SCOPED_TRACE(std::string(k.name) + " effort " + std::to_string(int(effort)));
            const Picture in = MakePicture(k.kind, 64, 64, 11);
            const Picture out = RoundTrip(in, effort);
            // Channels 0 to 2 are measured here and channel 3 below, matching the two floors.
            EXPECT_GE(Psnr(in, out, 0, 3), k.rgb);
            EXPECT_GE(Psnr(in, out, 3, 1), k.alpha);
        }
    }
}

TEST(Bc7Encode, OpaqueStaysOpaqueAndGreyStaysGrey)
{
    for (Bc7Effort effort : {Bc7Effort::Fast, Bc7Effort::Normal, Bc7Effort::Best}) {
        for (Kind kind : {Kind::Gradient, Kind::Grey, Kind::TwoColour}) {
            const Picture in = MakePicture(kind, 16, 16, 3);
            const Picture out = RoundTrip(in, effort);
            for (size_t i = 0; i < out.rgba.size(); i += 4) {
                // Checked pixel by pixel, because an average such as PSNR could let a few slightly
                // transparent pixels through.
                ASSERT_EQ(out.rgba[i + 3], 255) << "effort " << int(effort);
                if (kind == Kind::Grey) {
                    // One step of difference is allowed, as the channels may be rounded
                    // differently. The subtraction is done in int, so it cannot wrap.
                    EXPECT_LE(std::abs(out.rgba[i] - out.rgba[i + 1]), 1);
                    EXPECT_LE(std::abs(out.rgba[i] - out.rgba[i + 2]), 1);
                }
            }
        }
    }
}

TEST(Bc7Encode, MoreEffortIsNeverWorseOverAPicture)
{
    for (Kind kind : {Kind::Gradient, Kind::SoftAlpha, Kind::TwoColour, Kind::Noise}) {
        const Picture in = MakePicture(kind, 32, 32, 5);
        // Measured over the four channels together, since an encoder may trade colour error
        // against alpha error.
        const double fast = Psnr(in, RoundTrip(in, Bc7Effort::Fast), 0, 4);
        const double normal = Psnr(in, RoundTrip(in, Bc7Effort::Normal), 0, 4);
        const double best = Psnr(in, RoundTrip(in, Bc7Effort::Best), 0, 4);
        // Compared for the picture as a whole, so a single block may do worse at a higher effort.
        // The 0.01 dB leaves room for tiny differences in the sum.
        EXPECT_GE(normal, fast - 0.01) << int(kind);
        EXPECT_GE(best, normal - 0.01) << int(kind);
    }
}

// A block of one colour comes back as that colour: nearly always exactly,
// else one step off in a channel.
TEST(Bc7Encode, OneColourBlocksComeBackExact)
{
    // Shared by the three efforts, so each of them gets its own run of colours.
    std::mt19937 rng(4);
    for (Bc7Effort effort : {Bc7Effort::Fast, Bc7Effort::Normal, Bc7Effort::Best}) {
        int exact = 0;
        for (int n = 0; n < 400; ++n) {
            // The shift keeps the top 8 of 32 random bits. Odd blocks are opaque and even ones
            // draw a random alpha; the braces guarantee that the draws happen from left to right.
            const uint8_t colour[4] = {uint8_t(rng() >> 24), uint8_t(rng() >> 24), uint8_t(rng() >> 24),
                                       uint8_t(n % 2 ? 255 : rng() >> 24)};
            uint8_t px[64], block[16], back[64];
            for (int i = 0; i < 64; ++i) px[i] = colour[i % 4];
            EncodeBc7Block(px, effort, block);
            DecodeBc7Block(block, back);
            int worst = 0;
            for (int i = 0; i < 64; ++i) worst = std::max(worst, std::abs(back[i] - px[i]));
            EXPECT_LE(worst, 1) << "effort " << int(effort);
            // Counts the blocks without any error. At least 380 of 400, or 95 in 100, must be
            // exact, while the check above limits the rest to one step.
            exact += worst == 0;
        }
        EXPECT_GE(exact, 380) << "effort " << int(effort);
    }
}

// Alpha of only 0 and 255 (cut-outs, punch-through sprites) comes back
// exactly at every effort, whatever the colour under it: a cut-out edge of
// 254 or 1 shows as a fringe in alpha testing.
TEST(Bc7Encode, HardAlphaComesBackExact)
{
    std::mt19937 rng(21);
    for (Bc7Effort effort : {Bc7Effort::Fast, Bc7Effort::Normal, Bc7Effort::Best}) {
        int wrong = 0;
        for (int n = 0; n < 600; ++n) {
            uint8_t px[64], block[16], back[64];
            // Bit i set makes pixel i clear, so 0xFFFF clears the whole block; that is forced for
            // n = 0, 7, 14 and so on.
            const uint32_t holes = n % 7 == 0 ? 0xFFFFu : rng() & 0xFFFFu;  // some blocks wholly clear
            // The ramp starts anywhere from 0 to 255 and changes by -20 to 19 per column. It can
            // leave the byte range, so Clamp flattens it at 0 or 255.
            const int x0 = int(rng() % 256), step = int(rng() % 40) - 20;
            for (int i = 0; i < 16; ++i) {
                // Every third block has random colours, which are hard to fit, and the others a
                // smooth ramp. Alpha has to survive in both, even when the colour error is large.
                for (int c = 0; c < 3; ++c)
                    px[4 * i + c] = n % 3 == 0 ? uint8_t(rng() >> 24) : Clamp(x0 + step * (i % 4) + 9 * c * (i / 4));
                px[4 * i + 3] = (holes >> i) & 1 ? 0 : 255;
            }
            EncodeBc7Block(px, effort, block);
            DecodeBc7Block(block, back);
            // Adds up wrong pixels and compares once per effort, so a broken encoder gives one
            // count rather than thousands of failures.
            for (int i = 0; i < 16; ++i) wrong += back[4 * i + 3] != px[4 * i + 3];
        }
        EXPECT_EQ(wrong, 0) << "effort " << int(effort);
    }
    for (Bc7Effort effort : {Bc7Effort::Fast, Bc7Effort::Normal, Bc7Effort::Best}) {
        const Picture in = MakePicture(Kind::HardAlpha, 64, 64, 12);
        // Psnr returns exactly 99.0 for equal channels, and a difference at this size scores well
        // below it, so this is a test for equality.
        EXPECT_EQ(Psnr(in, RoundTrip(in, effort), 3, 1), 99.0) << "effort " << int(effort);
    }
}

// Blocks encoded on many threads at once are the blocks encoded one by one.
TEST(Bc7Encode, ManyThreadsWriteTheSameBlocksAsOne)
{
    const Picture in = MakePicture(Kind::SoftAlpha, 64, 64, 9);
    std::vector<uint8_t> pixels[256];
    // Cuts the 64 x 64 picture into 16 x 16 blocks, block b at column b % 16 and row b / 16. The
    // pixels are laid out beforehand, so the parallel calls only read them.
    for (int b = 0; b < 256; ++b) {
        pixels[b].resize(64);
        for (int i = 0; i < 16; ++i)
            std::memcpy(&pixels[b][4 * i], &in.rgba[((size_t(b / 16) * 4 + i / 4) * 64 + (b % 16) * 4 + i % 4) * 4], 4);
    }
    WorkPool pool(7);
    for (Bc7Effort effort : {Bc7Effort::Fast, Bc7Effort::Normal, Bc7Effort::Best}) {
        std::vector<uint8_t> alone(256 * 16), together(256 * 16);
        for (int b = 0; b < 256; ++b) EncodeBc7Block(pixels[b].data(), effort, &alone[size_t(b) * 16]);
        // Call b writes only the 16 bytes from b * 16 on, so the calls share no output. The
        // comparison below relies on Run returning once all 256 calls have finished.
        pool.Run(256, [&](size_t b) { EncodeBc7Block(pixels[b].data(), effort, &together[b * 16]); });
        EXPECT_TRUE(alone == together) << "effort " << int(effort);
    }
}

// ---- Two readers -----------------------------------------------------------

// A BC7 DDS of one level under the DX10 header (BC7_UNORM).
QByteArray Bc7Dds(int width, int height, const std::vector<uint8_t>& blocks)
{
    // 4 bytes of magic, 124 of header and 20 of DX10 header make 148. Fields that are not set
    // below stay zero.
    QByteArray file(148, '\0');
    // Copies the value in the machine's own byte order. DDS fields are little-endian, so this
    // builds a valid file on little-endian machines.
    auto put = [&](int offset, uint32_t v) { std::memcpy(file.data() + offset, &v, 4); };
    std::memcpy(file.data(), "DDS ", 4);
    put(4, 124);
    put(8, 0x1 | 0x2 | 0x4 | 0x1000 | 0x80000);  // caps, height, width, pixel format, linear size
    put(12, uint32_t(height));
    put(16, uint32_t(width));
    // The size in bytes of the one level, which the linear size flag above announces.
    put(20, uint32_t(blocks.size()));
    put(28, 1);
    put(76, 32);
    put(80, 0x4);  // FourCC
    std::memcpy(file.data() + 84, "DX10", 4);
    put(108, 0x1000);  // texture
    put(128, 98);      // BC7_UNORM
    put(132, 3);       // 2D
    put(140, 1);       // array size
    file.append(reinterpret_cast<const char*>(blocks.data()), qsizetype(blocks.size()));
    return file;
}

// Pillow's pixels of a DDS, RGBA, top row first; empty when it cannot read it.
std::vector<uint8_t> PillowPixels(const test::TempDir& dir, const QByteArray& dds, int width, int height)
{
    // The names are the same for every call, so calls sharing a directory must not overlap.
    const QString ddsPath = dir.file(QStringLiteral("t.dds")), pngPath = dir.file(QStringLiteral("t.png"));
    test::WriteFile(ddsPath, dds);
    if (!test::DecodeDdsToPng(ddsPath, pngPath)) return {};
    const QByteArray path = pngPath.toUtf8();
    FIBITMAP* loaded = FreeImage_Load(FIF_PNG, path.constData(), PNG_DEFAULT);
    if (!loaded) return {};
    // The conversion returns a new bitmap, so the loaded one is released at once and this one at
    // the end.
    FIBITMAP* dib = FreeImage_ConvertTo32Bits(loaded);
    FreeImage_Unload(loaded);
    std::vector<uint8_t> out;
    // A picture of another size leaves the result empty, so callers see it as unreadable and can
    // compare by index without checking sizes.
    if (int(FreeImage_GetWidth(dib)) == width && int(FreeImage_GetHeight(dib)) == height) {
        out.resize(size_t(width) * height * 4);
        for (int y = 0; y < height; ++y) {
            // FreeImage keeps the bottom row first, so the rows are read in reverse to get the top
            // row first.
            const BYTE* row = FreeImage_GetScanLine(dib, height - 1 - y);
            for (int x = 0; x < width; ++x) {
                uint8_t* px = &out[(size_t(y) * width + x) * 4];
                // The position of each channel in a FreeImage pixel depends on the platform, so
                // the bytes go through its constants instead of being copied as a run of four.
                px[0] = row[4 * x + FI_RGBA_RED];
                px[1] = row[4 * x + FI_RGBA_GREEN];
                px[2] = row[4 * x + FI_RGBA_BLUE];
                px[3] = row[4 * x + FI_RGBA_ALPHA];
            }
        }
    }
    FreeImage_Unload(dib);
    return out;
}

// Our reader's pixels of the blocks, cropped to the picture.
std::vector<uint8_t> OurPixels(const std::vector<uint8_t>& blocks, int width, int height)
{
    // Rounded up to whole blocks, and it must match the layout of EncodePicture. For 6 x 5 there
    // are 2 across and 2 down.
    const int across = (width + 3) / 4;
    std::vector<uint8_t> out(size_t(width) * height * 4);
    for (size_t b = 0; b < blocks.size() / 16; ++b) {
        uint8_t px[64];
        DecodeBc7Block(&blocks[b * 16], px);
        for (int i = 0; i < 16; ++i) {
            // Block b and pixel i give the place in the picture. At width 6, block 1 covers
            // columns 4 to 7, and the test below drops columns 6 and 7.
            const int x = int(b % across) * 4 + i % 4, y = int(b / across) * 4 + i / 4;
            if (x < width && y < height) std::memcpy(&out[(size_t(y) * width + x) * 4], px + 4 * i, 4);
        }
    }
    return out;
}

// Our encoder's blocks of a picture, its edge pixels repeated into partial blocks.
std::vector<uint8_t> EncodePicture(const Picture& p, Bc7Effort effort)
{
    const int across = (p.width + 3) / 4, down = (p.height + 3) / 4;
    std::vector<uint8_t> blocks(size_t(across) * down * 16);
    for (int by = 0; by < down; ++by)
        for (int bx = 0; bx < across; ++bx) {
            uint8_t px[64];
            for (int i = 0; i < 16; ++i) {
                // Limits the coordinates to the last column and row. At width 6 the second block
                // takes columns 4, 5, 5, 5.
                const int x = std::min(bx * 4 + i % 4, p.width - 1), y = std::min(by * 4 + i / 4, p.height - 1);
                std::memcpy(px + 4 * i, &p.rgba[(size_t(y) * p.width + x) * 4], 4);
            }
            EncodeBc7Block(px, effort, &blocks[(size_t(by) * across + bx) * 16]);
        }
    return blocks;
}

// Several kinds side by side, so that one picture calls on many modes.
Picture Mixed(int width, int height)
{
    Picture p{width, height, std::vector<uint8_t>(size_t(width) * height * 4)};
    const Kind kinds[] = {Kind::Gradient, Kind::SoftAlpha, Kind::TwoColour, Kind::HardAlpha, Kind::Noise, Kind::Grey};
    // Draws each kind at full size and keeps only its own cells. Cells are 8 x 8 pixels, so a
    // block never mixes kinds, and the kinds follow one another along the diagonals.
    for (size_t k = 0; k < std::size(kinds); ++k) {
        const Picture part = MakePicture(kinds[k], width, height, uint32_t(k + 1));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (size_t((x / 8 + y / 8) % std::size(kinds)) == k)
                    std::memcpy(&p.rgba[(size_t(y) * width + x) * 4], &part.rgba[(size_t(y) * width + x) * 4], 4);
    }
    return p;
}

TEST(Bc7TwoReaders, PillowReadsOurBlocksAsWeDo)
{
    test::TempDir dir;
    // One whole block, partial blocks on both sides, a square, and a wide picture that would
    // expose swapped sides. The first two lie within Mixed's first cell and hold only gradient;
    // the larger ones bring in the other kinds.
    const std::pair<int, int> sizes[] = {{4, 4}, {6, 5}, {64, 64}, {200, 72}};
    for (Bc7Effort effort : {Bc7Effort::Fast, Bc7Effort::Normal, Bc7Effort::Best}) {
        // Counts over the four sizes. Slots 0 to 7 are the modes, and slot 8 takes blocks whose
        // first byte has no bit set.
        int modes[9] = {};
        for (const auto& [w, h] : sizes) {
            SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + " effort " + std::to_string(int(effort)));
            const std::vector<uint8_t> blocks = EncodePicture(Mixed(w, h), effort);
            for (size_t b = 0; b < blocks.size(); b += 16) {
                // The mode is the number of zero bits below the lowest set bit of the first byte,
                // so 0x40 is mode 6.
                int mode = 0;
                while (mode < 8 && !((blocks[b] >> mode) & 1)) ++mode;
                ++modes[mode];
            }
            const std::vector<uint8_t> pillow = PillowPixels(dir, Bc7Dds(w, h, blocks), w, h);
            // Separates a file that could not be read from one that was read to different pixels.
            ASSERT_FALSE(pillow.empty());
            EXPECT_TRUE(pillow == OurPixels(blocks, w, h));
        }
        // Fast is not held to a variety of modes. For the other efforts at least three must occur,
        // or the comparison of readers would cover little of the format.
        if (effort != Bc7Effort::Fast) {
            int used = 0;
            for (int m = 0; m < 8; ++m) used += modes[m] > 0;
            EXPECT_GE(used, 3) << "effort " << int(effort);
            EXPECT_EQ(modes[8], 0);
        }
    }
}

// Blocks of every mode with random fields (the decoder must agree with Pillow
// on every partition, rotation and selector, not just on what we write).
TEST(Bc7TwoReaders, PillowReadsRandomBlocksOfEveryModeAsWeDo)
{
    test::TempDir dir;
    const int width = 256, height = 128;
    // 64 x 32 = 2048 blocks, which gives each of the eight modes 256 random ones.
    std::vector<uint8_t> blocks(size_t(width / 4) * (height / 4) * 16);
    std::mt19937 rng(20);
    for (size_t b = 0; b < blocks.size() / 16; ++b) {
        uint8_t* block = &blocks[b * 16];
        for (int i = 0; i < 16; ++i) block[i] = uint8_t(rng() >> 24);
        const int mode = int(b % 8);
        // Clears bits 0 to mode and sets bit mode, leaving the higher bits random. For mode 3 the
        // mask is 15 and the low four bits become 1000; for mode 7 the whole byte becomes 0x80.
        block[0] = uint8_t((block[0] & ~((2u << mode) - 1)) | (1u << mode));
    }
    const std::vector<uint8_t> pillow = PillowPixels(dir, Bc7Dds(width, height, blocks), width, height);
    ASSERT_FALSE(pillow.empty());
    const std::vector<uint8_t> ours = OurPixels(blocks, width, height);
    int differing = 0;
    // Counts pixels rather than bytes. Both buffers have the same length here, since PillowPixels
    // returns either nothing or a picture of the size asked for.
    for (size_t i = 0; i < ours.size(); i += 4) differing += std::memcmp(&ours[i], &pillow[i], 4) != 0;
    EXPECT_EQ(differing, 0);
}

}  // namespace
