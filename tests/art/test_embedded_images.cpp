/*
 * Checks the pictures built into the program by looking up each expected name, decoding its bytes
 * and comparing size and content. EveryName builds the full list of names and sizes from the
 * shared keys, and both the size test and the 1x to 2x comparison walk through it. The other tests
 * cover names that must not be found and icons that were copied by mistake.
 */
#include "art_support.h"
#include "core/embedded_images.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

using quorvel::EmbeddedImage;
using quorvel::FindEmbeddedImage;
using namespace quorvel::test;

namespace {

struct Expected {
    std::string name;
    int width;
    int height;
};

// Ten names for each of the 22 keys and six single pictures make 226. A new key or size has to be
// added here or in ImageKeys to be tested at all.
std::vector<Expected> EveryName()
{
    std::vector<Expected> all;
    for (const std::string& key : ImageKeys()) {
        all.push_back({key + "_16", 16, 16});
        all.push_back({key + "_16@2x", 32, 32});
        // The number in the name is the 1x edge, so "toolbar/New_24" is 24 pixels wide and
        // "toolbar/New_24@2x" is 48.
        for (int edge : {24, 32, 48, 64}) {
            const std::string name = "toolbar/" + key + "_" + std::to_string(edge);
            all.push_back({name, edge, edge});
            all.push_back({name + "@2x", edge * 2, edge * 2});
        }
    }
    all.push_back({"Convert_64", 64, 64});
    all.push_back({"Convert_64@2x", 128, 128});
    all.push_back({"Banner", 360, 40});
    all.push_back({"Banner@2x", 720, 80});
    all.push_back({"Picture", 270, 75});
    all.push_back({"Picture@2x", 540, 150});
    return all;
}

}  // namespace

TEST(EmbeddedImages, EveryNameDecodesToItsSize)
{
    for (const Expected& e : EveryName()) {
        SCOPED_TRACE(e.name);
        const EmbeddedImage* image = FindEmbeddedImage(e.name.c_str());
        // An ASSERT, because the lines below read through the pointer.
        ASSERT_NE(image, nullptr);
        EXPECT_STREQ(image->name, e.name.c_str());
        const Rgba png = DecodePng(image->data, image->size);
        ASSERT_TRUE(png.ok) << png.error;
        EXPECT_EQ(png.width, e.width);
        EXPECT_EQ(png.height, e.height);
        // A drawing, not an empty or one-colour canvas.
        EXPECT_GT(png.OpaquePixels(), e.width * e.height / 5);
        // Colours ignores alpha, so one colour drawn at several opacities still counts once and
        // fails here.
        EXPECT_GE(png.Colours(), 3);
    }
}

TEST(EmbeddedImages, UnknownNamesAreNotFound)
{
    // Names match exactly, including case, size and prefix. "Convert_32" exists only as
    // "toolbar/Convert_32", although "Convert_64" stands without the prefix.
    for (const char* name : {"", "convert_16", "Convert", "Convert_32", "Banner@3x", "Nothing_16"}) {
        EXPECT_EQ(FindEmbeddedImage(name), nullptr) << name;
    }
    EXPECT_EQ(FindEmbeddedImage(nullptr), nullptr);
}

// Every key has its own picture: a copied source would show one icon twice.
TEST(EmbeddedImages, NoTwoIconsAreTheSame)
{
    std::map<std::vector<std::uint8_t>, std::string> seen;
    for (const std::string& key : ImageKeys()) {
        const EmbeddedImage* image = FindEmbeddedImage((key + "_16").c_str());
        ASSERT_NE(image, nullptr) << key;
        const Rgba png = DecodePng(image->data, image->size);
        ASSERT_TRUE(png.ok) << key;
        // The whole pixel buffer is the map key. When it is already there, emplace keeps the first
        // owner, and the message can name both icons.
        const auto [it, fresh] = seen.emplace(png.pixels, key);
        EXPECT_TRUE(fresh) << key << " looks the same as " << it->second;
    }
}

// The 2x image is the same drawing: scaled down it stays close to the 1x one.
TEST(EmbeddedImages, DoubleSizeIsTheSameDrawing)
{
    for (const Expected& e : EveryName()) {
        if (e.name.find("@2x") != std::string::npos) continue;
        SCOPED_TRACE(e.name);
        const Rgba one = DecodePng(FindEmbeddedImage(e.name.c_str())->data,
                                   FindEmbeddedImage(e.name.c_str())->size);
        const EmbeddedImage* twice = FindEmbeddedImage((e.name + "@2x").c_str());
        ASSERT_NE(twice, nullptr);
        const Rgba two = DecodePng(twice->data, twice->size);
        ASSERT_TRUE(one.ok && two.ok);
        ASSERT_EQ(two.width, one.width * 2);
        long diff = 0;
        for (int y = 0; y < one.height; ++y) {
            for (int x = 0; x < one.width; ++x) {
                // Alpha only: the outline must sit in the same place.
                int sum = 0;
                // One 1x pixel covers a block of 2 x 2 in the large image: x = 3, y = 1 is
                // compared with columns 6 and 7 of rows 2 and 3.
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx)
                        sum += two.pixels[((2 * y + dy) * two.width + 2 * x + dx) * 4 + 3];
                diff += std::abs(sum / 4 - one.pixels[(y * one.width + x) * 4 + 3]);
            }
        }
        // The mean difference in alpha per pixel, out of 255. For a 16 x 16 icon the sum must stay
        // below 24 * 256 = 6144, which leaves room for soft edges but not for a shifted outline.
        EXPECT_LT(diff / (one.width * one.height), 24);
    }
}
