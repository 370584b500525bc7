// The console face under conditions an attacker or an unlucky user makes:
// files that are no files, names that are no UTF-8, limits on threads and file
// sizes, a module in the wrong place, signals at the prompt.

#include "test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>

#include <iostream>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace quorvel::test;

namespace {

const QString kConverted = QStringLiteral("Files converted: 1 of 1");
const QString kNotConverted = QStringLiteral("Conversion stopped");

QString SmallPng(const QString& path, int width = 64, int height = 48)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image.setPixel(x, y, qRgb(x * 4, y * 5, (x ^ y) & 0xff));
    image.save(path, "PNG");
    return path;
}

QString LastLine(const RunResult& r)
{
    return r.out.trimmed().split(u'\n').last();
}

// A file whose name is these bytes, holding a PNG.
void WritePngAtBytes(const QByteArray& path, const QString& scratch)
{
    SmallPng(scratch);
    ASSERT_EQ(::rename(QFile::encodeName(scratch).constData(), path.constData()), 0);
}

}  // namespace

TEST(ConsoleHostile, ProfileThatIsNoRegularFileOrTooLargeIsRefusedAtOnce)
{
    TempDir home, work;
    const QString input = SmallPng(work.file(QStringLiteral("a.png")));
    const QString fifo = work.file(QStringLiteral("fifo.ini"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Sparse files: no disk space, but sizes that would have been read whole.
    const QString huge = work.file(QStringLiteral("huge.ini"));
    const QString overCap = work.file(QStringLiteral("over.ini"));
    for (const auto& [path, size] : {std::pair{huge, qint64{30} << 30}, std::pair{overCap, (qint64{64} << 20) + 1}}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(size)) << path.toStdString();
    }
    for (const QString& profile : {QStringLiteral("/dev/zero"), fifo, huge, overCap, work.path()}) {
        SCOPED_TRACE(profile.toStdString());
        const RunResult r = RunQuorvel({QStringLiteral("-i"), input, QStringLiteral("-o"), work.path(),
                                        QStringLiteral("--profile=") + profile},
                                       home.path(), 60000);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(LastLine(r), QStringLiteral("Error: Invalid profile file")) << r.out.toStdString();
    }
    EXPECT_FALSE(QFile::exists(work.file(QStringLiteral("a.dds"))));
}

TEST(ConsoleHostile, ProfileOfManyKeysIsReadWhole)
{
    TempDir home, work;
    const QString input = SmallPng(work.file(QStringLiteral("a.png")));
    QByteArray profile = "[CLI]\n";
    for (int i = 0; i < 100000; ++i) profile += "--no-such-key-" + QByteArray::number(i) + " = " + QByteArray::number(i) + "\n";
    profile += "--width = 32\n--height = 16\n";
    const QString path = work.file(QStringLiteral("many.ini"));
    WriteFile(path, profile);
    const RunResult r = RunQuorvel({QStringLiteral("-i"), input, QStringLiteral("-o"), work.path(),
                                    QStringLiteral("--profile=") + path},
                                   home.path());
    EXPECT_EQ(LastLine(r), kConverted) << r.out.toStdString();
    EXPECT_EQ(DdsProblems(ReadFile(work.file(QStringLiteral("a.dds"))), 32, 16), QString());
}

TEST(ConsoleHostile, NameThatIsNoUtf8NeverReachesALookAlike)
{
    TempDir home, work;
    const QByteArray dir = QFile::encodeName(work.path());
    // QTemporaryDir decodes names lossily and cannot remove these two itself.
    struct RemoveRawNames {
        QByteArray file, folder;
        ~RemoveRawNames() { ::unlink(file.constData()); ::rmdir(folder.constData()); }
    } cleanup{dir + "/a\xFF.png", dir + "/out\xFF"};
    // "\xff" is no UTF-8; decoded lossily it becomes U+FFFD, whose UTF-8 is EF BF BD.
    WritePngAtBytes(dir + "/a\xEF\xBF\xBD.png", work.file(QStringLiteral("s1.png")));
    WritePngAtBytes(dir + "/a\xFF.png", work.file(QStringLiteral("s2.png")));
    ASSERT_EQ(::mkdir(dir + "/out\xEF\xBF\xBD", 0755), 0);
    ASSERT_EQ(::mkdir(dir + "/out\xFF", 0755), 0);
    ASSERT_EQ(::mkdir(dir + "/plain", 0755), 0);

    // The reason on stderr: the name, shown with U+FFFD, is no UTF-8 (never "No such file or directory").
    const QString shown = work.path() + QStringLiteral("/%1: the name is not UTF-8\n");
    struct Case { const char* input; const char* output; const char* mask; const char* last; QString err; };
    const Case cases[] = {
        {"a\\377.png", "plain", "%%filename%%.%%ext%%", "Error: Invalid input file",
         QStringLiteral("quorvel: ") + shown.arg(QStringLiteral("a\uFFFD.png"))},
        {"a\\357\\277\\275.png", "out\\377", "%%filename%%.%%ext%%", "Error: Invalid output folder", QString()},
        // An output name that cannot be carried is a failed save, with nothing left behind.
        {"a\\357\\277\\275.png", "plain", "b\\377.%%ext%%", "Conversion stopped",
         QStringLiteral("quorvel: %1/a\uFFFD.png: cannot write ").arg(work.path()) + shown.arg(QStringLiteral("plain/b\uFFFD.dds"))},
    };
    const QList<QByteArray> folders = {dir, dir + "/plain", dir + "/out\xEF\xBF\xBD", dir + "/out\xFF"};
    QList<QStringList> before;
    for (const QByteArray& folder : folders) before << FilesIn(QFile::decodeName(folder));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        // The shell's printf builds the raw bytes; QProcess would encode them as UTF-8.
        const QString script = QStringLiteral("exec \"$0\" -i \"$QV_DIR/$(printf '%1')\" -o \"$QV_DIR/$(printf '%2')\" "
                                              "--filename-mask=\"$(printf '%3')\"")
                                   .arg(QLatin1String(c.input), QLatin1String(c.output), QLatin1String(c.mask));
        const RunResult r = RunQuorvelUnder(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script}, {}, home.path(),
                                            60000, {QStringLiteral("QV_DIR=") + work.path()});
        EXPECT_EQ(LastLine(r), QLatin1String(c.last)) << r.out.toStdString();
        EXPECT_EQ(r.err, c.err);
    }
    // Nothing was written anywhere: not beside the inputs, not in any folder.
    for (qsizetype i = 0; i < folders.size(); ++i) EXPECT_EQ(FilesIn(QFile::decodeName(folders[i])), before[i]) << i;

    // A valid name beyond ASCII still converts, into a folder named beyond ASCII.
    const QString photo = work.file(QStringLiteral("Bild äöü.png"));
    SmallPng(photo);
    QDir().mkpath(work.file(QStringLiteral("Ausgabe ß")));
    const RunResult ok = RunQuorvel({QStringLiteral("-i"), photo, QStringLiteral("-o"), work.file(QStringLiteral("Ausgabe ß"))}, home.path());
    EXPECT_EQ(LastLine(ok), kConverted) << ok.out.toStdString();
    EXPECT_TRUE(QFile::exists(work.file(QStringLiteral("Ausgabe ß/Bild äöü.dds"))));
}

