// The generated man pages against the option table and name macros they are made from.

#include "cli/option_table.h"
#include "engine/naming.h"
#include "settings/keywords.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <QStandardPaths>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Tests that apply to both programs loop over these; Page() without an argument reads the first.
const char* const kPages[] = {QUORVEL_MANPAGE, QUORVEL_BATCH_MANPAGE};

QString Page(const char* path = QUORVEL_MANPAGE)
{
    return QString::fromUtf8(ReadFile(QString::fromUtf8(path)));
}

// A name as the page sets it in bold: lower case, dashes escaped.
QString BoldName(const QString& name)
{
    // For example, --dds-format becomes \fB\-\-dds\-format\fR. The closing \fR matters to the
    // searches: without it a short name would also match at the start of a longer one, and the
    // count of one per option would fail.
    QString escaped = name.toLower();
    escaped.replace(u'-', QLatin1String("\\-"));
    return QLatin1String("\\fB") + escaped + QLatin1String("\\fR");
}

// From the line holding `head` to the next paragraph macro.
QString EntryOf(const QString& page, const QString& head)
{
    // The first match counts, and a missing head gives an empty string, which then fails the
    // caller's contains checks.
    const qsizetype at = page.indexOf(head);
    if (at < 0) return {};
    // Without a line break before the match, lastIndexOf gives -1 and the start becomes 0. That
    // happens for the first line of a section, since cutting out the section also removes the line
    // break after its heading.
    const qsizetype lineStart = page.lastIndexOf(u'\n', at) + 1;
    qsizetype end = page.size();
    // The nearer of the two macros ends the entry, and the end of the text does if neither
    // follows. The search starts at the head, so the .TP that opens this entry is already behind
    // it.
    for (const char* stop : {"\n.TP", "\n.SH"}) {
        const qsizetype s = page.indexOf(QLatin1String(stop), at);
        if (s >= 0 && s < end) end = s;
    }
    return page.mid(lineStart, end - lineStart);
}

// The word the page shows in place of the value. A null result means the kind has no such word;
// the caller then checks flags for a missing "=" and leaves the head line of other kinds alone.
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

// Walks the option table once per page and compares each row with its entry in the OPTIONS
// section. Only the direction from table to page is covered: an entry on the page without a row in
// the table goes unnoticed.
TEST(ManPage, ListsEveryTableRowOnceWithItsKindScopeAndKeywords)
{
  for (const char* path : kPages) {
    SCOPED_TRACE(path);
    const QString page = Page(path);
    ASSERT_FALSE(page.isEmpty()) << path;
    // The first cut keeps what follows the OPTIONS heading, the second stops at the next heading.
    // If the heading is missing the result is empty, and the assertion below ends the test.
    const QString options = page.section(QLatin1String("\n.SH OPTIONS\n"), 1).section(QLatin1String("\n.SH "), 0, 0);
    ASSERT_FALSE(options.isEmpty());

    for (const OptionRow& row : OptionTable()) {
        const QString name = QString::fromLatin1(row.name);
        SCOPED_TRACE(name.toStdString());
        const QString head = BoldName(name);
        // The batch run refuses the window's option, and its page leaves it out.
        if (row.kind == OptionKind::Window && QString::fromUtf8(path).endsWith(QLatin1String("quorvel-batch.1"))) {
            EXPECT_EQ(options.count(head), 0);
            continue;
        }
        // Prose elsewhere may mention an option; the list names each one once.
        EXPECT_EQ(options.count(head), 1);

        const QString entry = EntryOf(options, head);
        // Only the first line holds the option with its value; the description below may name
        // other options and must not count.
        const QString headLine = entry.section(u'\n', 0, 0);
        // An integer option, for example, must read as its bold name, then "=", then
        // \fIinteger\fR, with nothing in between.
        if (const char* kind = KindWord(row.kind)) {
            EXPECT_TRUE(headLine.contains(head + QLatin1String("=\\fI") + QLatin1String(kind) + QLatin1String("\\fR")))
                << headLine.toStdString();
        } else if (row.kind == OptionKind::Flag) {
            EXPECT_FALSE(headLine.contains(head + u'=')) << headLine.toStdString();
        }
        // Rows that change no setting have a null key, and some settings have a second one in
        // alsoKey.
        if (row.key) {
            EXPECT_TRUE(entry.contains(QLatin1String(row.key))) << entry.toStdString();
        }
        if (row.alsoKey) {
            EXPECT_TRUE(entry.contains(QLatin1String(row.alsoKey))) << entry.toStdString();
        }
        if (row.kind == OptionKind::Keyword) {
            // Every word the option accepts, shared codes included ("zip" as well as "rle").
            const QStringList words = KeywordsOf(row.keywordTable);
            // An empty list would let the loop below pass without checking a single word.
            EXPECT_FALSE(words.isEmpty()) << row.name;
            for (const QString& keyword : words) {
                EXPECT_TRUE(entry.contains(BoldName(keyword))) << keyword.toStdString() << "\n" << entry.toStdString();
            }
        }
        // Compared as equality, so the note must be there for profile rows and must be absent for
        // the others.
        EXPECT_EQ(entry.contains(QLatin1String("profile file only")), row.scope == OptionScope::Profile)
            << entry.toStdString();
        // This relies on the order of the OptionKind enumerators: command line rows of kind Input
        // or later must not carry the note. A new kind placed before or after Input decides which
        // side it falls on.
        EXPECT_EQ(entry.contains(QLatin1String("command line only")),
                  row.scope == OptionScope::CommandLine && row.kind < OptionKind::Input)
            << entry.toStdString();
    }
  }
}

