// Our DXT1 encoder against the installed DevIL's writer, byte for byte.

#include "engine/pipeline/dds_encoder.h"
#include "engine/host/work_pool.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <FreeImage.h>
#include <IL/il.h>
#include <IL/ilu.h>
#include <QDir>
#include <QFile>

#include <atomic>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

using namespace quorvel;

namespace {

// How the pixels of a generated picture come about.
enum class Fill {
    Noise,        // every channel random, alpha random
    Opaque,       // random colours, alpha 255
    Holes,        // opaque but for a few fully transparent pixels
    NearHalf,     // alpha only 127 or 128, on both sides of the 1-bit threshold
    Smooth,       // gradients, as photographs have: few distinct colours per block
    FewColours,   // a palette of four: many ties between distances and norms
    Flat,         // one colour
};

struct Picture {
    unsigned width = 0, height = 0;
    std::vector<uint8_t> bgra;  // bottom row first, as the converter hands it to DevIL
};

Picture MakePicture(unsigned width, unsigned height, Fill fill, uint32_t seed)
{
    Picture p{width, height, std::vector<uint8_t>(size_t{width} * height * 4)};
    std::mt19937 rng(seed);
    auto byte = [&] { return static_cast<uint8_t>(rng() >> 24); };
    const uint8_t palette[4][4] = {{0, 0, 0, 255}, {255, 255, 255, 255}, {10, 200, 30, 255}, {200, 10, 30, 255}};
    for (unsigned y = 0; y < height; ++y) {
        for (unsigned x = 0; x < width; ++x) {
            uint8_t* px = &p.bgra[(size_t{y} * width + x) * 4];
            switch (fill) {
            case Fill::Noise:
                for (int c = 0; c < 4; ++c) px[c] = byte();
                break;
            case Fill::Opaque:
                for (int c = 0; c < 3; ++c) px[c] = byte();
                px[3] = 255;
                break;
            case Fill::Holes:
                for (int c = 0; c < 3; ++c) px[c] = byte();
                px[3] = rng() % 11 == 0 ? 0 : 255;
                break;
            case Fill::NearHalf:
                for (int c = 0; c < 3; ++c) px[c] = byte();
                px[3] = rng() % 2 ? 127 : 128;
                break;
            case Fill::Smooth:
                px[0] = static_cast<uint8_t>(x * 255 / std::max(1u, width - 1));
                px[1] = static_cast<uint8_t>(y * 255 / std::max(1u, height - 1));
                px[2] = static_cast<uint8_t>((x + y) * 3 + (rng() % 3));
                px[3] = static_cast<uint8_t>(x % 16 == 5 ? 0 : 255);
                break;
            case Fill::FewColours:
                std::memcpy(px, palette[rng() % 4], 4);
                break;
            case Fill::Flat:
                px[0] = 12;
                px[1] = 34;
                px[2] = 56;
                px[3] = 255;
                break;
            }
        }
    }
    return p;
}

struct DevilImage {
    ILuint name = 0;
    DevilImage() { ilGenImages(1, &name); ilBindImage(name); }
    ~DevilImage() { ilDeleteImages(1, &name); }
};

// DevIL's own file for the bound image.
std::vector<uint8_t> DevilBytes(ILuint name, size_t room)
{
    std::vector<uint8_t> out(room);
    ilBindImage(name);
    const ILuint n = ilSaveL(IL_DDS, out.data(), static_cast<ILuint>(out.size()));
    out.resize(n);
    return out;
}

// Where two files first differ, told as level and block.
std::string FirstDifference(const std::vector<uint8_t>& theirs, const DdsBytes& ours, unsigned width, unsigned height)
{
    if (theirs.size() != ours.size)
        return "size " + std::to_string(ours.size) + ", DevIL's " + std::to_string(theirs.size());
    for (size_t i = 0; i < ours.size; ++i) {
        if (theirs[i] == ours.data[i]) continue;
        if (i < DdsHeaderSize) return "header byte " + std::to_string(i);
        size_t at = DdsHeaderSize;
        uint64_t w = width, h = height;
        for (int level = 0;; ++level) {
            const uint64_t size = Dxt1LevelSize(w, h);
            if (i < at + size) {
                const uint64_t block = (i - at) / 8, perRow = (w + 3) / 4;
                return "level " + std::to_string(level) + " (" + std::to_string(w) + "x" + std::to_string(h) +
                       ") block " + std::to_string(block % perRow) + "," + std::to_string(block / perRow) +
                       " byte " + std::to_string((i - at) % 8);
            }
            at += size;
            w = std::max<uint64_t>(1, w / 2);
            h = std::max<uint64_t>(1, h / 2);
        }
    }
    return "";
}

// Both encoders on one picture, as the converter builds it: BGRA, DevIL's
// default origin, full mipmap chain.
void ExpectSameAsDevil(const Picture& p, ILenum format = IL_BGRA, ILenum origin = 0)
{
    DevilImage il;
    std::vector<uint8_t> pixels = p.bgra;
    if (format == IL_RGBA)
        for (size_t i = 0; i < pixels.size(); i += 4) std::swap(pixels[i], pixels[i + 2]);
    ASSERT_TRUE(ilTexImage(p.width, p.height, 1, 4, format, IL_UNSIGNED_BYTE, pixels.data()));
    // The mipmaps take the origin of the image they are built from.
    if (origin != 0) ilRegisterOrigin(origin);
    ASSERT_TRUE(iluBuildMipmaps());
    if (origin != 0) {
        ASSERT_EQ(ilGetInteger(IL_IMAGE_ORIGIN), static_cast<ILint>(origin));
    }
    const DdsBytes ours = EncodeDdsLikeDevil(il.name);
    ASSERT_TRUE(ours.data) << p.width << "x" << p.height << ": our encoder declined";
    EXPECT_EQ(ilGetInteger(IL_CUR_IMAGE), static_cast<ILint>(il.name)) << "the image must stay bound";
    const std::vector<uint8_t> theirs = DevilBytes(il.name, ours.size * 2 + 4096);
    ASSERT_FALSE(theirs.empty());
    const std::string diff = FirstDifference(theirs, ours, p.width, p.height);
    EXPECT_TRUE(diff.empty()) << p.width << "x" << p.height << ": " << diff;
}

class DdsEncoder : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ilInit();
        iluInit();
    }
};

