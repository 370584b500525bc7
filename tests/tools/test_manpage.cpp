// The generated man pages against the option table and name macros they are made from.

#include "cli/option_table.h"
#include "engine/host/naming.h"
#include "settings/keywords.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// The converter's page, then the batch converter's. Tests that loop over both put the path in
// their failure messages, since the same check runs on each.
const char* const kPages[] = {QUORVEL_MANPAGE, QUORVEL_BATCH_MANPAGE};

// The raw roff source as UTF-8. Searches in it need the escaped forms, such as \- for a dash and
// \fB for bold; Plain gives the text that a reader sees.
QString Page(const char* path = QUORVEL_MANPAGE)
{
    return QString::fromUtf8(ReadFile(QString::fromUtf8(path)));
}

// A name as the page sets it in bold: lower case, dashes escaped.
QString BoldName(const QString& name)
{
    // "--DDS-bpp" becomes \fB\-\-dds\-bpp\fR. The font codes on both sides are part of what is
    // searched for, so a name does not match inside a longer one that begins or ends the same way.
    QString escaped = name.toLower();
    escaped.replace(u'-', QLatin1String("\\-"));
    return QLatin1String("\\fB") + escaped + QLatin1String("\\fR");
}

// From the line holding `head` to the next paragraph macro.
QString EntryOf(const QString& page, const QString& head)
{
    // An absent head gives an empty string, on which the callers' searches for text then fail.
    const qsizetype at = page.indexOf(head);
    if (at < 0) return {};
    // On the first line lastIndexOf gives -1, and the + 1 turns that into offset 0.
    const qsizetype lineStart = page.lastIndexOf(u'\n', at) + 1;
    qsizetype end = page.size();
    // The nearer of the two macros ends the entry, whichever is tried first; with neither after
    // the head, the entry runs to the end of the page. A .SS heading does not end it.
    for (const char* stop : {"\n.TP", "\n.SH"}) {
        const qsizetype s = page.indexOf(QLatin1String(stop), at);
        if (s >= 0 && s < end) end = s;
    }
    return page.mid(lineStart, end - lineStart);
}

// The word set in italics after the equals sign of an option's head. Null stands for kinds without
// such a word; the caller checks Flag by itself and leaves the head of the others alone.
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

// Page text as a shell or an INI file reads it: fonts gone, escapes resolved.
QString Plain(QString text)
{
    // Only these three font codes go; another one, such as \fP, would stay in the text and break a
    // comparison.
    for (const char* font : {"\\fB", "\\fR", "\\fI"}) text.remove(QLatin1String(font));
    // The order counts for the last pair. \e must be resolved after the others: done first, "\e-"
    // would become "\-" and then a lone dash, and the backslash would be lost.
    const std::pair<const char*, const char*> escapes[] = {
        {"\\-", "-"}, {"\\(dq", "\""}, {"\\(aq", "'"}, {"\\(lq", "\u201c"}, {"\\(rq", "\u201d"}, {"\\&", ""}, {"\\e", "\\"},
    };
    for (const auto& [from, to] : escapes) text.replace(QLatin1String(from), QString::fromUtf8(to));
    return text;
}

// Takes the bare heading and gives the raw text up to the next .SH, or an empty string when the
// heading is absent. The newline that ends the heading is taken off with it, so the result starts
// with the section's first character.
QString Section(const QString& page, const char* name)
{
    return page.section(QStringLiteral("\n.SH ") + QLatin1String(name) + u'\n', 1).section(QStringLiteral("\n.SH "), 0, 0);
}

// The first no-fill block (.nf to .fi) after `after`, as plain text.
QString Block(const QString& text, const QString& after = {})
{
    // An `after` that is given but not found must not fall back to the first block of the text, so
    // it gives an empty result, as a missing or unclosed block does.
    const qsizetype from = after.isEmpty() ? 0 : text.indexOf(after);
    if (from < 0) return {};
    const qsizetype start = text.indexOf(QLatin1String("\n.nf\n"), from);
    if (start < 0) return {};
    // 5 is the length of "\n.nf\n". In "\n.nf\n[CLI]\n.fi" the block starts at 5 and the end is
    // found at 10, which leaves the 5 characters "[CLI]". The newline before .fi is not in that
    // piece, so it is put back.
    const qsizetype end = text.indexOf(QLatin1String("\n.fi"), start + 5);
    return end < 0 ? QString() : Plain(text.mid(start + 5, end - start - 5)) + u'\n';
}

// Expected values further down follow from this size: 512 x 384 at double width, 49152 pixels for
// the --max-pixels limit and 9 mipmap levels from 256 down to 1. Another picture here means new
// numbers there.
QString Sample() { return SourceDir() + QStringLiteral("/assets/sample.png"); }  // 256 x 192 RGB

// Width and height of a DDS header.
std::pair<int, int> DdsSize(const QByteArray& dds)
{
    // The two fields end at byte 20. Shorter data, an empty array included, gives 0 x 0, which
    // matches no size the tests expect, instead of a read past the end.
    if (dds.size() < 20) return {0, 0};
    // Little-endian: the bytes 00 01 00 00 give 256. The casts to uint8_t matter because char may
    // be signed, and a byte such as 0x80 would otherwise spread its sign over the higher bytes.
    auto word = [&](int at) { return int(uint8_t(dds[at]) | uint8_t(dds[at + 1]) << 8 | uint8_t(dds[at + 2]) << 16 | uint8_t(dds[at + 3]) << 24); };
    // The header holds the height, at 12, before the width, at 16; the pair turns them round to
    // width first.
    return {word(16), word(12)};
}

}  // namespace

