// The modules take every shared record from the program that loads them: this
// host holds the records as the executable does and looks through the modules' eyes.

#include "core/identity.h"
#include "engine/host/drawing.h"
#include "gui/face.h"
#include "platform/files.h"
#include "platform/modules.h"
#include "settings/settings_file.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <FreeImage.h>

using namespace quorvel;

TEST(WindowModule, SeesTheRecordsStartUpFilled)
{
    quorvel::test::TempDir dir;
    qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
    const QString folder = ResolveUserDataFolder(QLatin1String(VendorFolderName), QLatin1String(ProductShortName));
    quorvel::test::WriteFile(folder + QStringLiteral("config.ini"),
                             "[Interface]\nUI Size = 3\n[Window]\nWidth = 777\n");
    AppSettings& s = Settings();
    s.settingsFilePath = folder + QStringLiteral("config.ini");
    ASSERT_TRUE(LoadSettings(s));

    using RecordsEntry = SharedRecords (*)();
    auto entry = reinterpret_cast<RecordsEntry>(LoadModuleEntry(QStringLiteral("libquorvel_gui.so"), WindowFaceRecordsEntryPoint));
    ASSERT_NE(entry, nullptr);
    const SharedRecords seen = entry();
    EXPECT_EQ(seen, RecordsInUse());
    const auto* moduleSettings = static_cast<const AppSettings*>(seen.settings);
    EXPECT_EQ(moduleSettings->uiSize, 3);
    EXPECT_EQ(moduleSettings->width, 777);
    qunsetenv("XDG_CONFIG_HOME");
}

TEST(DrawingModule, LoadsAgainstTheProgramAndDraws)
{
    const DrawingFunctions* d = Drawing();
    ASSERT_NE(d, nullptr);
    // A solid red frame two pixels wide around a black 8 x 8 image.
    AppSettings s;
    ResetSettings(s, true);
    s.doFrame = 1;
    s.solidLeft = s.solidRight = s.solidTop = s.solidBottom = 2;
    s.solidLeftColor = s.solidRightColor = s.solidTopColor = s.solidBottomColor = QStringLiteral("FF0000");
    s.solidOpacity = 255;
    FIBITMAP* image = FreeImage_Allocate(8, 8, 32);
    ASSERT_NE(image, nullptr);
    FIBITMAP* framed = d->drawFrame(ImagePtr(image), 8, 8, s).release();
    ASSERT_NE(framed, nullptr);
    RGBQUAD corner{}, centre{};
    FreeImage_GetPixelColor(framed, 0, 0, &corner);
    FreeImage_GetPixelColor(framed, FreeImage_GetWidth(framed) / 2, FreeImage_GetHeight(framed) / 2, &centre);
    EXPECT_GT(corner.rgbRed, 200);
    EXPECT_LT(corner.rgbGreen, 50);
    EXPECT_LT(centre.rgbRed, 50);
    FreeImage_Unload(framed);
}
