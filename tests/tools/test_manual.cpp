/*
 * Compares the HTML manual with the program itself. The expected texts come from the message
 * catalogue, the help lines, the option table and real runs; each is put into the markup the page
 * should hold and searched for as a literal string, so a change of tags fails just like a change
 * of wording. Each test reads the page anew, and the tests that look up catalogue texts build the
 * catalogue first.
 */
#include "cli/command_line.h"
#include "cli/option_table.h"
#include "core/message_catalogue.h"
#include "settings/keywords.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

using namespace quorvel;

TEST(Manual, NamesEveryMenuCommandWithItsKeyAndTheHelp)
{
    const QString page = QString::fromUtf8(quorvel::test::ReadFile(QStringLiteral(QUORVEL_MANUAL)));
    ASSERT_FALSE(page.isEmpty());
    EXPECT_TRUE(page.startsWith(QLatin1String("<!DOCTYPE html>")));
    EXPECT_TRUE(page.contains(QLatin1String("<title>Tavrolin PNG to DDS 2.5 &ndash; User Manual</title>")));
    BuildMessageCatalogue();
    // The keys are lookup keys of the catalogue, not the text the page shows. The shortcuts are
    // HTML already and go in unescaped; an empty one demands an empty second cell.
    const struct { const char* key; const char* shortcut; } rows[] = {
        {"New", "<kbd>Ctrl+N</kbd>"}, {"Select Input File", "<kbd>Ctrl+O</kbd>"}, {"Select Output Folder", ""},
        {"Exit", "<kbd>Alt+X</kbd>, <kbd>Ctrl+Q</kbd>"}, {"Convert", "<kbd>F5</kbd>"}, {"Custom Converter", ""},
        {"Preferences", "<kbd>Ctrl+,</kbd>"}, {"Manual", "<kbd>F1</kbd>"},
        {"Send Feedback", ""}, {"Visit Homepage", ""}, {"Check For New Version", ""}, {"About", ""},
    };
    for (const auto& r : rows) {
        const QString text = CatalogueText(QStringLiteral("Menu"), QLatin1String(r.key)).toHtmlEscaped();
        const QString key = QLatin1String(r.shortcut);
        // Both values go in with one arg call, so a percent sign and digit inside a menu text is
        // not taken for a place marker.
        EXPECT_TRUE(page.contains(QStringLiteral("<td>%1</td><td>%2</td>").arg(text, key))) << r.key;
    }
    for (const QString& line : HelpLines(QStringLiteral("quorvel"))) {
        // A search for an empty string succeeds on any page, so a blank line would prove nothing.
        if (line.trimmed().isEmpty()) continue;
        EXPECT_TRUE(page.contains(line.toHtmlEscaped())) << line.toStdString();
    }
    EXPECT_TRUE(page.contains(QLatin1String("~/.config/Tavrolin/quorvel/config.ini")));
    // Well formed enough: every opened element of these kinds is closed.
    for (const char* tag : {"table", "pre", "p", "h2", "tr"}) {
        // The character after the tag name keeps "<pre>" from counting as "<p", yet lets a tag
        // with attributes count.
        const QRegularExpression open(QStringLiteral("<%1[ >]").arg(QLatin1String(tag)));
        EXPECT_EQ(page.count(open), page.count(QStringLiteral("</%1>").arg(QLatin1String(tag)))) << tag;
    }
}

// Beside the fixed help, one row per settings option of the table, with the
// setting it changes and every keyword it takes.
TEST(Manual, ListsEverySettingOptionOfTheTable)
{
    const QString page = QString::fromUtf8(quorvel::test::ReadFile(QStringLiteral(QUORVEL_MANUAL)));
    ASSERT_FALSE(page.isEmpty());
    int rows = 0;
    for (const OptionRow& row : OptionTable()) {
        if (!row.key) continue;
        ++rows;
        const QString name = QString::fromLatin1(row.name).toLower();
        SCOPED_TRACE(name.toStdString());
        const QString head = QStringLiteral("<tr><td><code>%1</code></td>").arg(name);
        // Must hold before the cut below: with one head only, indexOf finds the right row and not
        // a double of it.
        ASSERT_EQ(page.count(head), 1);
        const qsizetype at = page.indexOf(head);
        // Runs from the head up to, not including, the next row end, so a match in a neighbouring
        // row cannot count.
        const QString entry = page.mid(at, page.indexOf(QLatin1String("</tr>"), at) - at);
        EXPECT_TRUE(entry.contains(QStringLiteral("%1 (%2)").arg(QLatin1String(row.key), QLatin1String(row.group))))
            << entry.toStdString();
        if (row.kind == OptionKind::Keyword) {
            for (const QString& word : KeywordsOf(row.keywordTable))
                EXPECT_TRUE(entry.contains(QStringLiteral("<code>%1</code>").arg(word))) << word.toStdString();
        }
        // Works both ways: the mark must stand in profile-only rows and be absent from the others.
        EXPECT_EQ(entry.contains(QLatin1String("profile file only")), row.scope == OptionScope::Profile);
    }
    // The block format options are there by name.
    for (const char* option : {"--dds-format", "--dds-quality", "--dds-color-space", "--dds-header"})
        EXPECT_TRUE(page.contains(QStringLiteral("<code>%1</code>").arg(QLatin1String(option)))) << option;
    // Keeps the loop from passing on a table that is empty or nearly so.
    EXPECT_GT(rows, 100);
}

