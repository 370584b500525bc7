// The DDS block format options on the console, in profiles and in the batch
// converter: any letter case, the FourCC or DXGI number that each writes.

#include "console_fixture.h"

#include <gtest/gtest.h>

#include <QDir>

using namespace quorvel::test;

namespace {

// The size checks below expect this image to be 256 x 192, so a replacement of another size breaks
// them.
QString Sample()
{
    return SourceDir() + QStringLiteral("/assets/sample.png");
}

// Puts four bytes together, lowest first: 63 00 00 00 (hex) gives 99. The cast to uint8_t comes
// before widening because a signed char of 0x83 would otherwise fill the upper bits with ones.
// There is no range check, so the caller must know that at + 3 is inside the array.
uint32_t Le32(const QByteArray& b, int at)
{
    return uint32_t(uint8_t(b[at])) | (uint32_t(uint8_t(b[at + 1])) << 8) | (uint32_t(uint8_t(b[at + 2])) << 16) |
           (uint32_t(uint8_t(b[at + 3])) << 24);
}

class ConsoleFormats : public ConsoleFixture {};

}  // namespace

// The first thing a user tries: a BC7 file that another reader opens.
TEST_F(ConsoleFormats, Bc7FromTheCommandLineOpensInPillow)
{
    const RunResult r = Run({QStringLiteral("-q"), QStringLiteral("-i"), Sample(), QStringLiteral("-o"), out,
                             QStringLiteral("--dds-format=bc7")});
    EXPECT_EQ(r.out, QString());
    EXPECT_EQ(r.err, QString());
    const QString dds = out + QStringLiteral("/sample.dds");
    const QByteArray bytes = ReadFile(dds);
    // 4 bytes of magic, 124 of header and 20 of DX10 extension make 148. Stopping here on a short
    // file keeps the fixed offsets below in range.
    ASSERT_GE(bytes.size(), 148);
    EXPECT_EQ(bytes.mid(84, 4), QByteArray("DX10"));
    // The extension header starts at 4 + 124 = 128, and the DXGI format is its first field.
    EXPECT_EQ(Le32(bytes, 128), 99u);  // BC7_UNORM_SRGB
    EXPECT_EQ(DdsProblems(bytes, 256, 192).toStdString(), "");
    const DdsProbe probe = ProbeDds(dds, Sample());
    ASSERT_TRUE(probe.ok);
    EXPECT_EQ(probe.width, 256);
    // BC7 is lossy, so the picture is held to a floor and not to equality.
    EXPECT_GE(probe.psnr, 38.0);
}

TEST_F(ConsoleFormats, KeywordsInAnyCaseProfilesAndTheBatch)
{
    struct Case {
        QStringList options;
        const char* fourCc;
        // 0 leaves the number unchecked: without the DX10 extension, offset 128 already holds
        // pixel data.
        uint32_t dxgi;  // when the FourCC is DX10
    };
    const QString profile = work.file(QStringLiteral("p.ini"));
    // CRLF line ends, spaces around the equals sign and mixed case all have to survive the profile
    // reader. The three keys together must give 77, BC3_UNORM; had the colour space been lost, the
    // sRGB twin 78 would be the likely result.
    WriteFile(profile, "[CLI]\r\n--dds-format = Bc3\r\n--dds-header = dx10\r\n--dds-color-space = LINEAR\r\n");
    // BC1 comes twice: alone it writes the old FourCC DXT1, with the DX10 header it writes 72, the
    // sRGB type. 29 is an sRGB type too, while 98 and the profile's 77 are the linear ones. BC5
    // has no sRGB type in DXGI, so 83 needs no colour space option.
    const Case cases[] = {
        {{QStringLiteral("--dds-format=BC1")}, "DXT1", 0},
        {{QStringLiteral("--dds-format=bc2")}, "DXT3", 0},
        {{QStringLiteral("--dds-format=Bc4")}, "ATI1", 0},
        {{QStringLiteral("--dds-format=bc5"), QStringLiteral("--dds-header=DX10")}, "DX10", 83},
        {{QStringLiteral("--dds-format=bc7"), QStringLiteral("--dds-color-space=linear")}, "DX10", 98},
        {{QStringLiteral("--dds-format=rgba8"), QStringLiteral("--dds-header=Dx10")}, "DX10", 29},
        {{QStringLiteral("--dds-format=bc1"), QStringLiteral("--dds-header=dx10")}, "DX10", 72},
        {{QStringLiteral("--profile=") + profile}, "DX10", 77},
        {{QStringLiteral("--dds-format=devil")}, "DXT1", 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.join(u' ').toStdString());
        // All runs share one output folder. A name for each, f0, f1 and so on, keeps a run that
        // wrote nothing from passing on the file of an earlier one.
        const QString name = QStringLiteral("f%1").arg(n++);
        const RunResult r = Run(QStringList{QStringLiteral("-q"), QStringLiteral("-i"), Sample(), QStringLiteral("-o"), out,
                                            QStringLiteral("--filename-mask=") + name + QStringLiteral(".%ext%")} +
                                c.options);
        EXPECT_EQ(r.err, QString());
        const QByteArray bytes = ReadFile(out + u'/' + name + QStringLiteral(".dds"));
        // This also holds for files without the extension: 256 x 192 in BC1 is 64 x 48 blocks of 8
        // bytes, 24576 after the 128 of header.
        ASSERT_GE(bytes.size(), 148);
        EXPECT_EQ(bytes.mid(84, 4), QByteArray(c.fourCc));
        if (c.dxgi) { EXPECT_EQ(Le32(bytes, 128), c.dxgi); }
        EXPECT_EQ(DdsProblems(bytes, 256, 192).toStdString(), "");
    }

    // The batch converter takes the same options.
    QFile::copy(Sample(), work.file(QStringLiteral("b.png")));
    const RunResult batch = RunBatch({QStringLiteral("-q"), QStringLiteral("-o"), out, QStringLiteral("--dds-format=BC5"),
                                      QStringLiteral("b.png")},
                                     home.path(), work.path());
    EXPECT_EQ(batch.exitCode, 0) << batch.err.toStdString();
    // No header option is given here, so BC5 gets its old FourCC and not the DX10 of the console
    // case above.
    EXPECT_EQ(ReadFile(out + QStringLiteral("/b.dds")).mid(84, 4), QByteArray("ATI2"));
}

