// Runs the built quorvel as a user would and checks what it prints and writes.

#include "cli/command_line.h"
#include "engine/host/worker.h"
#include "console_fixture.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <FreeImage.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSize>
#include <QThread>

using namespace quorvel::test;

namespace {

// Splits output into lines and drops the one empty piece that a final newline leaves: "2.5\n"
// gives one line and empty output gives none. Blank lines elsewhere are kept, and so is a second
// newline at the end, as an empty line.
QStringList Lines(const QString& out)
{
    QStringList lines = out.split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

// The tests below count on this picture being 256 x 192.
QString Sample() { return SourceDir() + QStringLiteral("/assets/sample.png"); }

// The size a PNG's header claims.
QSize PngSize(const QString& path)
{
    // 24 bytes reach just to the end of the height: 8 of signature, 8 of chunk length and type,
    // then 4 each for width and height.
    const QByteArray head = ReadFile(path).left(24);
    uint32_t width = 0, height = 0;
    quorvel::PngHeaderSize(reinterpret_cast<const uint8_t*>(head.constData()), static_cast<size_t>(head.size()), width, height);
    return QSize(static_cast<int>(width), static_cast<int>(height));
}

using Console = ConsoleFixture;

}  // namespace

TEST_F(Console, HelpIsPrintedLineForLine)
{
    // The last spelling checks that upper case is accepted for the long option.
    for (const char* flag : {"-h", "-?", "--help", "--HELP"}) {
        const RunResult r = Run({QLatin1String(flag)});
        EXPECT_EQ(r.exitCode, 0);
        const QStringList lines = Lines(r.out);
        // The expected text comes from the program's own HelpLines, so a line lost there would go
        // unnoticed by the comparison below. The fixed count catches that, and has to be changed
        // together with the help.
        ASSERT_EQ(lines.size(), 36) << flag;
        EXPECT_EQ(lines, quorvel::HelpLines(QStringLiteral("quorvel"))) << flag;
    }
}

TEST_F(Console, VersionIsOneLine)
{
    for (const char* flag : {"-v", "--version"}) {
        const RunResult r = Run({QLatin1String(flag)});
        EXPECT_EQ(r.exitCode, 0);
        // The whole output is compared, so a banner before the number would fail.
        EXPECT_EQ(r.out, QStringLiteral("2.5\n")) << flag;
    }
}

TEST_F(Console, WithoutConsoleWorkNothingIsPrinted)
{
    // No arguments at all, an output folder without an input, a stray word and an unknown flag:
    // none of them gives the console an input to convert, and none counts as an error.
    const QStringList cases[] = {{}, {QStringLiteral("-o"), out}, {QStringLiteral("foo")}, {QStringLiteral("-U")}};
    for (const QStringList& args : cases) {
        const RunResult r = Run(args);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.out, QString()) << args.join(u' ').toStdString();
    }
    // Nothing reads or writes the settings file on these paths.
    EXPECT_FALSE(QFileInfo::exists(home.path() + QStringLiteral("/config/Tavrolin/quorvel/config.ini")));
}

TEST_F(Console, ConvertsAndEveryReaderAgrees)
{
    const RunResult r = Run({QStringLiteral("-i"), Sample(), QStringLiteral("-o"), out});
    EXPECT_EQ(r.exitCode, 0);
    // The second line is copied from the output itself, so its text is not pinned here; only its
    // start is checked, after the comparison. All other lines must match exactly, and in this
    // order.
    const QStringList expected{
        QStringLiteral("Tavrolin PNG to DDS 2.5"), r.out.section(u'\n', 1, 1), QStringLiteral("https://www.tavrolin.example/"),
        QStringLiteral(" "), QStringLiteral("Preparing..."), QStringLiteral("Importing..."),
        QStringLiteral("Import complete, new files added: 1"), QStringLiteral("Converting..."),
        QStringLiteral("Conversion complete"), QStringLiteral("Files converted: 1 of 1"),
    };
    EXPECT_EQ(Lines(r.out), expected);
    EXPECT_TRUE(r.out.section(u'\n', 1, 1).startsWith(QLatin1String("(c) ")));
    EXPECT_EQ(FilesIn(out), QStringList{QStringLiteral("sample.dds")});

    const QString dds = out + QStringLiteral("/sample.dds");
    EXPECT_EQ(DdsProblems(ReadFile(dds), 256, 192), QString());
    // The result is compared with the source picture, so a file that is well formed but shows the
    // wrong picture fails on the PSNR below.
    const DdsProbe probe = ProbeDds(dds, Sample());
    ASSERT_TRUE(probe.ok);
    EXPECT_EQ(probe.width, 256);
    EXPECT_EQ(probe.height, 192);
    EXPECT_GT(probe.psnr, 35.0);  // DXT1 on a smooth photo-like picture
    const RunResult nv = RunProgram(QStringLiteral("nvddsinfo"), {dds});
    EXPECT_EQ(nv.exitCode, 0);
    // The full chain follows the longer side: 256, 128, 64, 32, 16, 8, 4, 2, 1 are nine levels.
    EXPECT_TRUE(nv.out.contains(QLatin1String("Mipmap count: 9"))) << nv.out.toStdString();
    const RunResult im = RunProgram(QStringLiteral("identify"), {dds});
    EXPECT_EQ(im.exitCode, 0);
    EXPECT_TRUE(im.out.contains(QLatin1String("DDS 256x192"))) << im.out.toStdString();
}