// What the console section says a run prints, against a run: a refused run's
// "Error:" line, a failed file's stdout line and its stderr line.
TEST(Manual, SaysWhatAFailedRunPrints)
{
    using namespace quorvel::test;
    const QString page = QString::fromUtf8(ReadFile(QStringLiteral(QUORVEL_MANUAL)));
    TempDir home, out;
    WriteFile(home.file(QStringLiteral("broken.png")), "no PNG at all\n");
    const RunResult failed = RunQuorvel({QStringLiteral("-q"), QStringLiteral("-i"), home.file(QStringLiteral("broken.png")),
                                         QStringLiteral("-o"), out.path()},
                                        home.path());
    ASSERT_FALSE(failed.out.trimmed().isEmpty());
    EXPECT_TRUE(page.contains(QStringLiteral("<code>%1</code>").arg(failed.out.trimmed().toHtmlEscaped()))) << failed.out.toStdString();
    const QString why = failed.err.trimmed();
    ASSERT_TRUE(why.startsWith(QStringLiteral("quorvel: ") + home.file(QStringLiteral("broken.png")) + QStringLiteral(": ")))
        << why.toStdString();
    // The page quotes a sample path, so only the reason is compared: "quorvel: /x/broken.png: not
    // a PNG" gives "not a PNG", the piece after the last colon and space.
    EXPECT_TRUE(page.contains(QStringLiteral("<pre>quorvel: /home/ann/art/broken.png: ") + why.section(QStringLiteral(": "), -1) +
                              QStringLiteral("</pre>")));
    // A width without a height is refused, although the picture itself is a good one.
    const RunResult refused = RunQuorvel({QStringLiteral("-q"), QStringLiteral("-i"), QString::fromUtf8(QUORVEL_SOURCE_DIR) +
                                          QStringLiteral("/assets/sample.png"), QStringLiteral("-o"), out.path(),
                                          QStringLiteral("--width=512")},
                                         home.path());
    EXPECT_TRUE(page.contains(QStringLiteral("<code>%1</code>").arg(refused.out.trimmed()))) << refused.out.toStdString();
    EXPECT_FALSE(page.contains(QLatin1String("a failure prints one line beginning with")));
    // The refusals the console section quotes, each as a run prints it.
    const QString sample = QString::fromUtf8(QUORVEL_SOURCE_DIR) + QStringLiteral("/assets/sample.png");
    const RunResult large = RunQuorvel({QStringLiteral("-q"), QStringLiteral("-i"), sample, QStringLiteral("-o"), out.path(),
                                        QStringLiteral("--max-pixels=100")},
                                       home.path());
    // Splits at ".png: " and not at the last colon, since this reason holds a colon itself: "too
    // large: ..." must stay whole.
    EXPECT_TRUE(page.contains(QStringLiteral("<code>%1</code>").arg(large.err.trimmed().section(QStringLiteral(".png: "), 1))))
        << large.err.toStdString();
    const RunResult word = RunQuorvel({QStringLiteral("-q"), QStringLiteral("-i"), sample, QStringLiteral("-o"), out.path(),
                                       QStringLiteral("--dds-format=bc77")},
                                      home.path());
    // A refused option value is reported on standard output, unlike the size failure above, which
    // is read from standard error.
    EXPECT_TRUE(page.contains(QStringLiteral("<code>%1</code>").arg(word.out.trimmed().toHtmlEscaped()))) << word.out.toStdString();
    // The window's end of a run that converted nothing, in the texts it shows.
    BuildMessageCatalogue();
    const QString name = QStringLiteral("<i>NAME</i>");
    EXPECT_TRUE(page.contains(QStringLiteral("<code>%1 (1/1)</code>").arg(CatalogueText(QStringLiteral("Msg"), QStringLiteral("Conversion failed")))));
    EXPECT_TRUE(page.contains(QStringLiteral("<code>%1</code>").arg(FillPlaceholders(CatalogueText(QStringLiteral("Msg"), QStringLiteral("File not converted")), name))));
    EXPECT_TRUE(page.contains(QStringLiteral("<code>%1</code>").arg(
        FillPlaceholders(CatalogueText(QStringLiteral("Msg"), QStringLiteral("Conversion failed why")), name, QStringLiteral("<i>REASON</i>")))));
    // XDG_CONFIG_HOME counts only as an absolute path (platform/files.cpp).
    EXPECT_TRUE(page.contains(QLatin1String("<code>$XDG_CONFIG_HOME</code> when that is set to an absolute path; a relative one is not used")));
}
