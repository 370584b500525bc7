#pragma once
// Shared helpers for tests: temporary folders, running the binary, small images.

#include <QByteArray>
#include <QString>
#include <QList>
#include <QPoint>
#include <QProcessEnvironment>
#include <QStringList>
#include <string>

namespace quorvel::test {

// A fresh folder that is removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const QString& path() const { return path_; }
    QString file(const QString& name) const { return path_ + u'/' + name; }
private:
    QString path_;
};

struct RunResult {
    int exitCode = -1;
    QString out;   // standard output, UTF-8 decoded
    QString err;
    qint64 millis = 0;
};

// Runs the built quorvel with its own HOME, XDG_CONFIG_HOME and XDG_RUNTIME_DIR
// (below `home`), so parallel runs never meet the single-instance guard.
RunResult RunQuorvel(const QStringList& args, const QString& home, int timeoutMs = 120000,
                     const QStringList& extraEnvironment = {});  // "NAME=value" entries
// The same, started through another program: `program programArgs quorvel args`
// (prlimit, setpriv, a shell that builds arguments from raw bytes); `binary`
// replaces the built quorvel (a ReachableBuild's).
RunResult RunQuorvelUnder(const QString& program, const QStringList& programArgs, const QStringList& args,
                          const QString& home, int timeoutMs = 120000, const QStringList& extraEnvironment = {},
                          const QString& binary = {});
// A copy of the built quorvel with the modules and themes it loads, in a folder
// every user can enter. A test that runs quorvel as another user runs this copy:
// that user cannot reach the build itself when the checkout lies in a folder
// only its owner may enter (a 0700 home, a folder made by mktemp -d).
class ReachableBuild {
public:
    ReachableBuild();
    bool ok() const { return ok_; }  // false when something could not be copied or reached
    QString binary() const { return dir_.file(QStringLiteral("quorvel")); }
private:
    TempDir dir_;
    bool ok_ = false;
};
// The same surroundings for the batch converter, started in workingFolder.
RunResult RunBatch(const QStringList& args, const QString& home, const QString& workingFolder, int timeoutMs = 300000,
                   const QStringList& extraEnvironment = {});
// The environment both get: HOME, XDG_CONFIG_HOME, XDG_RUNTIME_DIR below `home`;
// no display, no Qt platform.
QProcessEnvironment QuorvelEnvironment(const QString& home, const QStringList& extraEnvironment = {});
// Runs any program; empty program name returns exitCode -1.
RunResult RunProgram(const QString& program, const QStringList& args, int timeoutMs = 120000);

QString PngSuite(const QString& name);  // path into the shared corpus
QString BinaryPath();
QString BatchBinaryPath();
QString SourceDir();

void WriteFile(const QString& path, const QByteArray& bytes);
QByteArray ReadFile(const QString& path);
QStringList FilesIn(const QString& folder);  // names, sorted, hidden files included

}  // namespace quorvel::test

namespace quorvel::test {

// Strict structural check of a mip-mapped DDS (legacy FourCC, DX10 or 32-bit
// BGRA) of the full chain or `expectedLevels` levels: empty when the file is
// sound, else what is wrong with it.
QString DdsProblems(const QByteArray& dds, int expectedWidth, int expectedHeight, int expectedLevels = 0);

struct DdsProbe {
    bool ok = false;
    int width = 0;
    int height = 0;
    double mean = 0;
    double psnr = -1;
    QList<QList<int>> pixels;  // RGBA per requested point
};
// Decodes with Pillow (an independent reader).
DdsProbe ProbeDds(const QString& dds, const QString& sourcePng = {}, const QList<QPoint>& points = {});

}  // namespace quorvel::test

namespace quorvel::test {

// Pillow decodes the DDS and writes its pixels as an RGBA PNG; false when it cannot.
bool DecodeDdsToPng(const QString& dds, const QString& png);

}  // namespace quorvel::test
