// Writes the man pages (roff, man macros) of the converter and of the batch
// converter from their help texts, the option table and the name macros, so a
// page cannot drift from what the program accepts.
//
// Usage: quorvel_manpage_gen [--batch] [out-file]   (stdout without a file)
//
// Every row of OptionTable() gets one entry whose head names it once in bold
// ("\fB\-\-width\fR"); the page's test counts those heads.

#include "core/identity.h"
#include "core/message_catalogue.h"
#include "batch/batch.h"
#include "cli/command_line.h"
#include "cli/option_table.h"
#include "engine/host/naming.h"
#include "settings/app_settings.h"
#include "settings/keywords.h"
#include "help_entries.h"
#include "option_words.h"

#include <QFile>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <cstdio>

namespace {

using namespace quorvel;

// Text safe inside a roff line: backslashes, dashes, and a leading control character.
QString Roff(const QString& text)
{
    // Builds the result in one pass over the source characters, so the backslashes it adds are not
    // escaped a second time: "--width" becomes "\-\-width". For the same reason the function must
    // run once per text; a second call would make the escapes visible on the page.
    QString out;
    out.reserve(text.size() + 8);
    for (QChar c : text) {
        // A bare backslash would start a roff escape and swallow what follows; "\e" prints one.
        if (c == u'\\') out += QLatin1String("\\e");
        else if (c == u'-') out += QLatin1String("\\-");
        else out += c;
    }
    // roff reads a line that begins with a dot or an apostrophe as a request and would drop it
    // from the text. "\&" prints nothing but moves the character off the line's start, and does no
    // harm when the result lands in the middle of a line.
    if (out.startsWith(u'.') || out.startsWith(u'\'')) out.prepend(QLatin1String("\\&"));
    return out;
}

// Takes plain text and escapes it itself, so its argument must not have been through Roff. The
// closing "\fR" goes back to roman whatever the font was before, so Bold and Italic do not nest.
QString Bold(const QString& text) { return QLatin1String("\\fB") + Roff(text) + QLatin1String("\\fR"); }
QString Italic(const QString& text) { return QLatin1String("\\fI") + Roff(text) + QLatin1String("\\fR"); }

// Rests on the order of the OptionKind enumerators: Input and all that follow it count as run
// options. A kind for a setting has to be declared before Input, or its rows would be paired and
// marked here like run options.
bool IsRunOption(OptionKind kind) { return kind >= OptionKind::Input; }

// Head of one table row: "\fB\-\-width\fR=\fIinteger\fR", "\fB\-i\fR \fIFILE\fR".
QString RowHead(const OptionRow& row)
{
    // The table spells names in upper case, while the page shows them in lower case.
    const QString name = QString::fromLatin1(row.name).toLower();
    QString head = Bold(name);
    const QString kind = OptionValueWord(row.kind);
    // The file after this option may be left out, hence the brackets. The case comes before the
    // test of the value rule, so the head looks the same whatever rule the row carries.
    if (row.kind == OptionKind::Window) return head + QLatin1String(" [") + Italic(QStringLiteral("FILE")) + u']';
    // An option without a value, or with a kind that has no word for its value, is shown by its
    // name alone.
    if (row.rule == ValueRule::None || kind.isEmpty()) return head;
    // The joiner follows the spelling: "--width" gives "--width=integer", while "-i" gives "-i
    // FILE".
    const bool longForm = name.startsWith(QLatin1String("--"));
    return head + (longForm ? QLatin1String("=") : QLatin1String(" ")) + Italic(kind);
}

QString KeywordList(int table)
{
    // Keeps the order of the keyword table. That order carries meaning for the reader, since the
    // VALUES section says that for many options an unknown word gives the first keyword of the
    // list.
    QStringList names;
    for (const QString& word : KeywordsOf(table)) names << Bold(word);
    return names.join(QLatin1String(", "));
}

QString SettingName(const char* group, const char* key)
{
    // Only the two names go through Roff. The quote escapes around them are roff already and would
    // show up as text if the whole string were escaped.
    return QLatin1String("\\(lq") + Roff(QString::fromLatin1(key)) + QLatin1String("\\(rq (group ") +
           Roff(QString::fromLatin1(group)) + u')';
}

// What a value of a DDS option means beyond its kind, where the kind alone misleads.
const char* ValueNote(const OptionRow& row)
{
    // The notes are finished roff, with dashes and quotes escaped by hand, and the keys must match
    // the table's upper case spelling. The numbers for the pixel limit belong together: 16384 x
    // 16384 is 268435456 pixels, and 16 bytes for each makes 4 GiB. The resize example has
    // 77383395 x 3 = 232150185 pixels, which is within the pixel limit, so it is the memory bound
    // that refuses it. A new default needs these texts changed by hand.
    static const std::pair<const char*, const char*> notes[] = {
        {"--DDS-BPP", "Takes 0 or 32, nothing else: 0 takes the depth from the picture, which for a DDS is "
                      "always 32, so both write the same bytes. Any other value ends the run with "
                      "\\(lqError: Invalid dds\\-bpp value\\(rq (in \\fBquorvel\\-batch\\fR, exit status 2)."},
        {"--DDS-FORMAT", "What each format is for: see OUTPUT."},
        {"--ALPHA-COVERAGE", "The alpha threshold, 1 to 255; 0 or less is off, and a value above 255 counts as 255."},
        {"--MIPMAP-LEVELS", "0 is the full chain."},
        {"--MAX-PIXELS", "The largest picture a conversion takes on, in pixels; the default 268435456 is "
                         "16384 x 16384, and 0 or less sets no limit of ours. The picture as loaded, after "
                         "rotation and a resize's target must each be within it, and a resize's estimated "
                         "memory within 16 bytes for each pixel of the limit (4 GiB at the default); each is "
                         "checked before the step allocates. A file beyond it is not converted, with a line such "
                         "as \\(lqtoo large: 256x192 pixels, more than the 100 of \\-\\-max\\-pixels\\(rq or "
                         "\\(lqtoo large: the resize to 77383395x3 pixels needs about 6.1 GiB, more than the 4.0 GiB "
                         "\\-\\-max\\-pixels=268435456 allows\\(rq. A PNG whose image data is too short for its "
                         "rows fails before that with \\(lqnot enough image data: ...\\(rq. The window reads the key "
                         "from config.ini but never writes it."},
        {"--MIPMAP-MIN-SIZE", "In pixels; 0 is the full chain, down to 1 x 1."},
        {"--FILE-TIMESTAMP-CUSTOM", "Seconds since 1970\\-01\\-01 00:00:00 UTC (Unix time, as \\fBdate +%s\\fR prints "
                                    "it); the outputs' modification time when \\(lqFile Timestamp\\(rq is \\fBcustom\\fR."},
    };
    for (const auto& [name, note] : notes)
        if (QLatin1String(row.name) == QLatin1String(name)) return note;
    // No note is a normal answer, not an error; RowBody tests for it and adds no line.
    return nullptr;
}

// "Default: devil." for the options of the DDS panel, from the console's own defaults.
QString DefaultOf(const OptionRow& row)
{
    // A row without a key changes no setting and so has no default to look up.
    const SettingRow* setting = row.key ? FindSetting(QLatin1String(row.group), QLatin1String(row.key)) : nullptr;
    // Settings of another output format, or of none, get an empty string, which RowBody takes to
    // mean that no default line is wanted.
    if (!setting || QLatin1String(setting->outputFormat ? setting->outputFormat : "") != QLatin1String("dds")) return {};
    AppSettings defaults;
    // The defaults are read from the program when the page is made, so a changed default reaches
    // the page without an edit here.
    ResetSettings(defaults, true);
    const int64_t value = SettingNumber(defaults, *setting);
    QString word = QString::number(value);
    // The stored value is a number for every kind. For a keyword option it is turned into the word
    // of that number in the row's own keyword table, for a flag into on or off, and otherwise it
    // is printed as it is: a flag holding 0 reads "Default: off.", a number holding 0 reads
    // "Default: 0."
    if (row.kind == OptionKind::Keyword) word = Bold(KeywordName(row.keywordTable, static_cast<int>(value)));
    else if (row.kind == OptionKind::Flag) word = value ? QStringLiteral("on") : QStringLiteral("off");
    // The word may hold the font escapes of Bold, so the sentence must not pass through Roff
    // again.
    return QLatin1String("Default: ") + word + u'.';
}

// What a settings row does, in words; the batch refuses on its command line
// what the converter's command line ignores.
QStringList RowBody(const OptionRow& row, bool batchPage)
{
    // Each string becomes one line of the page source, and roff fills them into a single paragraph
    // below the option's head. Every entry must therefore be finished roff and end as a sentence,
    // or it would run into the next one.
    QStringList lines;
    if (row.key) {
        QString sets = QLatin1String("Sets ") + SettingName(row.group, row.key);
        // A flag brings its value with it instead of taking one from the user, so the text names
        // the value it writes.
        if (row.kind == OptionKind::Flag) sets += QLatin1String(" to ") + QString::number(row.flagValue);
        // Some rows change a second setting as well; leaving that out would hide a side effect of
        // the option.
        if (row.alsoKey)
            sets += QLatin1String("; also sets ") + SettingName(row.alsoGroup, row.alsoKey) + QLatin1String(" to ") +
                    QString::number(row.alsoValue);
        lines << sets + u'.';
    }
    // Written by hand, because neither a key nor a keyword table describes what this option does.
    if (row.kind == OptionKind::Window) {
        lines << QStringLiteral("Opens the window, also with other options (an input file option still makes it a console run). A");
        lines << QStringLiteral("\\fIFILE\\fR right after it (an argument that is no option) goes into the window's Input");
        lines << QStringLiteral("File field, as if typed there: a PNG file that exists also gives an empty Output Folder");
        lines << QStringLiteral("field its folder. The desktop entry starts \\fBquorvel \\-\\-window\\fR with the file a");
        lines << QStringLiteral("file manager's \\(lqOpen With\\(rq hands over. With a window already open, this start (with");
        lines << QStringLiteral("no other option) brings that window to the front and puts \\fIFILE\\fR into its field the same");
        lines << QStringLiteral("way, unless a conversion is running there (its status bar then says the file was not opened).");
    }
    if (row.kind == OptionKind::Keyword) lines << QLatin1String("Keywords: ") + KeywordList(row.keywordTable) + u'.';
    // Default, note and quote remark are independent of each other: a row may get all of them or
    // none.
    if (const QString byDefault = DefaultOf(row); !byDefault.isEmpty()) lines << byDefault;
    if (const char* note = ValueNote(row)) lines << QString::fromLatin1(note);
    if (row.profileStripsQuotes) lines << QStringLiteral("In a profile file the value may stand between double quotes.");
    // Asks FindOption for the command line instead of looking at the row's scope, so the mark
    // follows what that lookup really finds. The two programs differ in what comes next: the
    // converter ignores the option, while the batch ends with exit status 2.
    if (!FindOption(QString::fromLatin1(row.name), OptionScope::CommandLine))
        lines << (batchPage ? QStringLiteral("(profile file only: on the command line an unknown option, exit status 2)")
                            : QStringLiteral("(profile file only: ignored on the command line)"));
    // Run options with this scope are left unmarked; the sentence is only for the other rows.
    if (row.scope == OptionScope::CommandLine && !IsRunOption(row.kind))
        lines << QStringLiteral("(command line only: ignored in a profile file)");
    return lines;
}

// What each file-name macro gives; every macro of NameMacros() must have a line.
const char* MacroMeaning(const QString& macro)
{
    // The texts are roff already and the names must equal the entries of NameMacros() letter for
    // letter. A line here for a macro that the list does not hold does no harm, as FileNameMask
    // asks only for the macros in the list; a macro without a line stops the whole page.
    static const std::pair<const char*, const char*> meanings[] = {
        {"%filename%", "the input file name without its extension"},
        {"%filename[u]%", "the same in upper case"},
        {"%filename[l]%", "the same in lower case"},
        {"%filename[t]%", "the same with a capital first letter, the rest lower case"},
        {"%ext%", "the output extension, \\(lqdds\\(rq"},
        {"%ext[u]%", "the same in upper case"},
        {"%ext[t]%", "the same with a capital first letter"},
        {"%yyyy%", "the year, four digits (local time at the moment of naming)"},
        {"%mm%", "the month, two digits"},
        {"%dd%", "the day of the month, two digits"},
        {"%hh%", "the hour, 00 to 23"},
        {"%ii%", "the minute, two digits"},
        {"%ss%", "the second, two digits"},
        {"%bpp%", "a bit depth: with the default \\(lqDDS Format\\(rq \\fBdevil\\fR always 32, the depth of the pixels "
                   "DevIL's writer is given (whatever the picture and \\(lqDDS BPP\\(rq, and not DXT1's 4); with "
                   "another format the bits per pixel of the format written: 4 for BC1, BC1A and BC4, 8 for BC2, BC3, "
                   "BC5 and BC7, 32 for RGBA8 (with \\fBauto\\fR, those of the format chosen for the file)"},
        {"%width%", "the width of the output image in pixels"},
        {"%height%", "the height of the output image in pixels"},
        {"%rnd%", "a random number, five digits, new after each converted file"},
        {"%n%", "a counter, five digits, from 00001, one up after each converted file"},
    };
    for (const auto& [name, meaning] : meanings)
        if (macro == QLatin1String(name)) return meaning;
    // Null tells FileNameMask that the macro is not described, which makes the generator fail.
    return nullptr;
}

// Heads of run options that the batch help describes itself.
bool BatchDescribes(const QList<HelpEntry>& entries, const OptionRow& row)
{
    // True means "leave this row out" for OptionList.
    if (row.kind == OptionKind::Window) return true;  // refused by the batch run
    // Every form is compared, not just the first, so a row counts as described under its short
    // name as well as its long one. Both sides are in upper case: HelpOptionEntries turns
    // "--input=FILE" into the name "--INPUT", the table's own spelling.
    for (const HelpEntry& e : entries)
        for (const HelpForm& f : e.forms)
            if (f.name == QLatin1String(row.name)) return true;
    return false;
}

// A page in the making. The lines carry no line ends, since main joins them, and a cleared flag
// makes main stop before it opens the output.
struct Sections {
    QStringList page;
    // Only FileNameMask's result is stored here, so it stays true unless a macro lacks its
    // meaning.
    bool ok = true;
};

// Repeats the help word for word, so the reader sees on the page what the program prints.
void HelpText(QStringList& page, const QString& program, const QStringList& help)
{
    page << QStringLiteral(".SH HELP TEXT");
    page << QStringLiteral("What \\fB%1 \\-h\\fR prints:").arg(Roff(program));
    page << QStringLiteral(".PP");
    // Without filling, the help keeps its columns and line breaks. The matching ".fi" below is
    // needed, or the rest of the page would stay unfilled too.
    page << QStringLiteral(".nf");
    // A line of nothing but spaces is written as an empty one; the others keep their leading
    // spaces, which make the indentation.
    for (const QString& line : help) page << (line.trimmed().isEmpty() ? QString() : Roff(line));
    page << QStringLiteral(".fi");
}

// Finds the usage lines in the help itself, so the synopsis and the help text section cannot
// disagree.
void Synopsis(QStringList& page, const QStringList& help)
{
    page << QStringLiteral(".SH SYNOPSIS");
    for (const QString& line : help) {
        if (!line.startsWith(QLatin1String("Usage: "))) continue;
        // Seven is the length of "Usage: ", which the test above has just found at the start of
        // the line.
        const QString usage = line.mid(7);
        // The first space parts the program name from its arguments: "quorvel -i FILE" puts
        // "quorvel" on a bold line and "-i FILE" on a plain one, which roff joins again. This
        // counts on arguments following the name.
        const qsizetype space = usage.indexOf(u' ');
        page << QStringLiteral(".B ") + Roff(usage.left(space));
        page << Roff(usage.mid(space + 1));
    }
}

// The converter's first-position commands that its help does not show.
void FirstPositionCommands(QStringList& page)
{
    // ".TP" takes the next line as the tag and the lines after it as the indented body, so the tag
    // must be one string of its own and come straight after the macro.
    page << QStringLiteral(".TP") << QStringLiteral("\\fB\\-T\\fR [\\fIFOLDER\\fR]");
    page << QStringLiteral("Saves a picture of the window with sample content as \\fIquorvel1.jpg\\fR and a");
    page << QStringLiteral("180\\-pixel\\-wide \\fIquorvel1x.jpg\\fR in \\fIFOLDER\\fR (a relative name against the current");
    page << QStringLiteral("directory; without one, the folder of the executable). Both are written under temporary");
    page << QStringLiteral("names and replace an older pair together. A \\fIFOLDER\\fR that is no folder, or whose name");
    page << QStringLiteral("is not UTF\\-8, gets nothing. Needs a display, like the window; reads and writes no");
    page << QStringLiteral("config.ini. Only as the first argument.");
    page << QStringLiteral(".TP") << QStringLiteral("\\fB\\-U\\fR");
    // The place marker for the address is in the line after this one, and the arg call belongs to
    // that line alone. The address and the page name are joined before escaping, with no slash put
    // between them.
    page << QStringLiteral("Shows the uninstall prompt: with its box ticked, its button opens the vendor's uninstall");
    page << QStringLiteral("page in the web browser (\\fI%1\\fR). It removes nothing: the package manager")
                .arg(Roff(QString::fromLatin1(WebAddress) + QStringLiteral("quorvel/uninstall.html")));
    page << QStringLiteral("uninstalls (\\fBapt remove quorvel\\fR). Needs a display. Only as the first argument.");
}

// Switches of the help that the table does not hold, then the table's rows
// (those `skip` leaves out are described by the help).
void OptionList(QStringList& page, const QList<HelpEntry>& helpEntries, bool (*skip)(const QList<HelpEntry>&, const OptionRow&))
{
    // Maps each upper case form to its description. The converter's help goes in first and the
    // page's own help second; since insert replaces an older value, the page's own wording wins
    // where both describe an option, and the converter's fills in the rest.
    QHash<QString, QString> helpText;
    // The converter's help describes the options the other help leaves out.
    for (const QList<HelpEntry>& entries : {HelpOptionEntries(HelpLines(QString::fromLatin1(ProductShortName))), helpEntries})
        for (const HelpEntry& e : entries)
            for (const HelpForm& f : e.forms) helpText.insert(f.name, e.text);
    const std::span<const OptionRow> table = OptionTable();
    // A row that skip leaves out does not count as held by the table. Otherwise an option
    // described only by the batch help would be dropped twice, here because the table has it and
    // below because skip rejects it, and would be missing from the page.
    auto inTable = [&](const QString& upperName) {
        for (const OptionRow& row : table)
            if (upperName == QLatin1String(row.name) && !(skip && skip(helpEntries, row))) return true;
        return false;
    };
    for (const HelpEntry& e : helpEntries) {
        // The first form decides for the whole entry, so a switch is printed with all its forms or
        // not at all.
        if (e.forms.isEmpty() || inTable(e.forms.front().name)) continue;
        QStringList heads;
        // Rebuilds the help's own spelling with fonts: "-i FILE, --input=FILE" becomes a bold
        // "-i", a space and an italic FILE, then a bold "--input", an equals sign and an italic
        // FILE.
        for (const HelpForm& f : e.forms)
            heads << Bold(f.display) + (f.placeholder.isEmpty() ? QString() : QString(f.joiner) + Italic(f.placeholder));
        page << QStringLiteral(".TP") << heads.join(QLatin1String(", "));
        // The skip function doubles as the sign of which page is made: the batch page passes one,
        // the converter page passes null. Only the converter's switches outside the table are
        // bound to the first argument.
        page << Roff(e.text) + (skip ? QLatin1String(".") : QLatin1String(". Only as the first argument."));
    }
    if (!skip) FirstPositionCommands(page);
    // Counts by index because a pair of rows uses up two of them in one round.
    for (size_t i = 0; i < table.size(); ++i) {
        const OptionRow& row = table[i];
        // The same test as in inTable, so each row left out here has had its chance among the
        // switches above.
        if (skip && skip(helpEntries, row)) continue;
        QStringList heads{RowHead(row)};
        // A short run option and its long twin share one entry.
        const bool shortForm = !QLatin1String(row.name).startsWith(QLatin1String("--"));
        // The twin is recognised by its place and kind alone: the row directly after a short run
        // option, of the same kind. The table must therefore keep such rows side by side, short
        // form first. The size is tested before the next row is read.
        if (shortForm && IsRunOption(row.kind) && i + 1 < table.size() && table[i + 1].kind == row.kind) {
            heads << RowHead(table[i + 1]);
            // Passes over the twin, whose head has just been printed; it would otherwise get a
            // second entry and its name a second bold head.
            ++i;
        }
        page << QStringLiteral(".TP") << heads.join(QLatin1String(", "));
        // Looked up under the first row's name, so a pair shows its description once. A name that
        // neither help describes gives an empty string and no line.
        const QString text = helpText.value(QString::fromLatin1(row.name));
        if (!text.isEmpty()) page << Roff(text) + u'.';
        // The body too is that of the first row of a pair.
        page << RowBody(row, skip != nullptr);
    }
}

// Both pages print these two sections unchanged, so where the programs behave differently the text
// has to name each of them.
void ValuesAndProfiles(QStringList& page)
{
    page << QStringLiteral(".SH VALUES");
    page << QStringLiteral("An \\fIinteger\\fR is decimal, or hexadecimal after \\(lq$\\(rq, or binary after \\(lq%\\(rq;");
    page << QStringLiteral("reading stops at the first character that is no digit. A \\fIreal\\fR uses \\(lq.\\(rq as");
    page << QStringLiteral("its decimal point, or is one of \\(lq+Infinity\\(rq, \\(lq\\-Infinity\\(rq, \\(lqNaN\\(rq.");
    page << QStringLiteral("A number that does not fit in 32 bits is refused, never wrapped: with the option's own error");
    page << QStringLiteral("line where it has one (\\(lqError: Invalid width value\\(rq), else with");
    // The bounds quoted are those of a signed 32-bit integer: 2147483647 is taken and 2147483648
    // is refused.
    page << QStringLiteral("\\(lqInvalid \\-\\-\\fINAME\\fR value \\(aq...\\(aq (a whole number from \\-2147483648 to 2147483647)\\(rq.");
    page << QStringLiteral("\\fB\\-\\-alpha\\-coverage\\fR, \\fB\\-\\-mipmap\\-levels\\fR, \\fB\\-\\-mipmap\\-min\\-size\\fR and \\fB\\-\\-max\\-pixels\\fR take only a whole");
    page << QStringLiteral("number (\\(lq1e9\\(rq or \\(lq5x\\(rq gets that line too).");
    page << QStringLiteral("A \\fIkeyword\\fR is one of the words listed with its option. A \\fItext\\fR is taken as it is.");
    page << QStringLiteral("An unknown word gives the first keyword of the list, except for \\fB\\-\\-dds\\-format\\fR,");
    page << QStringLiteral("\\fB\\-\\-dds\\-quality\\fR, \\fB\\-\\-dds\\-color\\-space\\fR, \\fB\\-\\-dds\\-header\\fR and");
    page << QStringLiteral("\\fB\\-\\-mipmap\\-filter\\fR, which refuse it with one line naming the option and its keywords:");
    // The keywords in this quoted message are written out by hand, unlike the lists in OPTIONS,
    // which come from the keyword tables. A new format has to be added here as well.
    page << QStringLiteral("\\(lqInvalid \\-\\-dds\\-format value \\(aqbc77\\(aq (one of: devil, bc1, bc1a, bc2, bc3, bc4, bc5, bc7, rgba8, auto)\\(rq.");
    page << QStringLiteral("A flag is on by its name alone and ignores a value after \\(lq=\\(rq, except");
    page << QStringLiteral("\\fB\\-\\-mipmap\\-alpha\\fR and \\fB\\-\\-normal\\-map\\fR: these take \\fB1\\fR, \\fByes\\fR, \\fBtrue\\fR or \\fBon\\fR,");
    page << QStringLiteral("and \\fB0\\fR, \\fBno\\fR, \\fBfalse\\fR or \\fBoff\\fR to switch them off, on the command line and in a");
    page << QStringLiteral("profile; another value is refused. A refused value of these kinds is a line on standard output");
    page << QStringLiteral("beginning with \\(lqError: \\(rq from \\fBquorvel\\fR, and bad usage (exit status 2) in \\fBquorvel\\-batch\\fR.");
    page << QStringLiteral(".PP");
    page << QStringLiteral("On the command line a value after \\(lq=\\(rq must not be empty or begin with \\(lq\\-\\-\\(rq; the value of");
    page << QStringLiteral("\\fB\\-i\\fR, \\fB\\-o\\fR, \\fB\\-c\\fR and their long forms must not be empty or begin with");
    page << QStringLiteral("\\(lq\\-\\(rq. A refused value ends the run with \\(lqError: Incorrect number of parameters\\(rq.");

    page << QStringLiteral(".SH PROFILE FILES");
    page << QStringLiteral("The file named by \\fB\\-\\-profile\\fR is an INI file. Its first section \\fB[CLI]\\fR holds");
    page << QStringLiteral("one key per setting, named like the long options; a flag is a key alone. For example:");
    page << QStringLiteral(".PP");
    // Filling would run the keys of the sample together into one paragraph.
    page << QStringLiteral(".nf");
    page << QStringLiteral("[CLI]");
    page << QStringLiteral("; 512 wide, the height in proportion");
    page << QStringLiteral("\\-\\-width=512");
    page << QStringLiteral("\\-\\-height=512");
    page << QStringLiteral("\\-\\-keep\\-aspect\\-ratio");
    page << QStringLiteral("\\-\\-resize\\-algorithm=lanczos");
    page << QStringLiteral(".fi");
    page << QStringLiteral(".PP");
    // With the sample profile above, a 1024 x 768 picture comes out as 512 x 384 and a 768 x 1024
    // picture as 384 x 512: the longer side takes its given value and the other follows in
    // proportion.
    page << QStringLiteral("A width and a height go together, in a profile as on the command line: either alone ends");
    page << QStringLiteral("the run with \\(lqError: Invalid height value\\(rq (or \\(lqInvalid width value\\(rq), also with");
    page << QStringLiteral("\\fB\\-\\-keep\\-aspect\\-ratio\\fR. With \\fB\\-\\-keep\\-aspect\\-ratio\\fR a picture at least as wide");
    page << QStringLiteral("as high takes the width and a height in proportion, whatever height is given, and a");
    page << QStringLiteral("picture higher than wide takes the height and a width in proportion; without it the");
    page << QStringLiteral("picture takes both.");
    page << QStringLiteral(".PP");
    page << QStringLiteral("Lines beginning with \\(lq;\\(rq are comments. Options marked as command line only are not");
    page << QStringLiteral("read from a profile, and those marked as profile file only are not read from the command line.");
}

// Returns whether every macro had a meaning. The caller must keep the result in the page's ok
// flag, as that alone stops an incomplete page from being written.
bool FileNameMask(QStringList& page)
{
    page << QStringLiteral(".SH FILE NAME MASK");
    page << QStringLiteral("\\fB\\-\\-filename\\-mask\\fR names each output file; the default is");
    page << QStringLiteral("\\(lq%filename%.%ext%\\(rq. A \\(lq/\\(rq in the mask names a subfolder of the output folder,");
    page << QStringLiteral("which must exist. The mask is read in lower case; these macros are replaced:");
    bool ok = true;
    // The program's own list sets which macros appear and in what order; MacroMeaning adds only
    // the words.
    for (const QString& macro : NameMacros()) {
        const char* meaning = MacroMeaning(macro);
        if (!meaning) {
            std::fprintf(stderr, "no meaning for the name macro %s\n", qPrintable(macro));
            ok = false;
            // Goes on after a missing meaning, so one run of the generator names them all.
            continue;
        }
        // The macro is plain text and is escaped by Bold, while its meaning is roff already and
        // goes in as it stands.
        page << QStringLiteral(".TP") << Bold(macro) << QString::fromLatin1(meaning) + u'.';
    }
    return ok;
}

// The line a start refused by the single-instance lock prints, as the program makes it.
QString AnotherCopyLine()
{
    // The catalogue is built first because the text comes out of it.
    BuildMessageCatalogue();
    // The program name, the colon and the text are joined before escaping, so the result is one
    // finished roff line that callers insert unchanged.
    return Roff(QString::fromLatin1(ProductShortName) + QStringLiteral(": ") +
                CatalogueText(QStringLiteral("Msg"), QStringLiteral("Another copy running")));
}

// Already escaped, so the caller puts it into roff text without another Roff. The lock and the
// window's socket share the same base, BuildTitleText(), and differ in their endings.
QString LockFileName()
{
    return Roff(BuildTitleText() + QStringLiteral(".lock"));
}

// Printed on both pages, which is why the sentences name the program they speak of instead of
// saying "this program".
void FilesAndEnvironment(QStringList& page)
{
    const QString product = QString::fromLatin1(ProductShortName);
    page << QStringLiteral(".SH FILES");
    page << QStringLiteral(".TP") << QStringLiteral("\\fI$XDG_RUNTIME_DIR/%1\\fR").arg(LockFileName());
    page << QStringLiteral("The single-instance lock: one copy of quorvel runs at a time. It is held (flock) for");
    page << QStringLiteral("the whole run, by \\fBquorvel\\fR alone and by \\fBquorvel\\-batch\\fR shared with other");
    page << QStringLiteral("batches; while another process holds it, \\fBquorvel\\fR ends at once with its one line (see");
    page << QStringLiteral("DESCRIPTION of \\fBquorvel\\fR(1)), and \\fBquorvel\\-batch\\fR waits while \\fBquorvel\\fR holds it. When \\fI$XDG_RUNTIME_DIR\\fR is not a private");
    page << QStringLiteral("folder of the user, the lock goes into \\fI/tmp/quorvel\\-\\fRUID (below \\fI$TMPDIR\\fR when");
    page << QStringLiteral("that is set), a folder of the user with mode 0700; when that cannot be had either, the");
    page << QStringLiteral("run goes on without the lock. A FIFO or a folder at the lock's name sends it to that");
    // Only this string holds a place marker, and the arg call applies to it alone; the strings
    // around it go in as they are.
    page << QStringLiteral("fallback folder too. Beside the lock, the window's socket \\fI%1.sock\\fR: a second window").arg(Roff(BuildTitleText()));
    page << QStringLiteral("start talks to it only when it is a socket of ours, not behind a link, in a private folder");
    page << QStringLiteral("of ours. The files the program finds by itself (these, and the theme archives, of which a");
    page << QStringLiteral("link is neither listed nor loaded) are read only as regular files and never block.");
    // Vendor folder and product are escaped one by one, because the slashes, font changes and "$"
    // around them are written as roff already.
    page << QStringLiteral(".TP") << QStringLiteral("\\fI$XDG_CONFIG_HOME/%1/%2/config.ini\\fR")
                                      .arg(Roff(QString::fromLatin1(VendorFolderName)), Roff(product));
    page << QStringLiteral("The settings of the window face. The console faces never read or write it: every");
    page << QStringLiteral("run starts from the built-in defaults, changed only by options and profile files.");
    page << QStringLiteral("A FIFO or a device at its name gives the window the defaults; a link to a regular file is");
    page << QStringLiteral("read, and a save writes a regular file in the link's place.");
    page << QStringLiteral(".TP") << QStringLiteral("\\fI$XDG_CACHE_HOME/%1/%2/png\\-reader\\-check\\fR")
                                      .arg(Roff(QString::fromLatin1(VendorFolderName)), Roff(product));
    // The text lists what the stored answer depends on. If the check comes to depend on another
    // file, this sentence has to follow.
    page << QStringLiteral("The answer of the PNG reader's check (its pixels against FreeImage's on small files made");
    page << QStringLiteral("in memory), with the files it depends on: the reader's, FreeImage's, libpng's and zlib's,");
    page << QStringLiteral("and the loader's cache. While they are unchanged a run takes the answer instead of loading");
    page << QStringLiteral("FreeImage to check again; any change, or a missing or unwritable file, brings the check");
    page << QStringLiteral("back. It can be removed at any time. Anything at its name that is not a regular file (a FIFO,");
    page << QStringLiteral("a device, a link) is not read: the check runs again and a regular file takes its place.");
    page << QStringLiteral(".TP") << QStringLiteral("\\fI/usr/lib/quorvel/libquorvel_engine.so\\fR");
    page << QStringLiteral("The conversion engine, loaded by the first conversion; it loads FreeImage and libsquish");
    page << QStringLiteral("only for files that need them.");
    page << QStringLiteral(".TP") << QStringLiteral("\\fI/usr/lib/quorvel/libquorvel_draw.so\\fR");
    page << QStringLiteral("The drawing steps (frame, watermark), loaded only by runs that use them.");
    page << QStringLiteral(".TP") << QStringLiteral("\\fI/usr/lib/quorvel/libquorvel_gui.so\\fR");
    page << QStringLiteral("The window face, loaded only when the window opens.");
    page << QStringLiteral(".TP") << QStringLiteral("\\fI/usr/share/doc/quorvel/examples/sample.png\\fR");
    page << QStringLiteral("A sample image to try the converter on.");

    // The entries here are short and point back to FILES, so a changed rule for a folder usually
    // needs both places edited.
    page << QStringLiteral(".SH ENVIRONMENT");
    page << QStringLiteral(".TP") << QStringLiteral("\\fBXDG_RUNTIME_DIR\\fR");
    page << QStringLiteral("Where the single-instance lock goes (see FILES).");
    page << QStringLiteral(".TP") << QStringLiteral("\\fBTMPDIR\\fR");
    page << QStringLiteral("Where the lock's fallback folder goes, instead of \\fI/tmp\\fR.");
    page << QStringLiteral(".TP") << QStringLiteral("\\fBXDG_CONFIG_HOME\\fR, \\fBHOME\\fR");
    // A relative path counts as if the variable were not set: with XDG_CONFIG_HOME=conf the
    // settings are under $HOME/.config.
    page << QStringLiteral("Where the window face keeps \\fIconfig.ini\\fR (\\fI$HOME/.config\\fR without");
    page << QStringLiteral("\\fBXDG_CONFIG_HOME\\fR, and when it is not an absolute path: a relative one is not used).");
    page << QStringLiteral(".TP") << QStringLiteral("\\fBXDG_CACHE_HOME\\fR");
    page << QStringLiteral("Where the answer of the PNG reader's check is kept (\\fI$HOME/.cache\\fR without it or when");
    page << QStringLiteral("it is not an absolute path; see FILES).");
}

// The flag chooses between the two descriptions of what "-d" prints; the formats and the mipmap
// text are common to both pages.
void Output(QStringList& page, bool batchPage)
{
    page << QStringLiteral(".SH OUTPUT");
    page << QStringLiteral("By default (\\(lqDDS Format\\(rq \\fBdevil\\fR) each texture is DevIL's DXT1 (BC1) with the");
    page << QStringLiteral("full mipmap chain, down to 1 x 1, and alpha is kept as 1 bit: a pixel is either fully");
    page << QStringLiteral("transparent or opaque. \\fB\\-\\-dds\\-format\\fR chooses another format, written by our own");
    page << QStringLiteral("encoders (BC1 to BC5 through libsquish):");
    // Written by hand and not taken from the keyword table, so a new format needs a line here. The
    // sizes follow from the bits per pixel: the top level of a 256 x 256 picture takes 32768 bytes
    // at 4 bits (BC1) and 262144 bytes at 32 bits (rgba8), eight times as much.
    const std::pair<const char*, const char*> formats[] = {
        {"devil", "DXT1 as DevIL's writer makes it, 4 bits a pixel: pictures whose alpha is none or a cut-out."},
        {"bc1", "colour only, 4 bits a pixel; the alpha is dropped: opaque pictures."},
        {"bc1a", "colour with 1-bit alpha, 4 bits a pixel: cut-outs (leaves, fences)."},
        {"bc2", "colour with alpha in 16 steps, kept for each pixel, 8 bits a pixel: alpha with sharp changes."},
        {"bc3", "colour with smooth alpha, 8 bits a pixel: soft edges, glass, smoke."},
        {"bc4", "one channel, the red (or the grey of a grey picture), 4 bits a pixel: height maps, masks."},
        {"bc5", "two channels, red and green, 8 bits a pixel: normal maps (their x and y)."},
        {"bc7", "colour and alpha at the best quality of these, 8 bits a pixel; always a DX10 header, so the "
                "reader must know BC7."},
        {"rgba8", "uncompressed, 32 bits a pixel: exact colour and alpha, eight times the size of BC1."},
        {"auto", "chosen per file from the alpha after every step: all opaque BC1, only 0 and 255 BC1A, else BC3 "
                 "(BC7 with \\fB\\-\\-dds\\-quality=best\\fR)."},
    };
    // The texts are roff already: their hyphens are those of words.
    for (const auto& [word, use] : formats) page << QStringLiteral(".TP") << Bold(QString::fromLatin1(word)) << QString::fromLatin1(use);
    // Ends the indented list of formats; without it the text below would become part of the last
    // entry.
    page << QStringLiteral(".PP");
    page << QStringLiteral("The other DDS options apply to our encoders: \\fB\\-\\-dds\\-quality\\fR (default");
    page << QStringLiteral("\\fBnormal\\fR), \\fB\\-\\-dds\\-color\\-space\\fR (default \\fBsrgb\\fR: the _SRGB DXGI number in a");
    page << QStringLiteral("DX10 header) and \\fB\\-\\-dds\\-header\\fR (default \\fBauto\\fR: the legacy FourCC or");
    page << QStringLiteral("32\\-bit masks where the format has them). The file is written under a");
    page << QStringLiteral("temporary name in the output folder and then renamed; an existing file of that name is");
    page << QStringLiteral("replaced. A failed file leaves nothing behind.");
    page << QStringLiteral(".PP");
    page << QStringLiteral("DevIL builds the mipmaps, keeping one pixel of every 2 x 2, unless \\(lqMipmap Filter\\(rq");
    page << QStringLiteral("(default \\fBdevil\\fR) is \\fBbox\\fR, \\fBtriangle\\fR or \\fBkaiser\\fR: then our chain is built, in linear");
    page << QStringLiteral("light with \\(lqDDS Color Space\\(rq \\fBsrgb\\fR. \\fB\\-\\-mipmap\\-alpha\\fR weights colour by");
    page << QStringLiteral("alpha, \\fB\\-\\-alpha\\-coverage\\fR=\\fIN\\fR keeps the share of alpha at or above \\fIN\\fR");
    page << QStringLiteral("(1 to 255) at every level, \\fB\\-\\-normal\\-map\\fR keeps every level's vectors of unit");
    page << QStringLiteral("length (these three take the box when the filter is \\fBdevil\\fR; all three are off by default).");
    // For a 256 x 256 picture, a limit of 3 levels leaves 256, 128 and 64, while a smallest size
    // of 16 leaves 256, 128, 64, 32 and 16.
    page << QStringLiteral("\\fB\\-\\-mipmap\\-levels\\fR=\\fIN\\fR writes at most \\fIN\\fR levels and");
    page << QStringLiteral("\\fB\\-\\-mipmap\\-min\\-size\\fR=\\fIN\\fR none narrower or lower than \\fIN\\fR pixels");
    page << QStringLiteral("(0, the default: the full chain).");
    page << QStringLiteral(".PP");
    page << QStringLiteral("With \\fB\\-d\\fR the run prints its settings before it converts, one");
    page << QStringLiteral("\\(lq\\fIName\\fR: \\fIvalue\\fR\\(rq line each:");
    // The sentence began in the line before and goes on in the next, so it reads complete with or
    // without these two names. A batch has no single input to print.
    if (!batchPage) page << QStringLiteral("\\(lqInput\\(rq, \\(lqOutput\\(rq,");
    page << QStringLiteral("\\(lqConversion\\(rq, \\(lqDDS BPP\\(rq, then each of the DDS and mipmap settings");
    page << QStringLiteral("(\\(lqDDS Format\\(rq to \\(lqMipmap Min Size\\(rq) only when it is not at its default, then the");
    page << QStringLiteral("steps (the size, rotation and colour lines only when their step is on), \\(lqFrame\\(rq,");
    page << QStringLiteral("\\(lqWatermark\\(rq, \\(lqFilename Mask\\(rq, \\(lqFile Timestamp\\(rq and \\(lqKeep Subfolders\\(rq;");
    page << QStringLiteral("then \\(lqProcessing:\\(rq, \\(lqSaving As:\\(rq and \\(lqOK\\(rq for each file.");
    if (batchPage) {
        page << QStringLiteral("The settings are printed once for the whole run.");
    } else {
        page << QStringLiteral("After the file, \\(lqDDS written:\\(rq says what was written when \\(lqDDS Format\\(rq is not");
        page << QStringLiteral("the default, and \\(lqMipmaps built:\\(rq which chain was built when a mipmap setting is not");
        page << QStringLiteral("at its default:");
        // The two sample lines are output and must keep their line breaks. The 9 levels fit a full
        // chain from 256 pixels down to 1: 256, 128, 64, 32, 16, 8, 4, 2, 1.
        page << QStringLiteral(".PP") << QStringLiteral(".nf");
        page << QStringLiteral("DDS written: bc7, dx10 header, DXGI format 99, 8 bpp");
        page << QStringLiteral("Mipmaps built: kaiser, linear light, 9 levels");
        page << QStringLiteral(".fi");
    }
}

// The first reference is passed in as finished roff, so each page can point to the other one.
void Trailer(QStringList& page, const QString& seeAlsoFirst)
{
    page << QStringLiteral(".SH SEE ALSO");
    page << seeAlsoFirst + QStringLiteral(", \\fBnvddsinfo\\fR(1), \\fBidentify\\fR(1)");
    page << QStringLiteral(".SH REPORTING BUGS");
    page << Roff(QString::fromLatin1(SupportAddress)) + QLatin1String(", ") + Roff(QString::fromLatin1(WebAddress));
    page << QStringLiteral(".SH COPYRIGHT");
    // The notice is held as UTF-16 and read up to its terminating zero.
    QString notice = QString::fromUtf16(NoticeLine);
    // The order matters: escaping first and then putting in "\(co" keeps that escape whole. The
    // other way round, Roff would turn its backslash into "\e" and the page would show the letters
    // in place of the sign.
    page << Roff(notice).replace(QChar(0x00A9), QLatin1String("\\(co"));
}

// The fields of ".TH" are the title, the section, the date, the source and the manual's name. The
// date is left empty, so the page does not change with the day it is made.
QString Header(const char* name)
{
    // All four values go in with one arg call, so a percent sign in one cannot be taken for
    // another's place marker. They stand between double quotes or as a bare word: the title
    // "quorvel-batch" becomes "QUORVEL\-BATCH", and a value holding a double quote would end its
    // field early.
    return QStringLiteral(".TH %1 1 \"\" \"%2 %3\" \"%4\"")
        .arg(QString::fromLatin1(name).toUpper().replace(u'-', QLatin1String("\\-")), QString::fromLatin1(ProductShortName),
             FormatVersionText(VersionCode), QString::fromLatin1(ProductName));
}

// Puts the converter's page together in the order the sections appear. The lines gather in the
// returned object through a reference, and the help is fetched once for the synopsis, the help
// text and the option list.
Sections ConverterPage()
{
    Sections out;
    QStringList& page = out.page;
    const QStringList help = HelpLines(QString::fromLatin1(ProductShortName));
    page << Header("quorvel");
    page << QStringLiteral(".SH NAME");
    // Tools that index man pages read this section as a name, "\-" and a short description on one
    // line, so that form has to stay.
    page << QStringLiteral("quorvel \\- %1, a console converter of PNG images into DDS textures")
                .arg(Roff(QString::fromLatin1(ProductName)));
    Synopsis(page, help);

    page << QStringLiteral(".SH DESCRIPTION");
    page << QStringLiteral("Converts the one PNG file named by \\fB\\-i\\fR into a DDS texture with a full mipmap");
    page << QStringLiteral("chain, written into the output folder under the name the file name mask gives it.");
    // The prose of this section is written by hand; a change in how the converter finds its
    // folders must be carried over here.
    page << QStringLiteral("Without \\fB\\-o\\fR the folder part of the input name is used. A relative output");
    page << QStringLiteral("folder, also one taken from a relative input name, is taken beside the executable,");
    page << QStringLiteral("not in the current directory. A name that is not UTF\\-8 is refused (\\(lqError: Invalid");
    page << QStringLiteral("input file\\(rq, and on standard error \\(lqquorvel: \\fIFILE\\fR: the name is not UTF\\-8\\(rq);");
    page << QStringLiteral("\\fBquorvel\\-batch\\fR(1) converts such files.");
    page << QStringLiteral(".PP");
    page << QStringLiteral("Options act in the order they appear: a later option overrides an earlier one, and a");
    page << QStringLiteral("profile file overrides what came before it. Option names and keywords are matched");
    page << QStringLiteral("without regard to letter case; unknown options are ignored.");
    page << QStringLiteral(".PP");
    page << QStringLiteral("Started without arguments, or with options but without \\fB\\-i\\fR, quorvel opens its");
    page << QStringLiteral("window instead.");
    page << QStringLiteral(".PP");
    page << QStringLiteral("One copy runs at a time: a start while another copy of quorvel runs (the window, a");
    page << QStringLiteral("console run, or a \\fBquorvel\\-batch\\fR) converts nothing and ends at once with exit status");
    page << QStringLiteral("0, after one line on standard error (see FILES):");
    // Kept unfilled so that the line looks as it does in the terminal.
    page << QStringLiteral(".PP") << QStringLiteral(".nf");
    page << AnotherCopyLine();
    page << QStringLiteral(".fi");
    page << QStringLiteral(".PP");
    page << QStringLiteral("A window start (no arguments, or \\fB\\-\\-window\\fR) while the window is open brings that");
    page << QStringLiteral("window to the front instead. For many files use \\fBquorvel\\-batch\\fR(1).");

    HelpText(page, QString::fromLatin1(ProductShortName), help);
    page << QStringLiteral(".SH OPTIONS");
    page << QStringLiteral("Every option the command line or a profile file accepts.");
    // Null as the skip function leaves no table row out, and also brings in the commands that work
    // only as the first argument.
    OptionList(page, HelpOptionEntries(help), nullptr);
    ValuesAndProfiles(page);
    // The one step that can fail. The page is still finished, and main decides by the flag.
    out.ok = FileNameMask(page);
    Output(page, false);

    page << QStringLiteral(".SH EXIT STATUS");
    // A script cannot use the exit status of this program, so the section explains what to read
    // instead: standard output with "-q", and standard error for the reason.
    page << QStringLiteral("Always 0, whatever happened: tell success from what the run printed and wrote.");
    page << QStringLiteral("With \\fB\\-q\\fR an empty standard output means the file was converted (or that another");
    page << QStringLiteral("copy of quorvel was running, so this start did nothing but print its line on standard");
    page << QStringLiteral("error: see DESCRIPTION). A refused run");
    page << QStringLiteral("(a bad option value, a missing input file or output folder) prints one line beginning");
    page << QStringLiteral("with \\(lqError: \\(rq. A conversion that fails prints \\(lqConversion stopped\\(rq, and on");
    page << QStringLiteral("standard error one line naming the file and why:");
    page << QStringLiteral(".PP") << QStringLiteral(".nf");
    // A sample in the form a failed run prints: program, file, reason.
    page << QStringLiteral("quorvel: /home/ann/art/broken.png: not a PNG");
    page << QStringLiteral(".fi");

    page << QStringLiteral(".SH EXAMPLES");
    page << QStringLiteral(".nf");
    page << QStringLiteral("quorvel \\-i ~/art/wall.png \\-o ~/game/textures");
    page << QStringLiteral("quorvel \\-q \\-i /srv/art/wall.png \\-o /srv/textures \\-\\-width=512 \\-\\-height=512");
    // The string is stored without an arg call, so its percent signs stay as typed. With this
    // mask, a wall.png written at 512 x 512 is named wall_512x512.dds.
    page << QStringLiteral("quorvel \\-i wall.png \\-o /tmp/out \\-\\-filename\\-mask=%filename%_%width%x%height%.%ext%");
    page << QStringLiteral("quorvel \\-i wall.png \\-o /tmp/out \\-\\-profile=$HOME/.config/quorvel/wall.ini \\-d");
    page << QStringLiteral("nvddsinfo /tmp/out/wall.dds");
    page << QStringLiteral(".fi");
    FilesAndEnvironment(page);
    Trailer(page, QStringLiteral("\\fBquorvel\\-batch\\fR(1)"));
    return out;
}

// The farm recipe of the batch page, in roff; the page's test runs it.
QStringList FarmRecipe()
{
    // Each string is one line of shell. Quotes are written as "\(aq" and "\(dq", since a plain
    // apostrophe may be typeset as a curly one and then fail when pasted. For the first job, on
    // art/trees, "{/}" gives trees and "{#}" gives 1: the textures go to textures/trees and the
    // report to reports/1.jsonl. The last line drops the summary of each report and writes the
    // result outside the folder it reads from.
    return {
        QStringLiteral("mkdir \\-p textures reports"),
        QStringLiteral("find art \\-mindepth 1 \\-maxdepth 1 \\-type d |"),
        QStringLiteral("  parallel \\-\\-sshlogin 8/host1,8/host2 \\-\\-workdir \\(dq$PWD\\(dq \\(aqmkdir \\-p textures/{/} &&"),
        QStringLiteral("  quorvel\\-batch \\-q \\-j 1 \\-r \\-\\-newer \\-o textures/{/} \\-\\-report=reports/{#}.jsonl {}\\(aq"),
        QStringLiteral("quorvel\\-batch \\-q \\-\\-newer \\-o textures \\-\\-report=reports/top.jsonl art/*.png"),
        QStringLiteral("cat reports/*.jsonl | grep \\-v \\(aq\\(dqsummary\\(dq\\(aq > report.jsonl"),
    };
}

// Follows the same plan as ConverterPage but takes the batch's own help and passes BatchDescribes,
// which steers OptionList and RowBody to the batch wording.
Sections BatchPage()
{
    Sections out;
    QStringList& page = out.page;
    // The name is given here as text; it is also the one used for the header and for the help
    // section below.
    const QStringList help = BatchHelpLines(QStringLiteral("quorvel-batch"));
    page << Header("quorvel-batch");
    page << QStringLiteral(".SH NAME");
    page << QStringLiteral("quorvel\\-batch \\- convert many PNG images into DDS textures in one run");
    Synopsis(page, help);

    page << QStringLiteral(".SH DESCRIPTION");
    page << QStringLiteral("Converts every PNG \\fIFILE\\fR into a DDS texture in \\fIDIR\\fR, the way \\fBquorvel\\fR(1)");
    page << QStringLiteral("converts one, with one start for the whole list. With \\fB\\-r\\fR a named folder gives");
    page << QStringLiteral("every file ending in \\(lq.png\\(rq in any letter case (\\(lq.PNG\\(rq, \\(lq.Png\\(rq) in it and its");
    page << QStringLiteral("subfolders; their subfolders are made");
    page << QStringLiteral("below \\fIDIR\\fR unless \\fB\\-\\-no\\-subfolders\\fR is given. Relative names, the output");
    page << QStringLiteral("folder included, are taken against the current directory. Every conversion option of");
    page << QStringLiteral("\\fBquorvel\\fR applies to every file; unknown options are refused.");
    page << QStringLiteral(".PP");
    page << QStringLiteral("Files given through \\fB\\-\\-files\\-from\\fR keep the folders below the longest common");
    page << QStringLiteral("folder of the list (unless \\fB\\-\\-no\\-subfolders\\fR); named files go straight into \\fIDIR\\fR.");
    // The order of names decides, not the order of finishing, so the same list gives the same
    // winner with any number of jobs.
    page << QStringLiteral("Two inputs that would write the same output in one run never overwrite each other:");
    page << QStringLiteral("the first in name order converts, each other one fails with \\(lqsame output as");
    page << QStringLiteral("\\fIfirst\\fR: \\fIoutput\\fR\\(rq. A name that is not a regular file (a FIFO, a device)");
    page << QStringLiteral("fails with \\(lqnot a regular file\\(rq and is never opened.");
    page << QStringLiteral("A \\fB\\-\\-files\\-from\\fR list read without \\fB\\-0\\fR that holds a NUL byte (the output of");
    page << QStringLiteral("\\fBfind \\-print0\\fR) is refused with a line that says to use \\fB\\-0\\fR, exit status 2; no name is");
    page << QStringLiteral("ever cut at a NUL.");
    page << QStringLiteral(".PP");
    page << QStringLiteral("Names are kept as their bytes, also those that are not UTF\\-8 (from an old archive, say):");
    page << QStringLiteral("such a file converts, and its output is named from the same bytes. In the lines printed and");
    page << QStringLiteral("in the report's text fields a byte that is not UTF\\-8 shows as U+FFFD; the report keeps");
    page << QStringLiteral("the exact name as well (see \\fB\\-\\-report\\fR below). \\fBquorvel\\fR(1) itself refuses such a");
    page << QStringLiteral("name, with \\(lqthe name is not UTF\\-8\\(rq.");
    page << QStringLiteral(".PP");
    page << QStringLiteral("The output folder is made, with its parents, when it is missing (not with");
    page << QStringLiteral("\\fB\\-\\-dry\\-run\\fR). A name that exists and is not a folder is bad usage (exit status 2):");
    page << QStringLiteral("\\(lqoutput folder \\(aq\\fIDIR\\fR\\(aq exists and is not a folder\\(rq.");
    page << QStringLiteral(".PP");
    page << QStringLiteral("Files convert side by side, each in a worker process of its own (DevIL, which builds");
    page << QStringLiteral("the mipmaps, keeps process\\-wide state); \\fB\\-j\\fR sets how many, by default the number of");
    page << QStringLiteral("cores the process may run on (its CPU affinity). The workers share those cores: each");
    page << QStringLiteral("holds one while it converts, and its encoder borrows the others that are free, so a");
    page << QStringLiteral("single large file still uses them all while a full set of workers runs no more threads");
    page << QStringLiteral("than there are cores. A file is not started while the");
    // By this formula a 1024 x 1024 picture counts as 1024 x 1024 x 4 x 3 = 12582912 bytes, or 12
    // MiB.
    page << QStringLiteral("estimates of the files in work and its own (from the PNG header: width \\(mu height \\(mu 4 \\(mu 3");
    page << QStringLiteral("bytes of the largest picture on its way, as loaded, rotated or resized, or a resize's own");
    page << QStringLiteral("memory when that is more; a file that \\fB\\-\\-max\\-pixels\\fR or the size of its image data");
    page << QStringLiteral("refuses counts nothing) would exceed the budget of \\fB\\-\\-memory\\fR, by default half of the available");
    // The suffixes are powers of 1024, so 512M stands for 536870912 bytes.
    page << QStringLiteral("memory; a file beyond the budget on its own converts alone. \\fISIZE\\fR is a number of bytes,");
    page << QStringLiteral("or of KiB, MiB, GiB or TiB with the suffix K, M, G or T, in any letter case and with or");
    page << QStringLiteral("without a B or iB after it (\\fB512M\\fR, \\fB2GiB\\fR, \\fB1gb\\fR); 0, a fraction or another");
    page << QStringLiteral("suffix is bad usage (exit status 2). The bytes of every output are");
    page << QStringLiteral("those of \\fB\\-j 1\\fR and of a single \\fBquorvel\\fR run. Of the name template's macros,");
    page << QStringLiteral("\\fB%n%\\fR counts as in \\fBquorvel\\fR with \\fB\\-j 1\\fR; with more jobs a file takes its");
    page << QStringLiteral("number when it starts (the files converted so far plus those in work), so the numbers");
    page << QStringLiteral("follow the start order and a file that then fails leaves a gap. \\fB%rnd%\\fR is drawn");
    page << QStringLiteral("in each worker.");
    page << QStringLiteral(".PP");
    page << QStringLiteral("With \\fB\\-\\-newer\\fR a file is skipped when its output exists and is not older than the");
    page << QStringLiteral("input nor than any \\fB\\-\\-profile\\fR file given, compared to the nanosecond as \\fBmake\\fR(1)");
    // The coarser comparison is needed with original timestamps: an output stamped in whole
    // seconds would look older than an input changed at, say, 10.4 seconds, and would be converted
    // on every run.
    page << QStringLiteral("does (to the whole second with \\fB\\-\\-file\\-timestamp=original\\fR, since the converter sets the");
    page << QStringLiteral("input's time in whole seconds); the batch reads no config.ini; options");
    page << QStringLiteral("on the command line and a watermark image are not compared). Skipped files count in the");
    page << QStringLiteral("summary and the report and leave the exit status 0. Names made with \\fB%n%\\fR, \\fB%rnd%\\fR,");
    page << QStringLiteral("\\fB%width%\\fR, \\fB%height%\\fR or a clock macro cannot be known before the conversion:");
    page << QStringLiteral("such files are never skipped, and not checked for the same output. With \\(lqFile");
    page << QStringLiteral("Timestamp\\(rq set to a custom time the output carries that time, which is what is compared.");
    page << QStringLiteral(".PP");
    page << QStringLiteral("\\fB\\-\\-report\\fR writes one JSON object a line (JSON Lines), flushed as each file ends:");
    page << QStringLiteral("\\fBinput\\fR, \\fBoutput\\fR, \\fBstatus\\fR (converted, failed or skipped), \\fBreason\\fR,");
    page << QStringLiteral("\\fBwidth\\fR, \\fBheight\\fR, \\fBformat\\fR (the \\fB\\-\\-dds\\-format\\fR keyword of the block format");
    page << QStringLiteral("written, \\fBauto\\fR resolved; \\fBdevil\\fR for DevIL's DXT1; for a file not written, the one asked),");
    page << QStringLiteral("\\fBlevels\\fR, \\fBbytes\\fR, \\fBmilliseconds\\fR;");
    page << QStringLiteral("the last line is {\\(dqsummary\\(dq:true, \\(dqfiles\\(dq, \\(dqconverted\\(dq, \\(dqfailed\\(dq,");
    page << QStringLiteral("\\(dqskipped\\(dq, \\(dqmilliseconds\\(dq}, with \\(dqstopped\\(dq:true added after a stop by a signal.");
    page << QStringLiteral("A line is valid UTF\\-8 JSON: for a name that is not UTF\\-8, and only then,");
    // The readable fields replace bytes that are not UTF-8 and cannot be turned back into the
    // name, so a reader of the report that needs the file itself has to use these two.
    page << QStringLiteral("\\fBinput_bytes\\fR and \\fBoutput_bytes\\fR hold the exact bytes of the input and output");
    page << QStringLiteral("names in base64, while \\fBinput\\fR and \\fBoutput\\fR show U+FFFD for what is not UTF\\-8.");
    page << QStringLiteral("The report may be a regular file, a character device or a pipe or FIFO that has a reader;");
    page << QStringLiteral("a FIFO that nobody reads is refused at once, as is a report that names one of the inputs");
    page << QStringLiteral("or one of the planned outputs (exit status 2, nothing converted). A report that cannot be");
    page << QStringLiteral("written or flushed (\\fB\\-\\-report=/dev/full\\fR, a full disk) gives one line on standard");
    page << QStringLiteral("error and exit status 1; the outputs written stay.");
    page << QStringLiteral("\\fB\\-\\-dry\\-run\\fR prints \\(lq\\fIinput\\fR \\-> \\fIoutput\\fR\\(rq");
    page << QStringLiteral("for each file that would be written and writes nothing: no texture, no folder, no report.");
    page << QStringLiteral(".PP");
    page << QStringLiteral("Batches run beside each other: each holds the single\\-instance lock shared, and every");
    page << QStringLiteral("output is written under a temporary name and renamed. The converter and the window keep");
    page << QStringLiteral("the lock to themselves: a batch started while \\fBquorvel\\fR runs (the window open, or a");
    page << QStringLiteral("console conversion) waits for it to end, and a start of \\fBquorvel\\fR while a batch runs");
    // The plus signs bind before the stream operator, so the opening words, the program's own line
    // and the closing quote form one string. The inserted line is escaped already.
    page << QStringLiteral("ends at once with its one line on standard error (\\(lq") + AnotherCopyLine() +
                QStringLiteral("\\(rq), as beside another copy of itself. On a terminal the batch shows a");
    page << QStringLiteral("progress line on standard error, with files per second and the time left; \\fB\\-q\\fR");
    page << QStringLiteral("turns that off. A failure line is printed when its file fails.");
    page << QStringLiteral(".PP");
    page << QStringLiteral("SIGINT (Ctrl+C), SIGTERM and SIGHUP stop the workers at their next step: the files in hand");
    page << QStringLiteral("are not written and older outputs of their names are kept. Each file not finished gets");
    page << QStringLiteral("\\(lq\\fIFILE\\fR: stopped before it was written\\(rq on standard error and in the report, the");
    page << QStringLiteral("summary says \\(dqstopped\\(dq:true, the lock is let go, and the batch then ends by the signal,");
    page << QStringLiteral("as the shell expects. The workers end with their batch, also when it is killed with SIGKILL.");
    page << QStringLiteral("A worker killed from outside fails its file (\\(lqthe worker process ended by signal");
    page << QStringLiteral("\\fIN\\fR (...)\\(rq), its temporary file is removed and its cores go back to the others. The");
    // The font changes inside the name set the fixed parts in italics and the variable parts in
    // roman. File number 3 of a batch with process id 4711 would be written as quorvel4711-3.dds.
    page << QStringLiteral("temporaries are named \\fIquorvel\\fRPID\\fI\\-\\fRN\\fI.dds\\fR (the batch's process id and the");
    page << QStringLiteral("file's number), beside the output.");
    // A subsection, so the recipe stays within DESCRIPTION.
    page << QStringLiteral(".SS Many machines");
    page << QStringLiteral("GNU Parallel spreads the work over machines that share the folders (NFS, or the same");
    page << QStringLiteral("path everywhere). One job a subfolder of \\fIart\\fR, each with \\fB\\-r\\fR into a folder of its");
    page << QStringLiteral("own, keeps the tree: two \\fIt.png\\fR in different folders give two textures. The report");
    page << QStringLiteral("folder must exist first (an output folder is made); each job writes its own report, collected afterwards.");
    page << QStringLiteral("The files at the top of \\fIart\\fR itself, when there are any, take one more run:");
    page << QStringLiteral(".PP");
    page << QStringLiteral(".nf");
    // The recipe is finished roff; passing it through Roff would print its escapes as text.
    for (const QString& line : FarmRecipe()) page << line;
    page << QStringLiteral(".fi");
    page << QStringLiteral(".PP");
    page << QStringLiteral("Should a machine stop, the same lines again with \\fB\\-\\-newer\\fR convert only what is");
    // With the parallel tool already starting several batches on a machine, one job for each keeps
    // them from multiplying their workers.
    page << QStringLiteral("missing. With several slots a machine, \\fB\\-j 1\\fR lets Parallel share the cores.");

    HelpText(page, QStringLiteral("quorvel-batch"), help);
    page << QStringLiteral(".SH OPTIONS");
    page << QStringLiteral("The options of the batch run, then every conversion option it shares with \\fBquorvel\\fR.");
    // Rows that the batch help describes are left to that help, and the window option is dropped,
    // as a batch opens no window.
    OptionList(page, HelpOptionEntries(help), BatchDescribes);
    ValuesAndProfiles(page);
    out.ok = FileNameMask(page);
    Output(page, true);

    page << QStringLiteral(".SH EXIT STATUS");
    // Each status is its own tag, with the meaning as the indented text after it.
    page << QStringLiteral(".TP") << QStringLiteral("0") << QStringLiteral("Every file converted or was skipped (\\fB\\-\\-newer\\fR).");
    page << QStringLiteral(".TP") << QStringLiteral("1");
    page << QStringLiteral("Some files did not convert; each printed one line on standard error naming it and why");
    page << QStringLiteral("(\\(lqnot a PNG\\(rq, \\(lqtoo large: ...\\(rq, the decoder's message, \\(lqcannot write");
    page << QStringLiteral("\\fIpath\\fR: \\fIreason\\fR\\(rq). The others converted. Also when the report could not be");
    page << QStringLiteral("written or flushed (the outputs stay).");
    page << QStringLiteral(".TP") << QStringLiteral("2");
    page << QStringLiteral("Bad usage: no output folder, an output folder name that is not a folder, no input, an");
    page << QStringLiteral("unknown option or a refused value, a file list holding NUL without \\fB\\-0\\fR, a report that");
    page << QStringLiteral("names an input or an output or is a FIFO nobody reads; nothing was converted.");
    // Leaves the list of statuses, as a stop by a signal is no exit status of the batch itself.
    page << QStringLiteral(".PP");
    // For example, SIGHUP (1) shows as 129, SIGINT (2) as 130 and SIGTERM (15) as 143.
    page << QStringLiteral("Stopped by SIGINT, SIGTERM or SIGHUP, the batch ends by that signal (the shell shows 128 plus");
    page << QStringLiteral("its number).");

    page << QStringLiteral(".SH EXAMPLES");
    page << QStringLiteral(".nf");
    page << QStringLiteral("quorvel\\-batch \\-o ~/game/textures ~/art/*.png");
    page << QStringLiteral("quorvel\\-batch \\-r \\-o build/textures assets/art \\-\\-width=256 \\-\\-height=256");
    // The pattern is quoted so that find gets it and not the shell. "-print0" and "-0" belong
    // together: both use a zero byte between names, which also keeps names with line breaks whole.
    page << QStringLiteral("find assets \\-name \\(aq*.png\\(aq \\-print0 | quorvel\\-batch \\-0 \\-\\-files\\-from=\\- \\-o build/textures");
    page << QStringLiteral("quorvel\\-batch \\-r \\-\\-newer \\-\\-report=build/textures.jsonl \\-o build/textures assets/art");
    page << QStringLiteral(".fi");
    FilesAndEnvironment(page);
    Trailer(page, QStringLiteral("\\fBquorvel\\fR(1)"));
    return out;
}

}  // namespace