// A value an option cannot take is one line, nothing is converted, and the
// batch converter counts it as bad usage; no number wraps into a small one.
TEST_F(ConsoleFormats, AValueNoOptionTakesIsOneLineAndBadUsageInTheBatch)
{
    struct Case {
        QStringList options;
        // The text without its prefix, as each program puts its own in front.
        const char* error;
    };
    const QString profile = work.file(QStringLiteral("levels.ini"));
    WriteFile(profile, "[CLI]\n--mipmap-levels = 4294967297\n");
    // 4294967297 is 2^32 + 1 and would become a plausible 1 if cut to 32 bits; 4294967298 would
    // become 2. With both sizes bad the width is the one reported, so the height has a row of its
    // own with a valid width.
    const Case cases[] = {
        {{QStringLiteral("--mipmap-levels=4294967297")},
         "Invalid --mipmap-levels value '4294967297' (a whole number from -2147483648 to 2147483647)"},
        {{QStringLiteral("--width=4294967297"), QStringLiteral("--height=4294967298")}, "Invalid width value"},
        {{QStringLiteral("--width=4"), QStringLiteral("--height=4294967298")}, "Invalid height value"},
        {{QStringLiteral("--profile=") + profile},
         "Invalid --mipmap-levels value '4294967297' (a whole number from -2147483648 to 2147483647)"},
        {{QStringLiteral("--mipmap-min-size=1e9")},
         "Invalid --mipmap-min-size value '1e9' (a whole number from -2147483648 to 2147483647)"},
        {{QStringLiteral("--dds-quality=bets")}, "Invalid --dds-quality value 'bets' (one of: fast, normal, best)"},
        {{QStringLiteral("--dds-format=bc77")},
         "Invalid --dds-format value 'bc77' (one of: devil, bc1, bc1a, bc2, bc3, bc4, bc5, bc7, rgba8, auto)"},
        {{QStringLiteral("--mipmap-filter=nearest")}, "Invalid --mipmap-filter value 'nearest' (one of: devil, box, triangle, kaiser)"},
    };
    QFile::copy(Sample(), work.file(QStringLiteral("b.png")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.join(u' ').toStdString());
        const RunResult r = Run(QStringList{QStringLiteral("-q"), QStringLiteral("-i"), Sample(), QStringLiteral("-o"), out} + c.options);
        // The console program exits with 0 even when it refuses a value, so only the text tells;
        // the batch converter exits with 2.
        EXPECT_EQ(r.exitCode, 0);
        // The whole output is compared, so a second line fails too.
        EXPECT_EQ(r.out.toStdString(), std::string("Error: ") + c.error + "\n");
        const RunResult batch = RunBatch(QStringList{QStringLiteral("-q"), QStringLiteral("-o"), out} + c.options +
                                             QStringList{QStringLiteral("b.png")},
                                         home.path(), work.path());
        EXPECT_EQ(batch.exitCode, 2);
        // value(0) gives an empty string when nothing was printed, where an index would be out of
        // range.
        EXPECT_EQ(OutputLines(batch.err).value(0).toStdString(), std::string("quorvel-batch: ") + c.error);
        // Looked at after both runs, so a file from either program fails the case.
        EXPECT_TRUE(QDir(out).entryList(QDir::Files).isEmpty());
    }
}

// Our flags followed by 0, no, false or off are off, on the command line and
// in a profile: the file is the one written without them.
TEST_F(ConsoleFormats, OurFlagsSetOffWriteTheFileOfTheDefaults)
{
    const QString profile = work.file(QStringLiteral("off.ini"));
    WriteFile(profile, "[CLI]\n--normal-map = 0\n--mipmap-alpha=no\n");
    // The checks after the loop go by position: 0 is the baseline, 1 and 2 are switched off, 3 is
    // switched on by the bare flags.
    const QStringList runs[] = {
        {},
        {QStringLiteral("--normal-map=0"), QStringLiteral("--mipmap-alpha=off")},
        {QStringLiteral("--profile=") + profile},
        {QStringLiteral("--normal-map"), QStringLiteral("--mipmap-alpha")},
    };
    QList<QByteArray> files;
    int n = 0;
    for (const QStringList& options : runs) {
        const QString name = QStringLiteral("g%1").arg(n++);
        const RunResult r = Run(QStringList{QStringLiteral("-q"), QStringLiteral("-i"), Sample(), QStringLiteral("-o"), out,
                                            QStringLiteral("--filename-mask=") + name + QStringLiteral(".%ext%")} +
                                options);
        EXPECT_EQ(r.out, QString()) << options.join(u' ').toStdString();
        files << ReadFile(out + u'/' + name + QStringLiteral(".dds"));
        // A file must hold more than its 128 bytes of header, or two equally empty results would
        // count as equal below.
        ASSERT_GT(files.last().size(), 128) << options.join(u' ').toStdString();
    }
    EXPECT_EQ(files[1], files[0]);
    EXPECT_EQ(files[2], files[0]);
    // Without this difference the two equalities above would also hold for flags that are simply
    // ignored.
    EXPECT_NE(files[3], files[0]);  // switched on they do change the chain
}