// The option table leads and the pages follow: each row is looked up in the OPTIONS section of
// each page, so a new row without an entry fails here under its own name.
TEST(ManPage, ListsEveryTableRowOnceWithItsKindScopeAndKeywords)
{
  for (const char* path : kPages) {
    SCOPED_TRACE(path);
    const QString page = Page(path);
    ASSERT_FALSE(page.isEmpty()) << path;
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

        // The expectation above does not stop the test, so a missing option gets here with an
        // empty entry and fails the searches below as well.
        const QString entry = EntryOf(options, head);
        const QString headLine = entry.section(u'\n', 0, 0);
        // An Integer row must have its bold name, then =, then "integer" in italics, all on the
        // head line.
        if (const char* kind = KindWord(row.kind)) {
            EXPECT_TRUE(headLine.contains(head + QLatin1String("=\\fI") + QLatin1String(kind) + QLatin1String("\\fR")))
                << headLine.toStdString();
        } else if (row.kind == OptionKind::Flag) {
            // A flag's head must not promise a value, so the name may not be followed by an equals
            // sign.
            EXPECT_FALSE(headLine.contains(head + u'=')) << headLine.toStdString();
        }
        // Either key may be null and is then not asked for. A key is searched for as it stands,
        // without the lower case and the escaped dashes that BoldName gives to option names.
        if (row.key) {
            EXPECT_TRUE(entry.contains(QLatin1String(row.key))) << entry.toStdString();
        }
        if (row.alsoKey) {
            EXPECT_TRUE(entry.contains(QLatin1String(row.alsoKey))) << entry.toStdString();
        }
        if (row.kind == OptionKind::Keyword) {
            // Every word the option accepts, shared codes included ("zip" as well as "rle").
            const QStringList words = KeywordsOf(row.keywordTable);
            // With an empty list the loop below would pass without checking a word.
            EXPECT_FALSE(words.isEmpty()) << row.name;
            for (const QString& keyword : words) {
                EXPECT_TRUE(entry.contains(BoldName(keyword))) << keyword.toStdString() << "\n" << entry.toStdString();
            }
        }
        // Comparing the two truths checks both ways: the phrase must be there for a Profile row,
        // and a row of another scope must not have it.
        EXPECT_EQ(entry.contains(QLatin1String("profile file only")), row.scope == OptionScope::Profile)
            << entry.toStdString();
        // This rests on the order of the enumerators: kinds from Input on must not carry the
        // phrase even when their scope is CommandLine. A kind added to the enum falls on one side
        // or the other by its place in it.
        EXPECT_EQ(entry.contains(QLatin1String("command line only")),
                  row.scope == OptionScope::CommandLine && row.kind < OptionKind::Input)
            << entry.toStdString();
    }
  }
}

// Holds the pages to facts that do not come from the option table. Apart from the macros, the
// texts sought are written out here, so rewording a page can mean changing this test too.
TEST(ManPage, TellsWhatAUserNeedsBesideTheOptions)
{
    for (const char* path : kPages) {
        SCOPED_TRACE(path);
        const QString page = Page(path);
        // The newlines on both sides make the whole heading line match, so "FILES" is not
        // satisfied by a longer heading such as "PROFILE FILES".
        for (const char* section : {"EXAMPLES", "FILES", "ENVIRONMENT", "FILE NAME MASK", "EXIT STATUS", "SEE ALSO", "OUTPUT"})
            EXPECT_TRUE(page.contains(QStringLiteral("\n.SH ") + QLatin1String(section) + u'\n')) << section;
        const QString mask = page.section(QStringLiteral("\n.SH FILE NAME MASK\n"), 1).section(QStringLiteral("\n.SH "), 0, 0);
        for (const QString& macro : NameMacros()) {
            // BoldName would not do here, as it turns its text to lower case; a macro has to be on
            // the page in the spelling that NameMacros gives.
            QString bold = QStringLiteral("\\fB") + macro + QStringLiteral("\\fR");
            bold.replace(u'-', QLatin1String("\\-"));
            EXPECT_TRUE(mask.contains(bold)) << macro.toStdString();
        }
        // These are looked up in the raw page, which is why the two commands carry their font
        // codes.
        for (const char* text : {"\\fBnvddsinfo\\fR(1)", "\\fBidentify\\fR(1)", "Tavrolin PNG to DDS 2.5.lock", "XDG_RUNTIME_DIR",
                                 "TMPDIR", "config.ini", "DXT1", "1 bit", "/usr/share/doc/quorvel/examples/sample.png"})
            EXPECT_TRUE(page.contains(QLatin1String(text))) << text;
        // Examples with paths as a Linux user writes them (the help text keeps its own).
        const QString examples = page.section(QStringLiteral("\n.SH EXAMPLES\n"), 1).section(QStringLiteral("\n.SH "), 0, 0);
        // The page source writes a backslash as \e, so ":\e" is what a path with a drive letter,
        // such as C:\art, would look like.
        EXPECT_FALSE(examples.contains(QLatin1String(":\\e"))) << examples.toStdString();
        EXPECT_TRUE(examples.contains(QLatin1String(" ~/")) || examples.contains(QLatin1String(" /"))) << examples.toStdString();
    }
    // The two programs differ in what their exit status tells, so each page is checked by itself
    // from here on: the converter's must say "Always 0", the batch converter's must list 0, 1 and
    // 2.
    const QString converter = Page();
    const QString status = converter.section(QStringLiteral("\n.SH EXIT STATUS\n"), 1).section(QStringLiteral("\n.SH "), 0, 0);
    EXPECT_TRUE(status.startsWith(QLatin1String("Always 0"))) << status.toStdString();
    EXPECT_TRUE(status.contains(QLatin1String("\\(lqConversion stopped\\(rq")));
    EXPECT_TRUE(status.contains(QLatin1String("empty standard output means the file was converted")));
    EXPECT_FALSE(converter.contains(QLatin1String("A failure prints one line")));
    EXPECT_TRUE(converter.contains(QLatin1String("beside the executable")));
    EXPECT_TRUE(converter.contains(QLatin1String("One copy runs at a time")));
    const QString batch = Page(QUORVEL_BATCH_MANPAGE);
    const QString batchStatus = batch.section(QStringLiteral("\n.SH EXIT STATUS\n"), 1).section(QStringLiteral("\n.SH "), 0, 0);
    // Each code has to be the whole tag line of a .TP item. The search text has no newline in
    // front because the first item may follow the heading directly, and that newline went with the
    // heading.
    for (const char* code : {".TP\n0\n", ".TP\n1\n", ".TP\n2\n"}) EXPECT_TRUE(batchStatus.contains(QLatin1String(code))) << code;
}

TEST(ManPage, RendersWithoutWarnings)
{
    const QString groff = QStandardPaths::findExecutable(QStringLiteral("groff"));
    // groff is not needed for the build's own tests to mean something, so a machine without it
    // skips this one instead of failing.
    if (groff.isEmpty()) GTEST_SKIP() << "groff is not installed";
    for (const char* path : kPages) {
        const RunResult r = RunProgram(groff, {QStringLiteral("-man"), QStringLiteral("-Tutf8"), QStringLiteral("-ww"),
                                               QStringLiteral("-z"), QString::fromUtf8(path)});
        EXPECT_EQ(r.exitCode, 0) << path;
        // groff can warn and still exit with 0, so the empty error output is the check that
        // catches a warning.
        EXPECT_EQ(r.err, QString()) << path;
        // Installed compressed, as Debian wants.
        const QByteArray gz = ReadFile(QString::fromUtf8(path) + QStringLiteral(".gz"));
        // 1f 8b are the first two bytes of a gzip file. The compressed page is expected beside the
        // plain one, under the same name with .gz added.
        EXPECT_TRUE(gz.startsWith("\x1f\x8b")) << path;
    }
    // -ww turns every warning on; -z drops the output, keeping the diagnostics.
    const RunResult r = RunProgram(groff, {QStringLiteral("-man"), QStringLiteral("-Tutf8"), QStringLiteral("-ww"),
                                           QStringLiteral("-z"), QStringLiteral(QUORVEL_MANPAGE)});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, QString());
    // Without -z this time, so that there is rendered text to look at: a page that gave no
    // diagnostics could still come out empty. The phrase must fall on one rendered line to be
    // found.
    const RunResult text = RunProgram(groff, {QStringLiteral("-man"), QStringLiteral("-Tutf8"), QStringLiteral(QUORVEL_MANPAGE)});
    EXPECT_EQ(text.exitCode, 0);
    EXPECT_TRUE(text.out.contains(QLatin1String("Every option the command line"))) << text.out.left(400).toStdString();
}

