/*
 * Writes small INI files into a temporary folder and checks what they do to a settings object.
 * ApplyProfileFile is called directly to see which section and keys count, and ParseOptions gets
 * --profile to see how a profile ranks against the options around it. The tests start from console
 * defaults, so a change can be put down to what was read. The last test sends its cases through
 * both ways in and expects the same refusal text.
 */
#include "cli/command_line.h"
#include "cli/profile_file.h"
#include "test_support.h"

#include <gtest/gtest.h>

using namespace quorvel;
using quorvel::test::TempDir;
using quorvel::test::WriteFile;

namespace {

AppSettings ConsoleDefaults()
{
    AppSettings s;
    ResetSettings(s, true);
    return s;
}

}  // namespace

TEST(ProfileFile, AppliesTheFirstCliSection)
{
    TempDir dir;
    const QString path = dir.file(QStringLiteral("p.ini"));
    WriteFile(path,
              "--width = 999\r\n"          // before any section: ignored
              "[Other]\r\n--height = 5\r\n"
              "[cli]\r\n"
              "--width = 800\r\n"
              "--Resize-Algorithm=lanczos\r\n"
              "--WM-SOLID-OPACITY = 128\r\n"
              "--FR-SOLID-OPACITY = 7\r\n"
              "-i = a.png\r\n--INPUT = a.png\r\n--OUTPUT = /x\r\n--DEBUG\r\n--PROFILE = q.ini\r\n"
              "--GREYSCALE\r\n"
              "--PNG-INTERLACED = 0\r\n"
              "--HEIGHT =\r\n"
              "--FILENAME-MASK = \"%filename%_p.%ext%\"\r\n"
              "--WM-FONT =   Liberation Sans  \r\n"
              "--gamma = nan\r\n"
              "--brightness = 5\r\n--brightness = --20\r\n"
              "--rotation = 10\r\n--rotation = 20\r\n"
              "--unknown-key = 1\r\n"
              "[CLI]\r\n--contrast = 50\r\n");
    AppSettings s = ConsoleDefaults();
    // Starts from a value that is not in the file, so 128 can only come from --WM-SOLID-OPACITY;
    // had the later --FR-SOLID-OPACITY written this field, it would end as 7.
    s.solidOpacity = 255;
    ASSERT_TRUE(ApplyProfileFile(path, s));
    EXPECT_EQ(s.imageWidth, 800);
    EXPECT_EQ(s.doImageResize, 1);
    EXPECT_EQ(s.imageResizeAlgorithm, 5);
    EXPECT_EQ(s.solidOpacity, 128);
    EXPECT_EQ(s.doImageGreyscale, 1);
    EXPECT_EQ(s.pngInterlaced, 1);
    // An empty value gives 0 here and does not stop the reading: the keys after it still take
    // effect.
    EXPECT_EQ(s.imageHeight, 0);
    EXPECT_EQ(s.filenameMask, QStringLiteral("%filename%_p.%ext%"));
    EXPECT_EQ(s.font, QStringLiteral("Liberation Sans"));
    EXPECT_TRUE(std::isnan(s.imageGamma));
    // Taken rather than refused: one sign, then no digits, reads as 0 and still switches correction on.
    EXPECT_EQ(s.imageBrightness, 0);
    EXPECT_EQ(s.doImageColorCorrection, 1);
    // Of a repeated key the last one counts: 10, then 20, leaves 20.
    EXPECT_EQ(s.imageRotation, 20);
    EXPECT_EQ(s.imageContrast, 0);  // second CLI section is not read
}

TEST(ProfileFile, OpenFailuresAndSectionlessFiles)
{
    TempDir dir;
    AppSettings s = ConsoleDefaults();
    // An empty name, a missing file and a folder each fail to open. The same object goes through
    // all three and is compared with fresh defaults below.
    EXPECT_FALSE(ApplyProfileFile(QString(), s));
    EXPECT_FALSE(ApplyProfileFile(dir.file(QStringLiteral("missing.ini")), s));
    EXPECT_FALSE(ApplyProfileFile(dir.path(), s));
    const QString none = dir.file(QStringLiteral("none.ini"));
    WriteFile(none, "[General]\r\n--width = 5\r\n");
    AppSettings before = ConsoleDefaults();
    // A file without a CLI section still counts as read, so true does not mean that a key was
    // applied.
    EXPECT_TRUE(ApplyProfileFile(none, s));
    EXPECT_EQ(s.imageWidth, before.imageWidth);
    EXPECT_EQ(s.doImageResize, before.doImageResize);
}