TEST_F(Console, PlainConversionNeverStartsTheGuiLayer)
{
    // With no usable platform plugin, starting the GUI layer would abort the process.
    const RunResult r = RunQuorvel({QStringLiteral("-q"), QStringLiteral("-i"), Sample(), QStringLiteral("-o"), out},
                                   home.path(), 60000, {QStringLiteral("QT_QPA_PLATFORM=no-such-platform")});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, QString());
    // Qt reports a platform plugin it cannot load on standard error, so an empty stream is further
    // evidence that it was never asked for.
    EXPECT_EQ(r.err, QString());
    EXPECT_EQ(FilesIn(out), QStringList{QStringLiteral("sample.dds")});
}

TEST_F(Console, PauseAsksForAKeyOnlyAfterARun)
{
    // Standard input is no terminal here, so the wait ends at once.
    const RunResult run = Run({QStringLiteral("-p"), QStringLiteral("-q"), QStringLiteral("-i"), Sample(), QStringLiteral("-o"), out});
    // -q does not silence the prompt, and the prompt is all that is printed.
    EXPECT_EQ(run.out, QStringLiteral("Press any key to exit.\n"));
    // -o without its value is a parameter error. The program ends before any run, so no key is
    // asked for although -p is given.
    const RunResult error = Run({QStringLiteral("-p"), QStringLiteral("-o")});
    EXPECT_EQ(error.out, QStringLiteral("Error: Incorrect number of parameters\n"));
}

TEST_F(Console, QuietPrintsNothingOnSuccess)
{
    const RunResult r = Run({QStringLiteral("-q"), QStringLiteral("-i"), Sample(), QStringLiteral("-o"), out});
    EXPECT_EQ(r.out, QString());
    EXPECT_EQ(FilesIn(out), QStringList{QStringLiteral("sample.dds")});
}