TEST(ConsoleHostile, FileSizeLimitFailsTheSaveAndKeepsTheOldOutput)
{
    TempDir home, work;
    const QString input = SmallPng(work.file(QStringLiteral("a.png")), 256, 256);
    const QString out = work.file(QStringLiteral("out"));
    QDir().mkpath(out);
    const QByteArray old = "the previous good output";
    WriteFile(out + QStringLiteral("/a.dds"), old);
    // The DDS of 256 x 256 with its mipmaps is far beyond 4 KB.
    const RunResult r = RunQuorvelUnder(QStringLiteral("prlimit"), {QStringLiteral("--fsize=4096"), QStringLiteral("--")},
                                        {QStringLiteral("-d"), QStringLiteral("-i"), input, QStringLiteral("-o"), out},
                                        home.path(), 60000);
    ASSERT_NE(r.exitCode, -1) << "prlimit did not start";
    EXPECT_EQ(r.exitCode, 0) << "killed by a signal?";
    EXPECT_TRUE(r.out.split(u'\n').contains(QStringLiteral("Not OK"))) << r.out.toStdString();
    EXPECT_EQ(LastLine(r), kNotConverted);
    EXPECT_EQ(FilesIn(out), QStringList{QStringLiteral("a.dds")});
    EXPECT_EQ(ReadFile(out + QStringLiteral("/a.dds")), old);

    // Without the limit the same run replaces it.
    const RunResult ok = RunQuorvel({QStringLiteral("-i"), input, QStringLiteral("-o"), out}, home.path());
    EXPECT_EQ(LastLine(ok), kConverted);
    EXPECT_EQ(FilesIn(out), QStringList{QStringLiteral("a.dds")});
    EXPECT_EQ(DdsProblems(ReadFile(out + QStringLiteral("/a.dds")), 256, 256), QString());
}