TEST(ProfileFile, TakesItsPlaceAmongTheOptions)
{
    TempDir dir;
    const QString path = dir.file(QStringLiteral("p.ini"));
    WriteFile(path, "[CLI]\n--width = 800\n--height = 600\n--flip-vertical\n");
    AppSettings s = ConsoleDefaults();
    ConversionJob job;
    ParseState state;
    // Options apply from left to right: height goes from 1 to the profile's 600, width from the
    // profile's 800 to 10.
    ParseOptions({QStringLiteral("--height=1"), QStringLiteral("--profile=") + path, QStringLiteral("--width=10")}, s, job, state);
    EXPECT_TRUE(state.error.isEmpty());
    EXPECT_EQ(s.imageWidth, 10);   // the later option wins
    EXPECT_EQ(s.imageHeight, 600); // the profile overrides the earlier option
    EXPECT_EQ(s.doImageFlipVertical, 1);
}

// A profile's values pass the same rules as the options: our flags can be
// switched off, a number past 32 bits or an unknown word of ours is refused.
TEST(ProfileFile, OurOptionsTakeOnlyWhatTheyCanAndNothingWraps)
{
    struct Case {
        const char* line;
        const char* refused;  // empty: taken
    };
    // 4294967297 is 2^32 + 1 and would wrap to 1 in 32 bits, which looks valid, so it has to be
    // refused before it is narrowed. 1e9 lies in range but is refused for how it is written.
    const Case cases[] = {
        {"--normal-map = 0", ""},
        {"--mipmap-alpha=no", ""},
        {"--mipmap-levels = 4294967297", "Invalid --mipmap-levels value '4294967297' (a whole number from -2147483648 to 2147483647)"},
        {"--mipmap-min-size = 1e9", "Invalid --mipmap-min-size value '1e9' (a whole number from -2147483648 to 2147483647)"},
        {"--mipmap-levels =", "Invalid --mipmap-levels value '' (a whole number from -2147483648 to 2147483647)"},
        {"--width = 4294967297", "Invalid width value"},
        {"--height = 4294967298", "Invalid height value"},
        {"--dds-format = bc77", "Invalid --dds-format value 'bc77' (one of: devil, bc1, bc1a, bc2, bc3, bc4, bc5, bc7, rgba8, auto)"},
        {"--dds-quality = bets", "Invalid --dds-quality value 'bets' (one of: fast, normal, best)"},
        {"--normal-map = maybe", "Invalid --normal-map value 'maybe' (nothing, or one of: 1, yes, true, on, 0, no, false, off)"},
    };
    TempDir dir;
    const QString path = dir.file(QStringLiteral("p.ini"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Both flags on before the line, and a key after it that a refusal never reaches.
        WriteFile(path, QByteArray("[CLI]\n--normal-map\n--mipmap-alpha\n") + c.line + "\n--contrast = 9\n");
        AppSettings s = ConsoleDefaults();
        // Filled beforehand, so the taken lines prove that the call empties it.
        QString refused = QStringLiteral("left over");
        // True even for a refused value: the result tells whether the file could be read, the
        // string what was refused.
        EXPECT_TRUE(ApplyProfileFile(path, s, &refused));
        EXPECT_EQ(refused, QLatin1String(c.refused));
        EXPECT_EQ(s.imageContrast, *c.refused ? 0 : 9);
        // The command line reports it as its own error.
        ConversionJob job;
        ParseState state;
        AppSettings t = ConsoleDefaults();
        ParseOptions({QStringLiteral("--profile=") + path}, t, job, state);
        EXPECT_EQ(state.error, QLatin1String(c.refused));
    }
    // Both of our flags are turned on first, so a 0 below is the later line at work and not a
    // default.
    WriteFile(path, "[CLI]\n--normal-map\n--mipmap-alpha\n--normal-map = 0\n--mipmap-alpha=no\n--png-interlaced = 0\n");
    AppSettings s = ConsoleDefaults();
    ASSERT_TRUE(ApplyProfileFile(path, s));
    EXPECT_EQ(s.normalMap, 0);
    EXPECT_EQ(s.mipmapAlpha, 0);
    EXPECT_EQ(s.pngInterlaced, 1);  // the older flags stay on whatever follows them
}
