// The generated man page against the option table it is made from.

#include "cli/option_table.h"
#include "settings/keywords.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <QStandardPaths>

using namespace quorvel;
using namespace quorvel::test;

namespace {

QString Page()
{
    return QString::fromUtf8(ReadFile(QStringLiteral(QUORVEL_MANPAGE)));
}

// A name as the page sets it in bold: lower case, dashes escaped.
QString BoldName(const QString& name)
{
    QString escaped = name.toLower();
    escaped.replace(u'-', QLatin1String("\\-"));
    return QLatin1String("\\fB") + escaped + QLatin1String("\\fR");
}

// From the line holding `head` to the next paragraph macro.
QString EntryOf(const QString& page, const QString& head)
{
    const qsizetype at = page.indexOf(head);
    if (at < 0) return {};
    const qsizetype lineStart = page.lastIndexOf(u'\n', at) + 1;
    qsizetype end = page.size();
    for (const char* stop : {"\n.TP", "\n.SH"}) {
        const qsizetype s = page.indexOf(QLatin1String(stop), at);
        if (s >= 0 && s < end) end = s;
    }
    return page.mid(lineStart, end - lineStart);
}

const char* KindWord(OptionKind kind)
{
    switch (kind) {
    case OptionKind::Integer: return "integer";
    case OptionKind::Real: return "real";
    case OptionKind::Keyword: return "keyword";
    case OptionKind::Text: return "text";
    default: return nullptr;
    }
}

}  // namespace

TEST(ManPage, ListsEveryTableRowOnceWithItsKindScopeAndKeywords)
{
    const QString page = Page();
    ASSERT_FALSE(page.isEmpty()) << QUORVEL_MANPAGE;
    const QString options = page.section(QLatin1String("\n.SH OPTIONS\n"), 1).section(QLatin1String("\n.SH "), 0, 0);
    ASSERT_FALSE(options.isEmpty());

    for (const OptionRow& row : OptionTable()) {
        const QString name = QString::fromLatin1(row.name);
        SCOPED_TRACE(name.toStdString());
        const QString head = BoldName(name);
        // Prose elsewhere may mention an option; the list names each one once.
        EXPECT_EQ(options.count(head), 1);

        const QString entry = EntryOf(options, head);
        const QString headLine = entry.section(u'\n', 0, 0);
        if (const char* kind = KindWord(row.kind)) {
            EXPECT_TRUE(headLine.contains(head + QLatin1String("=\\fI") + QLatin1String(kind) + QLatin1String("\\fR")))
                << headLine.toStdString();
        } else if (row.kind == OptionKind::Flag) {
            EXPECT_FALSE(headLine.contains(head + u'=')) << headLine.toStdString();
        }
        if (row.key) {
            EXPECT_TRUE(entry.contains(QLatin1String(row.key))) << entry.toStdString();
        }
        if (row.alsoKey) {
            EXPECT_TRUE(entry.contains(QLatin1String(row.alsoKey))) << entry.toStdString();
        }
        if (row.kind == OptionKind::Keyword) {
            // Every word the option accepts, shared codes included ("zip" as well as "rle").
            const QStringList words = KeywordsOf(row.keywordTable);
            EXPECT_FALSE(words.isEmpty()) << row.name;
            for (const QString& keyword : words) {
                EXPECT_TRUE(entry.contains(BoldName(keyword))) << keyword.toStdString() << "\n" << entry.toStdString();
            }
        }
        EXPECT_EQ(entry.contains(QLatin1String("profile file only")), row.scope == OptionScope::Profile)
            << entry.toStdString();
        EXPECT_EQ(entry.contains(QLatin1String("command line only")),
                  row.scope == OptionScope::CommandLine && row.kind < OptionKind::Input)
            << entry.toStdString();
    }
}

TEST(ManPage, RendersWithoutWarnings)
{
    const QString groff = QStandardPaths::findExecutable(QStringLiteral("groff"));
    if (groff.isEmpty()) GTEST_SKIP() << "groff is not installed";
    // -ww turns every warning on; -z drops the output, keeping the diagnostics.
    const RunResult r = RunProgram(groff, {QStringLiteral("-man"), QStringLiteral("-Tutf8"), QStringLiteral("-ww"),
                                           QStringLiteral("-z"), QStringLiteral(QUORVEL_MANPAGE)});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, QString());
    const RunResult text = RunProgram(groff, {QStringLiteral("-man"), QStringLiteral("-Tutf8"), QStringLiteral(QUORVEL_MANPAGE)});
    EXPECT_EQ(text.exitCode, 0);
    EXPECT_TRUE(text.out.contains(QLatin1String("Every option the command line"))) << text.out.left(400).toStdString();
}
