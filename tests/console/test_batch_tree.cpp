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

// CPU time a process has used, in clock ticks (utime + stime of /proc/PID/stat).
long long CpuTicks(qint64 pid)
{
    const QByteArray stat = ReadFile(QStringLiteral("/proc/%1/stat").arg(pid));
    // The fields after the command's name, which may hold blanks, from the state on.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    // Field 3 of the line, the state, has index 0 here, so field 14 (utime) is at 11 and field 15
    // (stime) at 12. A line with fewer fields counts as no time used.
    return fields.size() > 12 ? fields[11].toLongLong() + fields[12].toLongLong() : 0;
}

// What ReadReport keeps of a report. The map is sorted by input, so status.values() comes in the
// order of the names whatever the order of the lines.
struct Report {
    QMap<QString, QString> status;  // input -> status
    // Counted apart from the map, in which two lines about one input would become a single entry.
    int lines = 0;
};

// Parses the report with python3's json module; every line must be an object.
Report ReadReport(const QString& path)
{
    // A line that is no JSON, or no object, raises an exception in the script and so gives a
    // non-zero exit code. The summary is passed over, as it has no input.
    const RunResult r = RunProgram(QStringLiteral("/usr/bin/python3"),
                                   {QStringLiteral("-c"), QStringLiteral("import json,sys\n"
                                                                         "for l in open(sys.argv[1], encoding='utf-8'):\n"
                                                                         "    o = json.loads(l)\n"
                                                                         "    if o.get('summary'): continue\n"
                                                                         "    print(o['status'] + '\\t' + o['input'])\n"),
                                    path});
    Report report;
    // An EXPECT, because the ASSERT macros return without a value and cannot stand in a function
    // that returns one.
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    for (const QString& line : OutputLines(r.out)) {
        // The status comes first and the rest of the line is the input, so a tab in a file name
        // does no harm.
        report.status[line.section(u'\t', 1)] = line.section(u'\t', 0, 0);
        ++report.lines;
    }
    return report;
}

// Runs the batch from the work folder, so tests can give inputs, reports and profiles by relative
// names while messages and reports are compared with full paths.
class BatchTree : public ConsoleFixture {
protected:
    RunResult RunIn(const QStringList& args) { return RunBatch(args, home.path(), work.path()); }
    // Seeded by the name, so that files of different names hold different noise while the same
    // name gives the same picture again. Returns the full path.
    QString Png(const QString& name, int size = 16) { return NoisyPng(work.file(name), size, size, qHash(name)); }
    // The batch with bytes on its standard input.
    RunResult RunWithInput(const QStringList& args, const QByteArray& input)
    {
        // The input comes from a file and not from a pipe: the batch reads to its end at its own
        // pace, and the test need not feed it while waiting.
        WriteFile(work.file(QStringLiteral("stdin")), input);
        QProcess p;
        p.setProcessEnvironment(QuorvelEnvironment(home.path()));
        p.setWorkingDirectory(work.path());
        p.setStandardInputFile(work.file(QStringLiteral("stdin")));
        p.start(BatchBinaryPath(), args);
        RunResult r;
        // After two minutes the result goes back without exit code or output from the batch, and
        // the QProcess kills it on the way out.
        if (!p.waitForFinished(120000)) return r;
        r.exitCode = p.exitCode();
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }
};

