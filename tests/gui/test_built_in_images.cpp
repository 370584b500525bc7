#include "gui/built_in_images.h"

#include "gui/commands.h"

#include <gtest/gtest.h>

#include <QPixmap>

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

// Each "UI Size" and screen scale gets a picture drawn at its own pixel size,
// never a small one in a large slot nor a scaled one.
TEST(BuiltInImages, ToolbarPicturesFillEverySlotAtEveryScale)
{
#if !QUORVEL_HAVE_EMBEDDED_IMAGES
    GTEST_SKIP() << "this build has no embedded artwork";
#else
    ImageRegistries r;
    FillImageRegistryKeys(r);
    InterfaceImages images;
    ASSERT_EQ(LoadBuiltInImages(r, images), 0);
    for (const auto& [key, n] : r.toolbarIcons) {
        const InterfaceImage& stored = *images.Find(n);
        std::vector<QImage> forms{stored.normal, stored.doubled};
        forms.insert(forms.end(), stored.larger.begin(), stored.larger.end());
        const QIcon icon = images.Icon(r.toolbarIcons, key);
        for (int uiSize = 0; uiSize <= 4; ++uiSize) {
            const int edge = UiIconSize(uiSize);
            for (double dpr : {1.0, 2.0}) {
                const QImage shown =
                    icon.pixmap(QSize(edge, edge), dpr).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
                const QSize pixels(static_cast<int>(edge * dpr), static_cast<int>(edge * dpr));
                EXPECT_EQ(shown.size(), pixels) << key.toStdString() << " at " << edge << " x" << dpr;
                bool drawnAtThatSize = false;
                for (const QImage& form : forms) {
                    if (form.size() != pixels) continue;
                    QImage same = form.convertToFormat(QImage::Format_ARGB32_Premultiplied);
                    same.setDevicePixelRatio(shown.devicePixelRatio());
                    drawnAtThatSize = drawnAtThatSize || same == shown;
                }
                EXPECT_TRUE(drawnAtThatSize) << key.toStdString() << " at " << edge << " x" << dpr;
            }
        }
    }
#endif
}
