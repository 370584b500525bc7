/*
 * Checks the compiled-in artwork through the calls the windows use: the registries give a number
 * for each key, LoadBuiltInImages fills the store for those numbers, and Find or Icon fetches a
 * picture from it. The tests compare sizes and pixels of the normal, doubled and larger forms, and
 * follow a picture from undecoded to decoded. Each test has its own registries and store, and
 * fills the keys before loading because the numbers come from there. A build without embedded
 * artwork skips them.
 */
#include "gui/built_in_images.h"

#include "gui/commands.h"

#include <QBuffer>
#include <QIcon>
#include <QPixmap>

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
    // ASSERT_NE leaves only this lambda, so one missing number is reported and the later sizes are
    // still checked. The doubled form of a 16x16 icon must hold 32x32 pixels and carry ratio 2.0,
    // which makes it lay out as 16x16 again.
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

// Pictures wait undecoded until asked for; a theme picture that does not
// decode leaves the one it was to replace, one that does replaces both forms.
TEST(BuiltInImages, PendingPicturesDecodeWhenAskedFor)
{
#if !QUORVEL_HAVE_EMBEDDED_IMAGES
    GTEST_SKIP() << "this build has no embedded artwork";
#else
    ImageRegistries r;
    FillImageRegistryKeys(r);
    InterfaceImages images;
    ASSERT_EQ(LoadBuiltInImages(r, images), 0);
    const int help = r.menuIcons.at(QStringLiteral("Help"));
    const int web = r.menuIcons.at(QStringLiteral("Web"));
    // Reads byNumber directly, because Find would decode the picture and hide that it was still
    // pending.
    EXPECT_TRUE(images.byNumber.at(help).normal.isNull());

    // An icon made before the picture is decoded draws it all the same.
    const QIcon icon = images.Icon(r.menuIcons, QStringLiteral("Help"));
    EXPECT_TRUE(images.byNumber.at(help).normal.isNull());
    ASSERT_FALSE(icon.isNull());
    const QImage drawn = icon.pixmap(QSize(16, 16)).toImage();
    // The expected image takes the same way through QPixmap, so both sides have had the same
    // format conversion before they are compared.
    EXPECT_EQ(drawn, QPixmap::fromImage(images.Find(help)->normal).toImage());
    // Two equally blank pictures would pass the comparison above, so at least one of two sample
    // points must not be transparent.
    EXPECT_FALSE(drawn.pixelColor(8, 8) == QColor(Qt::transparent) && drawn.pixelColor(4, 4) == QColor(Qt::transparent));

    const QImage before = images.Find(web)->normal;
    // These bytes start with the PNG signature but hold no image, so they fail only when decoding
    // is tried.
    static const char notAPicture[] = "\x89PNG\r\n\x1a\n but not one";
    images.byNumber[web].themePng = QByteArray(notAPicture, sizeof notAPicture - 1);
    EXPECT_EQ(images.Find(web)->normal, before);
    EXPECT_FALSE(images.Find(web)->doubled.isNull());

    // Makes a one-colour square PNG in memory, so that the colour of a single pixel tells which
    // form was drawn.
    const auto solidPng = [](int edge, QColor color) {
        QImage solid(edge, edge, QImage::Format_ARGB32);
        solid.fill(color);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        solid.save(&buffer, "PNG");
        return png;
    };
    // A twice-size form of another size is not one.
    images.byNumber[web].themePng = solidPng(16, Qt::red);
    // Twice 16 is 32, so a 30-pixel picture is turned down. The doubled form is then empty rather
    // than the built-in one, which would show the old artwork on a dense screen.
    images.byNumber[web].themeDoubledPng = solidPng(30, Qt::blue);
    EXPECT_TRUE(images.Icon(r.menuIcons, QStringLiteral("Web")).pixmap(QSize(16, 16)).toImage().pixelColor(8, 8) == QColor(Qt::red));
    EXPECT_EQ(images.Find(web)->normal.pixelColor(8, 8), QColor(Qt::red));
    EXPECT_TRUE(images.Find(web)->doubled.isNull());

    images.byNumber[web].themePng = solidPng(16, Qt::green);
    images.byNumber[web].themeDoubledPng = solidPng(32, Qt::blue);
    // A 16x16 request at ratio 2.0 comes to 32x32 pixels, which the blue form fills exactly. Green
    // at the centre would mean that the normal form had been scaled up.
    const QImage twice = images.Icon(r.menuIcons, QStringLiteral("Web")).pixmap(QSize(16, 16), 2.0).toImage();
    EXPECT_EQ(twice.size(), QSize(32, 32));
    EXPECT_EQ(twice.pixelColor(16, 16), QColor(Qt::blue));
    EXPECT_EQ(images.Find(web)->normal.pixelColor(8, 8), QColor(Qt::green));
    EXPECT_EQ(images.Find(web)->doubled.devicePixelRatio(), 2.0);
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
        // Made while the picture is still pending: it offers every form all the same.
        const QIcon icon = images.Icon(r.toolbarIcons, key);
        const InterfaceImage& stored = *images.Find(n);
        std::vector<QImage> forms{stored.normal, stored.doubled};
        forms.insert(forms.end(), stored.larger.begin(), stored.larger.end());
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
                    // Both sides are brought to one pixel format and one ratio, so that a mismatch
                    // means different pixels.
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
