// quorvel-batch's worker processes when something ends them from outside: a
// stop signal to the batch, the batch killed outright, a worker killed on its
// file. Nothing half-written stays, older outputs are kept, every file gets a
// line, and no worker outlives its batch. Also the output folder it makes.

#include "console_fixture.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QThread>

#include <csignal>
#include <functional>
#include <poll.h>
#include <sched.h>
#include <sys/inotify.h>
#include <unistd.h>

using namespace quorvel::test;

namespace {

// The fields of /proc/PID/stat after the command's closing parenthesis: state, parent, ...
QList<QByteArray> StatFields(const QString& path)
{
    QFile stat(path);
    // A process can end between being listed and being read. Its stat then fails to open, and the
    // empty list tells callers that it is gone.
    if (!stat.open(QIODevice::ReadOnly)) return {};
    const QByteArray text = stat.readAll();
    // The command name may itself hold spaces and parentheses, so the cut is made at the last one.
    // For "12 (a) b) S 7 ..." the text left is "S 7 ...", with the state at index 0 and the parent
    // at index 1.
    return text.mid(text.lastIndexOf(')') + 2).split(' ');
}

// Walks the whole of /proc and keeps the direct children of `parent`; grandchildren are not
// followed.
QList<qint64> ChildrenOf(qint64 parent)
{
    QList<qint64> children;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        // /proc also holds entries that are no processes, such as "self" and "meminfo"; only a
        // name that is a number throughout is a process id.
        if (!number) continue;
        const QList<QByteArray> fields = StatFields(QStringLiteral("/proc/%1/stat").arg(pid));
        // The size check covers a process that ended since the listing. A zombie still names its
        // parent until it is reaped, so without the state check a dead worker would count as a
        // running one.
        if (fields.size() > 1 && fields[1].toLongLong() == parent && fields[0] != "Z") children << pid;
    }
    return children;
}

// Running, or able to run: neither gone nor a zombie (whoever adopted it may never reap it).
bool Alive(qint64 pid)
{
    const QList<QByteArray> fields = StatFields(QStringLiteral("/proc/%1/stat").arg(pid));
    // No fields means that there is no such process any more.
    return !fields.isEmpty() && fields[0] != "Z" && fields[0] != "X";
}