TEST_F(BatchTree, NestedTreeWithSameNamedFilesMirrorsAndNeverOverwrites)
{
    // The four files share one name and differ in size, so the size found in an x.dds tells which
    // input it was made from.
    Png(QStringLiteral("art/x.png"), 8);
    Png(QStringLiteral("art/a/x.png"), 16);
    Png(QStringLiteral("art/a/deep/x.png"), 32);
    Png(QStringLiteral("art/b/x.png"), 64);
    const RunResult r = RunIn({QStringLiteral("-r"), QStringLiteral("-o"), out, QStringLiteral("art")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The top folder "art" is not repeated below the output folder: art/a/x.png becomes a/x.dds
    // and art/x.png becomes x.dds.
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
    // In name order art/a/deep/x.png precedes art/a/x.png, art/b/x.png and art/x.png, so it wins
    // with 32 pixels and three fail. The second case gives art/b first, and still art/a/x.png wins
    // with 16: the order of the arguments does not count.
    const Case cases[] = {
        {{QStringLiteral("-r"), QStringLiteral("--no-subfolders"), QStringLiteral("art")}, "art/a/deep/x.png", 32, 3},
        {{QStringLiteral("art/b/x.png"), QStringLiteral("art/a/x.png"), QStringLiteral("art/x.png")}, "art/a/x.png", 16, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        // A fresh folder for each case, as an x.dds from an earlier one could pass for this one's.
        TempDir flat;
        const RunResult f = RunIn(QStringList{QStringLiteral("-o"), flat.path()} + c.args);
        EXPECT_EQ(f.exitCode, 1);
        EXPECT_EQ(FilesIn(flat.path()), QStringList{QStringLiteral("x.dds")});
        EXPECT_EQ(DdsProblems(ReadFile(flat.file(QStringLiteral("x.dds"))), c.sizeWritten, c.sizeWritten), QString());
        const QStringList lines = OutputLines(f.err);
        EXPECT_EQ(lines.size(), c.failures) << f.err.toStdString();
        // Each file that lost names the winner by its full path and the output both wanted, so the
        // clash can be resolved from the message alone.
        for (const QString& line : lines)
            EXPECT_TRUE(line.endsWith(QStringLiteral(": same output as %1: %2/x.dds").arg(work.file(QLatin1String(c.first)), flat.path())))
                << line.toStdString();
    }

    // A list keeps the folders below its longest common folder.
    TempDir listed;
    // The names are relative and absolute mixed, and meet in the same work folder. Their longest
    // common folder is art, so art/b/x.png goes to b/x.dds.
    const RunResult l = RunWithInput({QStringLiteral("--files-from=-"), QStringLiteral("-o"), listed.path()},
                                     "art/a/deep/x.png\nart/a/x.png\n" + QFile::encodeName(work.file(QStringLiteral("art/b/x.png"))) + "\n");
    EXPECT_EQ(l.exitCode, 0) << l.err.toStdString();
    EXPECT_EQ(Tree(listed.path()), (QStringList{QStringLiteral("a/deep/x.dds"), QStringLiteral("a/x.dds"), QStringLiteral("b/x.dds")}));
}

// Four runs with the same arguments: nothing there yet, nothing changed, one input changed, and a
// profile added. The report of each run shows which files were taken.
TEST_F(BatchTree, NewerConvertsOnlyWhatChanged)
{
    for (int i = 0; i < 5; ++i) Png(QStringLiteral("art/f%1.png").arg(i));
    const QString report = work.file(QStringLiteral("report.jsonl"));
    const QStringList args{QStringLiteral("-r"), QStringLiteral("--newer"), QStringLiteral("-o"), out, QStringLiteral("--report"), report,
                           QStringLiteral("art")};
    RunResult r = RunIn(args);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(ReadReport(report).status.values(), QStringList(5, QStringLiteral("converted")));

    // Nothing was touched since the first run, so the outputs are at least as new as their inputs
    // and all five are skipped.
    r = RunIn(args);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(ReadReport(report).status.values(), QStringList(5, QStringLiteral("skipped")));

    // An input newer than its output.
    const QByteArray touched = QFile::encodeName(work.file(QStringLiteral("art/f3.png")));
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(out + QStringLiteral("/f3.dds")).constData(), &st), 0);
    // Dated from the output's own time and not from the clock, so the test needs no sleep to make
    // the input clearly newer.
    const utimbuf later{st.st_mtime + 10, st.st_mtime + 10};
    ASSERT_EQ(::utime(touched.constData(), &later), 0);
    r = RunIn(args);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    Report third = ReadReport(report);
    EXPECT_EQ(third.status.value(work.file(QStringLiteral("art/f3.png"))), QStringLiteral("converted"));
    // The change to one input must not draw the others in: four of the five stay skipped.
    EXPECT_EQ(third.status.values().count(QStringLiteral("skipped")), 4);

    // A profile newer than the outputs shaped them anew.
    const QString profile = work.file(QStringLiteral("p.ini"));
    WriteFile(profile, "[CLI]\nflip-vertical=1\n");
    // 20 seconds and not 10, because the third run has just written f3.dds anew: the profile has
    // to be later than that output as well.
    const utimbuf muchLater{st.st_mtime + 20, st.st_mtime + 20};
    ASSERT_EQ(::utime(QFile::encodeName(profile).constData(), &muchLater), 0);
    r = RunIn(args + QStringList{QStringLiteral("--profile=p.ini")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(ReadReport(report).status.values(), QStringList(5, QStringLiteral("converted")));
}

TEST_F(BatchTree, NulSeparatedListFromStandardInputTakesAnyName)
{
    const QByteArray dir = QFile::encodeName(work.path());
    // Removes the two files by their bytes when the test ends, by whichever way, including the
    // return of a failed ASSERT.
    struct RemoveRawNames {
        QByteArray file, output;
        ~RemoveRawNames() { ::unlink(file.constData()); ::unlink(output.constData()); }
    } cleanup{dir + "/raw\xFF.png", QFile::encodeName(out) + "/raw\xFF.dds"};
    Png(QStringLiteral("with space.png"));
    Png(QStringLiteral("with\nnewline.png"));
    Png(QStringLiteral("raw.png"));
    // The byte FF never occurs in UTF-8, so the name would not survive a QString. The file is made
    // under a plain name and then renamed with its raw bytes.
    ASSERT_EQ(::rename(dir + "/raw.png", dir + "/raw\xFF.png"), 0);
    // Every name ends with a NUL, the last one too, as find -print0 writes them. The NULs are
    // added as single characters, because a literal turned into a QByteArray stops at its first
    // one.
    const QByteArray list = QByteArray("with space.png") + '\0' + "with\nnewline.png" + '\0' + "raw\xFF.png" + '\0';
    const RunResult r = RunWithInput({QStringLiteral("-0"), QStringLiteral("--files-from"), QStringLiteral("-"), QStringLiteral("-o"), out}, list);
    // Every name converts as it is, the one that is no UTF-8 by its bytes.
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.err, QString());
    EXPECT_TRUE(QFile::exists(out + QStringLiteral("/with\nnewline.dds")));
    EXPECT_TRUE(QFile::exists(out + QStringLiteral("/with space.dds")));
    // Looked up by the raw bytes, since QFile would need the name as a QString.
    EXPECT_EQ(::access(cleanup.output.constData(), F_OK), 0);
    // One name a line: a name with a space is one name.
    TempDir lines;
    // The same file by a list without -0: the blank does not part the name, and the newline that
    // ends it is not taken into it.
    const RunResult l = RunWithInput({QStringLiteral("--files-from=-"), QStringLiteral("-o"), lines.path()}, "with space.png\n");
    EXPECT_EQ(l.exitCode, 0) << l.err.toStdString();
    EXPECT_EQ(FilesIn(lines.path()), QStringList{QStringLiteral("with space.dds")});
}

// find -print0 without -0: read by lines, the list would be one name that the
// system cuts at its first NUL, so b.dds would hold a.png's picture.
TEST_F(BatchTree, NulInALineListIsRefusedAndNamesTheSwitch)
{
    // Different shapes, 16 x 16 and 32 x 8, so that the last checks can tell whether each output
    // holds the picture of its own input.
    NoisyPng(work.file(QStringLiteral("in/a.png")), 16, 16, 1);
    NoisyPng(work.file(QStringLiteral("in/b.png")), 32, 8, 2);
    // In the second list the first line is a proper name and the NUL comes later: the whole list
    // is refused, and in/b.png must not have been converted by then.
    const QByteArray lists[] = {
        QByteArray("in/a.png") + '\0' + "in/b.png" + '\0',
        QByteArray("in/b.png\nin/a.png") + '\0' + "x\n",
    };
    for (const QByteArray& list : lists) {
        SCOPED_TRACE(list.toHex().toStdString());
        const RunResult r = RunWithInput({QStringLiteral("--files-from=-"), QStringLiteral("-o"), out}, list);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(OutputLines(r.err).value(0),
                  QStringLiteral("quorvel-batch: the file list '-' holds NUL bytes: a list of names that end with NUL needs -0"));
        EXPECT_TRUE(FilesIn(out).isEmpty()) << FilesIn(out).join(u' ').toStdString();
    }
    // The bytes refused above are right with -0, which shows that the switch named in the message
    // is the remedy.
    const RunResult ok = RunWithInput({QStringLiteral("-0"), QStringLiteral("--files-from=-"), QStringLiteral("-o"), out}, lists[0]);
    EXPECT_EQ(ok.exitCode, 0) << ok.err.toStdString();
    EXPECT_EQ(DdsProblems(ReadFile(out + QStringLiteral("/a.dds")), 16, 16), QString());
    EXPECT_EQ(DdsProblems(ReadFile(out + QStringLiteral("/b.dds")), 32, 8), QString());
}

// Where a report may go: a file, a character device, a pipe somebody reads.
// Anywhere else the run is refused before it converts; a report that cannot
// be written fails the run, and the outputs stay.
TEST_F(BatchTree, AReportThatCannotBeWrittenFailsTheRun)
{
    const QString input = Png(QStringLiteral("s.png"));
    // The input's bytes, compared after each case: a report opened on s.png, or on its hard link,
    // would destroy the picture.
    const QByteArray picture = ReadFile(input);
    QDir().mkpath(work.file(QStringLiteral("folder")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(work.file(QStringLiteral("unread.fifo"))).constData(), 0600), 0);
    // A hard link is the same file under another name, so comparing paths would not find that the
    // report is the input.
    ASSERT_EQ(::link(QFile::encodeName(input).constData(), QFile::encodeName(work.file(QStringLiteral("link.png"))).constData()), 0);
    // There has to be an output before the loop, because each case begins by removing the one it
    // finds and asserts that it was there.
    WriteFile(out + QStringLiteral("/s.dds"), "older output");
    struct Case {
        const char* report;
        int exitCode;
        QString line;  // the first line on stderr
        bool converts;
    };
    // /dev/full can be opened and fails when written to, so that run converts its file and then
    // ends with 1. The cases with 2 are refused beforehand. The last one spells the output's path
    // in a roundabout way, and is still recognised as the output.
    const Case cases[] = {
        {"/dev/full", 1, QStringLiteral("quorvel-batch: cannot write the report '/dev/full': No space left on device"), true},
        {"/dev/null", 0, QString(), true},
        {"unread.fifo", 2, QStringLiteral("quorvel-batch: cannot write the report 'unread.fifo': a FIFO that nobody reads"), false},
        {"folder", 2, QStringLiteral("quorvel-batch: cannot write the report 'folder': Is a directory"), false},
        {"s.png", 2, QStringLiteral("quorvel-batch: the report 's.png' is the input %1").arg(input), false},
        {"link.png", 2, QStringLiteral("quorvel-batch: the report 'link.png' is the input %1").arg(input), false},
        {"./out/../out/s.dds", 2, QStringLiteral("quorvel-batch: the report './out/../out/s.dds' is the output of %1").arg(input), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.report);
        // Removed and written anew, so that a texture from an earlier case is not taken for this
        // one's. The assertion also shows that no case lost the output.
        ASSERT_TRUE(QFile::remove(out + QStringLiteral("/s.dds")));
        WriteFile(out + QStringLiteral("/s.dds"), "older output");
        // A FIFO's open without a reader would wait for ever: the limit ends such a run.
        const RunResult r = RunBatch({QStringLiteral("-o"), out, QStringLiteral("--report=") + QLatin1String(c.report), QStringLiteral("s.png")},
                                     home.path(), work.path(), 30000);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
        EXPECT_EQ(OutputLines(r.err).value(0), c.line);
        EXPECT_EQ(ReadFile(input), picture);
        // A run that converts must have replaced the older bytes with a 16 x 16 texture; a run
        // refused must have left them as they were.
        if (c.converts) EXPECT_EQ(DdsProblems(ReadFile(out + QStringLiteral("/s.dds")), 16, 16), QString());
        else EXPECT_EQ(ReadFile(out + QStringLiteral("/s.dds")), QByteArray("older output"));
    }
    // A FIFO with a reader is a pipe like any: every line reaches it.
    const QByteArray fifo = QFile::encodeName(work.file(QStringLiteral("read.fifo")));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    // Opened before the batch starts, as the batch needs a reader to be there. O_NONBLOCK lets
    // this open return at once though nobody writes yet.
    const int reader = ::open(fifo.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    const RunResult piped = RunBatch({QStringLiteral("-o"), out, QStringLiteral("--report=read.fifo"), QStringLiteral("s.png")}, home.path(),
                                     work.path(), 30000);
    EXPECT_EQ(piped.exitCode, 0) << piped.err.toStdString();
    char buffer[4096];
    // The batch has ended, and what it wrote is still in the pipe because the reader stayed open.
    // Two short lines fit the buffer, so one read is enough.
    const ssize_t n = ::read(reader, buffer, sizeof buffer);
    ::close(reader);
    // Needed before the QByteArray is made: a failed read gives -1, and with a negative length it
    // would look for a closing NUL in a buffer that was never filled.
    ASSERT_GT(n, 0);
    const QList<QByteArray> lines = QByteArray(buffer, n).trimmed().split('\n');
    // One line for s.png and the summary behind it.
    EXPECT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines.value(1).contains("\"summary\":true")) << lines.value(1).toStdString();
}

// --newer to the nanosecond, as make compares: an input written 0.8 s after
// its output, within the same second, converts again; so do the outputs of a
// profile changed after them. Outputs that take their input's time (whole
// seconds) are up to date at the second.
TEST_F(BatchTree, NewerComparesNanoseconds)
{
    const QString input = Png(QStringLiteral("a.png"));
    const QString output = out + QStringLiteral("/a.dds");
    const QString profile = work.file(QStringLiteral("p.ini"));
    WriteFile(profile, "[CLI]\nflip-vertical=1\n");
    // A whole second that lies 100 seconds back: every time set below is then in the past, and the
    // cases differ in the nanoseconds alone.
    const time_t second = ::time(nullptr) - 100;
    // Sets access and modification time alike to that second, less "earlier" seconds, plus the
    // nanoseconds, and tells whether it worked.
    auto setTime = [&](const QString& path, long nanoseconds, time_t earlier = 0) {
        const timespec times[2] = {{second - earlier, nanoseconds}, {second - earlier, nanoseconds}};
        return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
    };
    // One run with --newer over a.png, giving back the status its report has for it. The report
    // has the same name each time, so it is the latest run's.
    auto statusOf = [&](const QStringList& extra) {
        const RunResult r = RunIn(QStringList{QStringLiteral("--newer"), QStringLiteral("-o"), out, QStringLiteral("--report=r.jsonl")} +
                                  extra + QStringList{QStringLiteral("a.png")});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        return ReadReport(work.file(QStringLiteral("r.jsonl"))).status.value(input);
    };
    // There is no output yet, so the file converts whatever its times are. This makes the a.dds
    // that the cases then date.
    ASSERT_EQ(statusOf({}), QStringLiteral("converted"));
    ASSERT_TRUE(setTime(input, 900000000));
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(input).constData(), &st), 0);
    // Read back from the disk: on a file system that rounds times, the cases within one second
    // would all look equal and prove nothing.
    if (st.st_mtim.tv_nsec != 900000000) GTEST_SKIP() << "the file system keeps no nanoseconds";
    struct Case {
        long inputNs, outputNs, profileNs;
        bool withProfile;
        const char* status;
    };
    // In the first case the input is 0.8 s newer within one second, which a comparison of whole
    // seconds would miss. Equal times count as up to date. In the fourth the input is older than
    // the output, but the profile at .9 is newer than the output at .5; in the fifth it is not.
    const Case cases[] = {
        {900000000, 100000000, 0, false, "converted"},
        {100000000, 900000000, 0, false, "skipped"},
        {500000000, 500000000, 0, false, "skipped"},
        {100000000, 500000000, 900000000, true, "converted"},
        {100000000, 900000000, 500000000, true, "skipped"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.inputNs << " " << c.outputNs << " " << c.profileNs);
        ASSERT_TRUE(setTime(input, c.inputNs));
        ASSERT_TRUE(setTime(output, c.outputNs));
        ASSERT_TRUE(setTime(profile, c.profileNs));
        EXPECT_EQ(statusOf(c.withProfile ? QStringList{QStringLiteral("--profile=p.ini")} : QStringList{}), QLatin1String(c.status));
    }
    // The converter gives the output its input's time in whole seconds: such
    // an output is as new as its input when their seconds are.
    const QStringList original{QStringLiteral("--file-timestamp=original")};
    ASSERT_TRUE(setTime(input, 900000000));
    // Five seconds older than the input, so the first run below converts even by whole seconds.
    ASSERT_TRUE(setTime(output, 0, 5));
    EXPECT_EQ(statusOf(original), QStringLiteral("converted"));
    // The run before gave the output the input's second with no fraction: .0 against .9, which is
    // up to date with this option.
    EXPECT_EQ(statusOf(original), QStringLiteral("skipped"));
    // The same pair of times without the option: now the fraction counts again, and .0 is older
    // than .9.
    EXPECT_EQ(statusOf({}), QStringLiteral("converted"));
}

