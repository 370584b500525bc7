// Faults a user meets: a full disk, a read-only folder, inputs that are no
// usable PNG; each failed file says why on standard error.

#include "test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>

#include <sys/mount.h>
#include <sys/statvfs.h>

#include <algorithm>

using namespace quorvel::test;

namespace {

// A small file system of our own, or a reason why there is none.
class SmallMount {
public:
    SmallMount(const QString& where, const char* options, unsigned long flags = 0) : where_(where)
    {
        QDir().mkpath(where);
        mounted_ = ::mount("tmpfs", QFile::encodeName(where).constData(), "tmpfs", flags, options) == 0;
    }
    ~SmallMount()
    {
        if (mounted_) ::umount2(QFile::encodeName(where_).constData(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
private:
    QString where_;
    bool mounted_ = false;
};

QString NoisyPng(const QString& path, int size)
{
    QImage image(size, size, QImage::Format_RGB32);
    uint32_t seed = 7;
    for (int y = 0; y < size; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(image.scanLine(y));
        for (int x = 0; x < size; ++x) row[x] = (seed = seed * 1664525u + 1013904223u) | 0xFF000000u;
    }
    image.save(path, "PNG");
    return path;
}

}  // namespace

TEST(ConsoleFaults, FullDiskIsAFailedSaveWithNothingLeft)
{
    TempDir home, work;
    const QString out = work.file(QStringLiteral("small"));
    SmallMount disk(out, "size=64k");
    if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
    // 512 x 512 in DXT1 with its mipmaps is about 175 KB: more than the disk holds.
    const QString input = NoisyPng(work.file(QStringLiteral("big.png")), 512);
    const RunResult r = RunQuorvel({QStringLiteral("-d"), QStringLiteral("-i"), input, QStringLiteral("-o"), out}, home.path());
    const QStringList lines = r.out.trimmed().split(u'\n');
    EXPECT_TRUE(lines.contains(QStringLiteral("Not OK"))) << r.out.toStdString();
    EXPECT_EQ(lines.last(), QStringLiteral("Conversion stopped"));
    EXPECT_TRUE(FilesIn(out).isEmpty()) << FilesIn(out).join(u' ').toStdString();
    EXPECT_EQ(r.err, QStringLiteral("quorvel: %1: cannot write %2/big.dds: No space left on device\n").arg(input, out));

    // A picture that fits still converts on the same disk.
    const QString small = NoisyPng(work.file(QStringLiteral("fits.png")), 64);
    const RunResult ok = RunQuorvel({QStringLiteral("-q"), QStringLiteral("-i"), small, QStringLiteral("-o"), out}, home.path());
    EXPECT_EQ(ok.out, QString());
    EXPECT_EQ(FilesIn(out), QStringList{QStringLiteral("fits.dds")});
    EXPECT_EQ(DdsProblems(ReadFile(out + QStringLiteral("/fits.dds")), 64, 64), QString());
}

// Leaves `room` bytes free on the disk holding `filler`.
bool LeaveFree(const QString& filler, qint64 room)
{
    QFile f(filler);
    if (!f.open(QIODevice::ReadWrite) || !f.resize(0)) return false;
    struct statvfs st;
    if (::statvfs(QFile::encodeName(filler).constData(), &st) != 0) return false;
    const qint64 free = static_cast<qint64>(st.f_bavail) * static_cast<qint64>(st.f_frsize);
    if (free < room) return false;
    // Written, not only sized: tmpfs gives sparse files no blocks.
    const QByteArray block(4096, 'x');
    for (qint64 left = free - room; left > 0; left -= block.size())
        if (f.write(block.constData(), std::min<qint64>(left, block.size())) <= 0) return false;
    return f.flush();
}

TEST(ConsoleFaults, ScreenshotPairIsReplacedWholeOrNotAtAll)
{
    TempDir home, work;
    const QString shots = work.file(QStringLiteral("shots"));
    SmallMount disk(shots, "size=512k");
    if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
    const QString big = shots + QStringLiteral("/quorvel1.jpg");
    const QString small = shots + QStringLiteral("/quorvel1x.jpg");
    const QString filler = shots + QStringLiteral("/filler");
    const QByteArray oldBig = "the old picture", oldSmall = "the old small picture";
    auto shoot = [&](qint64 room) {
        WriteFile(big, oldBig);
        WriteFile(small, oldSmall);
        if (!LeaveFree(filler, room)) return false;
        const RunResult r = RunQuorvel({QStringLiteral("-T"), shots}, home.path(), 60000, {QStringLiteral("QT_QPA_PLATFORM=offscreen")});
        EXPECT_EQ(r.exitCode, 0);
        // No temporary picture is left behind, whatever happened.
        EXPECT_EQ(FilesIn(shots), (QStringList{QStringLiteral("filler"), QStringLiteral("quorvel1.jpg"), QStringLiteral("quorvel1x.jpg")}));
        return true;
    };
    // With room to spare the pair is replaced; its sizes show where the edge is.
    ASSERT_TRUE(shoot(256 * 1024));
    ASSERT_GE(QImage(big).width(), 510);
    ASSERT_EQ(QImage(small).width(), 180);
    const qint64 bigSize = QFileInfo(big).size();
    const qint64 smallSize = QFileInfo(small).size();
    // Around the room where the big picture fits and the small one does not,
    // in steps smaller than the small one: never one new picture beside an old one.
    int replaced = 0, kept = 0;
    for (qint64 room = bigSize - 4096; room <= bigSize + smallSize + 8192; room += 2048) {
        SCOPED_TRACE(room);
        ASSERT_TRUE(shoot(room));
        const bool bigNew = ReadFile(big) != oldBig;
        const bool smallNew = ReadFile(small) != oldSmall;
        ASSERT_EQ(bigNew, smallNew) << "a mismatched pair";
        (bigNew ? replaced : kept)++;
    }
    EXPECT_GT(kept, 0);
    EXPECT_GT(replaced, 0);
}

TEST(ConsoleFaults, ReadOnlyOutputFolderConvertsNothing)
{
    TempDir home, work;
    const QString out = work.file(QStringLiteral("ro"));
    // Root ignores permission bits, so the folder is a read-only file system.
    SmallMount disk(out, "size=1m", MS_RDONLY);
    if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
    const QString input = NoisyPng(work.file(QStringLiteral("a.png")), 32);
    const RunResult r = RunQuorvel({QStringLiteral("-d"), QStringLiteral("-i"), input, QStringLiteral("-o"), out}, home.path());
    const QStringList lines = r.out.trimmed().split(u'\n');
    EXPECT_TRUE(lines.contains(QStringLiteral("Not OK"))) << r.out.toStdString();
    EXPECT_EQ(lines.last(), QStringLiteral("Conversion stopped"));
    EXPECT_TRUE(FilesIn(out).isEmpty());
    EXPECT_EQ(r.err, QStringLiteral("quorvel: %1: cannot write %2/a.dds: Read-only file system\n").arg(input, out));
}

TEST(ConsoleFaults, EachFailedFileSaysWhyOnStandardErrorAlsoWhenQuiet)
{
    TempDir home, work;
    const QString out = work.file(QStringLiteral("out"));
    QDir().mkpath(out);
    const QString text = work.file(QStringLiteral("notes.png"));
    WriteFile(text, "this is not a picture\n");
    // A valid signature and header claiming 100000 x 100000 pixels, then nothing.
    QByteArray huge = QByteArray::fromHex("89504e470d0a1a0a0000000d49484452000186a0000186a00806000000");
    huge += QByteArray(70 - huge.size(), '\0');
    const QString claims = work.file(QStringLiteral("huge.png"));
    WriteFile(claims, huge);
    const QString good = NoisyPng(work.file(QStringLiteral("good.png")), 16);
    struct Case {
        QString input;
        QStringList extra;
        QString reason;
    };
    const Case cases[] = {
        {text, {}, QStringLiteral("not a PNG")},
        {claims, {}, QStringLiteral("too large: 100000x100000 pixels")},
        // The decoder's own words for a damaged file.
        {PngSuite(QStringLiteral("xcsn0g01.png")), {}, QStringLiteral("IDAT: CRC error")},
        {PngSuite(QStringLiteral("xhdn0g08.png")), {}, QStringLiteral("IHDR: CRC error")},
        {good, {QStringLiteral("--filename-mask=missing/%filename%.%ext%")},
         QStringLiteral("cannot write %1/missing/good.dds: No such file or directory").arg(out)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input.toStdString());
        for (const QString& mode : {QStringLiteral("-q"), QStringLiteral("-d")}) {
            const RunResult r = RunQuorvel(QStringList{mode, QStringLiteral("-i"), c.input, QStringLiteral("-o"), out} + c.extra,
                                           home.path());
            EXPECT_EQ(r.exitCode, 0);
            EXPECT_EQ(r.err, QStringLiteral("quorvel: ") + c.input + QStringLiteral(": ") + c.reason + u'\n');
            // Standard output keeps its own texts.
            if (mode == QLatin1String("-q")) {
                EXPECT_EQ(r.out, QStringLiteral("Conversion stopped\n"));
            } else {
                EXPECT_TRUE(r.out.endsWith(QStringLiteral("Not OK\nConversion stopped\n"))) << r.out.toStdString();
            }
            EXPECT_TRUE(FilesIn(out).isEmpty());
        }
    }
    // A file that converts says nothing there.
    const RunResult ok = RunQuorvel({QStringLiteral("-i"), good, QStringLiteral("-o"), out}, home.path());
    EXPECT_EQ(ok.err, QString());
    EXPECT_EQ(FilesIn(out), QStringList{QStringLiteral("good.dds")});
}