TEST_F(Console, RefusedRunsPrintOneErrorAndTouchNothing)
{
    const QString png = work.file(QStringLiteral("a.png"));
    QFile::copy(Sample(), png);
    // The inputs prepared here each fail for one reason: no content, a folder with a picture's
    // name, and a good picture without an extension.
    const QString empty = work.file(QStringLiteral("empty.png"));
    WriteFile(empty, {});
    const QString folderPng = work.file(QStringLiteral("folder.png"));
    QDir().mkpath(folderPng);
    const QString noExt = work.file(QStringLiteral("noext"));
    QFile::copy(Sample(), noExt);
    // An earlier output that no refused run may touch.
    const QString keep = out + QStringLiteral("/a.dds");
    WriteFile(keep, "old");
    // Taken after the file is written and compared after the last case, so that a rewrite would
    // show even if it left the same bytes.
    const QDateTime keepTime = QFileInfo(keep).lastModified();

    struct Case { QStringList args; const char* error; };
    // These arguments are complete and valid by themselves, so in the cases that add to them the
    // error comes from the added option.
    const QStringList base{QStringLiteral("-i"), png, QStringLiteral("-o"), out};
    // A long option takes its value after "=", so "--width 100" in two words is refused.
    // Conversion types are matched by case, so "DDS" fails. The numbers lie just outside their
    // ranges: 101 and -101 for brightness and contrast, 0 and 10.0 for gamma. A height of 0 is
    // refused even beside a good width.
    const Case cases[] = {
        {{QStringLiteral("-i")}, "Error: Incorrect number of parameters"},
        {{QStringLiteral("-i"), QStringLiteral("-o"), out}, "Error: Incorrect number of parameters"},
        {{QStringLiteral("--input=")}, "Error: Incorrect number of parameters"},
        {base + QStringList{QStringLiteral("--width"), QStringLiteral("100")}, "Error: Incorrect number of parameters"},
        {base + QStringList{QStringLiteral("--profile=")}, "Error: Incorrect number of parameters"},
        {base + QStringList{QStringLiteral("--profile=") + work.file(QStringLiteral("missing.ini"))}, "Error: Invalid profile file"},
        {{QStringLiteral("-i"), noExt, QStringLiteral("-o"), out}, "Error: Invalid input file"},
        {{QStringLiteral("-i"), work.file(QStringLiteral("missing.png")), QStringLiteral("-o"), out}, "Error: Invalid input file"},
        {{QStringLiteral("-i"), empty, QStringLiteral("-o"), out}, "Error: Invalid input file"},
        {{QStringLiteral("-i"), folderPng, QStringLiteral("-o"), out}, "Error: Invalid input file"},
        {{QStringLiteral("-i"), png, QStringLiteral("-o"), work.file(QStringLiteral("missing"))}, "Error: Invalid output folder"},
        {{QStringLiteral("-i"), png, QStringLiteral("-o"), QStringLiteral("../x")}, "Error: Incorrect output folder"},
        {base + QStringList{QStringLiteral("-c"), QStringLiteral("png")}, "Error: Invalid conversion type"},
        {base + QStringList{QStringLiteral("-c"), QStringLiteral("DDS")}, "Error: Invalid conversion type"},
        {base + QStringList{QStringLiteral("--dds-bpp=24")}, "Error: Invalid dds-bpp value"},
        {base + QStringList{QStringLiteral("--width=0")}, "Error: Invalid width value"},
        {base + QStringList{QStringLiteral("--width=10"), QStringLiteral("--height=0")}, "Error: Invalid height value"},
        {base + QStringList{QStringLiteral("--brightness=101")}, "Error: Invalid brightness value"},
        {base + QStringList{QStringLiteral("--contrast=-101")}, "Error: Invalid contrast value"},
        {base + QStringList{QStringLiteral("--gamma=0")}, "Error: Invalid gamma value"},
        {base + QStringList{QStringLiteral("--gamma=10.0")}, "Error: Invalid gamma value"},
        {base + QStringList{QStringLiteral("--gamma=NaN")}, "Error: Invalid gamma value"},
        {base + QStringList{QStringLiteral("--wm-image=") + work.file(QStringLiteral("missing.png"))}, "Error: Invalid watermark image"},
        {base + QStringList{QStringLiteral("--wm-image=") + empty}, "Error: Invalid watermark image"},
    };
    for (const Case& c : cases) {
        const RunResult r = Run(c.args);
        const std::string what = c.args.join(u' ').toStdString();
        // The console ends with 0 even when it refuses a run, so a caller has to read the text to
        // learn of the error.
        EXPECT_EQ(r.exitCode, 0) << what;
        const QStringList lines = Lines(r.out);
        // last() must not be called on an empty list, so this has to stop the test first.
        ASSERT_FALSE(lines.isEmpty()) << what;
        // Some errors come after the banner has been printed, so only the last line is compared.
        EXPECT_EQ(lines.last(), QLatin1String(c.error)) << what;
        // The first failed check ends the run; later ones must not add their own errors.
        EXPECT_EQ(lines.filter(QStringLiteral("Error")).size(), 1) << what;
        EXPECT_FALSE(r.out.contains(QLatin1String("Converting..."))) << what;
        // Converting a.png would write this same name, so the list of files alone cannot show an
        // overwrite. The content and time checks after the loop do that.
        EXPECT_EQ(FilesIn(out), QStringList{QStringLiteral("a.dds")}) << what;
    }
    EXPECT_EQ(ReadFile(keep), QByteArray("old"));
    EXPECT_EQ(QFileInfo(keep).lastModified(), keepTime);
    // A parameter error prints the error alone, without the banner.
    EXPECT_EQ(Run({QStringLiteral("-i")}).out, QStringLiteral("Error: Incorrect number of parameters\n"));
}

TEST_F(Console, GammaLimitsPass)
{
    // The smallest and largest accepted values; 0 and 10.0 are among the refused cases above.
    for (const char* gamma : {"--gamma=0.01", "--gamma=9.99"}) {
        const RunResult r = Run({QStringLiteral("-q"), QStringLiteral("-i"), Sample(), QStringLiteral("-o"), out, QLatin1String(gamma)});
        EXPECT_EQ(r.out, QString()) << gamma;
        EXPECT_EQ(FilesIn(out), QStringList{QStringLiteral("sample.dds")}) << gamma;
    }
}

TEST_F(Console, TextFileQueuesNothing)
{
    const QString txt = work.file(QStringLiteral("list.txt"));
    // The file names a picture, but it is not read as a list: as an input it is accepted and adds
    // nothing.
    WriteFile(txt, "a.png\n");
    const RunResult r = Run({QStringLiteral("-i"), txt, QStringLiteral("-o"), out});
    const QStringList lines = Lines(r.out);
    ASSERT_GE(lines.size(), 3);
    // Only the end is compared, because the banner and progress lines come first.
    EXPECT_EQ(lines.mid(lines.size() - 3),
              (QStringList{QStringLiteral("Import complete, new files added: 0"), QStringLiteral("Conversion stopped"),
                           QStringLiteral("No input file(s) found. Please, add valid file(s) and try again!")}));
    // -q drops the import and progress lines but keeps the two that say why nothing was converted.
    const RunResult quiet = Run({QStringLiteral("-q"), QStringLiteral("-i"), txt, QStringLiteral("-o"), out});
    EXPECT_EQ(Lines(quiet.out), (QStringList{QStringLiteral("Conversion stopped"),
                                             QStringLiteral("No input file(s) found. Please, add valid file(s) and try again!")}));
    EXPECT_TRUE(FilesIn(out).isEmpty());
}

