// The answer of the PNG reader's check, kept between starts in the cache
// folder: a start that finds it still holding maps no FreeImage for a file our
// reader takes, and any change of what the answer depends on brings the check
// back. The loader's own log (LD_DEBUG=files) tells whether FreeImage was mapped.

#include "console_fixture.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <functional>
#include <sys/stat.h>

using namespace quorvel::test;

namespace {

class ReaderCheckMemo : public ConsoleFixture {
protected:
    QString Memo() const { return home.path() + QStringLiteral("/cache/Tavrolin/quorvel/png-reader-check"); }
    static QString Sample() { return SourceDir() + QStringLiteral("/assets/sample.png"); }
    static QString Deep() { return QStringLiteral(QUORVEL_PNGSUITE "/basn0g16.png"); }

    struct Run {
        bool ok = false;
        bool mappedFreeImage = false;
        bool mappedSquish = false;
        QByteArray dds;
    };
    Run Convert(const QString& png, QStringList env = {}, const QStringList& options = {})
    {
        env << QStringLiteral("LD_DEBUG=files");
        const QString dds = out + u'/' + QFileInfo(png).completeBaseName() + QStringLiteral(".dds");
        QFile::remove(dds);
        const RunResult r = RunQuorvel(
            QStringList{QStringLiteral("-q"), QStringLiteral("-i"), png, QStringLiteral("-o"), out} + options, home.path(),
            60000, env);
        Run run;
        run.ok = r.exitCode == 0;
        run.mappedFreeImage = r.err.contains(QLatin1String("file=libfreeimage.so.3"));
        run.mappedSquish = r.err.contains(QLatin1String("file=libsquish.so.0"));
        QFile file(dds);
        if (file.open(QIODevice::ReadOnly)) run.dds = file.readAll();
        return run;
    }
    QByteArray ReadMemo() const
    {
        QFile file(Memo());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void WriteMemo(const QByteArray& text) const
    {
        QFile file(Memo());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }
};

TEST_F(ReaderCheckMemo, AfterTheFirstStartAPlainFileMapsNeitherFreeImageNorLibsquish)
{
    const Run first = Convert(Sample());
    ASSERT_TRUE(first.ok);
    EXPECT_TRUE(first.mappedFreeImage) << "the first start makes the check against FreeImage";
    const QByteArray memo = ReadMemo();
    EXPECT_TRUE(memo.endsWith("verdict same\n")) << memo.toStdString();
    EXPECT_TRUE(memo.contains("/libfreeimage.so.3\n")) << memo.toStdString();
    EXPECT_EQ(QFileInfo(Memo()).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);

    const Run second = Convert(Sample());
    ASSERT_TRUE(second.ok);
    EXPECT_FALSE(second.mappedFreeImage);
    EXPECT_FALSE(second.mappedSquish) << "DXT1 as DevIL's writer makes it needs no libsquish";
    EXPECT_FALSE(second.dds.isEmpty());
    EXPECT_EQ(second.dds, first.dds);
    // The formats of libsquish load it when they come.
    const Run bc3 = Convert(Sample(), {}, {QStringLiteral("--dds-format=bc3")});
    EXPECT_TRUE(bc3.ok);
    EXPECT_TRUE(bc3.mappedSquish);
    EXPECT_FALSE(bc3.mappedFreeImage);
    EXPECT_EQ(bc3.dds.mid(84, 4), QByteArray("DXT5"));

    // A file our reader does not take still has FreeImage, loaded when it comes.
    const Run deep = Convert(Deep());
    EXPECT_TRUE(deep.ok);
    EXPECT_TRUE(deep.mappedFreeImage);
    EXPECT_FALSE(deep.dds.isEmpty());
    QDir(home.path() + QStringLiteral("/cache")).removeRecursively();
    EXPECT_EQ(Convert(Deep()).dds, deep.dds);
}

// Each change of what the answer depends on: the check is made again, and its
// answer written in place of the old one.
TEST_F(ReaderCheckMemo, AnythingTheAnswerDependsOnChangedBringsTheCheckBack)
{
    ASSERT_TRUE(Convert(Sample()).ok);
    const QByteArray good = ReadMemo();
    ASSERT_TRUE(good.endsWith("verdict same\n"));
    auto replaced = [&](const char* pattern, const char* with) {
        return QString::fromUtf8(good).replace(QRegularExpression(QLatin1String(pattern)), QLatin1String(with)).toUtf8();
    };
    struct Case {
        const char* what;
        std::function<QByteArray()> memo;
        QStringList env;
    };
    const Case cases[] = {
        {"FreeImage's file changed", [&] { return replaced(R"((library \d+ \d+) \d+( \S+ \S*libfreeimage))", "\\1 1\\2"); }, {}},
        {"libpng's file gone", [&] { return replaced(R"((library [\d. ]+ )(\S*libpng16))", "\\1/nowhere\\2"); }, {}},
        {"our reader changed", [&] { return replaced(R"(reader \d+)", "reader 7"); }, {}},
        {"the loader's cache changed", [&] { return replaced(R"((file /etc/ld.so.cache) \S+)", "\\1 8"); }, {}},
        {"no FreeImage named", [&] { return replaced(R"(library [^\n]*libfreeimage[^\n]*\n)", ""); }, {}},
        {"an answer of no kind", [&] { return replaced(R"(verdict same)", "verdict maybe"); }, {}},
        {"cut short", [&] { return good.left(good.indexOf("library")); }, {}},
        {"another library path", [&] { return good; }, {QStringLiteral("LD_LIBRARY_PATH=/nonexistent")}},
    };
    for (const Case& c : cases) {
        const QByteArray spoiled = c.memo();
        ASSERT_TRUE(c.env.isEmpty() ? spoiled != good : spoiled == good) << c.what;
        WriteMemo(spoiled);
        const Run run = Convert(Sample(), c.env);
        EXPECT_TRUE(run.ok) << c.what;
        EXPECT_TRUE(run.mappedFreeImage) << c.what;
        const QByteArray rewritten = ReadMemo();
        EXPECT_TRUE(rewritten.endsWith("verdict same\n")) << c.what;
        EXPECT_NE(rewritten, spoiled) << c.what;
        // Put back as it was for the next case.
        WriteMemo(good);
        EXPECT_FALSE(Convert(Sample()).mappedFreeImage) << c.what;
    }
}

// A kept "different" is an answer too: every file goes to FreeImage, and the
// answer stays until what it depends on changes.
TEST_F(ReaderCheckMemo, AKeptDifferenceSendsEveryFileToFreeImage)
{
    const Run before = Convert(Sample());
    ASSERT_TRUE(before.ok);
    QByteArray memo = ReadMemo();
    ASSERT_TRUE(memo.endsWith("verdict same\n"));
    memo.replace("verdict same\n", "verdict different\n");
    WriteMemo(memo);
    for (int i = 0; i < 2; ++i) {
        const Run run = Convert(Sample());
        EXPECT_TRUE(run.ok);
        EXPECT_TRUE(run.mappedFreeImage);
        EXPECT_EQ(run.dds, before.dds);
        EXPECT_EQ(ReadMemo(), memo);
    }
}

// Only a regular file at the answer's name is an answer. A FIFO there (with no
// writer a plain open waits for ever) held every conversion, the batch's
// workers and so the window; a link is not what this folder keeps. Neither is
// an answer: the check is made again, and its answer takes that place.
TEST_F(ReaderCheckMemo, OnlyARegularFileAtTheNameIsAnAnswer)
{
    ASSERT_TRUE(Convert(Sample()).ok);
    const QByteArray good = ReadMemo();
    ASSERT_TRUE(good.endsWith("verdict same\n"));
    const QString kept = work.file(QStringLiteral("kept answer"));
    WriteFile(kept, good);
    enum class At { Fifo, Link };
    struct Case {
        const char* what;
        At at;
        bool batch;
    };
    const Case cases[] = {
        {"a FIFO, quorvel", At::Fifo, false},
        {"a FIFO, quorvel-batch", At::Fifo, true},
        {"a link to a good answer, quorvel", At::Link, false},
    };
    const QString dds = out + QStringLiteral("/sample.dds");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(QFile::remove(Memo()));
        if (c.at == At::Fifo) {
            ASSERT_EQ(::mkfifo(QFile::encodeName(Memo()).constData(), 0600), 0);
        } else {
            ASSERT_TRUE(QFile::link(kept, Memo()));
        }
        QFile::remove(dds);
        // A run that blocks is ended at the limit and fails.
        constexpr int kLimitMs = 30000;
        const QStringList env = {QStringLiteral("LD_DEBUG=files")};
        const RunResult r =
            c.batch ? RunBatch({QStringLiteral("-q"), QStringLiteral("-o"), out, Sample()}, home.path(), work.path(),
                               kLimitMs, env)
                    : RunQuorvel({QStringLiteral("-q"), QStringLiteral("-i"), Sample(), QStringLiteral("-o"), out},
                                 home.path(), kLimitMs, env);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_GT(QFileInfo(dds).size(), 0);
        struct stat st {};
        ASSERT_EQ(::lstat(QFile::encodeName(Memo()).constData(), &st), 0);
        // Not read otherwise: a FIFO left there would block the test itself.
        if (!S_ISREG(st.st_mode)) {
            ADD_FAILURE() << "no regular file at the answer's name";
            continue;
        }
        EXPECT_TRUE(ReadMemo().endsWith("verdict same\n"));
        if (!c.batch) {
            EXPECT_TRUE(r.err.contains(QLatin1String("file=libfreeimage.so.3"))) << "the check is made again";
            EXPECT_EQ(ReadMemo(), good);
        }
        EXPECT_EQ(ReadFile(kept), good);
    }
}

// No cache folder to write: every start makes the check, and converts.
TEST_F(ReaderCheckMemo, ACacheFolderThatCannotBeWrittenKeepsNothing)
{
    const QString blocked = work.file(QStringLiteral("a file"));
    QFile file(blocked);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QStringList env = {QStringLiteral("XDG_CACHE_HOME=") + blocked};
    for (int i = 0; i < 2; ++i) {
        const Run run = Convert(Sample(), env);
        EXPECT_TRUE(run.ok);
        EXPECT_FALSE(run.dds.isEmpty());
        EXPECT_TRUE(run.mappedFreeImage) << i;
    }
    EXPECT_EQ(QDir(work.path()).entryList(QDir::Files | QDir::Hidden).size(), 1) << "nothing left beside the file";
}

}  // namespace