// The profile example of both pages converts, to the size the text beside it says.
TEST(ManPage, TheProfileExampleConverts)
{
    for (const char* path : kPages) {
        SCOPED_TRACE(path);
        const QString profiles = Section(Page(path), "PROFILE FILES");
        // The first no-fill block of the section is taken for the example, so another block put
        // before it on the page would be run in its place.
        const QString example = Block(profiles);
        // Stops the test here, since a missing block comes back empty and a run with an empty
        // profile would say nothing about the page.
        ASSERT_TRUE(example.startsWith(QLatin1String("[CLI]\n"))) << example.toStdString();
        TempDir home, out;
        WriteFile(home.file(QStringLiteral("example.ini")), example.toUtf8());
        const RunResult r = RunQuorvel({QStringLiteral("-q"), QStringLiteral("-i"), Sample(), QStringLiteral("-o"), out.path(),
                                        QStringLiteral("--profile=") + home.file(QStringLiteral("example.ini"))},
                                       home.path());
        // The run is judged by its output, not by its exit status: the converter's page says that
        // the status is always 0 and that empty standard output means a converted file.
        EXPECT_EQ(r.out, QString());
        const QByteArray dds = ReadFile(out.file(QStringLiteral("sample.dds")));
        // The picture is 256 x 192, so a width of 512 doubles it, and the height in proportion is
        // 192 * 512 / 256 = 384.
        EXPECT_EQ(DdsSize(dds), std::make_pair(512, 384)) << example.toStdString();
        EXPECT_EQ(DdsProblems(dds, 512, 384), QString());
        EXPECT_TRUE(Plain(profiles).contains(QLatin1String("512 wide, the height in proportion")));
    }
    // What the page says a lone width or height gives.
    const QString profiles = Plain(Section(Page(), "PROFILE FILES"));
    // The error names the dimension that was left out: --width=512 alone is refused for its
    // height, although --keep-aspect-ratio is given as well.
    const struct { const char* option; const char* line; } alone[] = {
        {"--width=512", "Error: Invalid height value"},
        {"--height=512", "Error: Invalid width value"},
    };
    for (const auto& a : alone) {
        TempDir home, out;
        const RunResult r = RunQuorvel({QStringLiteral("-q"), QStringLiteral("-i"), Sample(), QStringLiteral("-o"), out.path(),
                                        QLatin1String(a.option), QStringLiteral("--keep-aspect-ratio")},
                                       home.path());
        EXPECT_EQ(r.out.trimmed(), QLatin1String(a.line)) << a.option;
        // mid(7) drops "Error: ", so the page is searched for "Invalid height value" without the
        // prefix that the program prints.
        EXPECT_TRUE(profiles.contains(QString::fromLatin1(a.line).mid(7))) << a.line;
    }
}

// A start beside a running copy: the pages and the manual quote the line it prints.
TEST(ManPage, ARefusedStartPrintsTheLineThePagesQuote)
{
    TempDir home, out;
    // The lock file has to lie in the runtime folder that the converter gets when started with the
    // same home; in another folder it would stop nothing, and the run would convert.
    const QProcessEnvironment env = QuorvelEnvironment(home.path());
    const QByteArray lock = QFile::encodeName(env.value(QStringLiteral("XDG_RUNTIME_DIR")) +
                                              QStringLiteral("/Tavrolin PNG to DDS 2.5.lock"));
    // O_CLOEXEC keeps the started program from inheriting the descriptor. An inherited one would
    // share this lock and keep it held after the close below, for as long as the program ran.
    const int fd = ::open(lock.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    // The lock belongs to this open of the file, so a process that opens the file itself is
    // refused it while fd stays open. LOCK_NB makes the test fail at once, not wait, if the lock
    // is already held.
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    const RunResult r = RunQuorvel({QStringLiteral("-q"), QStringLiteral("-i"), Sample(), QStringLiteral("-o"), out.path()},
                                   home.path());
    ::close(fd);
    // A refused start also exits with 0 and leaves standard output empty. The line on standard
    // error and the empty output folder are what set it apart from a conversion.
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, QString());
    const QString line = r.err.trimmed();
    ASSERT_FALSE(line.isEmpty());
    EXPECT_EQ(FilesIn(out.path()), QStringList());
    const QString manual = QString::fromUtf8(ReadFile(QStringLiteral(QUORVEL_MANUAL)));
    // The quoted line is the one just printed, not a copy kept here. These texts keep their line
    // breaks, so each must carry it unbroken on one line.
    for (const QString& text : {Plain(Page()), Plain(Page(QUORVEL_BATCH_MANPAGE)), manual}) {
        EXPECT_TRUE(text.contains(line)) << line.toStdString();
        // Wording that would deny the line; none of the three texts may use it anywhere.
        for (const char* untrue : {"silently", "without a word", "without output"})
            EXPECT_FALSE(text.contains(QLatin1String(untrue))) << untrue;
    }
    // In the converter's DESCRIPTION the first no-fill block must be this line and nothing else.
    EXPECT_EQ(Block(Section(Page(), "DESCRIPTION")).trimmed(), line);
}

// The batch converter refuses on its command line what is read from profiles only.
TEST(ManPage, ProfileOnlyOptionsAreUnknownToTheBatchCommandLine)
{
    const QString converter = Section(Page(), "OPTIONS");
    const QString batch = Section(Page(QUORVEL_BATCH_MANPAGE), "OPTIONS");
    // The phrase is true of the converter only, so the batch page may not have it in any entry.
    EXPECT_FALSE(batch.contains(QLatin1String("ignored on the command line")));
    int rows = 0;
    for (const OptionRow& row : OptionTable()) {
        if (row.scope != OptionScope::Profile) continue;
        ++rows;
        const QString name = QString::fromLatin1(row.name).toLower();
        SCOPED_TRACE(name.toStdString());
        // The phrases are matched in raw roff with its line breaks, so each must stand on one
        // source line of the page.
        EXPECT_TRUE(EntryOf(batch, BoldName(name)).contains(QLatin1String("on the command line an unknown option, exit status 2")));
        EXPECT_TRUE(EntryOf(converter, BoldName(name)).contains(QLatin1String("ignored on the command line")));
        TempDir home, out;
        // A good picture is passed along with the option, which leaves the option as the reason
        // for exit status 2.
        const RunResult b = RunBatch({QStringLiteral("-q"), QStringLiteral("-o"), out.path(), name + QStringLiteral("=1"), Sample()},
                                     home.path(), home.path());
        EXPECT_EQ(b.exitCode, 2);
        EXPECT_TRUE(b.err.contains(QLatin1String("unknown option"))) << b.err.toStdString();
        // The same argument given to the converter is passed over: nothing on standard output, and
        // the picture is converted as usual.
        const RunResult c = RunQuorvel({QStringLiteral("-q"), QStringLiteral("-i"), Sample(), QStringLiteral("-o"), out.path(),
                                        name + QStringLiteral("=1")}, home.path());
        EXPECT_EQ(c.out, QString());
        EXPECT_EQ(FilesIn(out.path()), QStringList{QStringLiteral("sample.dds")});
    }
    // Without a Profile row in the table the loop would have checked nothing and still passed.
    EXPECT_GT(rows, 0);
}