TEST_F(Console, DebugDumpListsTheSettingsInOrder)
{
    const QString logo = work.file(QStringLiteral("logo.png"));
    QFile::copy(Sample(), logo);
    // -q removes the banner and the progress lines but leaves the dump of -d. Options are given
    // for some settings and left out for others, such as brightness, so the dump must show both
    // given values and defaults.
    const RunResult r = Run({QStringLiteral("-d"), QStringLiteral("-q"), QStringLiteral("-i"), Sample(), QStringLiteral("-o"), out,
                             QStringLiteral("--rotation=90"), QStringLiteral("--rotation-back-color=FF0000"),
                             QStringLiteral("--width=50"), QStringLiteral("--width-unit=percent"), QStringLiteral("--height=40"),
                             QStringLiteral("--resize-type=largeimages"), QStringLiteral("--resize-algorithm=lanczos"),
                             QStringLiteral("--flip-vertical"), QStringLiteral("--gamma=2.2"), QStringLiteral("--threshold=100"),
                             QStringLiteral("--fr-solid-left=3"), QStringLiteral("--fr-solid-top-color=00FF00"),
                             QStringLiteral("--wm-image=") + logo, QStringLiteral("--wm-image-position=topcenter"),
                             QStringLiteral("--file-timestamp=custom"), QStringLiteral("--file-timestamp-custom=1000000000"),
                             QStringLiteral("--filename-mask=%filename%_x.%ext%")});
    // Some lines follow from others. A left border of 3 is enough to make the frame "solid", and a
    // watermark image makes the watermark "image", with no option naming the kind. Only the width
    // is in percent, so the height stays in pixels. Gamma 2.2 is printed with two decimals, and
    // the mask turns sample.png into sample_x.dds.
    const QStringList expected{
        QStringLiteral("Input: ") + Sample(),
        QStringLiteral("Output: ") + out,
        QStringLiteral("Conversion: dds"),
        QStringLiteral("DDS BPP: 0"),
        QStringLiteral("Image Rotation Type: simple"),
        QStringLiteral("Image Rotation: 90"),
        QStringLiteral("Image Rotation Back Color: FF0000"),
        QStringLiteral("Width: 50 percent"),
        QStringLiteral("Height: 40 pixels"),
        QStringLiteral("Keep Aspect Ratio: 0"),
        QStringLiteral("Image Resize Type: largeimages"),
        QStringLiteral("Image Resize Algorithm: lanczos"),
        QStringLiteral("Flip Horizontal: 0"),
        QStringLiteral("Flip Vertical: 1"),
        QStringLiteral("Brightness: 0"),
        QStringLiteral("Contrast: 0"),
        QStringLiteral("Gamma: 2.20"),
        QStringLiteral("Invert: 0"),
        QStringLiteral("Greyscale: 0"),
        QStringLiteral("Image Threshold: 100"),
        QStringLiteral("Frame: solid"),
        QStringLiteral("Frame left: 3"),
        QStringLiteral("Frame right: 0"),
        QStringLiteral("Frame top: 0"),
        QStringLiteral("Frame bottom: 0"),
        QStringLiteral("Frame left color: 000000"),
        QStringLiteral("Frame right color: 000000"),
        QStringLiteral("Frame top color: 00FF00"),
        QStringLiteral("Frame bottom color: 000000"),
        QStringLiteral("Frame opacity: 255"),
        QStringLiteral("Watermark: image"),
        QStringLiteral("Watermark image: ") + logo,
        QStringLiteral("Watermark greyscale: 0"),
        QStringLiteral("Watermark opacity: 255"),
        QStringLiteral("Watermark boundary: image"),
        QStringLiteral("Watermark position: topcenter"),
        QStringLiteral("Watermark offset (x/y): 10/10"),
        QStringLiteral("Watermark rotation: 0"),
        QStringLiteral("Watermark size/mode: fixed"),
        QStringLiteral("Filename Mask: %filename%_x.%ext%"),
        QStringLiteral("File Timestamp: custom"),
        QStringLiteral("Custom Timestamp: 1000000000"),
        QStringLiteral("Keep Subfolders: 1"),
        QStringLiteral("Processing: ") + Sample(),
        QStringLiteral("Saving As: ") + out + QStringLiteral("/sample_x.dds"),
        QStringLiteral("OK"),
    };
    // The lists are compared whole, so an added, missing or moved line fails. A new setting that
    // prints a line here needs its place in the list above.
    EXPECT_EQ(Lines(r.out), expected);
}