TEST(ConsoleHostile, DrawingModuleIsLoadedOnlyFromTheProgramsOwnFolder)
{
    TempDir home, work;
    const QString input = SmallPng(work.file(QStringLiteral("a.png")));
    const QString module = QFileInfo(BinaryPath()).absolutePath() + QStringLiteral("/libquorvel_draw.so");
    ASSERT_TRUE(QFile::exists(module));
    // A copy of the program without its module, and a folder that holds one.
    const QString bare = work.file(QStringLiteral("bare"));
    const QString lure = work.file(QStringLiteral("lure"));
    const QString whole = work.file(QStringLiteral("whole"));
    for (const QString& d : {bare, lure, whole}) QDir().mkpath(d);
    ASSERT_TRUE(QFile::copy(BinaryPath(), bare + QStringLiteral("/quorvel")));
    ASSERT_TRUE(QFile::copy(BinaryPath(), whole + QStringLiteral("/quorvel")));
    ASSERT_TRUE(QFile::copy(module, lure + QStringLiteral("/libquorvel_draw.so")));
    ASSERT_TRUE(QFile::copy(module, whole + QStringLiteral("/libquorvel_draw.so")));
    // The whole program converts with its engine beside it.
    ASSERT_TRUE(QFile::copy(QFileInfo(BinaryPath()).absolutePath() + QStringLiteral("/libquorvel_engine.so"),
                            whole + QStringLiteral("/libquorvel_engine.so")));
    for (const QString& exe : {bare + QStringLiteral("/quorvel"), whole + QStringLiteral("/quorvel")})
        QFile::setPermissions(exe, QFile::permissions(exe) | QFileDevice::ExeOwner);

    const QStringList frame = {QStringLiteral("-i"), input, QStringLiteral("-o"), work.path(), QStringLiteral("--fr-solid-left=4")};
    struct Case { const char* script; bool hideProc; const char* last; };
    const Case cases[] = {
        // The module in the current folder is never taken.
        {"cd \"$QV_LURE\" && exec \"$QV_BARE/quorvel\" \"$@\"", false, "Error: Frame and watermark drawing unavailable"},
        {"cd \"$QV_LURE\" && exec \"$QV_WHOLE/quorvel\" \"$@\"", false, "Files converted: 1 of 1"},
        // Without /proc the program's folder comes from its absolute start name...
        {"cd \"$QV_LURE\" && exec \"$QV_BARE/quorvel\" \"$@\"", true, "Error: Frame and watermark drawing unavailable"},
        {"cd \"$QV_LURE\" && exec \"$QV_WHOLE/quorvel\" \"$@\"", true, "Files converted: 1 of 1"},
        // ...and a relative one names no folder, even where the module lies beside it.
        {"cd \"$QV_WHOLE\" && exec ./quorvel \"$@\"", true, "Error: Frame and watermark drawing unavailable"},
    };
    const QStringList env = {QStringLiteral("QV_LURE=") + lure, QStringLiteral("QV_BARE=") + bare,
                             QStringLiteral("QV_WHOLE=") + whole};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        QFile::remove(work.file(QStringLiteral("a.dds")));
        RunResult r;
#if defined(__SANITIZE_ADDRESS__)
        // The sanitizer runtime itself needs /proc to start.
        if (c.hideProc) {
            std::cout << "note: no /proc cases in a sanitizer build" << std::endl;
            continue;
        }
#endif
        if (c.hideProc) {
            // A mount namespace of our own with an empty /proc (needs root).
            const QString script = QStringLiteral("mount -t tmpfs none /proc || exit 97; ") + QLatin1String(c.script);
            r = RunQuorvelUnder(QStringLiteral("unshare"), {QStringLiteral("-m"), QStringLiteral("/bin/sh"), QStringLiteral("-c"), script},
                                frame, home.path(), 60000, env);
            if (r.exitCode != 0 && r.out.isEmpty()) {
                std::cout << "note: /proc cases left out, cannot hide /proc here (needs root): " << r.err.toStdString() << std::endl;
                continue;
            }
        } else {
            r = RunQuorvelUnder(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QLatin1String(c.script)}, frame, home.path(), 60000, env);
        }
        EXPECT_EQ(LastLine(r), QLatin1String(c.last)) << r.out.toStdString() << r.err.toStdString();
        const bool converted = QLatin1String(c.last) == kConverted;
        EXPECT_EQ(QFile::exists(work.file(QStringLiteral("a.dds"))), converted);
        // The reason is named by the program, also when its own path is unknown.
        if (!converted) {
            EXPECT_TRUE(r.err.startsWith(QStringLiteral("quorvel: cannot load libquorvel_draw.so: "))) << r.err.toStdString();
        }
    }
}