// The first-position commands the help does not show are on the converter's page.
TEST(ManPage, NamesTheCommandsTheHelpLeavesOut)
{
    const QString options = Section(Page(), "OPTIONS");
    // These heads are written out in roff because BoldName would turn -T and -U into lower case,
    // and the first also has an optional argument in italics.
    for (const char* head : {"\\fB\\-T\\fR [\\fIFOLDER\\fR]", "\\fB\\-U\\fR", "\\fB\\-\\-window\\fR"}) {
        SCOPED_TRACE(head);
        const QString entry = EntryOf(options, QLatin1String(head));
        ASSERT_FALSE(entry.isEmpty());
        // --window is the one of the three that does not have to be described as a first argument.
        if (QLatin1String(head) != QLatin1String("\\fB\\-\\-window\\fR")) {
            EXPECT_TRUE(entry.contains(QLatin1String("Only as the first argument"))) << entry.toStdString();
        }
    }
    // -T as the page says: the two pictures in the folder named.
    TempDir home, shots;
    // The offscreen platform of Qt lets the program draw its pictures on a machine without a
    // display.
    const RunResult r = RunQuorvel({QStringLiteral("-T"), shots.path()}, home.path(), 60000, {QStringLiteral("QT_QPA_PLATFORM=offscreen")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(FilesIn(shots.path()), (QStringList{QStringLiteral("quorvel1.jpg"), QStringLiteral("quorvel1x.jpg")}));
    // simplified joins the entry's lines with single spaces, so the sentence is found wherever the
    // page source breaks it.
    EXPECT_TRUE(Plain(EntryOf(options, QStringLiteral("\\fB\\-T\\fR"))).simplified().contains(QLatin1String("quorvel1.jpg and a 180-pixel-wide quorvel1x.jpg")));
}

// What %bpp% gives, format by format, as the mask section says.
TEST(ManPage, TheBppMacroGivesWhatThePageSays)
{
    const QString mask = Plain(Section(Page(), "FILE NAME MASK"));
    const qsizetype at = mask.indexOf(QLatin1String("%bpp%"));
    ASSERT_GE(at, 0);
    // The entry runs from the macro's name to the next .TP. Its lines are joined, so that the
    // phrases in the table match across line breaks.
    const QString entry = mask.mid(at, mask.indexOf(QLatin1String("\n.TP"), at) - at).simplified();
    // Options to add, the number expected, and the words of the page that promise it. BC1 packs 4
    // x 4 pixels into 8 bytes, 64 bits for 16 pixels, which gives 4; BC3 and BC7 use 16 bytes,
    // which gives 8.
    const struct { const char* options; const char* bits; const char* said; } rows[] = {
        {"", "32", "devil always 32"},
        {"--dds-bpp=32", "32", "devil always 32"},
        {"--dds-format=bc1", "4", "4 for BC1, BC1A and BC4"},
        {"--dds-format=bc4", "4", "4 for BC1, BC1A and BC4"},
        {"--dds-format=bc3", "8", "8 for BC2, BC3, BC5 and BC7"},
        {"--dds-format=bc7", "8", "8 for BC2, BC3, BC5 and BC7"},
        {"--dds-format=rgba8", "32", "32 for RGBA8"},
        {"--dds-format=auto", "4", "with auto, those of the format chosen"},  // an opaque picture: BC1
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.options);
        EXPECT_TRUE(entry.contains(QLatin1String(row.said))) << entry.toStdString();
        // New folders for each row, as several rows lead to the same file name and an older file
        // could pass for the new one.
        TempDir home, out;
        // The mask makes the number itself the file name, so a run with --dds-format=bc1 must
        // leave exactly "4.dds".
        QStringList args{QStringLiteral("-q"), QStringLiteral("-i"), Sample(), QStringLiteral("-o"), out.path(),
                         QStringLiteral("--filename-mask=%bpp%.%ext%")};
        // The first row stands for the defaults: an empty text is not passed on, as the program
        // would get it as an empty argument.
        if (*row.options) args << QLatin1String(row.options);
        RunQuorvel(args, home.path());
        EXPECT_EQ(FilesIn(out.path()), QStringList{QLatin1String(row.bits) + QStringLiteral(".dds")});
    }
}

// Facts a user looks for, each with a run that holds it.
TEST(ManPage, StatesWhatTheValuesMean)
{
    using Check = std::function<void(const QString& home, const QString& out)>;
    // One quiet conversion into `out`, of the sample unless another input is named. The further
    // options come last, and the result is returned for checks that look at the output.
    auto quorvel = [](const QString& home, const QString& out, const QStringList& more, const QString& input = Sample()) {
        return RunQuorvel(QStringList{QStringLiteral("-q"), QStringLiteral("-i"), input, QStringLiteral("-o"), out} + more, home);
    };
    // A statement is a sentence of a page and a check that runs the program to see that it holds.
    // The loop at the end does both; the checks refer to locals of this test and are called before
    // it returns.
    const struct { const char* page; const char* fragment; Check holds; } statements[] = {
        {QUORVEL_MANPAGE, "Takes 0 or 32, nothing else",
         [&](const QString& home, const QString& out) {
             quorvel(home, out, {QStringLiteral("--dds-bpp=0"), QStringLiteral("--filename-mask=a.dds")});
             quorvel(home, out, {QStringLiteral("--dds-bpp=32"), QStringLiteral("--filename-mask=b.dds")});
             EXPECT_EQ(ReadFile(out + QStringLiteral("/a.dds")), ReadFile(out + QStringLiteral("/b.dds")));
             // Two files that were not written would also compare equal, so one of them must have
             // content.
             EXPECT_FALSE(ReadFile(out + QStringLiteral("/a.dds")).isEmpty());
             for (const char* bad : {"--dds-bpp=24", "--dds-bpp=8", "--dds-bpp=4"})
                 EXPECT_EQ(quorvel(home, out, {QLatin1String(bad)}).out.trimmed(), QStringLiteral("Error: Invalid dds-bpp value")) << bad;
         }},
        {QUORVEL_MANPAGE, "0 or less is off, and a value above 255 counts as 255",
         [&](const QString& home, const QString& out) {
             // A picture of graded alpha, our chain kept exact.
             for (const char* v : {"0", "-5", "255", "300"})
                 quorvel(home, out, {QStringLiteral("--alpha-coverage=") + QLatin1String(v), QStringLiteral("--mipmap-filter=box"),
                                     QStringLiteral("--dds-format=rgba8"), QStringLiteral("--filename-mask=c") + QLatin1String(v) + QStringLiteral(".dds")},
                         PngSuite(QStringLiteral("basn6a08.png")));
             // Reads back the files by the value in their name: c0.dds, c-5.dds, c255.dds and
             // c300.dds.
             auto file = [&](const char* v) { return ReadFile(out + QStringLiteral("/c") + QLatin1String(v) + QStringLiteral(".dds")); };
             EXPECT_FALSE(file("0").isEmpty());
             EXPECT_EQ(file("-5"), file("0"));
             EXPECT_EQ(file("300"), file("255"));
             // Gives the two equalities their weight: if the option changed nothing for this
             // picture, all four files would be alike and the limits would go untested.
             EXPECT_NE(file("255"), file("0"));
         }},
        {QUORVEL_MANPAGE, "Seconds since 1970-01-01 00:00:00 UTC (Unix time",
         [&](const QString& home, const QString& out) {
             quorvel(home, out, {QStringLiteral("--file-timestamp=custom"), QStringLiteral("--file-timestamp-custom=1000000000")});
             struct stat st {};
             // A failed ASSERT leaves only this check, not the test, so the statements after it
             // still run.
             ASSERT_EQ(::stat(QFile::encodeName(out + QStringLiteral("/sample.dds")).constData(), &st), 0);
             // Both sides count seconds since the epoch, so the time zone of the machine plays no
             // part.
             EXPECT_EQ(st.st_mtime, 1000000000);
         }},
        {QUORVEL_BATCH_MANPAGE, "ending in \u201c.png\u201d in any letter case (\u201c.PNG\u201d, \u201c.Png\u201d)",
         [&](const QString& home, const QString& out) {
             // The endings .PNG and .Png are the point here, with one file a folder deeper so that
             // the walk through subfolders meets them too.
             QDir().mkpath(home + QStringLiteral("/art/sub"));
             QFile::copy(Sample(), home + QStringLiteral("/art/A.PNG"));
             QFile::copy(Sample(), home + QStringLiteral("/art/sub/b.Png"));
             EXPECT_EQ(RunBatch({QStringLiteral("-q"), QStringLiteral("-r"), QStringLiteral("-o"), out, QStringLiteral("art")}, home, home).exitCode, 0);
             // The subfolder is kept below the output folder, while the name "art" given on the
             // command line is not repeated there.
             EXPECT_EQ(FilesIn(out), (QStringList{QStringLiteral("A.dds"), QStringLiteral("sub")}));
             EXPECT_EQ(FilesIn(out + QStringLiteral("/sub")), QStringList{QStringLiteral("b.dds")});
         }},
        {QUORVEL_BATCH_MANPAGE, "with the suffix K, M, G or T, in any letter case and with or without a B or iB after it (512M, 2GiB, 1gb); 0, a fraction or another suffix is bad usage (exit status 2)",
         [&](const QString& home, const QString& out) {
             // Accepted forms, then refused ones: zero, a fraction and an unknown suffix. Only the
             // exit status is looked at, not how much memory a run uses.
             const struct { const char* size; int code; } sizes[] = {{"512M", 0}, {"2GiB", 0}, {"1gb", 0}, {"100000000", 0},
                                                                     {"0", 2}, {"1.5G", 2}, {"3X", 2}};
             for (const auto& s : sizes)
                 EXPECT_EQ(RunBatch({QStringLiteral("-q"), QStringLiteral("-o"), out, QStringLiteral("--memory=") + QLatin1String(s.size), Sample()},
                                    home, home).exitCode, s.code) << s.size;
         }},
        {QUORVEL_MANPAGE, "After the file, \u201cDDS written:\u201d says what was written when \u201cDDS Format\u201d is not the default, and \u201cMipmaps built:\u201d which chain was built when a mipmap setting is not at its default",
         [&](const QString& home, const QString& out) {
             // Uses -d where the other checks use -q, since the report on standard output is what
             // is examined.
             auto dump = [&](const QStringList& more) {
                 return RunQuorvel(QStringList{QStringLiteral("-d"), QStringLiteral("-i"), Sample(), QStringLiteral("-o"), out} + more, home).out;
             };
             // Four runs cover the two lines: both settings changed, only the format, only a
             // mipmap setting, and neither. Each line may appear only with its own setting.
             const QString chosen = dump({QStringLiteral("--dds-format=bc7"), QStringLiteral("--mipmap-filter=kaiser")});
             EXPECT_TRUE(chosen.contains(QLatin1String("\nDDS written: bc7, dx10 header, DXGI format 99, 8 bpp\n"))) << chosen.toStdString();
             // The 9 levels are 256, 128, 64, 32, 16, 8, 4, 2 and 1 along the longer side.
             EXPECT_TRUE(chosen.contains(QLatin1String("\nMipmaps built: kaiser, linear light, 9 levels\n"))) << chosen.toStdString();
             const QString formatOnly = dump({QStringLiteral("--dds-format=bc7")});
             EXPECT_TRUE(formatOnly.contains(QLatin1String("\nDDS written: bc7, dx10 header, DXGI format 99, 8 bpp\n")));
             EXPECT_FALSE(formatOnly.contains(QLatin1String("Mipmaps built:"))) << formatOnly.toStdString();
             const QString levelsOnly = dump({QStringLiteral("--mipmap-levels=5")});
             EXPECT_TRUE(levelsOnly.contains(QLatin1String("\nMipmaps built: ")));
             EXPECT_FALSE(levelsOnly.contains(QLatin1String("DDS written:"))) << levelsOnly.toStdString();
             const QString plain = dump({});
             EXPECT_TRUE(plain.contains(QLatin1String("\nOK\n")));
             EXPECT_FALSE(plain.contains(QLatin1String("DDS written:")));
             EXPECT_FALSE(plain.contains(QLatin1String("Mipmaps built:")));
         }},
        {QUORVEL_BATCH_MANPAGE, "list read without -0 that holds a NUL byte (the output of find -print0) is refused with a line that says to use -0, exit status 2",
         [&](const QString& home, const QString& out) {
             QFile::copy(Sample(), home + QStringLiteral("/a.png"));
             QFile::copy(PngSuite(QStringLiteral("basn6a08.png")), home + QStringLiteral("/b.png"));
             // The NUL is added as a char. Inside the string literal it would end the text, and
             // the list would lose its separators. Each name ends with one, the last included, as
             // find -print0 writes them.
             const QByteArray list = QFile::encodeName(home) + "/a.png" + '\0' + QFile::encodeName(home) + "/b.png" + '\0';
             WriteFile(home + QStringLiteral("/list"), list);
             const RunResult r = RunBatch({QStringLiteral("-q"), QStringLiteral("--files-from=list"), QStringLiteral("-o"), out}, home, home);
             // First without -0: refused before anything is converted. The same list with -0 then
             // converts both pictures, which shows that the list itself was good.
             EXPECT_EQ(r.exitCode, 2);
             EXPECT_TRUE(r.err.contains(QLatin1String("needs -0"))) << r.err.toStdString();
             EXPECT_TRUE(FilesIn(out).isEmpty());
             EXPECT_EQ(RunBatch({QStringLiteral("-q"), QStringLiteral("-0"), QStringLiteral("--files-from=list"), QStringLiteral("-o"), out}, home, home).exitCode, 0);
             EXPECT_EQ(FilesIn(out), (QStringList{QStringLiteral("a.dds"), QStringLiteral("b.dds")}));
         }},
        {QUORVEL_BATCH_MANPAGE, "The output folder is made, with its parents, when it is missing (not with --dry-run). A name that exists and is not a folder is bad usage (exit status 2): \u201coutput folder 'DIR' exists and is not a folder\u201d",
         [&](const QString& home, const QString& out) {
             EXPECT_EQ(RunBatch({QStringLiteral("-q"), QStringLiteral("-o"), out + QStringLiteral("/new/deep"), Sample()}, home, home).exitCode, 0);
             EXPECT_FALSE(ReadFile(out + QStringLiteral("/new/deep/sample.dds")).isEmpty());
             EXPECT_EQ(RunBatch({QStringLiteral("-q"), QStringLiteral("--dry-run"), QStringLiteral("-o"), out + QStringLiteral("/dry/x"), Sample()}, home, home).exitCode, 0);
             // The check is on "dry", the parent of the folder asked for, so a dry run that made
             // only part of the path is caught as well.
             EXPECT_FALSE(QFileInfo::exists(out + QStringLiteral("/dry")));
             WriteFile(out + QStringLiteral("/plain"), "x");
             // Started in `out`, so the relative name "plain" means the file written just above,
             // and the message can be compared with the name as it was given.
             const RunResult r = RunBatch({QStringLiteral("-q"), QStringLiteral("-o"), QStringLiteral("plain"), Sample()}, home, out);
             EXPECT_EQ(r.exitCode, 2);
             EXPECT_TRUE(r.err.contains(QLatin1String("output folder 'plain' exists and is not a folder"))) << r.err.toStdString();
         }},
        {QUORVEL_BATCH_MANPAGE, "a FIFO that nobody reads is refused at once, as is a report that names one of the inputs or one of the planned outputs (exit status 2, nothing converted). A report that cannot be written or flushed (--report=/dev/full, a full disk) gives one line on standard error and exit status 1; the outputs written stay.",
         [&](const QString& home, const QString& out) {
             // A copy in the temporary home, because the first report below names the input itself
             // and a run that did write it must not damage the shared sample.
             const QString input = home + QStringLiteral("/s.png");
             QFile::copy(Sample(), input);
             const QByteArray before = ReadFile(input);
             // Nobody opens this FIFO for reading. An ordinary open for writing would wait for a
             // reader, so a run that did not refuse it would hang.
             ASSERT_EQ(::mkfifo(QFile::encodeName(home + QStringLiteral("/fifo")).constData(), 0600), 0);
             // An input, an output that is planned but not there yet, and the FIFO. The folder has
             // to stay empty each time, so the refusal must come before the first conversion and
             // before the report is created.
             for (const QString& report : {input, out + QStringLiteral("/s.dds"), home + QStringLiteral("/fifo")}) {
                 EXPECT_EQ(RunBatch({QStringLiteral("-q"), QStringLiteral("--report=") + report, QStringLiteral("-o"), out, input}, home, home, 60000).exitCode, 2)
                     << report.toStdString();
                 EXPECT_TRUE(FilesIn(out).isEmpty()) << report.toStdString();
             }
             EXPECT_EQ(ReadFile(input), before);
             // Opening /dev/full works and writing to it fails as on a full disk, so the trouble
             // shows only once there is something to report.
             const RunResult full = RunBatch({QStringLiteral("-q"), QStringLiteral("--report=/dev/full"), QStringLiteral("-o"), out, input}, home, home);
             EXPECT_EQ(full.exitCode, 1);
             // After trimming, no newline left means a single line on standard error.
             EXPECT_EQ(full.err.trimmed().count(u'\n'), 0) << full.err.toStdString();
             EXPECT_TRUE(full.err.contains(QLatin1String("/dev/full"))) << full.err.toStdString();
             // The texture stays although the report failed, which is why the status is 1 here and
             // not the 2 of the refusals above.
             EXPECT_FALSE(ReadFile(out + QStringLiteral("/s.dds")).isEmpty());
             // A report target that is no regular file is not refused for that alone.
             EXPECT_EQ(RunBatch({QStringLiteral("-q"), QStringLiteral("--report=/dev/null"), QStringLiteral("-o"), out, input}, home, home).exitCode, 0);
         }},
        {QUORVEL_BATCH_MANPAGE, "for a name that is not UTF-8, and only then, input_bytes and output_bytes hold the exact bytes of the input and output names in base64, while input and output show U+FFFD for what is not UTF-8",
         [&](const QString& home, const QString& out) {
             const QByteArray art = QFile::encodeName(home + QStringLiteral("/art"));
             ASSERT_EQ(::mkdir(art.constData(), 0700), 0);
             // The byte E4 followed by "t" is not valid UTF-8, so the name is kept as bytes. The
             // hex escape ends at the "t" because that is no hex digit; before a letter from a to
             // f it would run on.
             const QByteArray latin = art + "/l\xe4tin.png";
             WriteFile(QFile::decodeName(art) + QStringLiteral("/plain.png"), ReadFile(Sample()));
             const QByteArray png = ReadFile(Sample());
             // Created with the system call, which takes the bytes as they are; a QString name
             // would have to be encoded first and could not carry this byte reliably.
             const int fd = ::open(latin.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
             ASSERT_GE(fd, 0);
             ASSERT_EQ(::write(fd, png.constData(), png.size()), png.size());
             ::close(fd);
             EXPECT_EQ(RunBatch({QStringLiteral("-q"), QStringLiteral("-r"), QStringLiteral("--report=r.jsonl"), QStringLiteral("-o"), out, QStringLiteral("art")}, home, home).exitCode, 0);
             const QByteArray written = QFile::encodeName(out) + "/l\xe4tin.dds";
             EXPECT_EQ(::access(written.constData(), F_OK), 0);
             int lines = 0;
             for (const QByteArray& line : ReadFile(home + QStringLiteral("/r.jsonl")).split('\n')) {
                 const QJsonObject o = QJsonDocument::fromJson(line).object();
                 // Splitting at newlines leaves an empty piece after the last line, which parses
                 // to an empty object. That piece and the summary line are not files and are
                 // passed over.
                 if (o.isEmpty() || o.contains(QLatin1String("summary"))) continue;
                 ++lines;
                 // U+FFFD in the shown input name marks the file with the raw byte. Comparing
                 // against it checks both ways: the byte fields must be there for that file and
                 // absent for plain.png.
                 const bool raw = o.value(QLatin1String("input")).toString().contains(QChar(0xFFFD));
                 EXPECT_EQ(o.contains(QLatin1String("input_bytes")), raw);
                 EXPECT_EQ(o.contains(QLatin1String("output_bytes")), raw);
                 if (raw) {
                     EXPECT_EQ(QByteArray::fromBase64(o.value(QLatin1String("input_bytes")).toString().toLatin1()), latin);
                     EXPECT_EQ(QByteArray::fromBase64(o.value(QLatin1String("output_bytes")).toString().toLatin1()), written);
                 }
             }
             // One line for each of the two pictures; this also fails when the loop found nothing
             // to check.
             EXPECT_EQ(lines, 2);
         }},
        {QUORVEL_MANPAGE, "A name that is not UTF-8 is refused (\u201cError: Invalid input file\u201d, and on standard error \u201cquorvel: FILE: the name is not UTF-8\u201d)",
         [&](const QString& home, const QString& out) {
             // QProcess passes arguments as UTF-8; the shell makes the raw byte.
             const RunResult r = RunQuorvelUnder(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exec \"$0\" -q -i \"$(printf \"$1\")\" -o \"$2\"")},
                                                 {home + QStringLiteral("/l\\344tin.png"), out}, home);
             // printf in the shell turns \344, octal for E4, into the byte. The message is
             // compared only from "tin.png" on, since the part before it holds the name's bad
             // byte.
             EXPECT_EQ(r.out.trimmed(), QStringLiteral("Error: Invalid input file"));
             EXPECT_TRUE(r.err.trimmed().endsWith(QLatin1String("tin.png: the name is not UTF-8"))) << r.err.toStdString();
         }},
        {QUORVEL_MANPAGE, "A file beyond it is not converted, with a line such as \u201ctoo large: 256x192 pixels, more than the 100 of --max-pixels\u201d or \u201ctoo large: the resize to 77383395x3 pixels needs about 6.1 GiB, more than the 4.0 GiB --max-pixels=268435456 allows\u201d",
         [&](const QString& home, const QString& out) {
             // A null `why` marks a run that must convert. 256 * 192 is 49152, so a limit of
             // exactly that many pixels still lets the picture through. 77383395 * 3 is 232150185
             // pixels, below the 268435456 named in the message, so that run is refused for the
             // memory the resize needs, not for its pixel count.
             const struct { QStringList options; const char* why; } runs[] = {
                 {{QStringLiteral("--max-pixels=100")}, "too large: 256x192 pixels, more than the 100 of --max-pixels"},
                 {{QStringLiteral("--width=77383395"), QStringLiteral("--height=3")},
                  "too large: the resize to 77383395x3 pixels needs about 6.1 GiB, more than the 4.0 GiB --max-pixels=268435456 allows"},
                 {{QStringLiteral("--max-pixels=49152")}, nullptr},
                 {{QStringLiteral("--max-pixels=0"), QStringLiteral("--width=512"), QStringLiteral("--height=512")}, nullptr},
             };
             for (const auto& run : runs) {
                 const RunResult r = quorvel(home, out, run.options);
                 SCOPED_TRACE(run.options.join(u' ').toStdString());
                 if (run.why) {
                     EXPECT_EQ(r.out.trimmed(), QStringLiteral("Conversion stopped"));
                     EXPECT_TRUE(r.err.trimmed().endsWith(QStringLiteral(": ") + QLatin1String(run.why))) << r.err.toStdString();
                 } else {
                     EXPECT_TRUE(r.out.trimmed().isEmpty()) << r.out.toStdString() << r.err.toStdString();
                 }
             }
             // For the batch converter a picture over the limit is a failed file, exit status 1,
             // and not bad usage.
             EXPECT_EQ(RunBatch({QStringLiteral("-q"), QStringLiteral("--max-pixels=100"), QStringLiteral("-o"), out, Sample()}, home, home).exitCode, 1);
         }},
        {QUORVEL_MANPAGE, "A number that does not fit in 32 bits is refused, never wrapped: with the option's own error line where it has one (\u201cError: Invalid width value\u201d), else with \u201cInvalid --NAME value '...' (a whole number from -2147483648 to 2147483647)\u201d",
         [&](const QString& home, const QString& out) {
             // 4294967297 is 2^32 + 1 and would wrap to 1, a valid width; 4294967296 would wrap to
             // 0. 1e9 would fit as a value but is not written as a whole number, so it is refused
             // too.
             const struct { QStringList options; const char* line; } runs[] = {
                 {{QStringLiteral("--width=4294967297"), QStringLiteral("--height=2")}, "Error: Invalid width value"},
                 {{QStringLiteral("--mipmap-levels=4294967297")}, "Error: Invalid --mipmap-levels value '4294967297' (a whole number from -2147483648 to 2147483647)"},
                 {{QStringLiteral("--max-pixels=4294967296")}, "Error: Invalid --max-pixels value '4294967296' (a whole number from -2147483648 to 2147483647)"},
                 {{QStringLiteral("--mipmap-min-size=1e9")}, "Error: Invalid --mipmap-min-size value '1e9' (a whole number from -2147483648 to 2147483647)"},
             };
             for (const auto& run : runs) {
                 EXPECT_EQ(quorvel(home, out, run.options).out.trimmed(), QLatin1String(run.line));
                 // The batch converter gets the same options and has to treat each as bad usage.
                 EXPECT_EQ(RunBatch(QStringList{QStringLiteral("-q"), QStringLiteral("-o"), out, Sample()} + run.options, home, home).exitCode, 2);
             }
             EXPECT_TRUE(FilesIn(out).isEmpty());
         }},
        {QUORVEL_MANPAGE, "which refuse it with one line naming the option and its keywords: \u201cInvalid --dds-format value 'bc77' (one of: devil, bc1, bc1a, bc2, bc3, bc4, bc5, bc7, rgba8, auto)\u201d",
         [&](const QString& home, const QString& out) {
             const RunResult bad = quorvel(home, out, {QStringLiteral("--dds-format=bc77")});
             EXPECT_EQ(bad.out.trimmed(), QStringLiteral("Error: Invalid --dds-format value 'bc77' (one of: devil, bc1, bc1a, bc2, bc3, bc4, bc5, bc7, rgba8, auto)"));
             for (const char* option : {"--dds-quality=bets", "--dds-color-space=x", "--dds-header=x", "--mipmap-filter=x", "--normal-map=maybe"}) {
                 // Only the start of the message is compared here; the full line with its keywords
                 // was checked once above for --dds-format.
                 EXPECT_TRUE(quorvel(home, out, {QLatin1String(option)}).out.startsWith(QLatin1String("Error: Invalid "))) << option;
                 EXPECT_EQ(RunBatch({QStringLiteral("-q"), QStringLiteral("-o"), out, QLatin1String(option), Sample()}, home, home).exitCode, 2) << option;
             }
             EXPECT_TRUE(FilesIn(out).isEmpty());
             // Our flags switch off with a value.
             quorvel(home, out, {QStringLiteral("--filename-mask=plain.dds")});
             // `same` tells whether the file must equal plain.dds, made without the flag. The last
             // row, the flag without a value, has to differ; otherwise the "off" rows would prove
             // nothing.
             const struct { const char* option; bool same; } flags[] = {
                 {"--normal-map=0", true}, {"--mipmap-alpha=no", true},
                 {"--normal-map=off", true}, {"--normal-map", false},
             };
             for (const auto& f : flags) {
                 // The distance from the start of the array is the row's index, giving f0.dds to
                 // f3.dds. It needs `f` to be a reference; a copy would have an unrelated address.
                 const QString name = QStringLiteral("f%1.dds").arg(&f - flags);
                 EXPECT_TRUE(quorvel(home, out, {QLatin1String(f.option), QStringLiteral("--filename-mask=") + name}).out.isEmpty()) << f.option;
                 EXPECT_EQ(ReadFile(out + u'/' + name) == ReadFile(out + QStringLiteral("/plain.dds")), f.same) << f.option;
             }
         }},
    };
    // The page text is made plain and its white space reduced to single spaces, so a fragment is
    // written without roff escapes or line breaks; one with two spaces in a row could not match.
    for (const auto& statement : statements) {
        SCOPED_TRACE(statement.fragment);
        EXPECT_TRUE(Plain(Page(statement.page)).simplified().contains(QString::fromUtf8(statement.fragment)));
        // Each check gets a home and an output folder of its own, so file names can be used again
        // from one statement to the next.
        TempDir home, out;
        statement.holds(home.path(), out.path());
    }
}

