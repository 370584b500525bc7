// Starts of the binary that lead to the window face, without a display and
// on Qt's offscreen platform.

#include "console_fixture.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

using namespace quorvel::test;

namespace {

class WindowFace : public ConsoleFixture {
protected:
    QString DataFolder() const { return home.path() + QStringLiteral("/config/Tavrolin/quorvel"); }
    QString ConfigFile() const { return DataFolder() + QStringLiteral("/config.ini"); }
    RunResult Offscreen(const QStringList& args)
    {
        return RunQuorvel(args, home.path(), 60000, {QStringLiteral("QT_QPA_PLATFORM=offscreen")});
    }
};

// Polls for a condition up to a time limit.
template <typename Condition>
bool WaitFor(Condition condition, int millis = 20000)
{
    QDeadlineTimer deadline(millis);
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        QThread::msleep(10);
    }
    return true;
}

}  // namespace

TEST_F(WindowFace, NoDisplayIsOneLineAndExitCodeZero)
{
    const RunResult r = Run({});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, QString());
    EXPECT_EQ(r.err, QStringLiteral("quorvel: cannot open the window: no display (DISPLAY is not set)\n"));
    EXPECT_FALSE(QFileInfo::exists(ConfigFile()));
}

TEST_F(WindowFace, UnreachableDisplayIsOneLineAndExitCodeZero)
{
    // Options that ask nothing of the console lead to the window too.
    const RunResult r = RunQuorvel({QStringLiteral("-q")}, home.path(), 60000, {QStringLiteral("DISPLAY=:9987")});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, QString());
    EXPECT_EQ(r.err, QStringLiteral("quorvel: cannot open the window: no display could be opened (DISPLAY=:9987)\n"));
}

TEST_F(WindowFace, APlatformThatDoesNotStartSaysWhyAndExitCodeZero)
{
    // Not a refused display: the one line would mislead, so Qt's reason follows it.
    const RunResult r =
        RunQuorvel({}, home.path(), 60000, {QStringLiteral("QT_QPA_PLATFORM=quorvel-no-such-platform")});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, QString());
    EXPECT_TRUE(r.err.startsWith(QStringLiteral("quorvel: cannot open the window: the window system did not start:\n")))
        << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("quorvel-no-such-platform"))) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains(QStringLiteral("no display could be opened"))) << r.err.toStdString();
}

