// Ctrl+C (or a kill) in the middle of a console conversion: the file in hand
// stops, nothing half-written stays, and the previous output of that name is
// kept byte for byte. The process then ends of the signal, as the shell expects.

#include "console_fixture.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>

#include <csignal>

using namespace quorvel::test;

TEST(ConsoleStop, ASignalStopsTheFileInHandAndKeepsThePreviousOutput)
{
    TempDir home, work, out;
    const QString input = FlatPng(work.file(QStringLiteral("big.png")), 8192);
    const QString previous = out.file(QStringLiteral("big.dds"));
    const QByteArray before("an older big.dds");
    for (int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        WriteFile(previous, before);
        QProcess run;
        run.setProcessEnvironment(QuorvelEnvironment(home.path()));
        run.start(BinaryPath(), {QStringLiteral("-i"), input, QStringLiteral("-o"), out.path()});
        ASSERT_TRUE(run.waitForStarted());
        // The signal goes once the conversion has begun.
        QByteArray seen;
        while (!seen.contains("Converting...") && run.state() == QProcess::Running) {
            run.waitForReadyRead(10000);
            seen += run.readAllStandardOutput();
        }
        ASSERT_TRUE(seen.contains("Converting..."));
        ::kill(static_cast<pid_t>(run.processId()), signal);
        ASSERT_TRUE(run.waitForFinished(60000));
        seen += run.readAllStandardOutput();
        const QString err = QString::fromUtf8(run.readAllStandardError());
        EXPECT_EQ(run.exitStatus(), QProcess::CrashExit) << "ends of the signal";
        EXPECT_TRUE(seen.contains("Conversion stopped")) << seen.constData();
        EXPECT_TRUE(err.contains(input + QStringLiteral(": stopped before it was written"))) << err.toStdString();
        EXPECT_EQ(FilesIn(out.path()), QStringList{QStringLiteral("big.dds")});
        EXPECT_EQ(ReadFile(previous), before);
    }
}
