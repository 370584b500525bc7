// quorvel-batch trying a file again: a worker killed on its file is tried
// again as --retries allows, a file that is bad in itself never is; and
// --claim, so that batches over one set never convert one file twice.

#include "console_fixture.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <map>

#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace quorvel::test;

namespace {

// Starts the batch binary as a child process and judges it from outside, by its exit code, the
// files left in the output folder and its JSON Lines report. ReportLines turns that report into
// one object per non-empty line: the lines about files come first and the summary with the totals
// last, which is how the tests index them. Tests that must act while a batch is running start a
// QProcess themselves and use OnlyChild to learn that a worker exists before they send a signal.
// The cases of a loop share one output folder, so a case first clears what the one before it left.
QList<QJsonObject> ReportLines(const QString& path)
{
    QList<QJsonObject> lines;
    // A line that is no valid JSON becomes an empty object: it still counts as a line, and the
    // checks on its values then fail. The empty piece behind the last newline is dropped.
    for (const QByteArray& line : ReadFile(path).split('\n'))
        if (!line.isEmpty()) lines << QJsonDocument::fromJson(line).object();
    return lines;
}

// The pid of the batch's only child once it is there; 0 when none came.
qint64 OnlyChild(QProcess& batch, int limitMs)
{
    QDeadlineTimer limit(limitMs);
    // The kernel lists children per thread; the thread with the id of the process is its main
    // thread, so workers are found as long as that thread forks them.
    const QString path = QStringLiteral("/proc/%1/task/%1/children").arg(batch.processId());
    while (!limit.hasExpired()) {
        const QByteArray children = ReadFile(path).trimmed();
        // The file holds pids separated by blanks and the first is taken. It is the only one
        // because the callers run the batch with -j 1.
        if (!children.isEmpty()) return children.split(' ').value(0).toLongLong();
        // The pause between two looks. It also ends the search early when the batch finishes,
        // instead of using up the whole limit.
        if (batch.waitForFinished(5)) break;
    }
    return 0;
}

class BatchRetry : public ConsoleFixture {};

// One large file and one worker, which is killed as it writes. Without a retry the file fails and
// the report gives the signal as the reason; with one retry a second worker converts it and the
// line says attempt 2.
TEST_F(BatchRetry, AWorkerKilledOnItsFileIsTriedAgainAsAsked)
{
    FlatPng(work.file(QStringLiteral("a.png")), 4096);
    const QString report = work.file(QStringLiteral("report.jsonl"));
    const QString killed = QStringLiteral("the worker process ended by signal 9 (Killed)");
    struct Case {
        const char* retries;
        QStringList more;  // a claim is removed however the file ends
        int exitCode;
        QString status;
        int attempt;  // of the report line; 0: none
        QStringList outputs;
    };
    // Both retry counts run without and with --claim and expect the same: a claim must not change
    // what a kill leads to. A claim left behind would show as an extra name in the comparison with
    // outputs.
    const Case cases[] = {
        {"--retries=0", {}, 1, QStringLiteral("failed"), 0, {}},
        {"--retries=1", {}, 0, QStringLiteral("converted"), 2, {QStringLiteral("a.dds")}},
        {"--retries=0", {QStringLiteral("--claim")}, 1, QStringLiteral("failed"), 0, {}},
        {"--retries=1", {QStringLiteral("--claim")}, 0, QStringLiteral("converted"), 2, {QStringLiteral("a.dds")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.retries + c.more.join(u' ').toStdString());
        // The second case leaves a.dds, and the third expects an empty folder. In the first case
        // there is nothing to remove, so the result is not checked.
        QFile::remove(out + QStringLiteral("/a.dds"));
        // The watch is set up before the batch starts, so that a file created early waits in its
        // queue and is not missed. Non-blocking, a read with no event returns at once.
        const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        ASSERT_GE(watch, 0);
        ASSERT_GE(::inotify_add_watch(watch, QFile::encodeName(out).constData(), IN_CREATE), 0);
        QProcess batch;
        batch.setProcessEnvironment(QuorvelEnvironment(home.path()));
        batch.setWorkingDirectory(work.path());
        // Uncompressed: quick to make, a while to write.
        batch.start(BatchBinaryPath(), QStringList{QStringLiteral("-j"), QStringLiteral("1"), QStringLiteral("--dds-format=rgba8"),
                                                   QLatin1String(c.retries), QStringLiteral("--report=") + report, QStringLiteral("-o"), out,
                                                   QStringLiteral("a.png")} + c.more);
        ASSERT_TRUE(batch.waitForStarted());
        const qint64 worker = OnlyChild(batch, 60000);
        ASSERT_NE(worker, 0);
        // The claim beside the output comes first: the kill waits for the temporary.
        const bool hit = !KillWhenAFileAppears(watch, worker, batch, 120000, ".claim").isEmpty();
        ::close(watch);
        ASSERT_TRUE(batch.waitForFinished(120000));
        // Checked after the batch has ended, so that the message can show everything it wrote to
        // stderr and no batch is left running behind a failed check.
        ASSERT_TRUE(hit) << "no file appeared: " << batch.readAllStandardError().constData();
        EXPECT_EQ(batch.exitCode(), c.exitCode);
        EXPECT_EQ(FilesIn(out), c.outputs) << "and no temporary stays";
        const QList<QJsonObject> lines = ReportLines(report);
        // One line for the file and one for the summary: the killed first attempt gets no line of
        // its own, even when a second one follows.
        ASSERT_EQ(lines.size(), 2) << ReadFile(report).constData();
        EXPECT_EQ(lines[0].value(QStringLiteral("status")).toString(), c.status);
        EXPECT_EQ(lines[0].value(QStringLiteral("attempt")).toInt(), c.attempt);
        // toInt() gives 0 for a missing key too, so the line above cannot tell "attempt": 0 from
        // no attempt at all. This one asks for the key itself to be absent.
        EXPECT_EQ(lines[0].contains(QStringLiteral("attempt")), c.attempt != 0);
        if (c.exitCode != 0) {
            EXPECT_EQ(lines[0].value(QStringLiteral("reason")).toString(), killed);
        }
        EXPECT_EQ(lines[1].value(QStringLiteral("converted")).toInt(), c.exitCode == 0 ? 1 : 0);
        EXPECT_EQ(lines[1].value(QStringLiteral("failed")).toInt(), c.exitCode == 0 ? 0 : 1);
    }
}

// Three retries are on offer and none is used: the failed file stays at attempt 1, and stderr
// holds one line without a notice of trying again.
TEST_F(BatchRetry, ABadInputIsTriedOnce)
{
    // The bytes begin with the eight-byte PNG signature, so the file looks like a PNG and is bad
    // in what follows. The size less one leaves out the literal's closing NUL.
    static const char bad[] = "\x89PNG\r\n\x1a\n not a picture";
    WriteFile(work.file(QStringLiteral("bad.png")), QByteArray(bad, sizeof bad - 1));
    FlatPng(work.file(QStringLiteral("good.png")), 16);
    const QString report = work.file(QStringLiteral("report.jsonl"));
    const RunResult r = RunBatch({QStringLiteral("--retries=3"), QStringLiteral("--report=") + report, QStringLiteral("-o"), out,
                                  QStringLiteral("bad.png"), QStringLiteral("good.png")},
                                 home.path(), work.path());
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    const QStringList err = OutputLines(r.err);
    ASSERT_EQ(err.size(), 1) << r.err.toStdString();
    EXPECT_TRUE(err[0].startsWith(QStringLiteral("quorvel-batch: ") + work.file(QStringLiteral("bad.png")) + QStringLiteral(": ")));
    EXPECT_FALSE(err[0].contains(QStringLiteral("trying again")));
    const QList<QJsonObject> lines = ReportLines(report);
    ASSERT_EQ(lines.size(), 3) << ReadFile(report).constData();
    for (int i = 0; i < 2; ++i) {
        // The two files are told apart by name, so the order of their lines does not matter here.
        const bool bad = lines[i].value(QStringLiteral("input")).toString().endsWith(QStringLiteral("bad.png"));
        EXPECT_EQ(lines[i].value(QStringLiteral("status")).toString(), bad ? QStringLiteral("failed") : QStringLiteral("converted"));
        // A file that is bad in itself has its attempt in the report, unlike the one above whose
        // worker was killed, where the key is missing.
        EXPECT_EQ(lines[i].value(QStringLiteral("attempt")).toInt(), 1);
    }
    EXPECT_EQ(FilesIn(out), QStringList{QStringLiteral("good.dds")});
}

// A negative number, a word and an empty value are each refused with exit code 2. This test makes
// no a.png: the message must be about the option, not about the input.
TEST_F(BatchRetry, RetriesAreANumberOfZeroOrMore)
{
    for (const char* bad : {"--retries=-1", "--retries=x", "--retries="}) {
        SCOPED_TRACE(bad);
        const RunResult r = RunBatch({QLatin1String(bad), QStringLiteral("-o"), out, QStringLiteral("a.png")}, home.path(), work.path());
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.err.contains(QStringLiteral("invalid number of retries"))) << r.err.toStdString();
    }
}

QString HostName()
{
    // Zeroed and filled to one byte less than its size, so the name ends with a NUL even if
    // gethostname cuts it short. If the call fails the name is empty.
    char name[256] = {};
    ::gethostname(name, sizeof name - 1);
    return QString::fromUtf8(name);
}

// A pid that is no longer there: a child that ended and was reaped.
qint64 DeadPid()
{
    // The child leaves by _exit, which skips the exit handlers and the stdio buffers it inherited,
    // so no test output is printed twice.
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    // The wait is what makes the pid go away: an ended child that nobody reaped stays as a zombie
    // and its pid still exists. A failed fork or wait gives 0, which the caller checks for.
    return child > 0 && ::waitpid(child, &status, 0) == child ? child : 0;
}

// Writes a claim with a chosen owner, lock and age, then runs a claiming batch over the same
// output. On this host a living owner is honoured and a dead one is not, both at age 0; for
// another host the age decides.
TEST_F(BatchRetry, AClaimIsHonouredWhileItsOwnerLivesAndTakenOverWhenItIsGone)
{
    FlatPng(work.file(QStringLiteral("a.png")), 16);
    const QString claim = out + QStringLiteral("/a.dds.claim");
    const QString report = work.file(QStringLiteral("report.jsonl"));
    const QString host = HostName();
    const qint64 dead = DeadPid();
    ASSERT_GT(dead, 0);
    struct Case {
        const char* name;
        QString owner;     // the claim's "HOST PID"
        bool locked;       // its owner holds it (this test, alive)
        int64_t age;       // seconds
        QStringList args;  // besides --claim
        QString status;
    };
    const QString me = QString::number(::getpid());
    // The default limit lies between 60 and 7200 seconds, as the two cases without --claim-stale
    // show. With a limit of 30 an age of 60 is stale already; with 0 not even 7200 is.
    const Case cases[] = {
        {"a live owner here", host + u' ' + me, true, 0, {}, QStringLiteral("skipped")},
        {"a dead owner here", host + u' ' + QString::number(dead), false, 0, {}, QStringLiteral("converted")},
        {"another host, fresh", QStringLiteral("elsewhere.example 4242"), false, 60, {}, QStringLiteral("skipped")},
        {"another host, stale", QStringLiteral("elsewhere.example 4242"), false, 7200, {}, QStringLiteral("converted")},
        {"another host, never stale", QStringLiteral("elsewhere.example 4242"), false, 7200, {QStringLiteral("--claim-stale=0")}, QStringLiteral("skipped")},
        {"another host, a short limit", QStringLiteral("elsewhere.example 4242"), false, 60, {QStringLiteral("--claim-stale=30")}, QStringLiteral("converted")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A case that converted leaves a.dds, while a skipped one expects nothing but the claim in
        // the folder.
        QFile::remove(out + QStringLiteral("/a.dds"));
        WriteFile(claim, (c.owner + u'\n').toUtf8());
        // Kept open until the batch has ended: a flock lasts as long as its open file, so closing
        // it earlier would drop the lock. Close-on-exec keeps the batch from inheriting it.
        const int fd = ::open(QFile::encodeName(claim).constData(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        if (c.locked) {
            ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
        }
        // The age is set after the claim is written, since writing sets the time to now.
        const timespec when[2] = {{std::time(nullptr) - c.age, 0}, {std::time(nullptr) - c.age, 0}};
        ASSERT_EQ(::futimens(fd, when), 0);
        const RunResult r = RunBatch(QStringList{QStringLiteral("--claim"), QStringLiteral("--report=") + report, QStringLiteral("-o"), out,
                                                 QStringLiteral("a.png")} + c.args,
                                     home.path(), work.path());
        ::close(fd);
        // A skip is no failure: the batch ends with 0 whether it honours the claim or takes it
        // over.
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QList<QJsonObject> lines = ReportLines(report);
        ASSERT_EQ(lines.size(), 2) << ReadFile(report).constData();
        EXPECT_EQ(lines[0].value(QStringLiteral("status")).toString(), c.status);
        const bool skipped = c.status == QStringLiteral("skipped");
        if (skipped) {
            // The reason joins host and pid with a colon, so "elsewhere.example 4242" reads
            // "claimed by elsewhere.example:4242". The copy is there because replace() changes the
            // string it is called on.
            EXPECT_EQ(lines[0].value(QStringLiteral("reason")).toString(), QStringLiteral("claimed by ") + QString(c.owner).replace(u' ', u':'));
        }
        EXPECT_EQ(lines[1].value(QStringLiteral("skipped")).toInt(), skipped ? 1 : 0);
        // A claim taken over is removed at the end; one honoured stays its owner's.
        EXPECT_EQ(FilesIn(out), skipped ? QStringList{QStringLiteral("a.dds.claim")} : QStringList{QStringLiteral("a.dds")});
    }
}

// Large pictures, BC7 and one worker keep the batch busy, so that SIGTERM finds it in the middle
// of its work.
TEST_F(BatchRetry, AStopSignalRemovesTheClaims)
{
    FlatPng(work.file(QStringLiteral("a.png")), 8192);
    FlatPng(work.file(QStringLiteral("b.png")), 8192);
    QProcess batch;
    batch.setProcessEnvironment(QuorvelEnvironment(home.path()));
    batch.setWorkingDirectory(work.path());
    batch.start(BatchBinaryPath(), {QStringLiteral("--claim"), QStringLiteral("-j"), QStringLiteral("1"), QStringLiteral("--dds-format=bc7"),
                                    QStringLiteral("-o"), out, QStringLiteral("a.png"), QStringLiteral("b.png")});
    ASSERT_TRUE(batch.waitForStarted());
    // A worker has to exist first: a signal sent right after the start could arrive before there
    // is a claim to remove.
    ASSERT_NE(OnlyChild(batch, 60000), 0);
    EXPECT_TRUE(FilesIn(out).contains(QStringLiteral("a.dds.claim"))) << FilesIn(out).join(u' ').toStdString();
    ::kill(static_cast<pid_t>(batch.processId()), SIGTERM);
    ASSERT_TRUE(batch.waitForFinished(60000));
    // QProcess reports CrashExit for a process that a signal ended: the batch cleans up and still
    // dies by the signal, so its caller can see that it was stopped.
    EXPECT_EQ(batch.exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(FilesIn(out), QStringList{});
}

// Another batch that has converted a file and let its claim go, while this one
// was still reading its list: the file is not converted again.
TEST_F(BatchRetry, AnOutputWrittenSinceTheBatchBeganIsNotConvertedAgain)
{
    FlatPng(work.file(QStringLiteral("a.png")), 16);
    FlatPng(work.file(QStringLiteral("b.png")), 16);
    // b.dds exists before the batch begins and is replaced later, a.dds is new: both ways an
    // output can change meanwhile are covered.
    WriteFile(out + QStringLiteral("/b.dds"), QByteArray("an older b.dds"));
    const QString report = work.file(QStringLiteral("report.jsonl"));
    QProcess batch;
    batch.setProcessEnvironment(QuorvelEnvironment(home.path()));
    batch.setWorkingDirectory(work.path());
    batch.start(BatchBinaryPath(), {QStringLiteral("--claim"), QStringLiteral("--report=") + report, QStringLiteral("--files-from=-"),
                                    QStringLiteral("-o"), out});
    ASSERT_TRUE(batch.waitForStarted());
    // While it waits for its list, "another batch" writes both outputs.
    const QByteArray other("written by the other batch");
    for (const char* name : {"/a.dds", "/b.dds"}) {
        WriteFile(work.file(QStringLiteral("next")), other);
        // Written beside and moved into place, so the output appears whole and as a new file, even
        // where an older b.dds stood.
        ASSERT_EQ(::rename(QFile::encodeName(work.file(QStringLiteral("next"))).constData(),
                           QFile::encodeName(out + QLatin1String(name)).constData()), 0);
    }
    batch.write("a.png\nb.png\n");
    ASSERT_TRUE(batch.waitForBytesWritten(60000));
    // The end of input ends the list; with the channel open the batch would go on waiting for
    // names.
    batch.closeWriteChannel();
    ASSERT_TRUE(batch.waitForFinished(120000));
    EXPECT_EQ(batch.exitCode(), 0) << batch.readAllStandardError().constData();
    const QList<QJsonObject> lines = ReportLines(report);
    ASSERT_EQ(lines.size(), 3) << ReadFile(report).constData();
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(lines[i].value(QStringLiteral("status")).toString(), QStringLiteral("skipped"));
        EXPECT_EQ(lines[i].value(QStringLiteral("reason")).toString(), QStringLiteral("written by another batch meanwhile"));
    }
    for (const char* name : {"/a.dds", "/b.dds"}) EXPECT_EQ(ReadFile(out + QLatin1String(name)), other) << name;
}

TEST_F(BatchRetry, TwoClaimingBatchesStartedTogetherConvertEachFileOnce)
{
    QByteArray list;
    QStringList names;
    for (int i = 0; i < 16; ++i) {
        const QString name = QStringLiteral("f%1.png").arg(i, 2, 10, QLatin1Char('0'));
        NoisyPng(work.file(name), 256, 256, static_cast<uint32_t>(i + 1));
        names << work.file(name);
        list += work.file(name).toUtf8() + '\n';
    }
    QProcess batches[2];
    for (int b = 0; b < 2; ++b) {
        batches[b].setProcessEnvironment(QuorvelEnvironment(home.path()));
        batches[b].setWorkingDirectory(work.path());
        batches[b].start(BatchBinaryPath(), {QStringLiteral("--claim"), QStringLiteral("-j"), QStringLiteral("2"), QStringLiteral("--dds-format=bc7"),
                                            QStringLiteral("--report=report%1.jsonl").arg(b), QStringLiteral("--files-from=-"), QStringLiteral("-o"), out});
        ASSERT_TRUE(batches[b].waitForStarted());
    }
    // Both wait for their lists: they begin together.
    for (QProcess& batch : batches) {
        batch.write(list);
        ASSERT_TRUE(batch.waitForBytesWritten(60000));
    }
    // Neither list ends before both batches have been given all their names, so neither gets a
    // head start from the writing.
    for (QProcess& batch : batches) batch.closeWriteChannel();
    std::map<QString, int> converted;
    for (int b = 0; b < 2; ++b) {
        ASSERT_TRUE(batches[b].waitForFinished(300000));
        EXPECT_EQ(batches[b].exitCode(), 0) << batches[b].readAllStandardError().constData();
        const QList<QJsonObject> lines = ReportLines(work.file(QStringLiteral("report%1.jsonl").arg(b)));
        // Sixteen files and the summary: a batch reports the files it left to the other one too,
        // as skipped.
        ASSERT_EQ(lines.size(), 17);
        for (int i = 0; i < 16; ++i) {
            const QString status = lines[i].value(QStringLiteral("status")).toString();
            if (status == QStringLiteral("converted")) {
                // Counted over both reports. A file converted by both batches would stand at 2,
                // and one that neither converted would be missing, leaving fewer than 16 entries.
                ++converted[lines[i].value(QStringLiteral("input")).toString()];
            } else {
                EXPECT_EQ(status, QStringLiteral("skipped"));
            }
        }
    }
    EXPECT_EQ(converted.size(), 16u);
    for (const auto& [input, times] : converted) EXPECT_EQ(times, 1) << input.toStdString();
    EXPECT_EQ(FilesIn(out).filter(QStringLiteral(".claim")), QStringList{}) << "no claim stays";
    // With no claim among them, sixteen names are the sixteen textures: a temporary left by either
    // batch would make it more.
    EXPECT_EQ(FilesIn(out).size(), 16);
}

}  // namespace