TEST_F(WindowFace, ScreenshotModeWritesTwoPicturesOrNothing)
{
    // A folder that does not exist (also one an option text names) writes nothing.
    const QStringList nothing[] = {
        {QStringLiteral("-T"), work.file(QStringLiteral("missing"))},
        {QStringLiteral("-t"), QStringLiteral("--width=5")},
    };
    for (const QStringList& args : nothing) {
        const RunResult r = Offscreen(args);
        EXPECT_EQ(r.exitCode, 0) << args.join(u' ').toStdString();
        EXPECT_EQ(r.out, QString());
        EXPECT_EQ(r.err, QString());
        EXPECT_FALSE(QFileInfo::exists(ConfigFile())) << "no settings are written";
    }
    EXPECT_FALSE(QFileInfo::exists(work.file(QStringLiteral("missing/quorvel1.jpg"))));

    const QString shots = work.file(QStringLiteral("shots"));
    ASSERT_TRUE(QDir().mkpath(shots));
    const RunResult r = Offscreen({QStringLiteral("-T"), shots});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, QString());
    EXPECT_FALSE(QFileInfo::exists(ConfigFile())) << "no settings are written";
    QImage big(shots + QStringLiteral("/quorvel1.jpg"));
    QImage small(shots + QStringLiteral("/quorvel1x.jpg"));
    ASSERT_FALSE(big.isNull());
    ASSERT_FALSE(small.isNull());
    EXPECT_GE(big.width(), 510);
    EXPECT_GE(big.height(), 260);
    EXPECT_EQ(small.width(), 180);
    EXPECT_EQ(small.height(), qRound(180.0 / (double(big.width()) / big.height())));
    // Nothing but the two pictures: the temporary files are gone.
    EXPECT_EQ(QDir(shots).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

TEST_F(WindowFace, ScreenshotFolderThatIsNoUtf8NeverReachesALookAlike)
{
    const QByteArray dir = QFile::encodeName(work.path());
    // QTemporaryDir decodes names lossily and cannot remove these itself.
    struct RemoveRawNames {
        QByteArray real, lookAlike;
        void Empty(const QByteArray& folder)
        {
            for (const char* name : {"/quorvel1.jpg", "/quorvel1x.jpg"}) ::unlink(folder + name);
            ::rmdir(folder.constData());
        }
        ~RemoveRawNames() { Empty(real); Empty(lookAlike); }
    } cleanup{dir + "/caf\xE9", dir + "/caf\xEF\xBF\xBD"};
    // "\xe9" is no UTF-8; decoded lossily it becomes U+FFFD, whose UTF-8 is EF BF BD.
    ASSERT_EQ(::mkdir(cleanup.real.constData(), 0755), 0);
    ASSERT_EQ(::mkdir(cleanup.lookAlike.constData(), 0755), 0);
    // The shell's printf builds the raw bytes; QProcess would encode them as UTF-8.
    const RunResult r = RunQuorvelUnder(QStringLiteral("/bin/sh"),
                                        {QStringLiteral("-c"), QStringLiteral("exec \"$0\" -T \"$QV_DIR/$(printf 'caf\\351')\"")},
                                        {}, home.path(), 60000,
                                        {QStringLiteral("QV_DIR=") + work.path(), QStringLiteral("QT_QPA_PLATFORM=offscreen")});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, QString());
    EXPECT_EQ(FilesIn(QFile::decodeName(cleanup.lookAlike)), QStringList());
    EXPECT_EQ(FilesIn(QFile::decodeName(cleanup.real)), QStringList());
    EXPECT_FALSE(QFileInfo::exists(ConfigFile())) << "no settings are written";
}

TEST_F(WindowFace, ConsoleStartsNeverLoadTheWindowLibraries)
{
    // The dynamic loader names every library it maps.
    const QStringList starts[] = {
        {QStringLiteral("-v")},
        {QStringLiteral("-h")},
        {QStringLiteral("-q"), QStringLiteral("-i"), SourceDir() + QStringLiteral("/assets/sample.png"), QStringLiteral("-o"), out},
    };
    for (const QStringList& args : starts) {
        const RunResult r = RunQuorvel(args, home.path(), 60000, {QStringLiteral("LD_DEBUG=libs")});
        EXPECT_EQ(r.exitCode, 0);
        ASSERT_TRUE(r.err.contains(QLatin1String("libQt6Core"))) << "LD_DEBUG gave no list";
        for (const char* library : {"libQt6Gui", "libQt6Widgets", "libquorvel_gui", "libquorvel_draw"}) {
            EXPECT_FALSE(r.err.contains(QLatin1String(library))) << library << " for " << args.join(u' ').toStdString();
        }
        // The engine and its image libraries come with the first conversion
        // only; FreeImage and libsquish when a file needs them (ReaderCheckMemo).
        const bool converts = args.contains(QStringLiteral("-i"));
        for (const char* library : {"libquorvel_engine", "libIL", "libdeflate"}) {
            EXPECT_EQ(r.err.contains(QLatin1String(library)), converts) << library << " for " << args.join(u' ').toStdString();
        }
        EXPECT_FALSE(r.err.contains(QLatin1String("libsquish"))) << args.join(u' ').toStdString();
        if (!converts) {
            EXPECT_FALSE(r.err.contains(QLatin1String("libfreeimage"))) << args.join(u' ').toStdString();
        }
    }
}

// The first library the loader searches for the engine module's symbols.
QString FirstInEngineScope(const QString& loaderLog)
{
    const qsizetype at = loaderLog.indexOf(QRegularExpression(QStringLiteral("object=\\S*libquorvel_engine\\.so")));
    if (at < 0) return {};
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("scope 0: (\\S+)")).match(loaderLog, at);
    return m.hasMatch() ? m.captured(1) : QString();
}

