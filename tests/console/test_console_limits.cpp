// What a file may cost: a name FreeImage is never given, image data too short
// for the picture it states, and the pixel limit (--max-pixels) on the picture
// as loaded and after each step, in quorvel and in quorvel-batch.

#include "console_fixture.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

using namespace quorvel::test;

namespace {

uint32_t Crc32(const QByteArray& bytes)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= static_cast<uint8_t>(c);
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

QByteArray Chunk(const char* type, const QByteArray& data)
{
    QByteArray c;
    auto put32 = [&c](uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) c.append(static_cast<char>(v >> shift));
    };
    put32(static_cast<uint32_t>(data.size()));
    const QByteArray body = QByteArray(type, 4) + data;
    c += body;
    put32(Crc32(body));
    return c;
}

// An RGBA PNG stating width x height, with the data of its first `rows` rows only.
QByteArray ShortDataPng(uint32_t width, uint32_t height, uint32_t rows)
{
    QByteArray ihdr;
    for (const uint32_t v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8) ihdr.append(static_cast<char>(v >> shift));
    ihdr.append("\x08\x06\x00\x00\x00", 5);
    const QByteArray raw(static_cast<qsizetype>(rows) * (width * 4 + 1), '\0');
    // qCompress: the length in four bytes, then a zlib stream.
    const QByteArray packed = qCompress(raw, 9).mid(4);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", ihdr) + Chunk("IDAT", packed) + Chunk("IEND", {});
}

class ConsoleLimits : public ConsoleFixture {
protected:
    // The largest resident size of a quorvel run, in KiB (from /usr/bin/time).
    RunResult RunMeasured(const QStringList& args, long& peakKib)
    {
        const QString measured = work.file(QStringLiteral("rss"));
        const RunResult r = RunQuorvelUnder(QStringLiteral("/usr/bin/time"),
                                            {QStringLiteral("-f"), QStringLiteral("%M"), QStringLiteral("-o"), measured}, args,
                                            home.path());
        peakKib = ReadFile(measured).trimmed().toLong();
        return r;
    }
};

// FreeImage copies the name of a file it cannot open into a message buffer of
// fixed size: it is never given one. A long name that cannot be opened fails
// as any missing file does; a long name that can be opened converts.
TEST_F(ConsoleLimits, ALongNameIsNeverFreeImagesToOpen)
{
    QString folder = work.path();
    for (int i = 1; i <= 12; ++i) folder += QStringLiteral("/dir_%1").arg(i, 40, 10, QLatin1Char('0'));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString gone = folder + QStringLiteral("/gone.png");
    const QString there = NoisyPng(folder + QStringLiteral("/there.png"), 16, 16, 3);
    const RunResult missing = RunBatch({QStringLiteral("-o"), out, gone}, home.path(), work.path());
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(OutputLines(missing.err), QStringList{QStringLiteral("quorvel-batch: %1: No such file or directory").arg(gone)});
    // FreeImage's road (a resize) and ours.
    for (const QStringList& extra : {QStringList{QStringLiteral("--width=8"), QStringLiteral("--height=8")}, QStringList{}}) {
        const RunResult r = RunBatch(QStringList{QStringLiteral("-o"), out} + extra + QStringList{there}, home.path(), work.path());
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(r.err, QString());
        EXPECT_EQ(DdsProblems(ReadFile(out + QStringLiteral("/there.dds")), extra.isEmpty() ? 16 : 8, extra.isEmpty() ? 16 : 8), QString());
    }
}