// A module cut short maps pages the file does not hold; touching them was a
// SIGBUS with nothing said. Each must be one line, the run going on without it.
TEST(ConsoleHostile, DamagedModuleIsOneLineNeverASignal)
{
    TempDir home, work;
    const QString input = SmallPng(work.file(QStringLiteral("a.png")));
    const QString built = QFileInfo(BinaryPath()).absolutePath();
    struct Case { const char* module; QStringList args; qint64 keep; const char* last; };
    const QStringList drawing = {QStringLiteral("-i"), input, QStringLiteral("-o"), work.path(), QStringLiteral("--wm-text=Mark")};
    const QStringList plain = {QStringLiteral("-i"), input, QStringLiteral("-o"), work.path()};
    const char* noDrawing = "Error: Frame and watermark drawing unavailable";
    const char* noEngine = "Error: Conversion engine unavailable";
    const Case cases[] = {
        {"libquorvel_draw.so", drawing, 4096, noDrawing},
        {"libquorvel_draw.so", drawing, -1, noDrawing},  // all but the last byte
        {"libquorvel_draw.so", drawing, 64, noDrawing},  // the ELF header alone
        {"libquorvel_gui.so", {}, 4096, nullptr},     // the window start
        {"libquorvel_gui.so", {}, -1, nullptr},
        {"libquorvel_engine.so", plain, 4096, noEngine},  // the first conversion
        {"libquorvel_engine.so", plain, -1, noEngine},
        {"libquorvel_engine.so", plain, 64, noEngine},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.module) + " " + std::to_string(c.keep));
        const QString folder = work.file(QStringLiteral("copy%1").arg(n++));
        QDir().mkpath(folder);
        const QString exe = folder + QStringLiteral("/quorvel");
        ASSERT_TRUE(QFile::copy(BinaryPath(), exe));
        QFile::setPermissions(exe, QFile::permissions(exe) | QFileDevice::ExeOwner);
        const QByteArray whole = ReadFile(built + u'/' + QLatin1String(c.module));
        ASSERT_GT(whole.size(), 8192);
        WriteFile(folder + u'/' + QLatin1String(c.module), whole.first(c.keep < 0 ? whole.size() - 1 : c.keep));

        QProcess process;
        process.setProcessEnvironment(QuorvelEnvironment(home.path(), {QStringLiteral("QT_QPA_PLATFORM=offscreen")}));
        process.start(exe, c.args);
        ASSERT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        const QString err = QString::fromUtf8(process.readAllStandardError());
        EXPECT_TRUE(err.startsWith(QStringLiteral("quorvel: cannot load ") + QLatin1String(c.module) + QStringLiteral(": ")))
            << err.toStdString();
        EXPECT_EQ(err.count(u'\n'), 1) << err.toStdString();
        if (c.last) {
            EXPECT_TRUE(QString::fromUtf8(process.readAllStandardOutput()).trimmed().endsWith(QLatin1String(c.last)));
            EXPECT_FALSE(QFile::exists(work.file(QStringLiteral("a.dds"))));
        }
    }
}

