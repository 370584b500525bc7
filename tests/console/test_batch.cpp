// quorvel-batch as scripts meet it: exit codes, relative names, a failing file
// among good ones, the wait for the single-instance lock, parallel xargs runs.

#include "console_fixture.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/file.h>
#include <unistd.h>

using namespace quorvel::test;

namespace {

// Entries of a folder named by raw bytes (QDir would decode the name lossily).
int EntriesAt(const QByteArray& folder)
{
    DIR* d = ::opendir(folder.constData());
    // Keeps a folder that cannot be opened apart from an empty one: a test that expects 0 entries
    // fails if the folder is not there.
    if (!d) return -1;
    int n = 0;
    while (const dirent* e = ::readdir(d)) n += qstrcmp(e->d_name, ".") != 0 && qstrcmp(e->d_name, "..") != 0;
    ::closedir(d);
    return n;
}

// Runs the batch inside the fixture's work folder, so the tests can pass short relative names and
// still check the full paths under work and out. Inputs are made with Good and are square, which
// lets a test tell files apart by their size alone.
class Batch : public ConsoleFixture {
protected:
    RunResult RunIn(const QStringList& args) { return RunBatch(args, home.path(), work.path()); }
    QString Good(const QString& name, int size = 16) { return NoisyPng(work.file(name), size, size, qHash(name)); }
};

TEST_F(Batch, EveryFileConvertsInOneRunWithRelativeNames)
{
    Good(QStringLiteral("a.png"));
    Good(QStringLiteral("pics/b.png"), 32);
    QDir().mkpath(work.file(QStringLiteral("rel")));
    // Names and the output folder are taken against the current directory.
    const RunResult r = RunIn({QStringLiteral("-o"), QStringLiteral("rel"), QStringLiteral("a.png"), QStringLiteral("pics/../pics/b.png")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QString());
    EXPECT_EQ(r.err, QString());
    // Only the last part of an input's name reaches the output: the detour through pics leaves no
    // pics folder in rel.
    EXPECT_EQ(FilesIn(work.file(QStringLiteral("rel"))), (QStringList{QStringLiteral("a.dds"), QStringLiteral("b.dds")}));
    // The inputs differ in size, 16 and 32, so outputs written under each other's names would fail
    // here.
    EXPECT_EQ(DdsProblems(ReadFile(work.file(QStringLiteral("rel/a.dds"))), 16, 16), QString());
    EXPECT_EQ(DdsProblems(ReadFile(work.file(QStringLiteral("rel/b.dds"))), 32, 32), QString());
    // The converter's options apply to every file.
    const RunResult sized = RunIn({QStringLiteral("--width=8"), QStringLiteral("--height=4"), QStringLiteral("-o"), out,
                                   QStringLiteral("-i"), QStringLiteral("a.png"), QStringLiteral("pics/b.png")});
    EXPECT_EQ(sized.exitCode, 0) << sized.err.toStdString();
    // Both sources are square, so a result of 8 by 4 can only come from the two size options.
    EXPECT_EQ(DdsProblems(ReadFile(out + QStringLiteral("/a.dds")), 8, 4), QString());
    EXPECT_EQ(DdsProblems(ReadFile(out + QStringLiteral("/b.dds")), 8, 4), QString());
    // The drawing steps come from the module the batch loads, as the converter's do.
    TempDir framed;
    const RunResult f = RunIn({QStringLiteral("-o"), framed.path(), QStringLiteral("--fr-solid-left=4"),
                               QStringLiteral("--fr-solid-left-color=FF0000"), QStringLiteral("a.png")});
    EXPECT_EQ(f.exitCode, 0) << f.err.toStdString();
    // The frame covers x 0 to 3 on the left, so both points lie inside it, halfway down the 16
    // pixel picture.
    const DdsProbe probe = ProbeDds(framed.file(QStringLiteral("a.dds")), {}, {QPoint(0, 8), QPoint(1, 8)});
    ASSERT_TRUE(probe.ok);
    // FF0000 is red 255 with no green or blue; the bounds leave room for small changes in
    // encoding. A pixel with no values reads as 0 for red and fails the first check.
    for (const QList<int>& rgba : probe.pixels) {
        EXPECT_GT(rgba.value(0), 200);
        EXPECT_LT(rgba.value(1), 60);
        EXPECT_LT(rgba.value(2), 60);
    }
}

TEST_F(Batch, RunsWithoutDrawingStepsNeverLoadTheDrawingModule)
{
    Good(QStringLiteral("a.png"));
    Good(QStringLiteral("b.png"));
    // The dynamic loader names every library it maps, in the parent and in each worker.
    const QStringList runs[] = {
        {QStringLiteral("-q"), QStringLiteral("-o"), out, QStringLiteral("a.png"), QStringLiteral("b.png")},
        {QStringLiteral("-q"), QStringLiteral("-j"), QStringLiteral("1"), QStringLiteral("-o"), out, QStringLiteral("a.png")},
        {QStringLiteral("-q"), QStringLiteral("--dry-run"), QStringLiteral("-o"), out, QStringLiteral("a.png")},
    };
    for (const QStringList& args : runs) {
        // LD_DEBUG=libs makes the loader write its library searches to standard error, so r.err
        // holds that list. The runs pass -q and cover several files, a single worker and a dry
        // run.
        const RunResult r = RunBatch(args, home.path(), work.path(), 300000, {QStringLiteral("LD_DEBUG=libs")});
        EXPECT_EQ(r.exitCode, 0) << args.join(u' ').toStdString();
        // Guards the checks below, which look for names that must be absent: with no list at all
        // they would pass without proving anything.
        ASSERT_TRUE(r.err.contains(QLatin1String("libQt6Core"))) << "LD_DEBUG gave no list";
        for (const char* library : {"libQt6Gui", "libquorvel_draw"})
            EXPECT_FALSE(r.err.contains(QLatin1String(library))) << library << " for " << args.join(u' ').toStdString();
    }
}

TEST_F(Batch, AFailingFileAmongGoodOnesIsOneLineAndExitCodeOne)
{
    Good(QStringLiteral("good1.png"));
    Good(QStringLiteral("good2.png"));
    // The name says PNG but the content does not, so this file can only be refused once its
    // content is looked at.
    WriteFile(work.file(QStringLiteral("text.png")), "not a picture");
    QFile::copy(PngSuite(QStringLiteral("xcsn0g01.png")), work.file(QStringLiteral("crc.png")));
    const RunResult r = RunIn({QStringLiteral("-o"), out, QStringLiteral("good1.png"), QStringLiteral("text.png"), QStringLiteral("crc.png"),
                               QStringLiteral("good2.png"), QStringLiteral("gone.png")});
    EXPECT_EQ(r.exitCode, 1);
    // Files convert side by side: the lines come as the files fail.
    QStringList lines = OutputLines(r.err);
    lines.sort();
    // After the sort the order depends on the file names alone, crc, gone, text, because the text
    // before them is the same. The inputs were given as relative names, yet the messages carry
    // full paths.
    EXPECT_EQ(lines, (QStringList{
                                QStringLiteral("quorvel-batch: %1: IDAT: CRC error").arg(work.file(QStringLiteral("crc.png"))),
                                QStringLiteral("quorvel-batch: %1: No such file or directory").arg(work.file(QStringLiteral("gone.png"))),
                                QStringLiteral("quorvel-batch: %1: not a PNG").arg(work.file(QStringLiteral("text.png"))),
                            }));
    // The failed files leave nothing behind, not even an empty output, and good2.png converts
    // although two bad files stand before it in the list.
    EXPECT_EQ(FilesIn(out), (QStringList{QStringLiteral("good1.dds"), QStringLiteral("good2.dds")}));
    EXPECT_EQ(DdsProblems(ReadFile(out + QStringLiteral("/good2.dds")), 16, 16), QString());
}

TEST_F(Batch, ASpecialFileAmongInputsFailsAndTheRunGoesOn)
{
    Good(QStringLiteral("a.png"));
    Good(QStringLiteral("c.png"));
    // The FIFO has a .png name and stands between two good files, so c.dds shows that the run went
    // on past it.
    const QString fifo = work.file(QStringLiteral("b.png"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Nobody ever writes into the FIFO: a batch that opens it waits for ever.
    const RunResult r = RunBatch({QStringLiteral("-o"), out, QStringLiteral("a.png"), QStringLiteral("b.png"), QStringLiteral("c.png")},
                                 home.path(), work.path(), 30000);
    // A bad input gives 1, not the 2 of bad usage: the run took place and the other files were
    // converted.
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_EQ(OutputLines(r.err), QStringList{QStringLiteral("quorvel-batch: %1: not a regular file").arg(fifo)});
    EXPECT_EQ(FilesIn(out), (QStringList{QStringLiteral("a.dds"), QStringLiteral("c.dds")}));
}

TEST_F(Batch, FoldersWithRecursionKeepTheirSubfolders)
{
    Good(QStringLiteral("art/top.png"));
    Good(QStringLiteral("art/deep/low.png"));
    WriteFile(work.file(QStringLiteral("art/readme.txt")), "skip me");
    // Without -r a folder is treated as one failing input, which gives exit code 1 and one line,
    // and nothing below it is converted.
    const RunResult folderOnly = RunIn({QStringLiteral("-o"), out, QStringLiteral("art")});
    EXPECT_EQ(folderOnly.exitCode, 1);
    EXPECT_EQ(folderOnly.err, QStringLiteral("quorvel-batch: %1: is a folder (use -r)\n").arg(work.file(QStringLiteral("art"))));
    EXPECT_TRUE(FilesIn(out).isEmpty());

    const RunResult r = RunIn({QStringLiteral("-r"), QStringLiteral("-o"), out, QStringLiteral("art")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The mirrored tree starts below the folder that was named, so there is no art folder in the
    // output. FilesIn lists subfolders too, hence "deep". The text file is passed over without an
    // error, as the exit code 0 shows.
    EXPECT_EQ(FilesIn(out), (QStringList{QStringLiteral("deep"), QStringLiteral("top.dds")}));
    EXPECT_EQ(FilesIn(out + QStringLiteral("/deep")), QStringList{QStringLiteral("low.dds")});

    TempDir flat;
    const RunResult f = RunIn({QStringLiteral("-r"), QStringLiteral("--no-subfolders"), QStringLiteral("-o"), flat.path(), QStringLiteral("art")});
    EXPECT_EQ(f.exitCode, 0) << f.err.toStdString();
    // With --no-subfolders the file from art/deep lands beside the one from art.
    EXPECT_EQ(FilesIn(flat.path()), (QStringList{QStringLiteral("low.dds"), QStringLiteral("top.dds")}));
}

// The batch takes a name that is no UTF-8 as the bytes it is: the file of
// those bytes converts, into the folder of those bytes, under an output name
// of those bytes; a look-alike file or folder is never reached.
TEST_F(Batch, NameThatIsNoUtf8ConvertsByItsOwnBytes)
{
    // Paths are built as bytes from here on, because a QString cannot carry a lone FF byte through
    // to the file system unchanged.
    const QByteArray dir = QFile::encodeName(work.path());
    // QTemporaryDir decodes names lossily and cannot remove these itself.
    struct RemoveRawNames {
        QList<QByteArray> files, folders;
        // Runs on an early return from a failed ASSERT as well, and before the fixture removes its
        // own folders. Files go first, since rmdir only removes an empty folder. Names that were
        // not created yet just make the calls fail, which is ignored.
        ~RemoveRawNames()
        {
            for (const QByteArray& f : files) ::unlink(f.constData());
            for (const QByteArray& f : folders) ::rmdir(f.constData());
        }
    } cleanup{{dir + "/a\xFF.png", dir + "/out/a\xFF.dds", dir + "/o\xFF/a\xFF.dds", dir + "/o\xFF/a\xEF\xBF\xBD.dds"}, {dir + "/o\xFF"}};
    // "\xff" is no UTF-8; decoded lossily it becomes U+FFFD, whose UTF-8 is EF BF BD.
    // Two sizes tell the two files apart in what is written.
    Good(QStringLiteral("s1.png"), 16);
    // Pictures are written under a plain name and then renamed by bytes. The look-alike a + EF BF
    // BD gets the 16 pixel picture, the real a + FF the 32 pixel one.
    ASSERT_EQ(::rename(dir + "/s1.png", dir + "/a\xEF\xBF\xBD.png"), 0);
    Good(QStringLiteral("s2.png"), 32);
    ASSERT_EQ(::rename(dir + "/s2.png", dir + "/a\xFF.png"), 0);
    // Two output folders as well: a batch that decoded the name lossily would write into this one
    // instead of the one made next.
    ASSERT_EQ(::mkdir(dir + "/o\xEF\xBF\xBD", 0755), 0);
    ASSERT_EQ(::mkdir(dir + "/o\xFF", 0755), 0);

    // Output and input are octal escapes for the shell's printf, where \377 is FF and \357\277\275
    // is EF BF BD. The written path holds the real bytes, and the size tells which of the two
    // inputs was read.
    struct Case { const char* output; const char* input; QByteArray written; int size; };
    const Case cases[] = {
        {"out", "a\\377.png", dir + "/out/a\xFF.dds", 32},
        {"o\\377", "a\\357\\277\\275.png", dir + "/o\xFF/a\xEF\xBF\xBD.dds", 16},
        {"o\\377", "a\\377.png", dir + "/o\xFF/a\xFF.dds", 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        // The shell's printf builds the raw bytes; QProcess would encode them as UTF-8.
        QProcess p;
        p.setProcessEnvironment(QuorvelEnvironment(home.path()));
        p.setWorkingDirectory(work.path());
        // The argument after the script becomes $0, so the shell runs the batch by its path
        // without quoting it into the text. With exec the batch takes the shell's place, and the
        // exit code read below is its own.
        p.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"),
                                            QStringLiteral("exec \"$0\" -o \"$(printf '%1')\" \"$(printf '%2')\"")
                                                .arg(QLatin1String(c.output), QLatin1String(c.input)),
                                            BatchBinaryPath()});
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        QFile written;
        // Opened by its bytes, since a QFile given a name would have to encode it from a QString.
        // AutoCloseHandle then passes the descriptor to the QFile, which closes it.
        const int fd = ::open(c.written.constData(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0) << c.written.toStdString();
        ASSERT_TRUE(written.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle));
        EXPECT_EQ(DdsProblems(written.readAll(), c.size, c.size), QString());
    }
    // The look-alike folder must exist and be empty; -1 would mean it had gone. The counts below
    // match the cases: one output in out, and two in the folder named with FF.
    EXPECT_EQ(EntriesAt(dir + "/o\xEF\xBF\xBD"), 0);
    EXPECT_EQ(EntriesAt(dir + "/out"), 1);
    EXPECT_EQ(EntriesAt(dir + "/o\xFF"), 2);
}

TEST_F(Batch, FolderWalkKeepsNamesThatAreNoUtf8)
{
    const QByteArray art = QFile::encodeName(work.file(QStringLiteral("art")));
    const QByteArray written = QFile::encodeName(out);
    // Inputs and outputs are both listed, because the run mirrors the odd names into the output
    // folder. Each tree has its own s + FF folder, which can only go once its file is gone.
    struct RemoveRawNames {
        QList<QByteArray> files, folders;
        ~RemoveRawNames()
        {
            for (const QByteArray& f : files) ::unlink(f.constData());
            for (const QByteArray& f : folders) ::rmdir(f.constData());
        }
    } cleanup{{art + "/a\xFF.png", art + "/s\xFF/c.png", written + "/a\xFF.dds", written + "/s\xFF/c.dds"},
              {art + "/s\xFF", written + "/s\xFF"}};
    Good(QStringLiteral("art/b.png"));
    Good(QStringLiteral("art/a.png"), 32);
    ASSERT_EQ(::rename(art + "/a.png", art + "/a\xFF.png"), 0);
    Good(QStringLiteral("art/s/c.png"), 8);
    // The folder is renamed after c.png is written into it, so the odd byte sits in the middle of
    // the path and not in the file's own name. The sizes 32, 16 and 8 tell the three pictures
    // apart in the report check.
    ASSERT_EQ(::rename(art + "/s", art + "/s\xFF"), 0);
    const RunResult r = RunIn({QStringLiteral("-r"), QStringLiteral("-o"), out, QStringLiteral("--report=r.jsonl"), QStringLiteral("art")});
    // Every file converts, its output and the mirrored folder named by the same bytes.
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.err, QString());
    // Three entries: the outputs of a + FF and b, and the mirrored folder, which counts as one.
    EXPECT_EQ(EntriesAt(written), 3);
    EXPECT_EQ(EntriesAt(written + "/s\xFF"), 1);
    // The report is strict UTF-8 JSON without a lone surrogate; a name that is
    // no UTF-8 is shown with U+FFFD and its bytes are in "input_bytes" and "output_bytes".
    const RunResult check = RunProgram(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral("-c"), QStringLiteral(R"PY(
import base64, json, os, struct, sys
raw = open(sys.argv[1], 'rb').read()
lines = [json.loads(l) for l in raw.decode('utf-8', 'strict').splitlines()]
def strings(o):
    return [v for v in o.values() if isinstance(v, str)]
for o in lines:
    for v in strings(o):
        assert not any(0xD800 <= ord(ch) <= 0xDFFF for ch in v), o
lines.pop()
art, out = os.fsencode(sys.argv[2]), os.fsencode(sys.argv[3])
files = {}
for o in lines:
    assert o['status'] == 'converted', o
    if 'input_bytes' in o:
        name, output = base64.b64decode(o['input_bytes']), base64.b64decode(o['output_bytes'])
        assert '\ufffd' in o['input'] and '\ufffd' in o['output'], o
    else:
        assert 'output_bytes' not in o, o
        name, output = o['input'].encode(), o['output'].encode()
    data = open(output, 'rb').read()
    files[name] = (output, struct.unpack_from('<II', data, 12))
assert files == {
    art + b'/a\xff.png': (out + b'/a\xff.dds', (32, 32)),
    art + b'/b.png': (out + b'/b.dds', (16, 16)),
    art + b'/s\xff/c.png': (out + b'/s\xff/c.dds', (8, 8)),
}, files
print('ok')
)PY"),
         work.file(QStringLiteral("r.jsonl")), work.file(QStringLiteral("art")), out});
    // The script drops the report's last line and takes the others as one file each. It opens each
    // output by its name or decoded bytes and reads height and width at byte 12 of the DDS header,
    // so a wrong pairing fails. It prints ok only after its last assert; otherwise the Python
    // error is shown here.
    EXPECT_EQ(check.out, QStringLiteral("ok\n")) << check.err.toStdString();
}

TEST_F(Batch, BadUsageIsExitCodeTwoAndConvertsNothing)
{
    // A good input is present, so where a case names it, only the bad usage can keep it from being
    // converted.
    Good(QStringLiteral("a.png"));
    struct Case {
        QStringList args;
        QString problem;
    };
    const Case cases[] = {
        {{QStringLiteral("a.png")}, QStringLiteral("no output folder (-o DIR)")},
        {{QStringLiteral("-o"), out}, QStringLiteral("no input files")},
        {{QStringLiteral("-o"), out, QStringLiteral("--bogus"), QStringLiteral("a.png")}, QStringLiteral("unknown option '--bogus'")},
        {{QStringLiteral("-o"), QStringLiteral("a.png"), QStringLiteral("a.png")}, QStringLiteral("output folder 'a.png' exists and is not a folder")},
        {{QStringLiteral("-o"), out, QStringLiteral("--dds-bpp=7"), QStringLiteral("a.png")}, QStringLiteral("Invalid dds-bpp value")},
        {{QStringLiteral("-o"), out, QStringLiteral("--width=0"), QStringLiteral("a.png")}, QStringLiteral("Invalid width value")},
        {{QStringLiteral("-o"), out, QStringLiteral("-c"), QStringLiteral("tga"), QStringLiteral("a.png")}, QStringLiteral("Invalid conversion type")},
        {{QStringLiteral("-o"), out, QStringLiteral("--profile=missing.ini"), QStringLiteral("a.png")}, QStringLiteral("Invalid profile file")},
        {{QStringLiteral("a.png"), QStringLiteral("-o")}, QStringLiteral("option '-o' needs a value")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const RunResult r = RunIn(c.args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.out, QString());
        // Only the first line is compared, so more text may follow the problem. With no output at
        // all, value(0) is an empty string and the check fails.
        EXPECT_EQ(OutputLines(r.err).value(0), QStringLiteral("quorvel-batch: ") + c.problem);
        EXPECT_TRUE(FilesIn(out).isEmpty());
    }
    const RunResult help = RunIn({QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.contains(QStringLiteral("Usage: quorvel-batch [options] -o DIR FILE...")));
    EXPECT_EQ(RunIn({QStringLiteral("-v")}).out, QStringLiteral("2.5\n"));
}

// Whether a process waits for a flock: /proc/locks lists waiters with "->".
bool WaitsForALock(qint64 pid)
{
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly)) return false;
    for (const QByteArray& line : locks.readAll().split('\n')) {
        // The columns are padded with spaces; without simplified() the split would give empty
        // words and shift the positions used below.
        const QList<QByteArray> words = line.simplified().split(' ');
        // A waiting line reads like "1: -> FLOCK ADVISORY WRITE 4242 ...", which puts the arrow at
        // 1, the kind at 2 and the process id at 5. A lock that is held has no arrow, so its words
        // sit one place earlier and do not match.
        if (words.size() > 5 && words[1] == "->" && words[2] == "FLOCK" && words[5].toLongLong() == pid) return true;
    }
    return false;
}

TEST_F(Batch, WaitsForTheLockInsteadOfBeingDropped)
{
    const QString input = Good(QStringLiteral("a.png"));
    QDir().mkpath(home.file(QStringLiteral("runtime")));
    QFile::setPermissions(home.file(QStringLiteral("runtime")), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Must be the very file the batch locks, name and folder included. With any other path the
    // batch would find its lock free and convert at once.
    const QString lock = home.file(QStringLiteral("runtime/Tavrolin PNG to DDS 2.5.lock"));
    // O_CLOEXEC matters here: a flock belongs to the open file, so if the batch inherited this
    // descriptor, closing it in the test would not release the lock and the batch would wait for
    // itself.
    const int fd = ::open(QFile::encodeName(lock).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    // LOCK_NB makes the test fail at once if the lock is already taken, where a plain LOCK_EX
    // would hang.
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);

    // Started by hand and not through RunIn, because the test has to look at the batch and release
    // the lock while it is still running.
    QProcess batch;
    batch.setProcessEnvironment(QuorvelEnvironment(home.path()));
    batch.setWorkingDirectory(work.path());
    batch.start(BatchBinaryPath(), {QStringLiteral("-o"), out, input});
    ASSERT_TRUE(batch.waitForStarted());
    QDeadlineTimer limit(60000);
    while (!WaitsForALock(batch.processId()) && !limit.hasExpired() && batch.state() == QProcess::Running) QThread::msleep(10);
    // The loop above also ends when the time is up or the batch has quit, so the wait itself is
    // asked for once more.
    EXPECT_TRUE(WaitsForALock(batch.processId()));
    // While the other copy runs, the batch waits and writes nothing.
    EXPECT_EQ(batch.state(), QProcess::Running);
    EXPECT_TRUE(FilesIn(out).isEmpty());
    ::close(fd);
    // Closing the only descriptor released the lock, so the batch can now take it and finish.
    ASSERT_TRUE(batch.waitForFinished(60000));
    EXPECT_EQ(batch.exitCode(), 0) << batch.readAllStandardError().toStdString();
    EXPECT_EQ(FilesIn(out), QStringList{QStringLiteral("a.dds")});
}

TEST_F(Batch, ParallelXargsRunsLoseNoFile)
{
    // At 7 names a run, 120 files make 18 runs, 17 full ones and a last one with a single file, up
    // to 8 of them at the same time.
    constexpr int kFiles = 120;
    QByteArray names;
    QStringList expected;
    for (int i = 0; i < kFiles; ++i) {
        // Three digits with leading zeros keep the order of the names the same as the order of the
        // numbers, so the expected list is already sorted.
        const QString name = QStringLiteral("in/f%1.png").arg(i, 3, 10, QLatin1Char('0'));
        // Sizes go round 8, 12, 16, 20, 24: file 7 has 7 % 5 = 2 and so 8 + 2 * 4 = 16.
        Good(name, 8 + i % 5 * 4);
        // Each name ends in a zero byte, the separator that xargs -0 splits on.
        names += name.toUtf8() + '\0';
        expected << QStringLiteral("f%1.dds").arg(i, 3, 10, QLatin1Char('0'));
    }
    WriteFile(work.file(QStringLiteral("names")), names);
    QProcess xargs;
    QProcessEnvironment env = QuorvelEnvironment(home.path());
    xargs.setProcessEnvironment(env);
    xargs.setWorkingDirectory(work.path());
    xargs.setStandardInputFile(work.file(QStringLiteral("names")));
    // xargs puts its names at the end of the command, after "-o out", so they are read as input
    // files.
    xargs.start(QStringLiteral("xargs"), {QStringLiteral("-0"), QStringLiteral("-P8"), QStringLiteral("-n7"), BatchBinaryPath(),
                                          QStringLiteral("-q"), QStringLiteral("-o"), QStringLiteral("out")});
    ASSERT_TRUE(xargs.waitForFinished(300000));
    // xargs returns a code other than 0 if one of its runs fails, so this one check covers them
    // all.
    EXPECT_EQ(xargs.exitCode(), 0) << xargs.readAllStandardError().toStdString();
    EXPECT_EQ(FilesIn(out), expected);
    // A sample of eight files. Steps of 17 move the remainder by 2 each time, 0, 2, 4, 1, 3, so
    // all five sizes are looked at.
    for (int i = 0; i < kFiles; i += 17)
        EXPECT_EQ(DdsProblems(ReadFile(out + u'/' + expected[i]), 8 + i % 5 * 4, 8 + i % 5 * 4), QString()) << i;
}

TEST_F(Batch, ShowsAProgressLineOnATerminal)
{
    // Textures that take long enough for the line to be drawn for each: a small
    // second file could finish in the same wait as the first and never be shown.
    Good(QStringLiteral("a.png"), 2048);
    Good(QStringLiteral("b.png"), 2048);
    QProcessEnvironment env = QuorvelEnvironment(home.path());
    // The path goes in through the environment, so the command text below can name it as "$QVB"
    // whatever characters it holds.
    env.insert(QStringLiteral("QVB"), BatchBinaryPath());
    // script runs its command with $SHELL, so a fixed shell keeps the result from depending on the
    // user's own.
    env.insert(QStringLiteral("SHELL"), QStringLiteral("/bin/sh"));
    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(work.path());
    p.setStandardInputFile(QProcess::nullDevice());
    // script gives the batch a pseudo-terminal, without which its output would be a pipe. Its -e
    // hands back the batch's exit code, and /dev/null takes the typescript. With -j 1 the files go
    // one after the other, so the counters below have a fixed order.
    p.start(QStringLiteral("script"), {QStringLiteral("-q"), QStringLiteral("-e"), QStringLiteral("-c"),
                                       QStringLiteral("\"$QVB\" -j 1 -o out a.png b.png"), QStringLiteral("/dev/null")});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0);
    const QString shown = QString::fromUtf8(p.readAllStandardOutput());
    // The carriage return goes back to the start of the line and ESC [K clears to its end, so each
    // new text replaces the last one in place.
    EXPECT_TRUE(shown.contains(QStringLiteral("\r\033[K[1/2] a.png"))) << shown.toStdString();
    // Once a file is done: the rate and the time left.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("\\[2/2\\] b\\.png  [0-9.]+ files/s, 0:[0-9]{2} left")).match(shown).hasMatch())
        << shown.toStdString();
    // The line is cleared before the summary.
    EXPECT_TRUE(shown.contains(QStringLiteral("\r\033[Kquorvel-batch: 2 of 2 files converted"))) << shown.toStdString();
    EXPECT_EQ(FilesIn(out), (QStringList{QStringLiteral("a.dds"), QStringLiteral("b.dds")}));
    // Quiet: nothing at all on the terminal.
    p.start(QStringLiteral("script"), {QStringLiteral("-q"), QStringLiteral("-e"), QStringLiteral("-c"),
                                       QStringLiteral("\"$QVB\" -q -o out a.png b.png"), QStringLiteral("/dev/null")});
    ASSERT_TRUE(p.waitForFinished(60000));
    // Here -q inside the quotes belongs to the batch, while the first one belongs to script. The
    // process object is used again and keeps its environment and folder; the first run's output
    // was read above and cannot turn up here.
    EXPECT_EQ(p.readAllStandardOutput(), QByteArray());
}

}  // namespace
