/*
 * Runs programs for the tests and checks the files they leave. The launchers for quorvel and the
 * batch converter build a private environment below a given home, and they and RunProgram pass
 * through the static Run(), which turns a process into a RunResult. DDS output is checked in two
 * ways: DdsProblems() reads the header and compares the data length with the expected mip chain,
 * while ProbeDds() and DecodeDdsToPng() hand the file to Python and go by its exit code.
 */
#include "test_support.h"

#include <QDir>

#include <algorithm>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

namespace quorvel::test {

TempDir::TempDir()
{
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/quorvel-test-XXXXXX"));
    // QTemporaryDir only supplies a unique folder here; without this it would delete the folder at
    // the end of the constructor.
    dir.setAutoRemove(false);
    path_ = dir.path();
}

TempDir::~TempDir()
{
    // Make read-only leftovers removable.
    QProcess::execute(QStringLiteral("chmod"), {QStringLiteral("-R"), QStringLiteral("u+rwx"), path_});
    QDir(path_).removeRecursively();
}

// The exit code tells the failures apart: -1 means the program did not start, -2 that it ran past
// timeoutMs and was killed, -3 that it crashed. Anything else is the program's own code.
static RunResult Run(const QString& program, const QStringList& args, const QProcessEnvironment& env, int timeoutMs,
                     const QString& workingFolder = {})
{
    RunResult r;
    QProcess p;
    p.setProcessEnvironment(env);
    if (!workingFolder.isEmpty()) p.setWorkingDirectory(workingFolder);
    // A child that reads standard input gets an end of file at once instead of waiting for the
    // timeout.
    p.setStandardInputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    p.start(program, args);
    if (!p.waitForStarted(10000)) return r;
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        // Collects the killed process; what it printed before the kill is still read below.
        p.waitForFinished();
        r.exitCode = -2;
    } else {
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -3;
    }
    r.millis = timer.elapsed();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

QProcessEnvironment QuorvelEnvironment(const QString& home, const QStringList& extraEnvironment)
{
    QDir().mkpath(home + QStringLiteral("/config"));
    QDir().mkpath(home + QStringLiteral("/runtime"));
    // The XDG rules want a runtime folder that its owner alone can use, so group and others get no
    // rights.
    QFile::setPermissions(home + QStringLiteral("/runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/runtime"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // A platform from the caller's environment would open windows nobody closes.
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    // Split at the first "=": "A=b=c" sets A to "b=c". Coming last, an entry can override the
    // values above or bring back a removed variable.
    for (const QString& entry : extraEnvironment) env.insert(entry.section(u'=', 0, 0), entry.section(u'=', 1));
    return env;
}

RunResult RunQuorvel(const QStringList& args, const QString& home, int timeoutMs, const QStringList& extraEnvironment)
{
    return Run(BinaryPath(), args, QuorvelEnvironment(home, extraEnvironment), timeoutMs);
}

RunResult RunQuorvelUnder(const QString& program, const QStringList& programArgs, const QStringList& args,
                          const QString& home, int timeoutMs, const QStringList& extraEnvironment, const QString& binary)
{
    // The wrapper's own arguments come first, then the binary it is to start, then the arguments
    // meant for that binary.
    return Run(program, programArgs + QStringList{binary.isEmpty() ? BinaryPath() : binary} + args,
               QuorvelEnvironment(home, extraEnvironment), timeoutMs);
}

// Each step runs only while ok_ still holds, so one failed copy or permission change stops the
// rest and leaves ok() false.
ReachableBuild::ReachableBuild()
{
    const QFileDevice::Permissions readable = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                              QFileDevice::ReadOther;
    const QFileDevice::Permissions enterable =
        readable | QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    const QString from = QFileInfo(BinaryPath()).absolutePath();
    // The executable finds its modules beside itself, the themes in gfx/ there.
    QStringList files{QStringLiteral("quorvel"), QStringLiteral("libquorvel_draw.so"), QStringLiteral("libquorvel_gui.so"),
                      QStringLiteral("libquorvel_engine.so")};
    for (const QString& theme : QDir(from + QStringLiteral("/gfx")).entryList(QDir::Files)) files << QStringLiteral("gfx/") + theme;
    // QTemporaryDir makes its folder for the owner alone, so it is opened up here. gfx must exist
    // before the loop copies themes into it.
    ok_ = QFile::setPermissions(dir_.path(), enterable) && QDir(dir_.path()).mkdir(QStringLiteral("gfx")) &&
          QFile::setPermissions(dir_.file(QStringLiteral("gfx")), enterable);
    for (const QString& name : files) {
        ok_ = ok_ && QFile::copy(from + u'/' + name, dir_.file(name)) &&
              QFile::setPermissions(dir_.file(name), name == QLatin1String("quorvel") ? enterable : readable);
    }
    // Useless below a folder that others cannot enter (a private TMPDIR).
    for (QDir up(dir_.path()); ok_ && up.cdUp();) ok_ = QFileInfo(up.path()).permission(QFileDevice::ExeOther);
}

RunResult RunBatch(const QStringList& args, const QString& home, const QString& workingFolder, int timeoutMs,
                   const QStringList& extraEnvironment)
{
    return Run(BatchBinaryPath(), args, QuorvelEnvironment(home, extraEnvironment), timeoutMs, workingFolder);
}

RunResult RunProgram(const QString& program, const QStringList& args, int timeoutMs)
{
    // The default result keeps exitCode -1, the same as for a program that did not start.
    if (program.isEmpty()) return {};
    // Unlike the quorvel launchers, this passes on the caller's environment unchanged.
    return Run(program, args, QProcessEnvironment::systemEnvironment(), timeoutMs);
}

QString PngSuite(const QString& name) { return QStringLiteral(QUORVEL_PNGSUITE) + u'/' + name; }
QString BinaryPath() { return QStringLiteral(QUORVEL_BINARY); }
QString BatchBinaryPath() { return QStringLiteral(QUORVEL_BATCH_BINARY); }
QString SourceDir() { return QStringLiteral(QUORVEL_SOURCE_DIR); }

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
}

QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened and an empty one give the same empty result.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList FilesIn(const QString& folder)
{
    // Subfolders are listed too, so a comparison with an exact list also notices a stray folder.
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    return names;
}

}  // namespace quorvel::test

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace quorvel::test {

// Little-endian, as DDS stores its numbers: 7C 00 00 00 gives 124. The uint8_t casts stop a byte
// of 0x80 or more from being sign-extended into the higher ones. The caller makes sure that at + 3
// lies inside the data.
static uint32_t Le32(const QByteArray& b, int at)
{
    return uint32_t(uint8_t(b[at])) | (uint32_t(uint8_t(b[at + 1])) << 8) | (uint32_t(uint8_t(b[at + 2])) << 16) |
           (uint32_t(uint8_t(b[at + 3])) << 24);
}

QString DdsProblems(const QByteArray& dds, int expectedWidth, int expectedHeight, int expectedLevels)
{
    // 4 bytes of magic and a 124-byte header; past this check the fixed offsets below, up to 111,
    // are in range.
    if (dds.size() < 128) return QStringLiteral("shorter than a header");
    if (!dds.startsWith("DDS ")) return QStringLiteral("no magic");
    if (Le32(dds, 4) != 124) return QStringLiteral("header size");
    const uint32_t flags = Le32(dds, 8);
    const uint32_t height = Le32(dds, 12), width = Le32(dds, 16);
    const uint32_t linear = Le32(dds, 20), mips = Le32(dds, 28);
    if (Le32(dds, 76) != 32) return QStringLiteral("pixel format size");
    const uint32_t pfFlags = Le32(dds, 80);
    const QByteArray fourcc = dds.mid(84, 4);
    const uint32_t caps = Le32(dds, 108);
    int blockBytes = 0;  // 0: uncompressed, 4 bytes a pixel
    qint64 headerBytes = 128;
    // The FourCC flag: the format is named by four characters, or by a DXGI number in the extra
    // header when they are "DX10".
    if (pfFlags & 0x4u) {
        if (fourcc == "DXT1" || fourcc == "ATI1") blockBytes = 8;
        else if (fourcc == "DXT3" || fourcc == "DXT5" || fourcc == "ATI2") blockBytes = 16;
        else if (fourcc == "DX10") {
            if (dds.size() < 148) return QStringLiteral("shorter than a DX10 header");
            headerBytes = 148;
            const uint32_t dxgi = Le32(dds, 128);
            // The DX10 fields must describe one plain 2D texture: dimension 3, no misc flags, an
            // array size of 1 and no alpha mode.
            if (Le32(dds, 132) != 3 || Le32(dds, 136) != 0 || Le32(dds, 140) != 1 || Le32(dds, 144) != 0)
                return QStringLiteral("DX10 fields");
            // 8 bytes a block for BC1 and BC4, 16 for BC2, BC3, BC5 and BC7; 28 and 29 are
            // uncompressed RGBA.
            switch (dxgi) {
            case 71: case 72: case 80: blockBytes = 8; break;
            case 74: case 75: case 77: case 78: case 83: case 98: case 99: blockBytes = 16; break;
            case 28: case 29: blockBytes = 0; break;
            default: return QStringLiteral("DXGI format %1").arg(dxgi);
            }
        } else {
            return QStringLiteral("FourCC ") + QString::fromLatin1(fourcc);
        }
        // CAPS, HEIGHT, WIDTH, PIXELFORMAT, MIPMAPCOUNT, and LINEARSIZE for blocks or PITCH for pixels
        const uint32_t want = blockBytes ? 0xA1007u : 0x2100Fu;
        // Extra flags are accepted; only missing ones are reported.
        if ((flags & want) != want) return QStringLiteral("header flags %1").arg(flags, 0, 16);
    } else {
        // 32-bit BGRA with its masks, pitch instead of a linear size.
        if (pfFlags != 0x41u || Le32(dds, 88) != 32 || Le32(dds, 92) != 0xFF0000u || Le32(dds, 96) != 0xFF00u ||
            Le32(dds, 100) != 0xFFu || Le32(dds, 104) != 0xFF000000u)
            return QStringLiteral("pixel format %1").arg(pfFlags, 0, 16);
        if ((flags & 0x2100Fu) != 0x2100Fu || (flags & 0x80000u)) return QStringLiteral("header flags %1").arg(flags, 0, 16);
    }
    if (int(width) != expectedWidth || int(height) != expectedHeight)
        return QStringLiteral("size %1x%2").arg(width).arg(height);
    uint32_t levels = 1;
    // A full chain halves the longer side down to 1: 16x4 goes through 16, 8, 4, 2, 1 and so has 5
    // levels.
    for (uint32_t m = std::max(width, height); m > 1; m >>= 1) ++levels;
    if (expectedLevels > 0) levels = static_cast<uint32_t>(expectedLevels);
    if (mips != levels) return QStringLiteral("mip count %1, want %2").arg(mips).arg(levels);
    // A chain needs the complex, texture and mipmap bits; a single level needs just the texture
    // bit checked next.
    if (levels > 1 && (caps & 0x401008u) != 0x401008u) return QStringLiteral("caps %1").arg(caps, 0, 16);
    if (!(caps & 0x1000u)) return QStringLiteral("no texture cap");
    // Blocks cover 4x4 pixels and partial ones count whole: 5x5 pixels at 8 bytes a block take 2 *
    // 2 * 8 = 32 bytes.
    auto levelBytes = [&](uint32_t w, uint32_t h) {
        if (blockBytes == 0) return qint64(w) * h * 4;
        return qint64(std::max(1u, (w + 3) / 4)) * std::max(1u, (h + 3) / 4) * blockBytes;
    };
    // The same header field holds the bytes of one row for pixels, but those of the whole first
    // level for blocks.
    const qint64 first = blockBytes == 0 ? qint64(width) * 4 : levelBytes(width, height);
    if (linear != first) return QStringLiteral("%1 %2").arg(blockBytes ? "linear size" : "pitch").arg(linear);
    qint64 total = 0;
    // Sides halve rounding down and stay at 1 once there. A full 4x4 DXT1 chain has levels of 4, 2
    // and 1 pixels, one 8-byte block each: 24 bytes after the header.
    for (uint32_t i = 0, w = width, h = height; i < levels; ++i) {
        total += levelBytes(w, h);
        w = std::max(1u, w / 2);
        h = std::max(1u, h / 2);
    }
    // An exact match, so trailing bytes are reported just like missing ones.
    if (dds.size() != headerBytes + total)
        return QStringLiteral("data length %1, want %2").arg(dds.size() - headerBytes).arg(total);
    return {};
}

DdsProbe ProbeDds(const QString& dds, const QString& sourcePng, const QList<QPoint>& points)
{
    // The script takes the DDS, then the optional source picture, then the points as "x,y".
    QStringList args{SourceDir() + QStringLiteral("/tests/support/dds_probe.py"), dds};
    if (!sourcePng.isEmpty()) args << sourcePng;
    for (const QPoint& p : points) args << QStringLiteral("%1,%2").arg(p.x()).arg(p.y());
    const RunResult r = RunProgram(QStringLiteral("/usr/bin/python3"), args);
    DdsProbe probe;
    if (r.exitCode != 0) return probe;
    const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8()).object();
    // Output that is not a JSON object parses to an empty one, so ok stays false even after exit
    // code 0.
    probe.ok = !o.isEmpty();
    probe.width = o.value(QStringLiteral("width")).toInt();
    probe.height = o.value(QStringLiteral("height")).toInt();
    probe.mean = o.value(QStringLiteral("mean")).toDouble();
    // Without a psnr value in the answer the result is -1, the same as the default in DdsProbe.
    probe.psnr = o.value(QStringLiteral("psnr")).toDouble(-1);
    for (const QJsonValue& px : o.value(QStringLiteral("pixels")).toArray()) {
        QList<int> rgba;
        for (const QJsonValue& v : px.toArray()) rgba << v.toInt();
        probe.pixels << rgba;
    }
    return probe;
}

}  // namespace quorvel::test

namespace quorvel::test {

bool DecodeDdsToPng(const QString& dds, const QString& png)
{
    // A picture left from an earlier call would otherwise pass the exists() check below.
    QFile::remove(png);
    const RunResult r = RunProgram(QStringLiteral("/usr/bin/python3"),
                                   {QStringLiteral("-c"),
                                    QStringLiteral("import sys\nfrom PIL import Image\n"
                                                   "Image.open(sys.argv[1]).convert('RGBA').save(sys.argv[2])"),
                                    dds, png});
    return r.exitCode == 0 && QFile::exists(png);
}

}  // namespace quorvel::test