TEST(ConsoleHostile, ThreadLimitEndsTheDrawingEitherWay)
{
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run as an unprivileged user with a thread limit";
    TempDir home, work;
    // The unprivileged user must reach every folder the run uses, the program's too.
    const ReachableBuild build;
    ASSERT_TRUE(build.ok());
    for (const QString& d : {home.path(), work.path()}) ::chmod(QFile::encodeName(d).constData(), 0777);
    const QString runtime = home.file(QStringLiteral("nobody-runtime"));
    QDir().mkpath(runtime);
    ASSERT_EQ(::chown(QFile::encodeName(runtime).constData(), 65534, 65534), 0);
    const QString input = SmallPng(work.file(QStringLiteral("a.png")), 512, 512);
    ::chmod(QFile::encodeName(input).constData(), 0644);

    const QStringList limits[] = {
        {QStringLiteral("--fr-solid-left=20")},
        {QStringLiteral("--wm-text=Mark"), QStringLiteral("--wm-font=Liberation Sans"), QStringLiteral("--wm-font-size=30"),
         QStringLiteral("--wm-text-antialiasing")},
    };
    for (int threads : {1, 2, 3, 64}) {
        for (const QStringList& drawing : limits) {
            SCOPED_TRACE(std::to_string(threads) + " " + drawing.join(u' ').toStdString());
            QFile::remove(work.file(QStringLiteral("a.dds")));
            const RunResult r = RunQuorvelUnder(
                QStringLiteral("setpriv"),
                {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups"),
                 QStringLiteral("prlimit"), QStringLiteral("--nproc=") + QString::number(threads), QStringLiteral("--")},
                QStringList{QStringLiteral("-i"), input, QStringLiteral("-o"), work.path()} + drawing, home.path(), 60000,
                // LeakSanitizer needs a thread of its own at exit, which the limit may refuse.
                {QStringLiteral("XDG_RUNTIME_DIR=") + runtime, QStringLiteral("ASAN_OPTIONS=detect_leaks=0")}, build.binary());
            ASSERT_NE(r.exitCode, -1) << "setpriv did not start";
            ASSERT_NE(r.exitCode, -2) << "hung: " << r.out.toStdString();
            EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
            const QString last = LastLine(r);
            EXPECT_TRUE(last == kConverted || last == kNotConverted) << r.out.toStdString();
            // Converted means a whole texture; not converted means nothing left.
            if (last == kConverted) EXPECT_EQ(DdsProblems(ReadFile(work.file(QStringLiteral("a.dds"))), 512, 512), QString());
            else EXPECT_EQ(FilesIn(work.path()), QStringList{QStringLiteral("a.png")});
            // Plenty of threads: the drawing is done.
            if (threads == 64) {
                EXPECT_EQ(last, kConverted);
            }
        }
    }
}

TEST(ConsoleHostile, SignalAtThePausePromptRestoresTheTerminal)
{
    TempDir home, work;
    // A pseudo-terminal: wait until the program has switched it to raw mode at
    // the prompt, send the signal, then read the modes the terminal was left in.
    const QString script = QStringLiteral(R"PY(
import os, pty, select, signal, sys, termios, time
sig = getattr(signal, sys.argv[1])
pid, fd = pty.fork()
if pid == 0:
    os.execv(sys.argv[2], sys.argv[2:])
out = b''
deadline = time.time() + 60
def raw():
    return not (termios.tcgetattr(fd)[3] & termios.ICANON)
while time.time() < deadline and not (b'Press any key' in out and raw()):
    ready, _, _ = select.select([fd], [], [], 0.05)
    if ready:
        try:
            out += os.read(fd, 4096)
        except OSError:
            break
if not raw():
    print('never-raw')
    sys.exit(0)
os.kill(pid, sig)
os.waitpid(pid, 0)
lflag = termios.tcgetattr(fd)[3]
print(('echo' if lflag & termios.ECHO else 'noecho') + ' ' + ('canonical' if lflag & termios.ICANON else 'raw'))
)PY");
    for (const char* signal : {"SIGINT", "SIGTERM"}) {
        SCOPED_TRACE(signal);
        const RunResult r = RunQuorvelUnder(QStringLiteral("/usr/bin/python3"),
                                            {QStringLiteral("-c"), script, QLatin1String(signal)},
                                            {QStringLiteral("-p"), QStringLiteral("-i"), work.file(QStringLiteral("missing.png"))},
                                            home.path(), 90000);
        EXPECT_EQ(r.out.trimmed(), QStringLiteral("echo canonical")) << r.err.toStdString();
    }
}
