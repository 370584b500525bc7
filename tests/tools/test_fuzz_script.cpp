/*
 * Compares three texts of the source tree, read at run time: the fuzz targets that the CMake file
 * declares, the script's case lines with its "all" list, and the README's bullet on the script.
 */
#include "test_support.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QString>

namespace {

QString SourceFile(const char* path)
{
    return QString::fromUtf8(quorvel::test::ReadFile(QStringLiteral(QUORVEL_SOURCE_DIR "/") + QLatin1String(path)));
}

}  // namespace

// Every fuzz target the build knows: scripts/fuzz.sh fuzzes it on the corpus
// its replay test runs, "all" names it, and the README's paragraph on the
// script gives its word, source, corpus and test.
TEST(FuzzScript, FuzzesEveryTargetOnTheCorpusItsTestReplays)
{
    const QString build = SourceFile("fuzz/CMakeLists.txt");
    const QString script = SourceFile("scripts/fuzz.sh");
    const QString readme = SourceFile("README.md");
    ASSERT_FALSE(build.isEmpty());
    ASSERT_FALSE(script.isEmpty());
    const qsizetype start = readme.indexOf(QLatin1String("\n- `scripts/fuzz.sh"));
    ASSERT_GE(start, 0);
    // The bullet ends where the next one starts; the search begins at start + 1 because start
    // itself matches.
    const QString paragraph = readme.mid(start, readme.indexOf(QLatin1String("\n- `"), start + 1) - start);

    const QRegularExpression all(QStringLiteral("\"\\$targets\" = all \\] && targets=\"([a-z ]+)\""));
    const QRegularExpressionMatch allMatch = all.match(script);
    EXPECT_TRUE(allMatch.hasMatch());
    // Splitting an empty string would give a list of one empty name, so a failed match gives an
    // empty list instead.
    const QStringList allTargets = allMatch.hasMatch() ? allMatch.captured(1).split(u' ') : QStringList();

    // A line such as quorvel_fuzz_target(fuzz_abc AbcReplay abc-set x) gives abc, AbcReplay and
    // abc-set; the space after the corpus is required.
    const QRegularExpression target(QStringLiteral("^quorvel_fuzz_target\\(fuzz_(\\w+) (\\w+) ([\\w-]+) "),
                                    QRegularExpression::MultilineOption);
    int targets = 0;
    for (auto it = target.globalMatch(build); it.hasNext(); ++targets) {
        const QRegularExpressionMatch m = it.next();
        const QString name = m.captured(1), replay = m.captured(2), corpus = m.captured(3);
        SCOPED_TRACE(name.toStdString());
        const QString line = QStringLiteral("    %1) corpus=\"$here/fuzz/%2\";").arg(name, corpus);
        EXPECT_TRUE(script.contains(line)) << line.toStdString();
        EXPECT_TRUE(allTargets.contains(name));
        EXPECT_TRUE(paragraph.contains(QStringLiteral("`%1` (`fuzz/fuzz_%1.cpp`)").arg(name)));
        EXPECT_TRUE(paragraph.contains(QStringLiteral("`fuzz/%1`").arg(corpus)));
        EXPECT_TRUE(paragraph.contains(QStringLiteral("`%1`").arg(replay)));
    }
    EXPECT_GT(targets, 0);
    // Each target was looked up in the list above, so with distinct names equal counts mean that
    // it holds no name the build lacks.
    EXPECT_EQ(allTargets.size(), targets);
}
