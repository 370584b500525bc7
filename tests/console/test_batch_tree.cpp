// quorvel-batch over asset trees: mirrored folders, same-named files, --newer,
// file lists, --dry-run, the JSON Lines report, files in parallel, the memory
// budget, and batches beside each other.

#include "console_fixture.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

using namespace quorvel::test;

namespace {

// Every file below a folder, as paths relative to it, sorted.
QStringList Tree(const QString& folder)
{
    QStringList found;
    // Hidden files are listed as well, so a leftover dot file in an output folder makes a
    // comparison fail instead of passing unseen.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) found << QDir(folder).relativeFilePath(it.next());
    // Directory entries come in no fixed order; sorted, they can be compared with a literal list.
    found.sort();
    return found;
}

// What ReadReport keeps of a report. The map is keyed by input path, so two lines about one input
// leave one entry there but still count as two lines. The summary enters neither.
struct Report {
    QMap<QString, QString> status;  // input -> status
    int lines = 0;
};

// Parses the report with python3's json module; every line must be an object.
Report ReadReport(const QString& path)
{
    // The script prints status, a tab and the input for each file object. A line that is no JSON,
    // or an object without "status" or "input", raises an exception, which ends python3 with a
    // non-zero exit code and its traceback in r.err.
    const RunResult r = RunProgram(QStringLiteral("/usr/bin/python3"),
                                   {QStringLiteral("-c"), QStringLiteral("import json,sys\n"
                                                                         "for l in open(sys.argv[1], encoding='utf-8'):\n"
                                                                         "    o = json.loads(l)\n"
                                                                         "    if o.get('summary'): continue\n"
                                                                         "    print(o['status'] + '\\t' + o['input'])\n"),
                                    path});
    Report report;
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    for (const QString& line : OutputLines(r.out)) {
        // Field 0 is the status, and everything from field 1 to the end is the input, so a tab
        // inside a path survives.
        report.status[line.section(u'\t', 1)] = line.section(u'\t', 0, 0);
        ++report.lines;
    }
    return report;
}

// Runs quorvel-batch with the work folder as its current folder, so the tests can name inputs such
// as "art" relative to it and build their trees there.
class BatchTree : public ConsoleFixture {
protected:
    RunResult RunIn(const QStringList& args) { return RunBatch(args, home.path(), work.path()); }
    QString Png(const QString& name, int size = 16) { return NoisyPng(work.file(name), size, size, qHash(name)); }
    // The batch with bytes on its standard input.
    RunResult RunWithInput(const QStringList& args, const QByteArray& input)
    {
        // The bytes go through a file, so NUL and non-UTF-8 bytes reach the batch unchanged and it
        // sees the end of its input without the test closing a pipe.
        WriteFile(work.file(QStringLiteral("stdin")), input);
        QProcess p;
        p.setProcessEnvironment(QuorvelEnvironment(home.path()));
        p.setWorkingDirectory(work.path());
        p.setStandardInputFile(work.file(QStringLiteral("stdin")));
        p.start(BatchBinaryPath(), args);
        RunResult r;
        // A batch that fails to start or still runs after two minutes gives back the RunResult as
        // it was constructed; the QProcess destructor then kills a process that is still running.
        if (!p.waitForFinished(120000)) return r;
        r.exitCode = p.exitCode();
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }
};

TEST_F(BatchTree, NestedTreeWithSameNamedFilesMirrorsAndNeverOverwrites)
{
    // Each picture has its own size, so the width and height in a DDS header tell which of the
    // four x.png files it was made from.
    Png(QStringLiteral("art/x.png"), 8);
    Png(QStringLiteral("art/a/x.png"), 16);
    Png(QStringLiteral("art/a/deep/x.png"), 32);
    Png(QStringLiteral("art/b/x.png"), 64);
    const RunResult r = RunIn({QStringLiteral("-r"), QStringLiteral("-o"), out, QStringLiteral("art")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The given folder itself is not part of the mirrored path: art/a/deep/x.png becomes
    // a/deep/x.dds, and art/x.png lands directly in the output folder.
    EXPECT_EQ(Tree(out), (QStringList{QStringLiteral("a/deep/x.dds"), QStringLiteral("a/x.dds"), QStringLiteral("b/x.dds"),
                                      QStringLiteral("x.dds")}));
    EXPECT_EQ(DdsProblems(ReadFile(out + QStringLiteral("/a/deep/x.dds")), 32, 32), QString());
    EXPECT_EQ(DdsProblems(ReadFile(out + QStringLiteral("/b/x.dds")), 64, 64), QString());

    // Flattened, or named from different folders: the first of each name converts, the others fail.
    struct Case {
        QStringList args;
        const char* first;  // in name order
        int sizeWritten;
        int failures;
    };
    // In name order the paths run art/a/deep/x.png, art/a/x.png, art/b/x.png, art/x.png.
    // Flattened, the 32 pixel file is first and three fail. The second case names b, a and the top
    // file in that order, yet art/a/x.png is first by name, so the 16 pixel file is written and
    // two fail.
    const Case cases[] = {
        {{QStringLiteral("-r"), QStringLiteral("--no-subfolders"), QStringLiteral("art")}, "art/a/deep/x.png", 32, 3},
        {{QStringLiteral("art/b/x.png"), QStringLiteral("art/a/x.png"), QStringLiteral("art/x.png")}, "art/a/x.png", 16, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        TempDir flat;
        const RunResult f = RunIn(QStringList{QStringLiteral("-o"), flat.path()} + c.args);
        EXPECT_EQ(f.exitCode, 1);
        EXPECT_EQ(FilesIn(flat.path()), QStringList{QStringLiteral("x.dds")});
        EXPECT_EQ(DdsProblems(ReadFile(flat.file(QStringLiteral("x.dds"))), c.sizeWritten, c.sizeWritten), QString());
        const QStringList lines = OutputLines(f.err);
        EXPECT_EQ(lines.size(), c.failures) << f.err.toStdString();
        for (const QString& line : lines)
            EXPECT_TRUE(line.endsWith(QStringLiteral(": same output as %1: %2/x.dds").arg(work.file(QLatin1String(c.first)), flat.path())))
                << line.toStdString();
    }

    // A list keeps the folders below its longest common folder.
    TempDir listed;
    // Once resolved, the three names share the folder art, so art/b/x.png keeps its b/ although it
    // is given by its absolute path.
    const RunResult l = RunWithInput({QStringLiteral("--files-from=-"), QStringLiteral("-o"), listed.path()},
                                     "art/a/deep/x.png\nart/a/x.png\n" + QFile::encodeName(work.file(QStringLiteral("art/b/x.png"))) + "\n");
    EXPECT_EQ(l.exitCode, 0) << l.err.toStdString();
    EXPECT_EQ(Tree(listed.path()), (QStringList{QStringLiteral("a/deep/x.dds"), QStringLiteral("a/x.dds"), QStringLiteral("b/x.dds")}));
}

// Four runs into one output folder, each judged by what the earlier ones left on disk: the first
// converts everything, the second nothing, the third one touched file, and the fourth everything
// again because of the profile. File times are set outright, so the test need not wait for the
// clock.
TEST_F(BatchTree, NewerConvertsOnlyWhatChanged)
{
    for (int i = 0; i < 5; ++i) Png(QStringLiteral("art/f%1.png").arg(i));
    const QString report = work.file(QStringLiteral("report.jsonl"));
    const QStringList args{QStringLiteral("-r"), QStringLiteral("--newer"), QStringLiteral("-o"), out, QStringLiteral("--report"), report,
                           QStringLiteral("art")};
    RunResult r = RunIn(args);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(ReadReport(report).status.values(), QStringList(5, QStringLiteral("converted")));

    r = RunIn(args);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(ReadReport(report).status.values(), QStringList(5, QStringLiteral("skipped")));

    // An input newer than its output.
    const QByteArray touched = QFile::encodeName(work.file(QStringLiteral("art/f3.png")));
    struct stat st;
    // The new time is counted from f3's existing output, so ten seconds more makes the input newer
    // even where file times are kept in whole seconds.
    ASSERT_EQ(::stat(QFile::encodeName(out + QStringLiteral("/f3.dds")).constData(), &st), 0);
    const utimbuf later{st.st_mtime + 10, st.st_mtime + 10};
    ASSERT_EQ(::utime(touched.constData(), &later), 0);
    r = RunIn(args);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    Report third = ReadReport(report);
    EXPECT_EQ(third.status.value(work.file(QStringLiteral("art/f3.png"))), QStringLiteral("converted"));
    EXPECT_EQ(third.status.values().count(QStringLiteral("skipped")), 4);

    // A profile newer than the outputs shaped them anew.
    const QString profile = work.file(QStringLiteral("p.ini"));
    WriteFile(profile, "[CLI]\nflip-vertical=1\n");
    // Counted from f3's first output as well. The twenty seconds must outlast the time until the
    // third run has finished, since that run wrote f3.dds again.
    const utimbuf muchLater{st.st_mtime + 20, st.st_mtime + 20};
    ASSERT_EQ(::utime(QFile::encodeName(profile).constData(), &muchLater), 0);
    r = RunIn(args + QStringList{QStringLiteral("--profile=p.ini")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Apart from f3, these inputs are older than their outputs and would be skipped; the newer
    // profile alone makes them convert.
    EXPECT_EQ(ReadReport(report).status.values(), QStringList(5, QStringLiteral("converted")));
}

TEST_F(BatchTree, NulSeparatedListFromStandardInputTakesAnyName)
{
    const QByteArray dir = QFile::encodeName(work.path());
    // Removes the file by its raw bytes. The byte 0xFF is not valid UTF-8, so the name does not
    // survive the way through a QString and back. The object is made before the file exists, so
    // the file also goes when an ASSERT leaves the test early.
    struct RemoveRawName {
        QByteArray file;
        ~RemoveRawName() { ::unlink(file.constData()); }
    } cleanup{dir + "/raw\xFF.png"};
    Png(QStringLiteral("with space.png"));
    Png(QStringLiteral("with\nnewline.png"));
    Png(QStringLiteral("raw.png"));
    ASSERT_EQ(::rename(dir + "/raw.png", dir + "/raw\xFF.png"), 0);
    // Each NUL is appended as a single char, because a string literal passed as const char* ends
    // at its first NUL. The last name is terminated too.
    const QByteArray list = QByteArray("with space.png") + '\0' + "with\nnewline.png" + '\0' + "raw\xFF.png" + '\0';
    const RunResult r = RunWithInput({QStringLiteral("-0"), QStringLiteral("--files-from"), QStringLiteral("-"), QStringLiteral("-o"), out}, list);
    // The two names convert as they are; the one that is no UTF-8 fails by name and reaches no look-alike.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(FilesIn(out), (QStringList{QStringLiteral("with\nnewline.dds"), QStringLiteral("with space.dds")}));
    EXPECT_EQ(OutputLines(r.err).size(), 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("raw"))) << r.err.toStdString();
    // One name a line: a name with a space is one name.
    TempDir lines;
    const RunResult l = RunWithInput({QStringLiteral("--files-from=-"), QStringLiteral("-o"), lines.path()}, "with space.png\n");
    EXPECT_EQ(l.exitCode, 0) << l.err.toStdString();
    EXPECT_EQ(FilesIn(lines.path()), QStringList{QStringLiteral("with space.dds")});
}

TEST_F(BatchTree, DryRunWritesNothing)
{
    Png(QStringLiteral("art/a.png"));
    Png(QStringLiteral("art/sub/b.png"));
    const QString report = work.file(QStringLiteral("r.jsonl"));
    const RunResult r = RunIn({QStringLiteral("--dry-run"), QStringLiteral("-r"), QStringLiteral("-o"), out, QStringLiteral("--report=r.jsonl"),
                               QStringLiteral("art")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(OutputLines(r.out), (QStringList{
                                work.file(QStringLiteral("art/a.png")) + QStringLiteral(" -> ") + out + QStringLiteral("/a.dds"),
                                work.file(QStringLiteral("art/sub/b.png")) + QStringLiteral(" -> ") + out + QStringLiteral("/sub/b.dds"),
                            }));
    EXPECT_TRUE(FilesIn(out).isEmpty());
    EXPECT_FALSE(QFile::exists(report));
}

TEST_F(BatchTree, ReportLinesParseAndAgreeWithTheDisk)
{
    Png(QStringLiteral("art/a.png"), 64);
    Png(QStringLiteral("art/sub/b.png"), 16);
    WriteFile(work.file(QStringLiteral("art/bad.png")), "not a picture");
    // Puts b.dds directly into the output folder, since a file named by itself has no folder to
    // mirror. The next run uses --no-subfolders, so art/sub/b.png maps to that same b.dds and
    // --newer can skip it; mirrored, it would go to sub/b.dds and convert.
    ASSERT_EQ(RunIn({QStringLiteral("-o"), out, QStringLiteral("art/sub/b.png")}).exitCode, 0);
    ::sync();
    // One run that covers all three statuses: a.png has no output yet and converts, b.png is
    // skipped, bad.png and the missing folder fail. The summary must therefore count 1, 1 and 2
    // out of 4.
    const RunResult r = RunIn({QStringLiteral("-r"), QStringLiteral("--newer"), QStringLiteral("--no-subfolders"), QStringLiteral("-o"), out,
                               QStringLiteral("--report=r.jsonl"), QStringLiteral("art"), QStringLiteral("missing-folder/")});
    EXPECT_EQ(r.exitCode, 1);
    // Each object against the files: what a converted line says is what is on disk.
    const RunResult check = RunProgram(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral("-c"), QStringLiteral(R"PY(
import json, os, struct, sys
lines = [json.loads(l) for l in open(sys.argv[1], encoding='utf-8')]
summary = lines.pop()
assert summary['summary'] is True, summary
files = {os.path.basename(o['input']): o for o in lines}
assert sorted(files) == ['a.png', 'b.png', 'bad.png', 'missing-folder'], sorted(files)
keys = {'input', 'output', 'status', 'reason', 'width', 'height', 'format', 'levels', 'bytes', 'milliseconds'}
for o in lines:
    assert set(o) == keys, o
a = files['a.png']
assert a['status'] == 'converted' and a['reason'] == '', a
data = open(a['output'], 'rb').read()
height, width = struct.unpack_from('<II', data, 12)
assert (a['width'], a['height'], a['bytes'], a['levels'], a['format']) == (width, height, len(data), struct.unpack_from('<I', data, 28)[0], 'devil'), a
assert (width, height) == (64, 64)
assert files['b.png']['status'] == 'skipped' and os.path.exists(files['b.png']['output']), files['b.png']
for name in ('bad.png', 'missing-folder'):
    assert files[name]['status'] == 'failed' and files[name]['reason'], files[name]
assert not os.path.exists(os.path.join(sys.argv[2], 'bad.dds'))
assert (summary['converted'], summary['failed'], summary['skipped'], summary['files']) == (1, 2, 1, 4), summary
print('ok')
)PY"),
         work.file(QStringLiteral("r.jsonl")), out});
    // The script prints "ok" after its last assert, so a failed one leaves the output empty and
    // its message in check.err. It compares a.png's entry with the DDS header: height at byte 12,
    // width at 16, mipmap count at 28, counted from the start of the file. The missing folder is
    // expected under its name without the trailing slash.
    EXPECT_EQ(check.out, QStringLiteral("ok\n")) << check.err.toStdString();
}

// "format" names the block format written: "auto" resolved per file by its
// alpha, the one asked for a file that failed.
TEST_F(BatchTree, ReportNamesTheBlockFormatWritten)
{
    Png(QStringLiteral("art/opaque.png"), 16);
    WriteFile(work.file(QStringLiteral("art/bad.png")), "not a picture");
    const RunResult r = RunIn({QStringLiteral("-o"), out, QStringLiteral("--dds-format=auto"), QStringLiteral("--report=r.jsonl"),
                               QStringLiteral("art/opaque.png"), QStringLiteral("art/bad.png")});
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    // The mask names this output opaque-7.dds. The script below reads the outputs of both runs
    // afterwards, so the second run must not replace the opaque.dds of the first.
    const RunResult bc7 = RunIn({QStringLiteral("-o"), out, QStringLiteral("--dds-format=BC7"), QStringLiteral("--report=s.jsonl"),
                                 QStringLiteral("--filename-mask=%filename%-7.%ext%"), QStringLiteral("art/opaque.png")});
    EXPECT_EQ(bc7.exitCode, 0) << bc7.err.toStdString();
    const RunResult check = RunProgram(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral("-c"), QStringLiteral(R"PY(
import json, os, struct, sys
def formats(path):
    lines = [json.loads(l) for l in open(path, encoding='utf-8')][:-1]
    return {os.path.basename(o['input']): (o['status'], o['format'], o['output']) for o in lines}
auto = formats(sys.argv[1])
status, fmt, output = auto['opaque.png']
assert (status, fmt) == ('converted', 'bc1'), auto
assert open(output, 'rb').read()[84:88] == b'DXT1', output
assert auto['bad.png'][:2] == ('failed', 'auto'), auto
status, fmt, output = formats(sys.argv[2])['opaque.png']
assert (status, fmt) == ('converted', 'bc7'), fmt
assert open(output, 'rb').read()[84:88] == b'DX10'
print('ok')
)PY"),
         work.file(QStringLiteral("r.jsonl")), work.file(QStringLiteral("s.jsonl"))});
    // Byte 84 of a DDS file holds the four-character code of the pixel format. bc1 is written as
    // DXT1; bc7 has no such code of its own, so the file says DX10 and carries an extended header.
    EXPECT_EQ(check.out, QStringLiteral("ok\n")) << check.err.toStdString();
}

TEST_F(BatchTree, ParallelFilesGiveTheBytesOfOneAtATimeAndOfSingleRuns)
{
    QStringList names;
    for (int i = 0; i < 24; ++i) {
        // Padded to two digits, so that alphabetical order is also the order of i: f02 before f10.
        // The single runs below rely on it when they pair names[i] with written[i].
        const QString name = QStringLiteral("in/f%1.png").arg(i, 2, 10, QLatin1Char('0'));
        // The sizes differ from file to file and many are no multiples of 4: i = 1 gives 45 x 57
        // and i = 23 gives 259 x 23. Files of uneven size can also finish out of order when eight
        // run together.
        NoisyPng(work.file(name), 8 + 37 * i % 300, 4 + 53 * i % 200, 7u * i + 1);
        names << name;
    }
    TempDir one, many;
    const RunResult a = RunIn(QStringList{QStringLiteral("-j"), QStringLiteral("1"), QStringLiteral("-o"), one.path()} + names);
    const RunResult b = RunIn(QStringList{QStringLiteral("-j8"), QStringLiteral("-o"), many.path()} + names);
    EXPECT_EQ(a.exitCode, 0) << a.err.toStdString();
    EXPECT_EQ(b.exitCode, 0) << b.err.toStdString();
    const QStringList written = FilesIn(one.path());
    ASSERT_EQ(written.size(), 24);
    EXPECT_EQ(FilesIn(many.path()), written);
    for (const QString& name : written) EXPECT_EQ(ReadFile(many.file(name)), ReadFile(one.file(name))) << name.toStdString();
    for (int i : {0, 11, 23}) {
        TempDir single;
        const RunResult q = RunQuorvel({QStringLiteral("-i"), work.file(names[i]), QStringLiteral("-o"), single.path()}, home.path());
        ASSERT_EQ(q.exitCode, 0);
        EXPECT_EQ(ReadFile(single.file(written[i])), ReadFile(many.file(written[i]))) << i;
    }
}

TEST_F(BatchTree, BudgetSmallerThanAFileStillConvertsItAlone)
{
    Png(QStringLiteral("a.png"), 256);
    Png(QStringLiteral("b.png"), 128);
    // 256 x 256 x 4 x 3 bytes is far more than a kibibyte: each file runs alone, none waits for ever.
    const RunResult r = RunBatch({QStringLiteral("--memory=1K"), QStringLiteral("-j"), QStringLiteral("4"), QStringLiteral("-o"), out,
                                  QStringLiteral("a.png"), QStringLiteral("b.png")},
                                 home.path(), work.path(), 60000);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(FilesIn(out), (QStringList{QStringLiteral("a.dds"), QStringLiteral("b.dds")}));
    // Zero, or a word in place of a number, is an error in the command line and gives exit code 2;
    // code 1 is for files that failed.
    for (const char* bad : {"--memory=0", "--memory=lots", "-j0", "--jobs=x"}) {
        const RunResult u = RunIn({QString::fromLatin1(bad), QStringLiteral("-o"), out, QStringLiteral("a.png")});
        EXPECT_EQ(u.exitCode, 2) << bad;
    }
}

TEST_F(BatchTree, AFailureLineComesWhenTheFileFails)
{
    WriteFile(work.file(QStringLiteral("bad.png")), "not a picture");
    // Large enough to be still converting when the line about bad.png is read.
    Png(QStringLiteral("big.png"), 2048);
    QProcess p;
    p.setProcessEnvironment(QuorvelEnvironment(home.path()));
    p.setWorkingDirectory(work.path());
    // With -j 1 the files are handled one after the other, bad.png first, so its line is due while
    // big.png still waits or converts.
    p.start(BatchBinaryPath(), {QStringLiteral("-j"), QStringLiteral("1"), QStringLiteral("-o"), out, QStringLiteral("bad.png"),
                                QStringLiteral("big.png")});
    ASSERT_TRUE(p.waitForStarted());
    QByteArray err;
    QDeadlineTimer limit(60000);
    // Ends at the first complete line, when the batch ends, or after a minute. waitForReadyRead
    // watches standard output, the current read channel, so for the error stream it serves as a
    // wait of up to 100 ms before the next read.
    while (!err.contains('\n') && !limit.hasExpired() && p.state() == QProcess::Running) {
        p.waitForReadyRead(100);
        err += p.readAllStandardError();
    }
    EXPECT_EQ(err, QStringLiteral("quorvel-batch: %1: not a PNG\n").arg(work.file(QStringLiteral("bad.png"))).toUtf8());
    // The batch is still busy here, so the line was written at the failure and not collected for
    // the end.
    EXPECT_EQ(p.state(), QProcess::Running);
    ASSERT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_EQ(FilesIn(out), QStringList{QStringLiteral("big.dds")});
}

TEST_F(BatchTree, AWorkerKilledOnItsFileFailsThatFileOnly)
{
    QStringList names;
    for (int i = 0; i < 5; ++i) names << Png(QStringLiteral("big%1.png").arg(i), 1024);
    QProcess p;
    p.setProcessEnvironment(QuorvelEnvironment(home.path()));
    p.setWorkingDirectory(work.path());
    p.start(BatchBinaryPath(), QStringList{QStringLiteral("-j"), QStringLiteral("2"), QStringLiteral("-o"), out} + names);
    ASSERT_TRUE(p.waitForStarted());
    // The workers are the batch's children.
    const QString children = QStringLiteral("/proc/%1/task/%1/children").arg(p.processId());
    QByteArray pids;
    QDeadlineTimer limit(60000);
    // The workers appear some time after the start, so the list is read again every 5 ms until it
    // holds something. The kernel gives it as process ids separated by spaces, for the main
    // thread, whose thread id equals the process id.
    while (pids.trimmed().isEmpty() && !limit.hasExpired() && p.state() == QProcess::Running) {
        pids = ReadFile(children);
        QThread::msleep(5);
    }
    // Takes the first child. An empty list gives 0, and the check that follows must stop the test
    // then, because kill with 0 as its target would signal the test's own process group.
    const qint64 worker = pids.trimmed().split(' ').value(0).toLongLong();
    ASSERT_GT(worker, 0);
    ASSERT_EQ(::kill(static_cast<pid_t>(worker), SIGKILL), 0);
    ASSERT_TRUE(p.waitForFinished(120000));
    const QStringList lines = OutputLines(QString::fromUtf8(p.readAllStandardError()));
    EXPECT_EQ(p.exitCode(), 1);
    ASSERT_EQ(lines.size(), 1) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(": the worker process ended by signal 9 (Killed)"))) << lines[0].toStdString();
    // Every other file converted, the one behind the killed one included.
    // (A worker killed while writing may leave its temporary file, never a texture of the name.)
    EXPECT_EQ(FilesIn(out).filter(QRegularExpression(QStringLiteral("^big[0-9]\\.dds$"))).size(), 4) << FilesIn(out).join(u' ').toStdString();
}

TEST_F(BatchTree, BatchesRunBesideEachOtherButNotBesideTheConverter)
{
    Png(QStringLiteral("a.png"));
    QDir().mkpath(home.file(QStringLiteral("runtime")));
    QFile::setPermissions(home.file(QStringLiteral("runtime")), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString lock = home.file(QStringLiteral("runtime/Tavrolin PNG to DDS 2.5.lock"));
    // A flock lock belongs to the open file description and lasts while any process has it open.
    // O_CLOEXEC closes it in the programs started below, so the close in this test really gives
    // the lock up.
    const int fd = ::open(QFile::encodeName(lock).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    // The lock as another batch holds it.
    ASSERT_EQ(::flock(fd, LOCK_SH | LOCK_NB), 0);
    // A shared lock does not keep out another shared lock, so a batch must run beside it.
    const RunResult r = RunBatch({QStringLiteral("-o"), out, QStringLiteral("a.png")}, home.path(), work.path(), 60000);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(FilesIn(out), QStringList{QStringLiteral("a.dds")});
    // The console keeps its single-instance rule: beside a batch it ends at once, writing nothing.
    TempDir console;
    const RunResult q = Run({QStringLiteral("-i"), work.file(QStringLiteral("a.png")), QStringLiteral("-o"), console.path()});
    EXPECT_EQ(q.exitCode, 0);
    EXPECT_TRUE(FilesIn(console.path()).isEmpty());
    ::close(fd);
    // The same command with the lock gone shows that the lock, and not the arguments, stopped the
    // earlier run.
    const RunResult after = Run({QStringLiteral("-i"), work.file(QStringLiteral("a.png")), QStringLiteral("-o"), console.path()});
    EXPECT_EQ(FilesIn(console.path()), QStringList{QStringLiteral("a.dds")});
}

}  // namespace