// Builds the whole page in memory first and opens the output only when it is complete. Returns 1
// for a macro without a meaning or an output that cannot be opened or written, otherwise 0.
int main(int argc, char** argv)
{
    int at = 1;
    // Recognised only as the first argument. The argument after it, or the first one without it,
    // is the output file, and further arguments are not read.
    const bool batch = argc > at && QByteArray(argv[at]) == "--batch";
    if (batch) ++at;
    const Sections made = batch ? BatchPage() : ConverterPage();
    // Comes before the open below, which empties the file: a failed run leaves an older page as it
    // was. The reason has been printed by FileNameMask.
    if (!made.ok) return 1;
    const QStringList& page = made.page;
    QFile out;
    const bool toFile = argc > at;
    const char* name = toFile ? argv[at] : "stdout";
    // Turns the bytes of the argument into a name the way Qt does for files, while the message
    // keeps the bytes as given.
    if (toFile) out.setFileName(QFile::decodeName(argv[at]));
    // Both ways end in the same QFile, so the writing and its checks below are shared. Opened on
    // the C stream, QFile does not close standard output itself.
    if (toFile ? !out.open(QIODevice::WriteOnly | QIODevice::Truncate) : !out.open(stdout, QIODevice::WriteOnly)) {
        std::fprintf(stderr, "cannot write %s\n", name);
        return 1;
    }
    // join puts line ends only between the lines, so the last one is added here.
    const QByteArray text = page.join(u'\n').toUtf8() + '\n';
    // A short write and a failed flush are both errors. The data may still sit in a buffer after
    // write has taken all of it, so a full disk can show up only at the flush.
    if (out.write(text) != text.size() || !out.flush()) {
        std::fprintf(stderr, "cannot write %s\n", name);
        return 1;
    }
    out.close();
    return 0;
}