// Scripts read the dump: at the defaults it has no line of the DDS and mipmap
// settings, nor of what was written.
TEST_F(Console, DebugDumpAtTheDefaultsHasNoLineOfTheDdsOrMipmapSettings)
{
    const RunResult r = Run({QStringLiteral("-d"), QStringLiteral("-q"), QStringLiteral("-i"), Sample(), QStringLiteral("-o"), out});
    // Settings such as rotation, size, resize and gamma, which the dump above lists, are left out
    // at their defaults. The flips and greyscale are printed even when they are 0.
    const QStringList expected{
        QStringLiteral("Input: ") + Sample(),
        QStringLiteral("Output: ") + out,
        QStringLiteral("Conversion: dds"),
        QStringLiteral("DDS BPP: 0"),
        QStringLiteral("Flip Horizontal: 0"),
        QStringLiteral("Flip Vertical: 0"),
        QStringLiteral("Greyscale: 0"),
        QStringLiteral("Frame: none"),
        QStringLiteral("Watermark: none"),
        QStringLiteral("Filename Mask: %filename%.%ext%"),
        QStringLiteral("File Timestamp: current"),
        QStringLiteral("Keep Subfolders: 1"),
        QStringLiteral("Processing: ") + Sample(),
        QStringLiteral("Saving As: ") + out + QStringLiteral("/sample.dds"),
        QStringLiteral("OK"),
    };
    // The raw text is compared instead of its lines, so the single newline at the end is checked
    // as well; Lines() would hide a missing one.
    EXPECT_EQ(r.out.toStdString(), expected.join(u'\n').toStdString() + "\n");
    EXPECT_EQ(r.err, QString());
}

// A changed setting of ours is named after "DDS BPP"; what was written follows
// the file when the format, and the chain when a mipmap setting, is not DevIL's.
TEST_F(Console, DebugDumpNamesOnlyTheDdsAndMipmapSettingsThatAreChanged)
{
    // The two groups of lines land in different places: settingLines directly after "DDS BPP",
    // writtenLines after the closing "OK".
    struct Case {
        QStringList options;
        QStringList settingLines;
        QStringList writtenLines;
    };
    // Changing quality, colour space or level count alone adds no "DDS written" line, and the
    // chain stays DevIL's. --normal-map=0 names the default, so it prints nothing. In the last
    // case the smallest size of 4 applies to the shorter side: 256x192, 128x96, 64x48, 32x24,
    // 16x12 and 8x6 are kept and 4x3 is not, which makes 6 levels.
    const Case cases[] = {
        {{"--dds-format=bc1"}, {"DDS Format: bc1"}, {"DDS written: bc1, legacy header, FourCC DXT1, 4 bpp"}},
        {{"--mipmap-filter=box"}, {"Mipmap Filter: box"}, {"Mipmaps built: box, linear light, 9 levels"}},
        {{"--dds-quality=best", "--dds-color-space=linear", "--mipmap-levels=3"},
         {"DDS Quality: best", "DDS Color Space: linear", "Mipmap Levels: 3"},
         {"Mipmaps built: devil (iluBuildMipmaps), 3 levels"}},
        {{"--dds-format=bc3", "--dds-header=dx10", "--mipmap-alpha", "--alpha-coverage=100", "--normal-map=0", "--mipmap-min-size=4"},
         {"DDS Format: bc3", "DDS Header: dx10", "Mipmap Alpha: 1", "Alpha Coverage: 100", "Mipmap Min Size: 4"},
         {"DDS written: bc3, dx10 header, DXGI format 78, 8 bpp",
          "Mipmaps built: box (devil has no alpha weighting, coverage or normal maps), linear light, alpha-weighted colour, "
          "alpha coverage at 100, 6 levels"}},
    };
    // The dump at the defaults, cut in two at the place where the changed settings are inserted.
    const QStringList before{QStringLiteral("Input: ") + Sample(), QStringLiteral("Output: ") + out,
                             QStringLiteral("Conversion: dds"), QStringLiteral("DDS BPP: 0")};
    const QStringList after{QStringLiteral("Flip Horizontal: 0"), QStringLiteral("Flip Vertical: 0"), QStringLiteral("Greyscale: 0"),
                            QStringLiteral("Frame: none"), QStringLiteral("Watermark: none"),
                            QStringLiteral("Filename Mask: %filename%.%ext%"), QStringLiteral("File Timestamp: current"),
                            QStringLiteral("Keep Subfolders: 1"), QStringLiteral("Processing: ") + Sample(),
                            QStringLiteral("Saving As: ") + out + QStringLiteral("/sample.dds"), QStringLiteral("OK")};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.join(u' ').toStdString());
        const RunResult r = Run(QStringList{QStringLiteral("-d"), QStringLiteral("-q"), QStringLiteral("-i"), Sample(),
                                            QStringLiteral("-o"), out} + c.options);
        EXPECT_EQ(r.out.toStdString(), (before + c.settingLines + after + c.writtenLines).join(u'\n').toStdString() + "\n");
    }
}

