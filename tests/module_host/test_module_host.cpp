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
#include <QFile>

#include <cstdio>
#include <fcntl.h>
#include <thread>
#include <unistd.h>
#include <vector>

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

    static constinit ModuleOnFirstUse<WindowFaceFunctions> windowFace{WindowFaceModule, WindowFaceEntryPoint};
    const WindowFaceFunctions* face = windowFace.Get();
    ASSERT_NE(face, nullptr);
    const SharedRecords seen = face->records();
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
    // Gives every field not set below a defined default.
    ResetSettings(s, true);
    s.doFrame = 1;
    s.solidLeft = s.solidRight = s.solidTop = s.solidBottom = 2;
    s.solidLeftColor = s.solidRightColor = s.solidTopColor = s.solidBottomColor = QStringLiteral("FF0000");
    s.solidOpacity = 255;
    // FreeImage_Allocate clears the pixels, which makes the image black without further drawing.
    FIBITMAP* image = FreeImage_Allocate(8, 8, 32);
    ASSERT_NE(image, nullptr);
    // ImagePtr hands the image over to drawFrame. release() then takes the result out of its
    // owner, so this test must unload it at the end.
    FIBITMAP* framed = d->drawFrame(ImagePtr(image), 8, 8, s).release();
    ASSERT_NE(framed, nullptr);
    RGBQUAD corner{}, centre{};
    FreeImage_GetPixelColor(framed, 0, 0, &corner);
    // The centre comes from the size of the result, so the check holds whether or not the frame
    // enlarges the image.
    FreeImage_GetPixelColor(framed, FreeImage_GetWidth(framed) / 2, FreeImage_GetHeight(framed) / 2, &centre);
    // The limits leave room for small differences in drawing instead of asking for exactly 255 and
    // 0.
    EXPECT_GT(corner.rgbRed, 200);
    EXPECT_LT(corner.rgbGreen, 50);
    EXPECT_LT(centre.rgbRed, 50);
    FreeImage_Unload(framed);
}

namespace {

// Standard error into a file while the object lives.
class StderrToFile {
public:
    explicit StderrToFile(const QString& path)
    {
        std::fflush(stderr);
        saved_ = ::dup(2);
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ::dup2(fd, 2);
        ::close(fd);
    }
    ~StderrToFile()
    {
        std::fflush(stderr);
        ::dup2(saved_, 2);
        ::close(saved_);
    }
    StderrToFile(const StderrToFile&) = delete;
    StderrToFile& operator=(const StderrToFile&) = delete;

private:
    int saved_ = -1;
};

struct SmallTable {
    int value;
};

}  // namespace

// Many threads ask for a module that is not there: each gets none, and the
// reason is said once. A table handed over then stands in; none is looked for again.
TEST(ModuleOnFirstUse, MissingModuleSaysWhyOnceThenTakesAHandedTable)
{
    quorvel::test::TempDir dir;
    static constinit ModuleOnFirstUse<SmallTable> absent{"libquorvel_absent.so", "quorvel_absent_functions"};
    const SmallTable unset{-1};
    std::vector<const SmallTable*> seen(8, &unset);
    {
        StderrToFile capture(dir.file(QStringLiteral("err")));
        std::vector<std::thread> threads;
        for (size_t i = 0; i < seen.size(); ++i) threads.emplace_back([&seen, i] { seen[i] = absent.Get(); });
        for (std::thread& t : threads) t.join();
        EXPECT_EQ(absent.Get(), nullptr);
    }
    for (const SmallTable* t : seen) EXPECT_EQ(t, nullptr);
    EXPECT_EQ(quorvel::test::ReadFile(dir.file(QStringLiteral("err"))),
              "test_module_host: cannot load libquorvel_absent.so: not found beside the program\n");

    const SmallTable handed{7};
    absent.Use(&handed);
    EXPECT_EQ(absent.IfInUse(), &handed);
    EXPECT_EQ(absent.Get(), &handed);
    absent.Use(nullptr);
    {
        StderrToFile capture(dir.file(QStringLiteral("err2")));
        EXPECT_EQ(absent.Get(), nullptr);
    }
    EXPECT_TRUE(quorvel::test::ReadFile(dir.file(QStringLiteral("err2"))).isEmpty());
}

// A module that is there is loaded on the first call, not before, and its table stays.
TEST(ModuleOnFirstUse, LoadsOnTheFirstCallAndKeepsTheTable)
{
    static constinit ModuleOnFirstUse<DrawingFunctions> drawing{"libquorvel_draw.so", DrawingEntryPoint};
    EXPECT_EQ(drawing.IfInUse(), nullptr);
    const DrawingFunctions* first = drawing.Get();
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first->drawFrame, nullptr);
    EXPECT_EQ(drawing.IfInUse(), first);
    EXPECT_EQ(drawing.Get(), first);
}