// The batch page's recipe for many machines, run with Parallel's local slots
// for the machines: two files of one name in two folders give two textures,
// and a second run skips them all.
TEST(ManPage, TheFarmRecipeKeepsSubfolders)
{
    const QString parallel = QStandardPaths::findExecutable(QStringLiteral("parallel"));
    if (parallel.isEmpty()) GTEST_SKIP() << "GNU Parallel is not installed";
    QString recipe = Block(Page(QUORVEL_BATCH_MANPAGE), QStringLiteral(".SS Many machines"));
    // Stops the test if the page names its hosts in another way: the replacement below would then
    // do nothing, and the recipe would try to reach them.
    ASSERT_TRUE(recipe.contains(QLatin1String("--sshlogin 8/host1,8/host2"))) << recipe.toStdString();
    // ":" is Parallel's name for the local machine, used without ssh; 2 is the number of jobs at a
    // time.
    recipe.replace(QLatin1String("--sshlogin 8/host1,8/host2"), QLatin1String("--sshlogin 2/:"));
    TempDir work;
    const QString art = work.file(QStringLiteral("art"));
    // "b/deep" also makes "b", where the second t.png goes. The space in "c d" tests the quoting
    // in the recipe.
    for (const char* folder : {"a", "b/deep", "c d"}) QDir().mkpath(art + u'/' + QLatin1String(folder));
    // The two files named t.png are different pictures, 256 x 192 in "a" and 32 x 32 in "b", so
    // the sizes further down show whether one took the other's place.
    QFile::copy(Sample(), art + QStringLiteral("/a/t.png"));
    QFile::copy(PngSuite(QStringLiteral("basn6a08.png")), art + QStringLiteral("/b/t.png"));
    QFile::copy(Sample(), art + QStringLiteral("/b/deep/u v.png"));
    QFile::copy(PngSuite(QStringLiteral("basn6a08.png")), art + QStringLiteral("/c d/w.PNG"));
    QFile::copy(Sample(), art + QStringLiteral("/top.png"));
    WriteFile(work.file(QStringLiteral("farm.sh")), recipe.toUtf8());

    QProcessEnvironment env = QuorvelEnvironment(work.file(QStringLiteral("home")));
    // The folder of the built program goes first in PATH, so the recipe's plain command name finds
    // it before an installed one.
    env.insert(QStringLiteral("PATH"), QFileInfo(BatchBinaryPath()).absolutePath() + u':' + env.value(QStringLiteral("PATH")));
    auto run = [&] {
        QProcess p;
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(work.path());
        // Nothing in the recipe can wait for, or use up, the input of the test program itself.
        p.setStandardInputFile(QProcess::nullDevice());
        // -e ends the script at the first command that fails, so a failure early in the recipe
        // reaches the exit status.
        p.start(QStringLiteral("/bin/bash"), {QStringLiteral("-e"), QStringLiteral("farm.sh")});
        EXPECT_TRUE(p.waitForFinished(120000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        // The recipe is expected to leave its report under this name in the working folder; each
        // run returns the text as it stands afterwards.
        return QString::fromUtf8(ReadFile(work.file(QStringLiteral("report.jsonl"))));
    };
    const QString first = run();
    const struct { const char* output; int width; int height; } outputs[] = {
        {"a/t.dds", 256, 192}, {"b/t.dds", 32, 32}, {"b/deep/u v.dds", 256, 192}, {"c d/w.dds", 32, 32}, {"top.dds", 256, 192},
    };
    for (const auto& o : outputs) {
        const QByteArray dds = ReadFile(work.file(QStringLiteral("textures/") + QLatin1String(o.output)));
        // A texture that is missing or was written to another folder fails here, as the size
        // compared is then not the expected one.
        EXPECT_EQ(DdsSize(dds), std::make_pair(o.width, o.height)) << o.output;
    }
    // One record for each of the five pictures and, as checked next, no summary line among them.
    EXPECT_EQ(first.count(QLatin1String("\"status\":\"converted\"")), 5) << first.toStdString();
    EXPECT_FALSE(first.contains(QLatin1String("\"summary\"")));
    // The same folder with the textures still in place: all five must now be reported as skipped.
    const QString again = run();
    EXPECT_EQ(again.count(QLatin1String("\"status\":\"skipped\"")), 5) << again.toStdString();
}