TEST_F(Console, RenameFailureIsNoConversionAndLeavesNothing)
{
    // The mask puts the output into a folder that does not exist, so the file cannot get its final
    // name.
    const RunResult r = Run({QStringLiteral("-d"), QStringLiteral("-i"), Sample(), QStringLiteral("-o"), out,
                             QStringLiteral("--filename-mask=missing/%filename%.%ext%")});
    const QStringList lines = Lines(r.out);
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines.mid(lines.size() - 2), (QStringList{QStringLiteral("Not OK"), QStringLiteral("Conversion stopped")}));
    // A leftover under any other name, such as a temporary file, would show up here too.
    EXPECT_TRUE(FilesIn(out).isEmpty()) << FilesIn(out).join(u' ').toStdString();
}

TEST_F(Console, BrokenInputsConvertNothingAndLeaveNothing)
{
    const QString text = work.file(QStringLiteral("notes.png"));
    WriteFile(text, "this is not a picture\n");
    // A valid signature and header claiming 100000 x 100000 pixels, then nothing.
    QByteArray huge = QByteArray::fromHex("89504e470d0a1a0a0000000d49484452000186a0000186a00806000000");
    // The header bytes are filled up with zeros to a length of 70, so the file is long enough to
    // pass a check for emptiness and must be refused for what it claims.
    huge += QByteArray(70 - huge.size(), '\0');
    const QString claims = work.file(QStringLiteral("huge.png"));
    WriteFile(claims, huge);
    QStringList inputs{text, claims};
    // In this corpus, names that start with x mark the files that are broken on purpose.
    for (const QString& name : QDir(PngSuite(QString())).entryList({QStringLiteral("x*.png")}, QDir::Files))
        inputs << PngSuite(name);
    // If the corpus folder were missing, the list would hold only the two files made above and the
    // loop would pass having tested little. The limit turns that into a failure.
    ASSERT_GT(inputs.size(), 10);
    for (const QString& input : inputs) {
        const RunResult r = Run({QStringLiteral("-d"), QStringLiteral("-i"), input, QStringLiteral("-o"), out});
        const std::string what = input.toStdString();
        EXPECT_EQ(r.exitCode, 0) << what;
        const QStringList lines = Lines(r.out);
        ASSERT_FALSE(lines.isEmpty()) << what;
        // Zero-length corpus files stop at the input check; the rest at the load.
        EXPECT_TRUE(lines.last() == QLatin1String("Conversion stopped") || lines.last() == QLatin1String("Error: Invalid input file"))
            << what << ": " << lines.last().toStdString();
        // A refused input never gets as far as a result, so "Not OK" is only expected where a load
        // was tried.
        if (lines.last() == QLatin1String("Conversion stopped")) {
            EXPECT_TRUE(lines.contains(QStringLiteral("Not OK"))) << what;
        }
        // Checked after every input and not once at the end, so the message names the file that
        // left something behind.
        EXPECT_TRUE(FilesIn(out).isEmpty()) << what;
    }
}