TEST_F(BatchTree, DryRunWritesNothing)
{
    Png(QStringLiteral("art/a.png"));
    Png(QStringLiteral("art/sub/b.png"));
    const QString report = work.file(QStringLiteral("r.jsonl"));
    const RunResult r = RunIn({QStringLiteral("--dry-run"), QStringLiteral("-r"), QStringLiteral("-o"), out, QStringLiteral("--report=r.jsonl"),
                               QStringLiteral("art")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Input and output as the real run would pair them, in name order and with the subfolder
    // mirrored, so the list can be relied on to foresee what -r writes.
    EXPECT_EQ(OutputLines(r.out), (QStringList{
                                work.file(QStringLiteral("art/a.png")) + QStringLiteral(" -> ") + out + QStringLiteral("/a.dds"),
                                work.file(QStringLiteral("art/sub/b.png")) + QStringLiteral(" -> ") + out + QStringLiteral("/sub/b.dds"),
                            }));
    EXPECT_TRUE(FilesIn(out).isEmpty());
    // --dry-run outranks --report: no report file appears although one was asked for.
    EXPECT_FALSE(QFile::exists(report));
}

// Brings about every status in one run: a.png converts, b.png is skipped, bad.png and the missing
// folder fail. That gives the summary of 1, 2 and 1 out of 4.
TEST_F(BatchTree, ReportLinesParseAndAgreeWithTheDisk)
{
    Png(QStringLiteral("art/a.png"), 64);
    Png(QStringLiteral("art/sub/b.png"), 16);
    WriteFile(work.file(QStringLiteral("art/bad.png")), "not a picture");
    // Made with --newer, b.dds is recorded with its options: the next run skips it.
    ASSERT_EQ(RunIn({QStringLiteral("--newer"), QStringLiteral("--no-subfolders"), QStringLiteral("-o"), out, QStringLiteral("art/sub/b.png")}).exitCode, 0);
    ::sync();
    // --no-subfolders sends art/sub/b.png to b.dds at the top, the place the run before wrote it
    // to; mirrored it would be sub/b.dds and there would be nothing to skip.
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
keys = {'input', 'output', 'status', 'reason', 'width', 'height', 'format', 'levels', 'bytes', 'milliseconds',
        'host', 'version', 'digest'}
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
    // The script prints ok after its last assertion, so a failed one leaves the output empty and
    // its trace in stderr. It reads the DDS header itself: height at byte 12, width at 16 and the
    // number of mip levels at 28, all little-endian.
    EXPECT_EQ(check.out, QStringLiteral("ok\n")) << check.err.toStdString();
}

// "format" names the block format written: "auto" resolved per file by its
// alpha, the one asked for a file that failed.
TEST_F(BatchTree, ReportNamesTheBlockFormatWritten)
{
    Png(QStringLiteral("art/opaque.png"), 16);
    WriteFile(work.file(QStringLiteral("art/bad.png")), "not a picture");
    // One file for each side of "auto": the opaque picture resolves to bc1, while the bad one
    // never shows its alpha and keeps the word that was asked for.
    const RunResult r = RunIn({QStringLiteral("-o"), out, QStringLiteral("--dds-format=auto"), QStringLiteral("--report=r.jsonl"),
                               QStringLiteral("art/opaque.png"), QStringLiteral("art/bad.png")});
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    // The mask names this output opaque-7.dds, so the BC1 texture of the first run stays for the
    // script to read.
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
    // Bytes 84 to 87 of a DDS file hold the format's four-character code: DXT1 for BC1, and DX10
    // where an extended header follows, as BC7 needs.
    EXPECT_EQ(check.out, QStringLiteral("ok\n")) << check.err.toStdString();
}

TEST_F(BatchTree, ParallelFilesGiveTheBytesOfOneAtATimeAndOfSingleRuns)
{
    QStringList names;
    for (int i = 0; i < 24; ++i) {
        const QString name = QStringLiteral("in/f%1.png").arg(i, 2, 10, QLatin1Char('0'));
        // The remainders spread the sizes: file 0 is 8 x 4, file 11 is 115 x 187 and file 23 is
        // 259 x 23. Most are no multiple of the 4 x 4 block, and the work per file differs, so
        // parallel files end out of order.
        NoisyPng(work.file(name), 8 + 37 * i % 300, 4 + 53 * i % 200, 7u * i + 1);
        names << name;
    }
    TempDir one, many;
    // The number of jobs is given as two arguments here and attached to the switch in the next
    // run, so both spellings are used.
    const RunResult a = RunIn(QStringList{QStringLiteral("-j"), QStringLiteral("1"), QStringLiteral("-o"), one.path()} + names);
    const RunResult b = RunIn(QStringList{QStringLiteral("-j8"), QStringLiteral("-o"), many.path()} + names);
    EXPECT_EQ(a.exitCode, 0) << a.err.toStdString();
    EXPECT_EQ(b.exitCode, 0) << b.err.toStdString();
    const QStringList written = FilesIn(one.path());
    ASSERT_EQ(written.size(), 24);
    EXPECT_EQ(FilesIn(many.path()), written);
    for (const QString& name : written) EXPECT_EQ(ReadFile(many.file(name)), ReadFile(one.file(name))) << name.toStdString();
    // The first, a middle and the last file. The index fits both lists because the numbers are
    // padded to two digits: f02 sorts before f11, and the sorted outputs follow the order of the
    // inputs.
    for (int i : {0, 11, 23}) {
        TempDir single;
        // The converter run on one file alone is the measure: a batch must not change a byte of
        // what it writes.
        const RunResult q = RunQuorvel({QStringLiteral("-i"), work.file(names[i]), QStringLiteral("-o"), single.path()}, home.path());
        ASSERT_EQ(q.exitCode, 0);
        EXPECT_EQ(ReadFile(single.file(written[i])), ReadFile(many.file(written[i]))) << i;
    }
}

TEST_F(BatchTree, BudgetSmallerThanAFileStillConvertsItAlone)
{
    // Both files are over the budget: the smaller needs 128 x 128 x 4 x 3 = 196608 bytes by the
    // same reckoning, against 1024.
    Png(QStringLiteral("a.png"), 256);
    Png(QStringLiteral("b.png"), 128);
    // 256 x 256 x 4 x 3 bytes is far more than a kibibyte: each file runs alone, none waits for ever.
    const RunResult r = RunBatch({QStringLiteral("--memory=1K"), QStringLiteral("-j"), QStringLiteral("4"), QStringLiteral("-o"), out,
                                  QStringLiteral("a.png"), QStringLiteral("b.png")},
                                 home.path(), work.path(), 60000);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(FilesIn(out), (QStringList{QStringLiteral("a.dds"), QStringLiteral("b.dds")}));
    // A budget or a number of jobs of zero would let nothing run, so it is refused with exit code
    // 2 like a value that is no number.
    for (const char* bad : {"--memory=0", "--memory=lots", "-j0", "--jobs=x"}) {
        const RunResult u = RunIn({QString::fromLatin1(bad), QStringLiteral("-o"), out, QStringLiteral("a.png")});
        EXPECT_EQ(u.exitCode, 2) << bad;
    }
}

TEST_F(BatchTree, AFailureLineComesWhenTheFileFails)
{
    WriteFile(work.file(QStringLiteral("bad.png")), "not a picture");
    // Still converting when the line about bad.png is read: BC7 takes about a
    // second here, where DXT1 could end within the first read.
    Png(QStringLiteral("big.png"), 2048);
    // Run by hand and not by RunBatch, because stderr has to be read while the batch is still
    // working.
    QProcess p;
    p.setProcessEnvironment(QuorvelEnvironment(home.path()));
    p.setWorkingDirectory(work.path());
    p.start(BatchBinaryPath(), {QStringLiteral("-j"), QStringLiteral("1"), QStringLiteral("--dds-format=bc7"),
                                QStringLiteral("-o"), out, QStringLiteral("bad.png"), QStringLiteral("big.png")});
    ASSERT_TRUE(p.waitForStarted());
    QByteArray err;
    QDeadlineTimer limit(60000);
    // Ends with the first complete line, at the limit or when the batch is gone. The wait inside
    // also lets QProcess take in new output and notice an exit.
    while (!err.contains('\n') && !limit.hasExpired() && p.state() == QProcess::Running) {
        p.waitForReadyRead(100);
        err += p.readAllStandardError();
    }
    // The whole of stderr so far is this one line, with the full path of the file and the reason.
    EXPECT_EQ(err, QStringLiteral("quorvel-batch: %1: not a PNG\n").arg(work.file(QStringLiteral("bad.png"))).toUtf8());
    // The batch is still at big.png, so the line was written when the file failed and not kept for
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
    // Two workers and five files: when one worker is killed, files are still waiting, and somebody
    // has to take them.
    p.start(BatchBinaryPath(),
            QStringList{QStringLiteral("-j"), QStringLiteral("2"), QStringLiteral("--dds-format=bc7"), QStringLiteral("-o"), out} + names);
    ASSERT_TRUE(p.waitForStarted());
    // The workers are the batch's children. A worker forked and not yet given
    // its file hands nothing back when it dies: the kill waits until the first
    // one has spent CPU time on its file (a fork alone costs next to none).
    const QString children = QStringLiteral("/proc/%1/task/%1/children").arg(p.processId());
    qint64 worker = 0;
    QDeadlineTimer limit(60000);
    while (!limit.hasExpired() && p.state() == QProcess::Running) {
        // The first pid of the list, read anew on each round; 0 while there is no child yet.
        worker = ReadFile(children).trimmed().split(' ').value(0).toLongLong();
        // Five ticks are 50 ms at the usual 100 ticks a second.
        if (worker > 0 && CpuTicks(worker) >= 5) break;
        QThread::msleep(5);
    }
    // Must come before the kill: with pid 0 the signal would go to this test's own process group.
    ASSERT_GT(worker, 0);
    ASSERT_EQ(::kill(static_cast<pid_t>(worker), SIGKILL), 0);
    ASSERT_TRUE(p.waitForFinished(120000));
    const QStringList lines = OutputLines(QString::fromUtf8(p.readAllStandardError()));
    EXPECT_EQ(p.exitCode(), 1);
    // One line for the one file that was lost: the files that follow must not fail for want of a
    // worker.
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
    // Readable, writable and enterable for the owner alone, as a runtime folder is expected to be.
    QFile::setPermissions(home.file(QStringLiteral("runtime")), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString lock = home.file(QStringLiteral("runtime/Tavrolin PNG to DDS 2.5.lock"));
    // This test plays the other batch: it makes the lock file and holds the lock through this
    // descriptor until it closes it.
    const int fd = ::open(QFile::encodeName(lock).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    // The lock as another batch holds it.
    ASSERT_EQ(::flock(fd, LOCK_SH | LOCK_NB), 0);
    // Shared locks stand side by side, so a batch that takes the lock in the same way does not
    // wait for the one held here.
    const RunResult r = RunBatch({QStringLiteral("-o"), out, QStringLiteral("a.png")}, home.path(), work.path(), 60000);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(FilesIn(out), QStringList{QStringLiteral("a.dds")});
    // The console keeps its single-instance rule: beside a batch it ends at once, writing nothing.
    TempDir console;
    const RunResult q = Run({QStringLiteral("-i"), work.file(QStringLiteral("a.png")), QStringLiteral("-o"), console.path()});
    // Ending because another instance is there is not reported as an error; the empty output
    // folder is what shows that nothing was done.
    EXPECT_EQ(q.exitCode, 0);
    EXPECT_TRUE(FilesIn(console.path()).isEmpty());
    ::close(fd);
    // The same command with the lock released: now it converts, so it was the lock that held it
    // back before.
    const RunResult after = Run({QStringLiteral("-i"), work.file(QStringLiteral("a.png")), QStringLiteral("-o"), console.path()});
    EXPECT_EQ(FilesIn(console.path()), QStringList{QStringLiteral("a.dds")});
}

}  // namespace