TEST(ManPage, TellsWhatAUserNeedsBesideTheOptions)
{
    for (const char* path : kPages) {
        SCOPED_TRACE(path);
        const QString page = Page(path);
        for (const char* section : {"EXAMPLES", "FILES", "ENVIRONMENT", "FILE NAME MASK", "EXIT STATUS", "SEE ALSO", "OUTPUT"})
            EXPECT_TRUE(page.contains(QStringLiteral("\n.SH ") + QLatin1String(section) + u'\n')) << section;
        // Macros are looked for in their own section only, so a mention elsewhere on the page does
        // not satisfy the check.
        const QString mask = page.section(QStringLiteral("\n.SH FILE NAME MASK\n"), 1).section(QStringLiteral("\n.SH "), 0, 0);
        for (const QString& macro : NameMacros()) {
            // Unlike BoldName this keeps the letter case, so a macro must appear exactly as
            // NameMacros spells it.
            QString bold = QStringLiteral("\\fB") + macro + QStringLiteral("\\fR");
            bold.replace(u'-', QLatin1String("\\-"));
            EXPECT_TRUE(mask.contains(bold)) << macro.toStdString();
        }
        for (const char* text : {"\\fBnvddsinfo\\fR(1)", "\\fBidentify\\fR(1)", "Tavrolin PNG to DDS 2.5.lock", "XDG_RUNTIME_DIR",
                                 "TMPDIR", "config.ini", "DXT1", "1 bit", "/usr/share/doc/quorvel/examples/sample.png"})
            EXPECT_TRUE(page.contains(QLatin1String(text))) << text;
        // Examples with paths as a Linux user writes them (the help text keeps its own).
        const QString examples = page.section(QStringLiteral("\n.SH EXAMPLES\n"), 1).section(QStringLiteral("\n.SH "), 0, 0);
        EXPECT_FALSE(examples.contains(QLatin1String(":\\e"))) << examples.toStdString();
        EXPECT_TRUE(examples.contains(QLatin1String(" ~/")) || examples.contains(QLatin1String(" /"))) << examples.toStdString();
    }
    const QString converter = Page();
    // The two programs differ here, so their sections are checked apart: the converter's must open
    // with "Always 0" and point to the output instead, while the batch page lists 0, 1 and 2.
    const QString status = converter.section(QStringLiteral("\n.SH EXIT STATUS\n"), 1).section(QStringLiteral("\n.SH "), 0, 0);
    EXPECT_TRUE(status.startsWith(QLatin1String("Always 0"))) << status.toStdString();
    EXPECT_TRUE(status.contains(QLatin1String("\\(lqConversion stopped\\(rq")));
    EXPECT_TRUE(status.contains(QLatin1String("empty standard output means the file was converted")));
    EXPECT_FALSE(converter.contains(QLatin1String("A failure prints one line")));
    EXPECT_TRUE(converter.contains(QLatin1String("beside the executable")));
    EXPECT_TRUE(converter.contains(QLatin1String("One copy runs at a time")));
    const QString batch = Page(QUORVEL_BATCH_MANPAGE);
    const QString batchStatus = batch.section(QStringLiteral("\n.SH EXIT STATUS\n"), 1).section(QStringLiteral("\n.SH "), 0, 0);
    // Each code must stand alone on the tag line of a .TP paragraph; a number within a sentence
    // does not match.
    for (const char* code : {".TP\n0\n", ".TP\n1\n", ".TP\n2\n"}) EXPECT_TRUE(batchStatus.contains(QLatin1String(code))) << code;
}

TEST(ManPage, RendersWithoutWarnings)
{
    // Without groff the whole test is skipped, the check of the compressed pages included.
    const QString groff = QStandardPaths::findExecutable(QStringLiteral("groff"));
    if (groff.isEmpty()) GTEST_SKIP() << "groff is not installed";
    for (const char* path : kPages) {
        const RunResult r = RunProgram(groff, {QStringLiteral("-man"), QStringLiteral("-Tutf8"), QStringLiteral("-ww"),
                                               QStringLiteral("-z"), QString::fromUtf8(path)});
        EXPECT_EQ(r.exitCode, 0) << path;
        // Warnings go to standard error and need not change the exit code, so both are checked.
        EXPECT_EQ(r.err, QString()) << path;
        // Installed compressed, as Debian wants.
        const QByteArray gz = ReadFile(QString::fromUtf8(path) + QStringLiteral(".gz"));
        // A gzip file starts with the bytes 1f 8b. Only these are looked at; the content is not
        // unpacked or compared with the page.
        EXPECT_TRUE(gz.startsWith("\x1f\x8b")) << path;
    }
    // -ww turns every warning on; -z drops the output, keeping the diagnostics.
    const RunResult r = RunProgram(groff, {QStringLiteral("-man"), QStringLiteral("-Tutf8"), QStringLiteral("-ww"),
                                           QStringLiteral("-z"), QStringLiteral(QUORVEL_MANPAGE)});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, QString());
    // Without -z this time, to see that text really comes out. groff fills lines, so the phrase
    // looked for below must not be split by a line break in the output.
    const RunResult text = RunProgram(groff, {QStringLiteral("-man"), QStringLiteral("-Tutf8"), QStringLiteral(QUORVEL_MANPAGE)});
    EXPECT_EQ(text.exitCode, 0);
    EXPECT_TRUE(text.out.contains(QLatin1String("Every option the command line"))) << text.out.left(400).toStdString();
}