TEST_F(Console, EveryValidCorpusFileConvertsAndReadsBack)
{
    const QStringList names = QDir(PngSuite(QString())).entryList({QStringLiteral("*.png")}, QDir::Files);
    // A flat list in the form the probe script is given: the output at index 2i and its source at
    // 2i + 1.
    QStringList pairs;
    for (const QString& name : names) {
        // The broken files are covered by the test above.
        if (name.startsWith(u'x')) continue;
        const QString input = PngSuite(name);
        const RunResult r = Run({QStringLiteral("-q"), QStringLiteral("-i"), input, QStringLiteral("-o"), out});
        EXPECT_EQ(r.out, QString()) << name.toStdString();
        const QString dds = out + u'/' + QFileInfo(name).completeBaseName() + QStringLiteral(".dds");
        const QByteArray bytes = ReadFile(dds);
        // An earlier conversion cannot stand in for this one as long as the names differ, because
        // each output is named after its own source.
        ASSERT_FALSE(bytes.isEmpty()) << name.toStdString();
        // The header's size must be the source's, as its PNG header gives it.
        const QSize size = PngSize(input);
        const int w = size.width(), h = size.height();
        EXPECT_EQ(DdsProblems(bytes, w, h), QString()) << name.toStdString();
        const RunResult nv = RunProgram(QStringLiteral("nvddsinfo"), {dds});
        EXPECT_EQ(nv.exitCode, 0) << name.toStdString();
        // The newline belongs to the search: without it, a width of 3 would also be found in
        // "Width: 32".
        EXPECT_TRUE(nv.out.contains(QStringLiteral("Width: %1\n").arg(w))) << name.toStdString();
        const RunResult im = RunProgram(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%w %h"), dds});
        EXPECT_EQ(im.out, QStringLiteral("%1 %2").arg(w).arg(h)) << name.toStdString();
        pairs << dds << input;
    }
    // Two entries for each file, so this asks for more than 150 conversions. It guards against a
    // corpus that is missing or cut short.
    ASSERT_GT(pairs.size() / 2, 150);
    // One Python process reads all the pairs, which saves starting an interpreter for every file.
    const RunResult pil = RunProgram(QStringLiteral("/usr/bin/python3"),
                                     QStringList{SourceDir() + QStringLiteral("/tests/support/dds_probe.py"), QStringLiteral("--batch")} + pairs);
    const QStringList lines = Lines(pil.out);
    // The loop matches lines to files by position alone, so the counts have to agree before any
    // index is used.
    ASSERT_EQ(lines.size(), pairs.size() / 2);
    for (int i = 0; i < lines.size(); ++i) {
        const QJsonObject o = QJsonDocument::fromJson(lines[i].toUtf8()).object();
        const std::string what = pairs[2 * i].toStdString();
        ASSERT_FALSE(o.contains(QStringLiteral("error"))) << what << " " << lines[i].toStdString();
        // A third reader's width is held against the one in the source's PNG header.
        EXPECT_EQ(o.value(QStringLiteral("width")).toInt(), PngSize(pairs[2 * i + 1]).width()) << what;
        // No gross faults: a bright source never comes out black.
        if (o.value(QStringLiteral("source_mean")).toDouble() > 64) {
            EXPECT_GT(o.value(QStringLiteral("mean")).toDouble(), 16.0) << what;
        }
    }
}

TEST_F(Console, SixteenBitFilesKeepTheirLookAndAlpha)
{
    // A smooth 16-bit RGBA picture, left half opaque, right half transparent.
    const int size = 64;
    FIBITMAP* deep = FreeImage_AllocateT(FIT_RGBA16, size, size);
    ASSERT_NE(deep, nullptr);
    for (int y = 0; y < size; ++y) {
        auto* row = reinterpret_cast<FIRGBA16*>(FreeImage_GetScanLine(deep, y));
        for (int x = 0; x < size; ++x) {
            row[x].red = static_cast<WORD>(x * 1000 + 3000);
            row[x].green = static_cast<WORD>(y * 900 + 5000);
            row[x].blue = static_cast<WORD>(40000 - x * 300);
            // The edge lies at x = 32, a multiple of 4, so at full size no 4 x 4 block mixes
            // opaque and transparent pixels.
            row[x].alpha = x < size / 2 ? 65535 : 0;
        }
    }
    const QString input = work.file(QStringLiteral("deep.png"));
    ASSERT_TRUE(FreeImage_Save(FIF_PNG, deep, QFile::encodeName(input).constData(), PNG_DEFAULT));
    FreeImage_Unload(deep);

    const RunResult r = Run({QStringLiteral("-q"), QStringLiteral("-i"), input, QStringLiteral("-o"), out});
    EXPECT_EQ(r.out, QString());
    const QString dds = out + QStringLiteral("/deep.dds");
    EXPECT_EQ(DdsProblems(ReadFile(dds), size, size), QString());
    // Opaque side: the colours as the source's high bytes give them; transparent side stays so.
    const DdsProbe probe = ProbeDds(dds, QString(), {QPoint(8, 8), QPoint(24, 40), QPoint(48, 20)});
    ASSERT_TRUE(probe.ok);
    ASSERT_EQ(probe.pixels.size(), 3);
    // Block compression loses some colour precision, so a difference of up to 8 in 255 is
    // accepted.
    auto near = [](int a, int b) { return std::abs(a - b) <= 8; };
    // Pillow's rows run top-down; FreeImage's scan line 0 is the bottom row.
    const int y8 = size - 1 - 8, y40 = size - 1 - 40;
    EXPECT_TRUE(near(probe.pixels[0][0], (8 * 1000 + 3000) >> 8)) << probe.pixels[0][0];
    EXPECT_TRUE(near(probe.pixels[0][1], (y8 * 900 + 5000) >> 8)) << probe.pixels[0][1];
    EXPECT_TRUE(near(probe.pixels[0][2], (40000 - 8 * 300) >> 8)) << probe.pixels[0][2];
    EXPECT_EQ(probe.pixels[0][3], 255);
    EXPECT_TRUE(near(probe.pixels[1][0], (24 * 1000 + 3000) >> 8)) << probe.pixels[1][0];
    EXPECT_TRUE(near(probe.pixels[1][1], (y40 * 900 + 5000) >> 8)) << probe.pixels[1][1];
    // The colour under a fully transparent pixel is not checked, because it cannot be seen.
    EXPECT_EQ(probe.pixels[2][3], 0);

    // Greyscale, RGB, greyscale with alpha and RGBA, each with 16 bits a channel. Here only the
    // structure and size of the result are checked, not its colours.
    for (const char* file : {"basn0g16.png", "basn2c16.png", "basn4a16.png", "basn6a16.png"}) {
        const RunResult c = Run({QStringLiteral("-q"), QStringLiteral("-i"), PngSuite(QLatin1String(file)), QStringLiteral("-o"), out});
        EXPECT_EQ(c.out, QString()) << file;
        const QString name = out + u'/' + QFileInfo(QLatin1String(file)).completeBaseName() + QStringLiteral(".dds");
        EXPECT_EQ(DdsProblems(ReadFile(name), 32, 32), QString()) << file;
    }
}

TEST_F(Console, ReplacesAReadOnlyOutputAndKeepsTimestamps)
{
    // The name has a space and letters outside ASCII, so the path has to come through the command
    // line and the file calls unharmed.
    const QString input = work.file(QStringLiteral("Photo Ünïcode.png"));
    QFile::copy(Sample(), input);
    const QDateTime old = QDateTime::fromSecsSinceEpoch(1500000000);
    {
        // setFileTime needs an open file. The block closes it before the converter runs, so
        // nothing done here can change the time afterwards.
        QFile f(input);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(old, QFileDevice::FileModificationTime));
    }
    const QString target = out + QStringLiteral("/Photo Ünïcode.dds");
    WriteFile(target, "stale");
    // Without write permission the old file cannot simply be opened and overwritten by an ordinary
    // user; it has to be replaced.
    QFile::setPermissions(target, QFileDevice::ReadOwner);
    const RunResult r = Run({QStringLiteral("-q"), QStringLiteral("-i"), input, QStringLiteral("-o"), out,
                             QStringLiteral("--file-timestamp=original")});
    EXPECT_EQ(r.out, QString());
    EXPECT_EQ(DdsProblems(ReadFile(target), 256, 192), QString());
    // Compared in whole seconds, which is the precision the source's time was set with.
    EXPECT_EQ(QFileInfo(target).lastModified().toSecsSinceEpoch(), old.toSecsSinceEpoch());
    // Exactly one name: no temporary is left, and the accented name was not written a second time
    // in another spelling.
    EXPECT_EQ(FilesIn(out), QStringList{QStringLiteral("Photo Ünïcode.dds")});
}