TEST_F(WindowFace, EngineLooksUpItsOwnLibrariesFirstUnlessOneIsPreloaded)
{
    const QStringList args = {QStringLiteral("-q"), QStringLiteral("-i"), SourceDir() + QStringLiteral("/assets/sample.png"),
                              QStringLiteral("-o"), out};
    const QString zlib = QStringLiteral("/lib/x86_64-linux-gnu/libz.so.1");
    ASSERT_TRUE(QFileInfo::exists(zlib));
    struct Case {
        bool preload;
        bool ownFirst;
    };
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // The sanitizers' run-times refuse the engine's own order, and a library
    // preloaded before them.
    const Case cases[] = {{false, false}};
#else
    const Case cases[] = {{false, true}, {true, false}};
#endif
    for (const Case& c : cases) {
        QStringList env = {QStringLiteral("LD_DEBUG=scopes")};
        if (c.preload) env << QStringLiteral("LD_PRELOAD=") + zlib;
        const RunResult r = RunQuorvel(args, home.path(), 60000, env);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_TRUE(QFileInfo::exists(out + QStringLiteral("/sample.dds"))) << c.preload;
        const QString first = FirstInEngineScope(r.err);
        ASSERT_FALSE(first.isEmpty()) << "no scope of the engine module in the loader's log";
        EXPECT_EQ(first.endsWith(QLatin1String("/libquorvel_engine.so")), c.ownFirst) << first.toStdString();
        QFile::remove(out + QStringLiteral("/sample.dds"));
    }
}

TEST_F(WindowFace, TerminationSignalsCloseTheWindowAndSaveTheSettings)
{
    for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
        // A home of its own each time: the data folder must be new to tell the run has begun.
        TempDir own;
        const QString dataFolder = own.path() + QStringLiteral("/config/Tavrolin/quorvel");
        QProcess process;
        process.setProcessEnvironment(QuorvelEnvironment(own.path(), {QStringLiteral("QT_QPA_PLATFORM=offscreen")}));
        // "-U" in another position is ignored: this opens the window.
        process.start(BinaryPath(), {QStringLiteral("-q"), QStringLiteral("-U")});
        ASSERT_TRUE(process.waitForStarted());
        // The data folder appears once the window run has begun.
        ASSERT_TRUE(WaitFor([&] { return QFileInfo(dataFolder).isDir(); })) << signal;
        ::kill(static_cast<pid_t>(process.processId()), signal);
        ASSERT_TRUE(process.waitForFinished(20000)) << signal;
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << signal;
        EXPECT_EQ(process.exitCode(), 0) << signal;
        const QByteArray config = ReadFile(dataFolder + QStringLiteral("/config.ini"));
        EXPECT_TRUE(config.startsWith("\xEF\xBB\xBF\r\n")) << signal;
        EXPECT_TRUE(config.contains("[Window]\r\nIsMaximized = 0\r\nWidth = 510\r\nHeight = 260\r\n")) << signal;
    }
}

TEST_F(WindowFace, MissingWindowModuleIsOneLine)
{
    // The executable alone, away from its modules.
    const QString lonely = work.file(QStringLiteral("quorvel"));
    ASSERT_TRUE(QFile::copy(BinaryPath(), lonely));
    QFile::setPermissions(lonely, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    QProcess process;
    process.setProcessEnvironment(QuorvelEnvironment(home.path(), {QStringLiteral("QT_QPA_PLATFORM=offscreen")}));
    process.start(lonely, {});
    ASSERT_TRUE(process.waitForFinished(20000));
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_EQ(process.readAllStandardOutput(), QByteArray());
    EXPECT_EQ(QString::fromUtf8(process.readAllStandardError()),
              QStringLiteral("quorvel: cannot load libquorvel_gui.so: not found beside the program\n"));
    EXPECT_FALSE(QFileInfo::exists(ConfigFile()));
}
