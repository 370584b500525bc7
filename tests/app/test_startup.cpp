/*
 * Checks the small facts the program settles at startup: its version and title text, the numbers
 * of its images, the user's settings folder, and the sizes and name parts of files. The tests
 * share no objects and can run in any order. The folder test changes environment variables, which
 * belong to the whole process, and works inside a temporary folder so that the real settings are
 * not touched.
 */
#include "core/identity.h"
#include "core/image_registry.h"
#include "platform/files.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <QFileInfo>

using namespace quorvel;

TEST(Identity, VersionTextAndTitle)
{
    struct Case { int code; const char* text; };
    // Hundreds are the major number, tens the minor and units the patch, which is left out when it
    // is 0. So 251 gives 2.5.1, 250 gives 2.5 and 109 gives 1.0.9.
    const Case cases[] = {{250, "2.5"}, {251, "2.5.1"}, {300, "3.0"}, {109, "1.0.9"}, {100, "1.0"}};
    for (const Case& c : cases) EXPECT_EQ(FormatVersionText(c.code), QLatin1String(c.text)) << c.code;
    EXPECT_EQ(BuildTitleText(), QStringLiteral("Tavrolin PNG to DDS 2.5"));
}

TEST(ImageRegistries, KeysAndNumbers)
{
    ImageRegistries r;
    FillImageRegistryKeys(r);
    EXPECT_EQ(r.buttonImages.size(), 3u);
    EXPECT_EQ(r.menuIcons.size(), 22u);
    EXPECT_EQ(r.toolbarIcons.size(), 22u);
    // A number belongs to a key within one registry: "Convert" is 2 among the buttons and 18 in
    // the menu.
    EXPECT_EQ(r.buttonImages.at(QStringLiteral("Convert")), 2);
    EXPECT_EQ(r.menuIcons.at(QStringLiteral("Convert")), 18);
    EXPECT_EQ(r.toolbarIcons.at(QStringLiteral("About")), 52);
    EXPECT_EQ(r.menuIcons.at(QStringLiteral("Email")), 25);
    EXPECT_EQ(r.buttonImages.count(QStringLiteral("New")), 0u);
}

TEST(UserDataFolder, CreatesVendorAndProductFolders)
{
    quorvel::test::TempDir dir;
    qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
    const QString folder = ResolveUserDataFolder(QStringLiteral("Tavrolin"), QStringLiteral("quorvel"));
    EXPECT_EQ(folder, dir.path() + QStringLiteral("/Tavrolin/quorvel/"));
    EXPECT_TRUE(QFileInfo(folder).isDir());
    // Without XDG_CONFIG_HOME the home's .config is used.
    qunsetenv("XDG_CONFIG_HOME");
    // Kept so that it can be put back below. The check in between is an EXPECT, so a failure there
    // does not skip the restore.
    const QByteArray home = qgetenv("HOME");
    qputenv("HOME", dir.path().toUtf8());
    EXPECT_EQ(ResolveUserDataFolder(QStringLiteral("Tavrolin"), QStringLiteral("quorvel")),
              dir.path() + QStringLiteral("/.config/Tavrolin/quorvel/"));
    qputenv("HOME", home);
}

TEST(FileFacts, SizesAndNameParts)
{
    quorvel::test::TempDir dir;
    quorvel::test::WriteFile(dir.file(QStringLiteral("five.png")), "12345");
    quorvel::test::WriteFile(dir.file(QStringLiteral("empty")), "");
    EXPECT_EQ(FileSize(dir.file(QStringLiteral("five.png"))), 5);
    EXPECT_EQ(FileSize(dir.file(QStringLiteral("empty"))), 0);
    EXPECT_EQ(FileSize(dir.file(QStringLiteral("missing"))), -1);
    // A folder has its own negative value, so callers can tell it from a missing file (-1) and an
    // empty one (0).
    EXPECT_EQ(FileSize(dir.path()), -2);
    EXPECT_EQ(FileSize(QString()), -1);
    EXPECT_EQ(FolderPart(QStringLiteral("/a/b/c.png")), QStringLiteral("/a/b/"));
    EXPECT_EQ(FolderPart(QStringLiteral("c.png")), QString());
    // A dot in a folder name starts no extension. In the next case only the part after the last
    // dot counts, and its case is kept.
    EXPECT_EQ(ExtensionPart(QStringLiteral("/a.b/c")), QString());
    EXPECT_EQ(ExtensionPart(QStringLiteral("/a/c.tar.PNG")), QStringLiteral("PNG"));
    EXPECT_TRUE(ProgramFolder().endsWith(u'/'));
    EXPECT_EQ(ProgramBaseName(), QStringLiteral("test_app"));
}
