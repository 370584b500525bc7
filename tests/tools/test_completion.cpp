// The generated bash completions, run in bash as the shell runs them.

#include "cli/option_table.h"
#include "settings/keywords.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <QDir>

using namespace quorvel;
using namespace quorvel::test;

namespace {

QString Script(const char* program)
{
    return QStringLiteral(QUORVEL_COMPLETION_DIR) + u'/' + QLatin1String(program);
}

// What the completion offers for the command line `words` (the last one is
// being completed), started in `folder`; sorted.
QStringList Complete(const char* program, const QStringList& words, const QString& folder = QDir::tempPath())
{
    // The completion function is expected under the program's name with dashes turned into
    // underscores, so quorvel-batch is completed by _quorvel_batch.
    QString function = QStringLiteral("_") + QLatin1String(program);
    function.replace(u'-', u'_');
    // Single quotes make bash take each word literally and keep an empty last word as a word of
    // its own. A word passed in must hold no single quote itself, as that would end the quoting
    // early.
    QStringList quoted;
    for (const QString& w : words) quoted << u'\'' + w + u'\'';
    // The program name is COMP_WORDS[0], so the number of words is also the index of the last one:
    // for {"-i", ""} COMP_CWORD is 2. The steps before the semicolon are chained, but printf runs
    // whatever became of them, so a script that can't be sourced shows up as an empty list.
    const QString code = QStringLiteral("cd '%1' && source '%2' && COMP_WORDS=(%3 %4) && COMP_CWORD=%5 && %6; "
                                        "printf '%s\\n' \"${COMPREPLY[@]}\"")
                             .arg(folder, Script(program), QLatin1String(program), quoted.join(u' '))
                             .arg(words.size())
                             .arg(function);
    const RunResult r = RunProgram(QStringLiteral("bash"), {QStringLiteral("--norc"), QStringLiteral("-c"), code});
    // With nothing in COMPREPLY, printf still prints one empty line; skipping empty parts turns
    // that into an empty list.
    QStringList offered = r.out.split(u'\n', Qt::SkipEmptyParts);
    offered.sort();
    return offered;
}

// One completion of "-" per program gives the full list, and every table row is looked up in it.
// The comparison works both ways: a missing option fails, and so does one that should not be
// offered.
TEST(Completion, OffersEveryCommandLineOptionAndNoProfileOnlyOne)
{
    for (const char* program : {"quorvel", "quorvel-batch"}) {
        SCOPED_TRACE(program);
        const QStringList all = Complete(program, {QStringLiteral("-")});
        for (const OptionRow& row : OptionTable()) {
            const QString name = QString::fromLatin1(row.name).toLower();
            // A name that takes its value after "=" is offered with the sign attached. Rule B
            // names always do; under rule A only names with two dashes do, and a one-dash name is
            // expected bare.
            const bool takesValue = row.rule == ValueRule::B || (row.rule == ValueRule::A && name.startsWith(QLatin1String("--")));
            const QString offered = takesValue ? name + u'=' : name;
            // The batch run refuses the window's option.
            const bool batchRefuses = row.kind == OptionKind::Window && QLatin1String(program) == QLatin1String("quorvel-batch");
            EXPECT_EQ(all.contains(offered), row.scope != OptionScope::Profile && !batchRefuses) << offered.toStdString();
        }
        for (const char* first : {"-h", "--help", "-v", "--version"}) EXPECT_TRUE(all.contains(QLatin1String(first))) << first;
        EXPECT_EQ(all.contains(QStringLiteral("-r")), QLatin1String(program) == QLatin1String("quorvel-batch"));
        EXPECT_EQ(Complete(program, {QStringLiteral("--resize-al")}), QStringList{QStringLiteral("--resize-algorithm=")});
    }
}

TEST(Completion, OffersTheKeywordsOfEachKeywordOption)
{
    for (const OptionRow& row : OptionTable()) {
        if (row.kind != OptionKind::Keyword || row.scope == OptionScope::Profile) continue;
        const QString name = QString::fromLatin1(row.name).toLower();
        SCOPED_TRACE(name.toStdString());
        // Built the way Complete returns its list: sorted, and in lower case, where words that
        // differ only in case fall together and must count once.
        QStringList expected;
        for (const QString& w : KeywordsOf(row.keywordTable)) expected << w.toLower();
        expected.removeDuplicates();
        expected.sort();
        // bash hands "--option=" over as three words: the option, "=", the value begun.
        EXPECT_EQ(Complete("quorvel", {name, QStringLiteral("="), QString()}), expected);
        // A begun value narrows them, whatever its letter case.
        const QString first = expected.value(0);
        // The first two letters go in as capitals while the offers must come back in lower case: a
        // first keyword "zip" would be asked for as "ZI".
        const QStringList narrowed = Complete("quorvel-batch", {name, QStringLiteral("="), first.left(2).toUpper()});
        EXPECT_TRUE(narrowed.contains(first)) << narrowed.join(u' ').toStdString();
        for (const QString& w : narrowed) EXPECT_TRUE(w.startsWith(first.left(2))) << w.toStdString();
    }
}

TEST(Completion, FilesArePngNamesAndFoldersOutputFoldersAreFolders)
{
    TempDir work;
    QDir().mkpath(work.file(QStringLiteral("art")));
    for (const char* name : {"wall.png", "WALL2.PNG", "notes.txt"}) WriteFile(work.file(QLatin1String(name)), "x");
    // Sorting goes by character code, so capitals come before small letters. The ending .PNG
    // counts like .png, folders are offered to step into, and notes.txt is left out.
    const QStringList pngs{QStringLiteral("WALL2.PNG"), QStringLiteral("art"), QStringLiteral("wall.png")};
    EXPECT_EQ(Complete("quorvel", {QStringLiteral("-i"), QString()}, work.path()), pngs);
    EXPECT_EQ(Complete("quorvel", {QStringLiteral("--input"), QStringLiteral("="), QString()}, work.path()), pngs);
    EXPECT_EQ(Complete("quorvel", {QStringLiteral("-o"), QString()}, work.path()), QStringList{QStringLiteral("art")});
    // This option takes a fixed word, so the files in the folder must not appear.
    EXPECT_EQ(Complete("quorvel", {QStringLiteral("-c"), QString()}, work.path()), QStringList{QStringLiteral("dds")});
    // The batch takes names anywhere; the converter only after -i.
    EXPECT_EQ(Complete("quorvel-batch", {QStringLiteral("-o"), QStringLiteral("out"), QString()}, work.path()), pngs);
    EXPECT_EQ(Complete("quorvel", {QStringLiteral("-o"), QStringLiteral("out"), QString()}, work.path()), QStringList());
    // A free value gets nothing offered.
    EXPECT_EQ(Complete("quorvel", {QStringLiteral("--width"), QStringLiteral("="), QString()}, work.path()), QStringList());
}

}  // namespace