// 855 bytes stating 20000 x 20000 RGBA with ten rows of data: no deflate stream
// of that size makes the rows, so the file fails before any reader takes 1.6 GB for them.
TEST_F(ConsoleLimits, ImageDataTooShortForItsPictureFailsFirst)
{
    const QString input = work.file(QStringLiteral("short.png"));
    const QByteArray png = ShortDataPng(20000, 20000, 10);
    ASSERT_LT(png.size(), 1000);
    WriteFile(input, png);
    const QString why = QStringLiteral("not enough image data: %1 bytes cannot make 20000x20000 pixels").arg(png.size() - 57);
    long peakKib = 0;
    const RunResult r = RunMeasured({QStringLiteral("-q"), QStringLiteral("-i"), input, QStringLiteral("-o"), out}, peakKib);
    EXPECT_EQ(r.err, QStringLiteral("quorvel: %1: %2\n").arg(input, why));
    EXPECT_GT(peakKib, 0);
    EXPECT_LT(peakKib, 256 * 1024) << "KiB at the peak";
    const RunResult batch = RunBatch({QStringLiteral("-o"), out, input}, home.path(), work.path());
    EXPECT_EQ(batch.exitCode, 1);
    EXPECT_EQ(OutputLines(batch.err), QStringList{QStringLiteral("quorvel-batch: %1: %2").arg(input, why)});
    EXPECT_TRUE(FilesIn(out).isEmpty());
    // A file whose data does fill its rows still converts.
    WriteFile(input, ShortDataPng(64, 8, 8));
    EXPECT_EQ(Run({QStringLiteral("-q"), QStringLiteral("-i"), input, QStringLiteral("-o"), out}).err, QString());
    EXPECT_EQ(FilesIn(out), QStringList{QStringLiteral("short.dds")});
}

// The pixel limit: on the picture as loaded, after a rotation and after a
// resize, whose weight tables count too (a table entry for each of 77 million
// columns took 5.5 GB); one line, nothing written, before the step allocates.
TEST_F(ConsoleLimits, PicturesPastThePixelLimitAreRefusedBeforeTheStep)
{
    const QString input = NoisyPng(work.file(QStringLiteral("a.png")), 16, 12, 9);
    const QString limit = QStringLiteral("more than the %1 of --max-pixels");
    struct Case {
        QStringList options;
        QString why;  // empty: it converts
    };
    const Case cases[] = {
        {{QStringLiteral("--width=77383395"), QStringLiteral("--height=3")},
         QStringLiteral("too large: the resize to 77383395x3 pixels needs about 6.1 GiB, more than the 4.0 GiB --max-pixels=268435456 allows")},
        {{QStringLiteral("--width=20000"), QStringLiteral("--height=20000")}, QStringLiteral("too large: 20000x20000 pixels, ") + limit.arg(268435456)},
        {{QStringLiteral("--max-pixels=100")}, QStringLiteral("too large: 16x12 pixels, ") + limit.arg(100)},
        {{QStringLiteral("--max-pixels=192")}, {}},
        {{QStringLiteral("--max-pixels=200"), QStringLiteral("--rotation=45")}, QStringLiteral("too large: 17x17 pixels, ") + limit.arg(200)},
        {{QStringLiteral("--max-pixels=200"), QStringLiteral("--rotation=90")}, {}},
        {{QStringLiteral("--max-pixels=200"), QStringLiteral("--width=32"), QStringLiteral("--height=8")}, QStringLiteral("too large: 32x8 pixels, ") + limit.arg(200)},
        {{QStringLiteral("--max-pixels=256"), QStringLiteral("--width=32"), QStringLiteral("--height=8")},
         QStringLiteral("too large: the resize to 32x8 pixels needs about 4.5 KiB, more than the 4.0 KiB --max-pixels=256 allows")},
        {{QStringLiteral("--max-pixels=300"), QStringLiteral("--width=32"), QStringLiteral("--height=8")}, {}},
        {{QStringLiteral("--width=16384"), QStringLiteral("--height=16")}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.join(u' ').toStdString());
        for (const QString& name : FilesIn(out)) QFile::remove(out + u'/' + name);
        const RunResult r = Run(QStringList{QStringLiteral("-q"), QStringLiteral("-i"), input, QStringLiteral("-o"), out} + c.options);
        EXPECT_EQ(r.exitCode, 0);
        if (c.why.isEmpty()) {
            EXPECT_EQ(r.err, QString());
            EXPECT_EQ(FilesIn(out), QStringList{QStringLiteral("a.dds")});
            continue;
        }
        EXPECT_EQ(r.err, QStringLiteral("quorvel: %1: %2\n").arg(input, c.why));
        EXPECT_TRUE(FilesIn(out).isEmpty());
        // The batch refuses by the same rule.
        const RunResult batch = RunBatch(QStringList{QStringLiteral("-o"), out} + c.options + QStringList{input}, home.path(), work.path());
        EXPECT_EQ(batch.exitCode, 1);
        EXPECT_EQ(OutputLines(batch.err), QStringList{QStringLiteral("quorvel-batch: %1: %2").arg(input, c.why)});
        EXPECT_TRUE(FilesIn(out).isEmpty());
    }
}

}  // namespace
