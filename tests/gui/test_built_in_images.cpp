#include "gui/built_in_images.h"

#include <gtest/gtest.h>

using namespace quorvel;

TEST(BuiltInImages, EveryKeyAtItsSizeWithASharpDoubleForm)
{
#if !QUORVEL_HAVE_EMBEDDED_IMAGES
    GTEST_SKIP() << "this build has no embedded artwork";
#else
    ImageRegistries r;
    FillImageRegistryKeys(r);
    InterfaceImages images;
    EXPECT_EQ(LoadBuiltInImages(r, images), 0);
    auto expectSize = [&](int number, QSize size) {
        const InterfaceImage* image = images.Find(number);
        ASSERT_NE(image, nullptr) << number;
        EXPECT_EQ(image->normal.size(), size) << number;
        EXPECT_EQ(image->doubled.size(), size * 2) << number;
        EXPECT_EQ(image->doubled.devicePixelRatio(), 2.0) << number;
    };
    for (const auto& [key, n] : r.menuIcons) expectSize(n, QSize(16, 16));
    for (const auto& [key, n] : r.toolbarIcons) expectSize(n, QSize(16, 16));
    expectSize(r.buttonImages.at(QStringLiteral("Convert")), QSize(64, 64));
    expectSize(AboutBannerNumber, QSize(360, 40));
    expectSize(PictureNumber, QSize(270, 75));
    // Menu and toolbar start from the same artwork.
    EXPECT_EQ(images.Find(r.menuIcons.at(QStringLiteral("Help")))->normal,
              images.Find(r.toolbarIcons.at(QStringLiteral("Help")))->normal);
    EXPECT_FALSE(images.Icon(r.menuIcons, QStringLiteral("Web")).isNull());
    EXPECT_TRUE(images.Icon(r.menuIcons, QStringLiteral("NoSuchKey")).isNull());
#endif
}