int Threads(qint64 pid)
{
    // /proc/PID/task has one folder for each thread, so counting them counts the threads. A
    // process that is gone gives 0.
    return static_cast<int>(QDir(QStringLiteral("/proc/%1/task").arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

// Threads of the process on a core or waiting for one.
int RunningThreads(qint64 pid)
{
    int running = 0;
    // A thread may end during the walk. value(0) of its empty list is an empty byte array, which
    // is not "R", so it adds nothing.
    for (const QString& task : QDir(QStringLiteral("/proc/%1/task").arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        running += StatFields(QStringLiteral("/proc/%1/task/%2/stat").arg(pid).arg(task)).value(0) == "R";
    return running;
}

// Polls every 5 ms. The condition is tested before the clock, so it runs at least once, and it may
// run many times: the lambdas passed in store what they saw last in captured variables.
bool WaitUntil(const std::function<bool()>& met, int limitMs)
{
    QDeadlineTimer limit(limitMs);
    while (!met()) {
        if (limit.hasExpired()) return false;
        QThread::msleep(5);
    }
    return true;
}

QList<QJsonObject> ReportLines(const QString& path)
{
    // The piece after the final newline is dropped. A line that is not valid JSON still adds an
    // empty object, so it shows up in the number of lines.
    QList<QJsonObject> lines;
    for (const QByteArray& line : ReadFile(path).split('\n'))
        if (!line.isEmpty()) lines << QJsonDocument::fromJson(line).object();
    return lines;
}

class BatchWorkers : public ConsoleFixture {
protected:
    // Returns while the batch is still running, so that a test can inspect and signal the live
    // processes.
    void StartBatch(QProcess& batch, const QStringList& args)
    {
        // The environment and the working folder take effect only if they are set before start().
        // The tests pass bare names such as a.png, which are found through the working folder.
        batch.setProcessEnvironment(QuorvelEnvironment(home.path()));
        batch.setWorkingDirectory(work.path());
        batch.start(BatchBinaryPath(), args);
        ASSERT_TRUE(batch.waitForStarted());
    }
    // Its workers once `count` of them are there.
    QList<qint64> Workers(const QProcess& batch, int count)
    {
        QList<qint64> workers;
        // Each poll replaces the list. On a timeout the last, shorter list is returned, so callers
        // must check its size before using an index.
        WaitUntil([&] { return (workers = ChildrenOf(batch.processId())).size() >= count; }, 60000);
        return workers;
    }
};

TEST_F(BatchWorkers, AStopSignalStopsTheWorkersAndEveryFileIsReported)
{
    // The two large pictures must still be in work when the signal arrives, since both are
    // expected to be reported as stopped. The small one is for the console run at the end of each
    // round.
    FlatPng(work.file(QStringLiteral("a.png")), 8192);
    FlatPng(work.file(QStringLiteral("b.png")), 8192);
    FlatPng(work.file(QStringLiteral("small.png")), 64);
    const QString previous = out + QStringLiteral("/a.dds");
    const QByteArray before("an older a.dds");
    const QString report = work.file(QStringLiteral("report.jsonl"));
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        // The older output is written anew for each signal. The report path is shared by the
        // rounds, and each expects exactly three lines, so a run has to replace the last report
        // and not append to it.
        WriteFile(previous, before);
        QProcess batch;
        StartBatch(batch, {QStringLiteral("-j"), QStringLiteral("2"), QStringLiteral("--dds-format=bc7"), QStringLiteral("--report=") + report,
                           QStringLiteral("-o"), out, QStringLiteral("a.png"), QStringLiteral("b.png")});
        const QList<qint64> workers = Workers(batch, 2);
        ASSERT_EQ(workers.size(), 2);
        ::kill(static_cast<pid_t>(batch.processId()), signal);
        ASSERT_TRUE(batch.waitForFinished(60000));
        // QProcess gives CrashExit for a process that died of a signal. An ordinary exit after the
        // clean-up, whatever its code, would fail here.
        EXPECT_EQ(batch.exitStatus(), QProcess::CrashExit) << "ends of the signal";
        // There is no waiting here: the workers have to be gone by the time the batch itself has
        // ended.
        for (qint64 worker : workers) EXPECT_FALSE(Alive(worker)) << "worker " << worker;
        const QString err = QString::fromUtf8(batch.readAllStandardError());
        for (const char* name : {"a.png", "b.png"})
            EXPECT_TRUE(err.contains(work.file(QLatin1String(name)) + QStringLiteral(": stopped before it was written"))) << err.toStdString();
        const QList<QJsonObject> lines = ReportLines(report);
        // One line for each of the two files, then the summary as the last line.
        ASSERT_EQ(lines.size(), 3) << ReadFile(report).constData();
        QStringList inputs;
        for (int i = 0; i < 2; ++i) {
            inputs << lines[i].value(QStringLiteral("input")).toString();
            EXPECT_EQ(lines[i].value(QStringLiteral("status")).toString(), QStringLiteral("failed"));
            EXPECT_EQ(lines[i].value(QStringLiteral("reason")).toString(), QStringLiteral("stopped before it was written"));
        }
        // Which worker is reported first is not fixed, so the names are compared sorted.
        inputs.sort();
        EXPECT_EQ(inputs, (QStringList{work.file(QStringLiteral("a.png")), work.file(QStringLiteral("b.png"))}));
        EXPECT_EQ(lines[2].value(QStringLiteral("summary")).toBool(), true);
        EXPECT_EQ(lines[2].value(QStringLiteral("stopped")).toBool(), true);
        EXPECT_EQ(lines[2].value(QStringLiteral("failed")).toInt(), 2);
        EXPECT_EQ(lines[2].value(QStringLiteral("converted")).toInt(), 0);
        EXPECT_EQ(FilesIn(out), QStringList{QStringLiteral("a.dds")});
        EXPECT_EQ(ReadFile(previous), before);
        // No worker holds the single-instance lock: the console converts at once.
        TempDir later;
        // It runs with the same home as the batch, so it would meet the same lock. A run that
        // finds the lock taken ends without writing, so small.dds shows that the lock is free.
        const RunResult console = RunQuorvel({QStringLiteral("-i"), work.file(QStringLiteral("small.png")), QStringLiteral("-o"), later.path()},
                                             home.path(), 60000);
        EXPECT_EQ(FilesIn(later.path()), QStringList{QStringLiteral("small.dds")}) << console.out.toStdString();
    }
}

TEST_F(BatchWorkers, WorkersEndWithABatchKilledOutright)
{
    FlatPng(work.file(QStringLiteral("a.png")), 8192);
    FlatPng(work.file(QStringLiteral("b.png")), 8192);
    const QString previous = out + QStringLiteral("/a.dds");
    const QByteArray before("an older a.dds");
    WriteFile(previous, before);
    QProcess batch;
    StartBatch(batch, {QStringLiteral("-j"), QStringLiteral("2"), QStringLiteral("--dds-format=bc7"), QStringLiteral("-o"), out,
                       QStringLiteral("a.png"), QStringLiteral("b.png")});
    const QList<qint64> workers = Workers(batch, 2);
    // The lambda below indexes both entries, so the count must be settled first.
    ASSERT_EQ(workers.size(), 2);
    ::kill(static_cast<pid_t>(batch.processId()), SIGKILL);
    ASSERT_TRUE(batch.waitForFinished(60000));
    // SIGKILL cannot be caught, so the batch has no chance to stop its workers. They have to
    // notice its end by themselves, which is why this test waits where the one above does not.
    EXPECT_TRUE(WaitUntil([&] { return !Alive(workers[0]) && !Alive(workers[1]); }, 120000));
    // They stopped at their next step: neither file was written, nothing half-written stays.
    EXPECT_EQ(FilesIn(out), QStringList{QStringLiteral("a.dds")});
    EXPECT_EQ(ReadFile(previous), before);
}

TEST_F(BatchWorkers, TheCoresOfAKilledWorkerComeBack)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    // Both the cores this process may use and Qt's own count must reach two.
    if (::sched_getaffinity(0, sizeof set, &set) != 0 || CPU_COUNT(&set) < 2 || QThread::idealThreadCount() < 2)
        GTEST_SKIP() << "one core: no helper threads to lend";
    FlatPng(work.file(QStringLiteral("a.png")), 4096);
    FlatPng(work.file(QStringLiteral("b.png")), 4096);
    QProcess batch;
    // With -j 1 the second file has to wait for the first worker's place, so its worker can only
    // start after the kill.
    StartBatch(batch, {QStringLiteral("-j"), QStringLiteral("1"), QStringLiteral("--dds-format=bc7"), QStringLiteral("-o"), out,
                       QStringLiteral("a.png"), QStringLiteral("b.png")});
    const QList<qint64> first = Workers(batch, 1);
    ASSERT_EQ(first.size(), 1);
    // Killed while its helpers work: the cores they borrowed are held at that moment.
    ASSERT_TRUE(WaitUntil([&] { return RunningThreads(first[0]) >= 2 || !Alive(first[0]); }, 60000));
    // The wait above also ends when the worker is gone, so the two outcomes are told apart here.
    ASSERT_TRUE(Alive(first[0])) << "the file converted before its helpers were seen at work";
    ::kill(static_cast<pid_t>(first[0]), SIGKILL);
    qint64 second = 0;
    ASSERT_TRUE(WaitUntil([&] {
        const QList<qint64> now = ChildrenOf(batch.processId());
        // The killed worker may still be listed for a moment, so its id counts as no answer yet.
        second = now.isEmpty() || now[0] == first[0] ? 0 : now[0];
        return second != 0 || batch.state() != QProcess::Running;
    }, 60000));
    ASSERT_NE(second, 0) << "no worker for the second file";
    // The second file's worker gets helpers: its pool starts them only with cores to lend.
    int most = 0;
    WaitUntil([&] {
        // Helper threads may come and go between two samples, so the highest count seen is kept.
        most = std::max(most, Threads(second));
        return most > 1 || !Alive(second);
    }, 120000);
    EXPECT_GT(most, 1) << "the second file ran on one core";
    ASSERT_TRUE(batch.waitForFinished(120000));
    // One failed file makes the exit code 1, even though b.png is converted after it.
    EXPECT_EQ(batch.exitCode(), 1);
    EXPECT_EQ(FilesIn(out), QStringList{QStringLiteral("b.dds")});
}

TEST_F(BatchWorkers, AWorkerKilledAsItWritesLeavesNoTemporary)
{
    FlatPng(work.file(QStringLiteral("a.png")), 4096);
    // The watch has to exist before the batch starts, or the creation could be missed. IN_CLOEXEC
    // keeps the descriptor out of programs started from here.
    const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    // IN_CREATE fires when a name appears, before its content is complete, which is the moment
    // this test needs.
    ASSERT_GE(::inotify_add_watch(watch, QFile::encodeName(out).constData(), IN_CREATE), 0);
    QProcess batch;
    // Uncompressed: the file is quick to make and takes a while to write.
    StartBatch(batch, {QStringLiteral("-j"), QStringLiteral("1"), QStringLiteral("--dds-format=rgba8"), QStringLiteral("-o"), out,
                       QStringLiteral("a.png")});
    const QList<qint64> workers = Workers(batch, 1);
    ASSERT_EQ(workers.size(), 1);
    // The worker dies the moment its file appears in the output folder.
    const QByteArray created = KillWhenAFileAppears(watch, workers[0], batch, 120000);
    ::close(watch);
    ASSERT_FALSE(created.isEmpty()) << "no file appeared";
    ASSERT_TRUE(batch.waitForFinished(60000));
    EXPECT_EQ(batch.exitCode(), 1);
    // The whole of standard error is compared, so a second message about the same file would fail
    // too.
    EXPECT_EQ(OutputLines(QString::fromUtf8(batch.readAllStandardError())),
              QStringList{work.file(QStringLiteral("a.png")).prepend(QStringLiteral("quorvel-batch: ")) +
                          QStringLiteral(": the worker process ended by signal 9 (Killed)")})
        << "the worker was killed on its file, " << created.constData();
    // Only names containing "quorvel" are looked for here.
    EXPECT_TRUE(FilesIn(out).filter(QStringLiteral("quorvel")).isEmpty()) << FilesIn(out).join(u' ').toStdString();
}

TEST_F(BatchWorkers, AMissingOutputFolderIsMadeWithItsParents)
{
    NoisyPng(work.file(QStringLiteral("a.png")), 16, 16, 1);
    NoisyPng(work.file(QStringLiteral("art/deep/b.png")), 16, 16, 2);
    struct Case {
        QStringList args;
        QString made;  // the file the run writes, below the work folder
    };
    // Relative folders are taken from the working folder here, unlike the console's, which lie
    // beside the executable. With -r the path below the named folder is kept: art/deep/b.png
    // becomes deep/b.dds under the output folder.
    const Case cases[] = {
        {{QStringLiteral("-o"), QStringLiteral("new"), QStringLiteral("a.png")}, QStringLiteral("new/a.dds")},
        {{QStringLiteral("-o"), QStringLiteral("two/levels/"), QStringLiteral("a.png")}, QStringLiteral("two/levels/a.dds")},
        {{QStringLiteral("-r"), QStringLiteral("-o"), work.file(QStringLiteral("abs/out")), QStringLiteral("art")},
         QStringLiteral("abs/out/deep/b.dds")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const RunResult r = RunBatch(c.args, home.path(), work.path());
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        // Making the folder is not worth a message: standard error stays empty.
        EXPECT_EQ(r.err, QString());
        EXPECT_EQ(DdsProblems(ReadFile(work.file(c.made)), 16, 16), QString());
    }
    // A dry run writes nothing, not even the folder.
    const RunResult dry = RunBatch({QStringLiteral("--dry-run"), QStringLiteral("-o"), QStringLiteral("dry"), QStringLiteral("a.png")},
                                   home.path(), work.path());
    EXPECT_EQ(dry.exitCode, 0) << dry.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(work.file(QStringLiteral("dry"))));
    // A file where the folder should be is named for what it is.
    struct Refusal {
        QString output;
        QString problem;
    };
    const Refusal refusals[] = {
        {QStringLiteral("a.png"), QStringLiteral("output folder 'a.png' exists and is not a folder")},
        {QStringLiteral("a.png/sub"), QStringLiteral("cannot create the output folder 'a.png/sub': Not a directory")},
    };
    for (const Refusal& c : refusals) {
        SCOPED_TRACE(c.output.toStdString());
        const RunResult r = RunBatch({QStringLiteral("-o"), c.output, QStringLiteral("a.png")}, home.path(), work.path());
        // 2 means that the run was refused as a whole, while 1 in the tests above means that a
        // file failed.
        EXPECT_EQ(r.exitCode, 2);
        // value(0) gives an empty string when nothing was printed, so the check fails instead of
        // reading past the end.
        EXPECT_EQ(OutputLines(r.err).value(0), QStringLiteral("quorvel-batch: ") + c.problem);
    }
}

}  // namespace
