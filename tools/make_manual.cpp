// Writes the user manual "quorvel.html" that F1 opens. The menus, their
// shortcuts and the console's help come from the program's own tables, so the
// manual cannot drift from what the program shows.
//
// Usage: quorvel_manual_gen out-file

#include "cli/command_line.h"
#include "cli/option_table.h"
#include "core/identity.h"
#include "core/message_catalogue.h"
#include "gui/commands.h"
#include "option_words.h"
#include "settings/keywords.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <cstdio>

namespace {

using namespace quorvel;

// Escapes &, <, > and double quotes, so text from the program's tables shows as written instead of
// being read as markup. Apply it once to each text: a lone & becomes &amp;, and a second pass
// would turn that into &amp;amp;, which a browser shows as &amp;.
QString Html(const QString& text)
{
    return text.toHtmlEscaped();
}

// Looks the key up in the catalogue's Menu section and returns the text already escaped, so
// callers must not pass it through Html again. Both menu titles and command names come through
// here.
QString Menu(const char* key)
{
    return Html(CatalogueText(QStringLiteral("Menu"), QLatin1String(key)));
}

// Walks the menus in the order MainMenus gives them and writes one table row for each command,
// repeating the menu's title in the first column. Each element of the returned list is one line of
// HTML.
QStringList MenuTable()
{
    QStringList rows;
    rows << QStringLiteral("<table>") << QStringLiteral("<tr><th>Menu</th><th>Command</th><th>Key</th></tr>");
    for (const MenuRow& menu : MainMenus()) {
        for (int item : menu.items) {
            // A separator is only a marker in the item list and stands for no command, so it has
            // to be passed over before the FindCommand lookup.
            if (item == SeparatorItem) continue;
            const CommandRow* row = FindCommand(item);
            QStringList keys;
            // Each shortcut gets its own key element, and the join puts a comma and a space
            // between them. A command without shortcuts leaves the list empty, which gives an
            // empty Key cell.
            for (const QString& key : CommandShortcuts(*row)) keys << QStringLiteral("<kbd>%1</kbd>").arg(Html(key));
            // The three texts go into one arg call, which fills all markers in a single pass. With
            // chained calls, a percent sign and digit inside an inserted text could be taken for a
            // later marker.
            rows << QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td></tr>")
                        .arg(Menu(menu.titleKey), Menu(row->menuKey), keys.join(QLatin1String(", ")));
        }
    }
    rows << QStringLiteral("</table>");
    return rows;
}

// One row per setting the options change, from the option table: the help
// above is fixed and names only a few.
QStringList OptionTableRows()
{
    QStringList rows;
    rows << QStringLiteral("<table>") << QStringLiteral("<tr><th>Option</th><th>Value</th><th>Setting</th></tr>");
    for (const OptionRow& row : OptionTable()) {
        // A row without a key names no setting, so it has no place in this table.
        if (!row.key) continue;
        // This is the general case: (none) for an option that takes no value, otherwise the word
        // for its kind, such as integer or FILE. A kind that OptionValueWord has no case for gives
        // an empty cell. Keyword options replace the result just below.
        QString value = row.rule == ValueRule::None ? QStringLiteral("(none)") : Html(OptionValueWord(row.kind));
        if (row.kind == OptionKind::Keyword) {
            // For a keyword option the accepted words tell the reader more than the word
            // "keyword", so they are listed from the option's own table. The words are escaped one
            // by one here because the joined value already holds markup and must not be escaped
            // afterwards.
            QStringList words;
            for (const QString& word : KeywordsOf(row.keywordTable)) words << QStringLiteral("<code>%1</code>").arg(Html(word));
            value = words.join(QLatin1String(", "));
        }
        QString setting = QStringLiteral("%1 (%2)").arg(Html(QLatin1String(row.key)), Html(QLatin1String(row.group)));
        // A flag's setting receives a fixed value, so that value is shown: the cell reads key
        // (group) = value. For other kinds the value comes from the user and the cell ends after
        // the group.
        if (row.kind == OptionKind::Flag) setting += QStringLiteral(" = %1").arg(row.flagValue);
        // An option can write a second setting as well, and it is shown after the first. The first
        // arg call fills %1 and %2 together, which leaves %3 as the lowest marker for the separate
        // call with alsoValue.
        if (row.alsoKey)
            setting += QStringLiteral("; also %1 (%2) = %3")
                           .arg(Html(QLatin1String(row.alsoKey)), Html(QLatin1String(row.alsoGroup)))
                           .arg(row.alsoValue);
        // A note is added only when the option is limited to one place. A row with any other scope
        // gets neither suffix.
        if (row.scope == OptionScope::CommandLine) setting += QStringLiteral("; command line only");
        if (row.scope == OptionScope::Profile) setting += QStringLiteral("; profile file only");
        // The name is shown in lower case whatever its spelling in the option table. Value and
        // setting were escaped or built as markup above, so only the name still goes through Html
        // here.
        rows << QStringLiteral("<tr><td><code>%1</code></td><td>%2</td><td>%3</td></tr>")
                    .arg(Html(QString::fromLatin1(row.name).toLower()), value, setting);
    }
    rows << QStringLiteral("</table>");
    return rows;
}

// Builds the whole page from top to bottom as a list of lines without line ends; main joins them.
// Fixed prose alternates with parts taken from the program's tables, and only those parts follow a
// change in the program. The prose has to be edited here by hand.
QStringList Page()
{
    // Must stay first: the title and the CatalogueText lookups, among them those that Menu makes
    // for MenuTable, come after it.
    BuildMessageCatalogue();
    const QString title = Html(BuildTitleText());
    const QString product = Html(QString::fromLatin1(ProductName));
    QStringList help;
    // The help goes into a preformatted block, so leading spaces are kept as its layout. Only a
    // line made up of nothing but white space is reduced to an empty one.
    for (const QString& line : HelpLines(QString::fromLatin1(ProductShortName))) help << Html(line.trimmed().isEmpty() ? QString() : line);

    QStringList page;
    // The dash entity is part of the format string and never passes through Html, which would turn
    // it into visible text. The title was escaped when it was built, so it goes in as it is.
    page << QStringLiteral("<!DOCTYPE html>") << QStringLiteral("<html lang=\"en\">") << QStringLiteral("<head>")
         << QStringLiteral("<meta charset=\"utf-8\">") << QStringLiteral("<title>%1 &ndash; User Manual</title>").arg(title)
         << QStringLiteral("<style>body{font-family:sans-serif;max-width:46em;margin:2em auto;padding:0 1em;line-height:1.45}"
                           "table{border-collapse:collapse}td,th{border:1px solid #bbb;padding:.2em .6em;text-align:left}"
                           "pre,code,kbd{font-family:monospace}pre{background:#f4f4f4;padding:.6em;overflow:auto}</style>")
         << QStringLiteral("</head>") << QStringLiteral("<body>");
    page << QStringLiteral("<h1>%1</h1>").arg(title);
    page << QStringLiteral("<p>%1 turns PNG images into DDS textures with a full mipmap chain. Each image can be rotated, "
                           "resized, flipped, colour-corrected, turned grey, thresholded, framed and watermarked on the way. "
                           "The program has two faces: a small window for converting one image at a time, and a console "
                           "converter for scripts and build pipelines.</p>").arg(product);

    page << QStringLiteral("<h2>The window</h2>");
    page << QStringLiteral("<p>Started without an input file, the program opens its window. Type the path of a PNG file into "
                           "<b>Input File</b>, or choose it with the button beside the field, or drop the file on the "
                           "window. Choose the <b>Output Folder</b>; the list keeps the folders used last. Then press "
                           "<b>Convert</b> (<kbd>F5</kbd>). A progress window shows the file being converted; closing it "
                           "asks whether to stop.</p>");
    {
        // These stand in for the file name and the reason in the sample messages. They are markup
        // on purpose and must not be escaped.
        const QString name = QStringLiteral("<i>NAME</i>"), why = QStringLiteral("<i>REASON</i>");
        // Does for the Msg section what Menu does for the Menu section.
        auto msg = [](const char* key) { return Html(CatalogueText(QStringLiteral("Msg"), QLatin1String(key))); };
        // Each message is escaped first and its placeholders are filled afterwards. The other way
        // round, the italic markup of NAME and REASON would be escaped too and show up as raw
        // tags.
        page << QStringLiteral("<p>A run that converts nothing says so: the progress window's caption reads "
                               "<code>%1 (1/1)</code>, its text <code>%2</code> with the same reason the console "
                               "prints (such as <code>not a PNG</code>), and the status bar "
                               "<code>%3</code>. A run that converted its file ends with <code>%4 (1/1)</code> as "
                               "before.</p>")
                    .arg(msg("Conversion failed"), FillPlaceholders(msg("File not converted"), name),
                         FillPlaceholders(msg("Conversion failed why"), name, why), msg("Conversion complete"));
    }
    page << QStringLiteral("<p>The button beside <b>Output Format</b> opens the Preferences on the output page; "
                           "<b>Preferences...</b> in the Converter menu edits every other setting: size, rotation, colour, "
                           "frame, watermark, file names and the look of the window.</p>");
    page << QStringLiteral("<p>Everything works from the keyboard too: <kbd>Tab</kbd> goes from each field to the "
                           "button beside it and on to <b>Convert</b>, <kbd>Space</kbd> presses the one in focus. "
                           "<kbd>Alt</kbd> with the underlined letter opens a menu, <kbd>%1</kbd> opens the first one, "
                           "and in an open menu the underlined letter picks the item. The output folder may be typed or "
                           "pasted as well; a path may begin with <code>~/</code> or be a <code>file://</code> "
                           "address.</p>").arg(QLatin1String(MenuBarKey));
    // Appending one list to another adds its elements singly, so each table row stays on its own
    // line of the page.
    page << MenuTable();
    page << QStringLiteral("<p>A file manager's <b>Open With</b> starts <code>quorvel --window</code> with the file: the "
                           "window opens with it in <b>Input File</b>.</p>");

    page << QStringLiteral("<h2>The console</h2>");
    page << QStringLiteral("<p>Started with <code>-i</code> and a file, the program converts that one file and ends; it "
                           "never reads the window's settings but starts from the built-in defaults, changed by the "
                           "options and by profile files in the order given. Every run ends with exit code 0. A refused "
                           "run (a bad option value, a missing input file or output folder) prints one line beginning "
                           "with <code>Error:</code>, such as <code>Error: Invalid height value</code>. A file that "
                           "fails to convert prints <code>%1</code> and, on standard error, one line naming the file "
                           "and why:</p>").arg(Html(CatalogueText(QStringLiteral("Msg"), QStringLiteral("Conversion is not complete"))));
    page << QStringLiteral("<pre>quorvel: /home/ann/art/broken.png: not a PNG</pre>");
    page << QStringLiteral("<p>What <code>quorvel -h</code> prints:</p>");
    // The + operators bind tighter than <<, so the block is appended as one string. Its inner line
    // ends come from the join here, not from the one in main.
    page << QStringLiteral("<pre>") + help.join(u'\n') + QStringLiteral("</pre>");
    page << QStringLiteral("<h3>Every setting option</h3>");
    page << QStringLiteral("<p>Each option below changes one setting (the window's Preferences edit the same ones); "
                           "the long form takes its value after <code>=</code>, as in "
                           "<code>--dds-format=bc7</code>, and keywords may be written in any letter case. In a "
                           "profile file the same names are keys of the <code>[CLI]</code> section. The manual page "
                           "(<code>man quorvel</code>) says more about each.</p>");
    page << OptionTableRows();
    // The words in the sample error are typed in, while the option table above lists its keywords
    // from the program. A new format word therefore appears there by itself but has to be added
    // here.
    page << QStringLiteral("<p>Numbers that do not fit in 32 bits are refused, never wrapped, and so is an unknown "
                           "word for the options of the DDS panel (<code>--dds-format</code>, "
                           "<code>--dds-quality</code>, <code>--dds-color-space</code>, <code>--dds-header</code>, "
                           "<code>--mipmap-filter</code>): <code>Error: Invalid --dds-format value 'bc77' (one of: "
                           "devil, bc1, bc1a, bc2, bc3, bc4, bc5, bc7, rgba8, auto)</code>. "
                           "<code>--mipmap-alpha</code> and <code>--normal-map</code> are switched off by "
                           "<code>=0</code>, <code>=no</code>, <code>=false</code> or <code>=off</code>.</p>");
    // The figures belong together: 16384 x 16384 is 268435456 pixels, and at 16 bytes each the
    // memory limit for a resize comes to 4 GiB. In the sample line, 256 x 192 is 49152 pixels,
    // well over a limit of 100. Changing the default means changing all of them.
    page << QStringLiteral("<p>A picture larger than <code>--max-pixels</code> (by default 268435456, 16384 x 16384; 0 "
                           "or less is no limit), as loaded, after rotation or as a resize would make it, is not "
                           "converted, nor a resize whose memory would pass 16 bytes for each pixel of the limit. The "
                           "line on standard error says why, such as <code>too large: 256x192 pixels, more than the 100 "
                           "of --max-pixels</code>. The window takes the limit from <code>Max Pixels</code> in the "
                           "<code>[Advanced]</code> group of config.ini, which it reads but never writes.</p>");

    page << QStringLiteral("<h2>Mipmaps</h2>");
    page << QStringLiteral("<p>By default DevIL builds the mipmap chain, keeping one pixel of every 2 x 2. The "
                           "<b>Mipmap Filter</b> of the Preferences' DDS panel (<code>--mipmap-filter</code>) builds it "
                           "with a box, a triangle or a Kaiser-windowed sinc instead, on every core, in linear light "
                           "while the colour space is sRGB. <b>Weight colour by alpha</b> (<code>--mipmap-alpha</code>) "
                           "keeps transparent pixels from darkening the edges; <b>Alpha Coverage</b> "
                           "(<code>--alpha-coverage</code>) keeps the share of pixels whose alpha is at or above the "
                           "threshold at every level, so cutouts keep their shape; <b>Normal map</b> "
                           "(<code>--normal-map</code>) keeps every level's vectors of unit length. <b>Mipmap Levels</b> "
                           "and <b>Smallest Level</b> (<code>--mipmap-levels</code>, <code>--mipmap-min-size</code>) end "
                           "the chain early; 0 is the full chain.</p>");

    page << QStringLiteral("<h2>Where the settings live</h2>");
    page << QStringLiteral("<p>The window keeps its settings in <code>~/.config/Tavrolin/quorvel/config.ini</code> (under "
                           "<code>$XDG_CONFIG_HOME</code> when that is set to an absolute path; a relative one is not "
                           "used). The file is written when the window closes "
                           "and when the Preferences are confirmed; it is plain text and may be edited while the program "
                           "is not running. Deleting it brings back the defaults.</p>");
    page << QStringLiteral("<p>Only one copy of the program runs at a time: while the window is open (or a console "
                           "conversion or <code>quorvel-batch</code> runs), a further start converts nothing and ends "
                           "at once with exit code 0 after one line on standard error:</p>");
    // The program's short name and the message both come from the program, joined by a colon as in
    // the sample error line further up.
    page << QStringLiteral("<pre>%1: %2</pre>")
                .arg(Html(QString::fromLatin1(ProductShortName)),
                     Html(CatalogueText(QStringLiteral("Msg"), QStringLiteral("Another copy running"))));
    page << QStringLiteral("<p>A window start (no arguments, or <code>--window</code> with or without a file) while the window is "
                           "open brings that window to the front instead, with the file in <b>Input File</b>; the new start ends once the "
                           "window has come to the front, also while other programs are connected to the window (each "
                           "has half a second to send its request, and up to 64 are served at once).</p>");

    page << QStringLiteral("<h2>Contact</h2>");
    // A marker that occurs twice is filled in both places, so the link target and the visible text
    // come from the same constant and cannot differ.
    page << QStringLiteral("<p><a href=\"%1\">%1</a> &middot; <a href=\"mailto:%2\">%2</a></p>")
                .arg(Html(QString::fromLatin1(WebAddress)), Html(QString::fromLatin1(SupportAddress)));
    // No length is passed, so NoticeLine must end with a zero unit, where fromUtf16 stops reading.
    page << QStringLiteral("<p>%1</p>").arg(Html(QString::fromUtf16(NoticeLine)));
    page << QStringLiteral("</body>") << QStringLiteral("</html>");
    return page;
}

}  // namespace

// Returns 1 for a missing argument or a failed write and 0 once the page is written, so a build
// step can stop on failure. Arguments after the first are ignored.
int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: quorvel_manual_gen out-file\n");
        return 1;
    }
    // decodeName turns the raw bytes of the argument into a file name by Qt's own rules for the
    // platform, so names outside ASCII reach the right file.
    QFile out(QFile::decodeName(argv[1]));
    // The page is complete in memory before the file is opened, so an existing manual is not
    // truncated until its replacement is ready. The join puts line ends only between lines, hence
    // the extra one for the last. The encoding must stay UTF-8 to match the charset named in the
    // page head.
    const QByteArray text = Page().join(u'\n').toUtf8() + '\n';
    // The tests run in order and stop at the first failure. Comparing the count catches both a
    // short write and the -1 of an error. QFile buffers its output, so a full disk may show only
    // at the flush, which is why that is tested too.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(text) != text.size() || !out.flush()) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