TEST_F(DdsEncoder, ProbeAgreesWithTheInstalledDevil)
{
    EXPECT_TRUE(EncoderMatchesDevil());
}

// Sizes that meet every edge case: single pixels, lines, levels below a block,
// partial blocks on the right, at the bottom and both, and powers of two.
TEST_F(DdsEncoder, SameBytesAsDevilForEverySizeAndKindOfPicture)
{
    const std::vector<std::pair<unsigned, unsigned>> sizes = {
        {1, 1},  {2, 1},  {1, 2},  {3, 5},  {4, 4},  {5, 4},  {4, 5},   {5, 5},   {6, 7},   {7, 6},
        {8, 8},  {9, 3},  {3, 9},  {13, 7}, {16, 16}, {17, 15}, {31, 33}, {64, 64}, {100, 1}, {1, 100},
        {63, 65}, {127, 2}, {130, 90}, {256, 256}, {4097, 3}, {3, 4097},
    };
    const Fill fills[] = {Fill::Noise, Fill::Opaque, Fill::Holes, Fill::NearHalf, Fill::Smooth, Fill::FewColours,
                          Fill::Flat};
    uint32_t seed = 1;
    for (const auto& [w, h] : sizes)
        for (Fill f : fills) ExpectSameAsDevil(MakePicture(w, h, f, seed++));
}

TEST_F(DdsEncoder, LargePicturesAreSpreadOverThreadsWithTheSameBytes)
{
    // Big enough to go to the pool, with partial blocks on two sides.
    ExpectSameAsDevil(MakePicture(1023, 517, Fill::Noise, 77));
    ExpectSameAsDevil(MakePicture(1024, 1024, Fill::Smooth, 78));
    ExpectSameAsDevil(MakePicture(2050, 6, Fill::Holes, 79));
}

TEST_F(DdsEncoder, RandomSizesAndPixels)
{
    std::mt19937 rng(20261221);
    for (int i = 0; i < 150; ++i) {
        const unsigned w = 1 + rng() % 70, h = 1 + rng() % 70;
        ExpectSameAsDevil(MakePicture(w, h, static_cast<Fill>(rng() % 7), rng()));
    }
}

TEST_F(DdsEncoder, RgbaImagesAndTopDownOrigin)
{
    ExpectSameAsDevil(MakePicture(37, 21, Fill::Noise, 5), IL_RGBA);
    ExpectSameAsDevil(MakePicture(37, 21, Fill::Holes, 6), IL_RGBA);
    ExpectSameAsDevil(MakePicture(37, 21, Fill::Noise, 7), IL_BGRA, IL_ORIGIN_UPPER_LEFT);
    ExpectSameAsDevil(MakePicture(9, 30, Fill::Holes, 8), IL_RGBA, IL_ORIGIN_UPPER_LEFT);
}

// What ours does not speak it leaves to DevIL's writer, and says so by
// returning nothing; the image stays bound.
TEST_F(DdsEncoder, DeclinesWhatItDoesNotSpeak)
{
    Picture p = MakePicture(9, 7, Fill::Noise, 9);
    auto bgra = [&] { return ilTexImage(p.width, p.height, 1, 4, IL_BGRA, IL_UNSIGNED_BYTE, p.bgra.data()) == IL_TRUE; };
    auto declined = [&](const std::function<bool()>& make) {
        DevilImage il;
        if (!make()) return false;
        const DdsBytes ours = EncodeDdsLikeDevil(il.name);
        return !ours.data && ilGetInteger(IL_CUR_IMAGE) == static_cast<ILint>(il.name);
    };
    std::vector<uint8_t> rgb(size_t{p.width} * p.height * 3, 90);
    EXPECT_TRUE(declined([&] { return ilTexImage(p.width, p.height, 1, 3, IL_RGB, IL_UNSIGNED_BYTE, rgb.data()); }));
    std::vector<uint16_t> wide(size_t{p.width} * p.height * 4, 900);
    EXPECT_TRUE(declined([&] { return ilTexImage(p.width, p.height, 1, 4, IL_BGRA, IL_UNSIGNED_SHORT, wide.data()); }));
    EXPECT_TRUE(declined([&] {
        return ilTexImage(p.width, p.height, 2, 4, IL_BGRA, IL_UNSIGNED_BYTE, nullptr) == IL_TRUE;
    }));
    // Another compression than DevIL's default.
    ilSetInteger(IL_DXTC_FORMAT, IL_DXT5);
    EXPECT_TRUE(declined(bgra));
    ilSetInteger(IL_DXTC_FORMAT, IL_DXT1);
    // DevIL's writer is chosen.
    UseDdsWriter(DdsWriter::Devil);
    EXPECT_TRUE(declined(bgra));
    UseDdsWriter(DdsWriter::Ours);
    // And the same image as ours speaks it is taken.
    EXPECT_FALSE(declined(bgra));
}

}  // namespace
