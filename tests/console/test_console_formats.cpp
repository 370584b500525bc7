// The DDS block format options on the console, in profiles and in the batch
// converter: any letter case, the FourCC or DXGI number that each writes.

#include "console_fixture.h"

#include <gtest/gtest.h>

#include <QDir>

using namespace quorvel::test;

namespace {

// The 256 x 192 picture that this suite converts. The size checks and the quality probe below rely
// on those dimensions, so a replacement picture means new expected values.
QString Sample()
{
    return SourceDir() + QStringLiteral("/assets/sample.png");
}

// Builds the value byte by byte, so the result does not depend on the host's byte order. The cast
// to uint8_t comes first because a plain char may be signed and would smear ones over the higher
// bits: bytes 63 00 00 00 (hex) give 99. The caller makes sure that at + 3 lies inside the array.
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
    // 4 bytes of magic, 124 of header and 20 of DX10 extension make 148. An ASSERT is needed here
    // because the reads at 84 and 128 would otherwise run past a short file.
    ASSERT_GE(bytes.size(), 148);
    EXPECT_EQ(bytes.mid(84, 4), QByteArray("DX10"));
    EXPECT_EQ(Le32(bytes, 128), 99u);  // BC7_UNORM_SRGB
    EXPECT_EQ(DdsProblems(bytes, 256, 192).toStdString(), "");
    // BC7 is lossy, so the decoded picture is held to a minimum PSNR against the source instead of
    // being compared for equality.
    const DdsProbe probe = ProbeDds(dds, Sample());
    ASSERT_TRUE(probe.ok);
    EXPECT_EQ(probe.width, 256);
    EXPECT_GE(probe.psnr, 38.0);
}

TEST_F(ConsoleFormats, KeywordsInAnyCaseProfilesAndTheBatch)
{
    struct Case {
        QStringList options;
        const char* fourCc;
        uint32_t dxgi;  // when the FourCC is DX10
    };
    // Mixed-case values and CRLF line ends in one profile. BC3 with linear colour and the DX10
    // header must come out as 77, the same path that command-line options take in the other rows.
    const QString profile = work.file(QStringLiteral("p.ini"));
    WriteFile(profile, "[CLI]\r\n--dds-format = Bc3\r\n--dds-header = dx10\r\n--dds-color-space = LINEAR\r\n");
    // Rows differ in one thing where possible: bc1 is DXT1 by default but DX10 with 72 once the
    // header is asked for, and bc7 is 98 when linear against 99 in the test above. The last row is
    // no known keyword; it is expected to give DXT1 without a message.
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
        // Each case writes its own file, f0, f1 and so on, so a conversion that wrote nothing
        // cannot pass on the output of the case before it.
        const QString name = QStringLiteral("f%1").arg(n++);
        const RunResult r = Run(QStringList{QStringLiteral("-q"), QStringLiteral("-i"), Sample(), QStringLiteral("-o"), out,
                                            QStringLiteral("--filename-mask=") + name + QStringLiteral(".%ext%")} +
                                c.options);
        EXPECT_EQ(r.err, QString());
        const QByteArray bytes = ReadFile(out + u'/' + name + QStringLiteral(".dds"));
        ASSERT_GE(bytes.size(), 148);
        EXPECT_EQ(bytes.mid(84, 4), QByteArray(c.fourCc));
        // With an older FourCC the pixel data starts at offset 128, so there is no DXGI number to
        // compare.
        if (c.dxgi) { EXPECT_EQ(Le32(bytes, 128), c.dxgi); }
        EXPECT_EQ(DdsProblems(bytes, 256, 192).toStdString(), "");
    }

    // The batch converter takes the same options.
    QFile::copy(Sample(), work.file(QStringLiteral("b.png")));
    const RunResult batch = RunBatch({QStringLiteral("-q"), QStringLiteral("-o"), out, QStringLiteral("--dds-format=BC5"),
                                      QStringLiteral("b.png")},
                                     home.path(), work.path());
    EXPECT_EQ(batch.exitCode, 0) << batch.err.toStdString();
    // No header option is given here, so BC5 carries its older FourCC; the table's bc5 row gets
    // DX10 only because it asks for it.
    EXPECT_EQ(ReadFile(out + QStringLiteral("/b.dds")).mid(84, 4), QByteArray("ATI2"));
}