TEST_F(Console, RelativeOutputFolderIsBesideTheExecutable)
{
    // The folder lies beside the program and not in a temporary folder, so the process id keeps
    // test runs at the same time apart.
    const QString name = QStringLiteral("rel-out-") + QString::number(QCoreApplication::applicationPid());
    const QString beside = QFileInfo(BinaryPath()).absolutePath() + u'/' + name;
    // The console refuses an output folder that does not exist, so it has to be made first.
    QDir().mkpath(beside);
    for (const QString& folder : {name, QStringLiteral("./") + name}) {
        const RunResult r = Run({QStringLiteral("-q"), QStringLiteral("-i"), Sample(), QStringLiteral("-o"), folder});
        EXPECT_EQ(r.out, QString()) << folder.toStdString();
        EXPECT_EQ(FilesIn(beside), QStringList{QStringLiteral("sample.dds")}) << folder.toStdString();
        // Removed so that the second spelling has to write the file itself.
        QFile::remove(beside + QStringLiteral("/sample.dds"));
    }
    // No temporary folder cleans this up. The checks above are all EXPECT, which do not leave the
    // test, so this line is reached after a failed check as well.
    QDir(beside).removeRecursively();
}

TEST_F(Console, SecondInstanceEndsSilently)
{
    const QString runtime = home.path() + QStringLiteral("/runtime");
    QDir().mkpath(runtime);
    // The name has to match the lock file the program uses; otherwise the holder would block
    // nothing and the runs below would print as usual.
    const QString lock = runtime + QStringLiteral("/Tavrolin PNG to DDS 2.5.lock");
    // With sh -c, the argument after the script becomes $0, so the lock's path, which has spaces,
    // needs no quoting of its own. The last exec turns the shell into sleep, with descriptor 9 and
    // its lock still open.
    QProcess holder;
    // The sleeping process itself holds the lock, so killing it releases the lock.
    holder.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exec 9>\"$0\"; flock -x 9; exec sleep 60"), lock});
    ASSERT_TRUE(holder.waitForStarted());
    // Wait until the holder really has the lock.
    bool held = false;
    for (int i = 0; i < 200 && !held; ++i) {
        // flock -n does not wait: it fails if the lock is taken. If it gets the lock, it runs
        // "true" and lets go again, so a try that comes too early does not keep the lock from the
        // holder for long.
        held = RunProgram(QStringLiteral("flock"), {QStringLiteral("-n"), lock, QStringLiteral("true")}).exitCode != 0;
        if (!held) QThread::msleep(25);
    }
    ASSERT_TRUE(held);
    // Even the version and the help, which need no conversion, stay silent while another instance
    // holds the lock.
    for (const QStringList& args : {QStringList{QStringLiteral("-v")}, QStringList{QStringLiteral("-h")},
                                    QStringList{QStringLiteral("-i"), Sample(), QStringLiteral("-o"), out}}) {
        const RunResult r = Run(args);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.out, QString()) << args.join(u' ').toStdString();
    }
    EXPECT_TRUE(FilesIn(out).isEmpty());
    holder.kill();
    // The lock goes with the process's last open descriptor, so the end has to be awaited before
    // the next run.
    holder.waitForFinished();
    // The same call that was silent before now prints, which shows that the held lock was the
    // cause.
    EXPECT_EQ(Run({QStringLiteral("-v")}).out, QStringLiteral("2.5\n"));
}
