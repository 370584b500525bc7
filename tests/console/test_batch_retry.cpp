// quorvel-batch trying a file again: a worker killed on its file is tried
// again as --retries allows, a file that is bad in itself never is; and
// --claim, so that batches over one set never convert one file twice.

#include "console_fixture.h"
#include "flat_png.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <csignal>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

using namespace quorvel::test;

namespace {

QList<QJsonObject> ReportLines(const QString& path)
{
    QList<QJsonObject> lines;
    for (const QByteArray& line : ReadFile(path).split('\n'))
        if (!line.isEmpty()) lines << QJsonDocument::fromJson(line).object();
    return lines;
}

// The pid of the batch's only child once it is there; 0 when none came.
qint64 OnlyChild(const QProcess& batch, int limitMs)
{
    QDeadlineTimer limit(limitMs);
    const QString path = QStringLiteral("/proc/%1/task/%1/children").arg(batch.processId());
    while (!limit.hasExpired() && batch.state() == QProcess::Running) {
        const QByteArray children = ReadFile(path).trimmed();
        if (!children.isEmpty()) return children.split(' ').value(0).toLongLong();
        pollfd none{};
        ::poll(&none, 0, 5);
    }
    return 0;
}

// Waits for the first file made in `folder` and kills `pid` at once: it dies
// writing its file. False when nothing was made within the limit.
bool KillWhenAFileAppears(int watch, qint64 pid, const QProcess& batch, int limitMs)
{
    QDeadlineTimer limit(limitMs);
    while (!limit.hasExpired() && batch.state() == QProcess::Running) {
        pollfd p{watch, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        alignas(inotify_event) char buffer[4096];
        const ssize_t n = ::read(watch, buffer, sizeof buffer);
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if (event->len > 0) {
                ::kill(static_cast<pid_t>(pid), SIGKILL);
                return true;
            }
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    return false;
}

class BatchRetry : public ConsoleFixture {};

TEST_F(BatchRetry, AWorkerKilledOnItsFileIsTriedAgainAsAsked)
{
    FlatPng(work.file(QStringLiteral("a.png")), 4096);
    const QString report = work.file(QStringLiteral("report.jsonl"));
    const QString killed = QStringLiteral("the worker process ended by signal 9 (Killed)");
    struct Case {
        const char* retries;
        int exitCode;
        QString status;
        int attempt;  // of the report line; 0: none
        QStringList outputs;
    };
    const Case cases[] = {
        {"--retries=0", 1, QStringLiteral("failed"), 0, {}},
        {"--retries=1", 0, QStringLiteral("converted"), 2, {QStringLiteral("a.dds")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.retries);
        QFile::remove(out + QStringLiteral("/a.dds"));
        const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        ASSERT_GE(watch, 0);
        ASSERT_GE(::inotify_add_watch(watch, QFile::encodeName(out).constData(), IN_CREATE), 0);
        QProcess batch;
        batch.setProcessEnvironment(QuorvelEnvironment(home.path()));
        batch.setWorkingDirectory(work.path());
        // Uncompressed: quick to make, a while to write.
        batch.start(BatchBinaryPath(), {QStringLiteral("-j"), QStringLiteral("1"), QStringLiteral("--dds-format=rgba8"),
                                        QLatin1String(c.retries), QStringLiteral("--report=") + report, QStringLiteral("-o"), out,
                                        QStringLiteral("a.png")});
        ASSERT_TRUE(batch.waitForStarted());
        const qint64 worker = OnlyChild(batch, 60000);
        ASSERT_NE(worker, 0);
        const bool hit = KillWhenAFileAppears(watch, worker, batch, 120000);
        ::close(watch);
        ASSERT_TRUE(batch.waitForFinished(120000));
        ASSERT_TRUE(hit) << "no file appeared: " << batch.readAllStandardError().constData();
        EXPECT_EQ(batch.exitCode(), c.exitCode);
        EXPECT_EQ(FilesIn(out), c.outputs) << "and no temporary stays";
        const QList<QJsonObject> lines = ReportLines(report);
        ASSERT_EQ(lines.size(), 2) << ReadFile(report).constData();
        EXPECT_EQ(lines[0].value(QStringLiteral("status")).toString(), c.status);
        EXPECT_EQ(lines[0].value(QStringLiteral("attempt")).toInt(), c.attempt);
        EXPECT_EQ(lines[0].contains(QStringLiteral("attempt")), c.attempt != 0);
        if (c.exitCode != 0) EXPECT_EQ(lines[0].value(QStringLiteral("reason")).toString(), killed);
        EXPECT_EQ(lines[1].value(QStringLiteral("converted")).toInt(), c.exitCode == 0 ? 1 : 0);
        EXPECT_EQ(lines[1].value(QStringLiteral("failed")).toInt(), c.exitCode == 0 ? 0 : 1);
    }
}

TEST_F(BatchRetry, ABadInputIsTriedOnce)
{
    WriteFile(work.file(QStringLiteral("bad.png")), QByteArray("\x89PNG\r\n\x1a\n not a picture", 24));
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
        const bool bad = lines[i].value(QStringLiteral("input")).toString().endsWith(QStringLiteral("bad.png"));
        EXPECT_EQ(lines[i].value(QStringLiteral("status")).toString(), bad ? QStringLiteral("failed") : QStringLiteral("converted"));
        EXPECT_EQ(lines[i].value(QStringLiteral("attempt")).toInt(), 1);
    }
    EXPECT_EQ(FilesIn(out), QStringList{QStringLiteral("good.dds")});
}

TEST_F(BatchRetry, RetriesAreANumberOfZeroOrMore)
{
    for (const char* bad : {"--retries=-1", "--retries=x", "--retries="}) {
        SCOPED_TRACE(bad);
        const RunResult r = RunBatch({QLatin1String(bad), QStringLiteral("-o"), out, QStringLiteral("a.png")}, home.path(), work.path());
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.err.contains(QStringLiteral("invalid number of retries"))) << r.err.toStdString();
    }
}

}  // namespace
