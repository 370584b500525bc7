// What a run writes to a terminal beyond its lines: the title it sets is put
// back when it ends, through the terminal's title stack; nothing of it when
// standard output is no terminal.

#include "console_fixture.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <QProcess>

using namespace quorvel::test;

namespace {

const QByteArray kPush = "\033[22;0t";
const QByteArray kTitle = "\033]0;Tavrolin PNG to DDS 2.5\007";
const QByteArray kPop = "\033[23;0t";

using Terminal = ConsoleFixture;

// Runs quorvel with a pseudo-terminal as its standard output (script(1)); the bytes it wrote there.
QByteArray RunOnTerminal(const QString& home, const QString& args)
{
    QProcessEnvironment env = QuorvelEnvironment(home);
    env.insert(QStringLiteral("QV"), BinaryPath());
    env.insert(QStringLiteral("SHELL"), QStringLiteral("/bin/sh"));
    QProcess p;
    p.setProcessEnvironment(env);
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(QStringLiteral("script"), {QStringLiteral("-q"), QStringLiteral("-e"), QStringLiteral("-c"),
                                       QStringLiteral("\"$QV\" ") + args, QStringLiteral("/dev/null")});
    if (!p.waitForFinished(60000)) return {};
    return p.readAllStandardOutput();
}

TEST_F(Terminal, TitleIsPushedAtTheStartAndPoppedAtTheEnd)
{
    const QString sample = SourceDir() + QStringLiteral("/assets/sample.png");
    for (const QString& args : {QStringLiteral("-v"), QStringLiteral("-h"), QStringLiteral("-i '") + sample + QStringLiteral("' -o '") + out + u'\'',
                                QStringLiteral("--width=0 -i '") + sample + u'\''}) {
        SCOPED_TRACE(args.toStdString());
        const QByteArray bytes = RunOnTerminal(home.path(), args);
        ASSERT_FALSE(bytes.isEmpty());
        EXPECT_TRUE(bytes.startsWith(kPush + kTitle)) << bytes.left(40).toStdString();
        EXPECT_TRUE(bytes.endsWith(kPop)) << bytes.right(40).toStdString();
        EXPECT_EQ(bytes.count(kPush), 1);
        EXPECT_EQ(bytes.count(kPop), 1);
    }
}

TEST_F(Terminal, NoTitleWhenStandardOutputIsNoTerminal)
{
    const RunResult r = Run({QStringLiteral("-v")});
    // Exactly the line: no title, no stack escape.
    EXPECT_EQ(r.out, QStringLiteral("2.5\n"));
    const RunResult h = Run({QStringLiteral("-h")});
    EXPECT_FALSE(h.out.contains(u'\033'));
}

}  // namespace
