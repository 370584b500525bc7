// Writes the man pages (roff, man macros) of the converter and of the batch
// converter from their help texts, the option table and the name macros, so a
// page cannot drift from what the program accepts.
//
// Usage: quorvel_manpage_gen [--batch] [out-file]   (stdout without a file)
//
// Every row of OptionTable() gets one entry whose head names it once in bold
// ("\fB\-\-width\fR"); the page's test counts those heads.

#include "core/identity.h"
#include "batch/batch.h"
#include "cli/command_line.h"
#include "cli/option_table.h"
#include "engine/naming.h"
#include "settings/keywords.h"
#include "help_entries.h"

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
    QString out;
    out.reserve(text.size() + 8);
    for (QChar c : text) {
        if (c == u'\\') out += QLatin1String("\\e");
        else if (c == u'-') out += QLatin1String("\\-");
        else out += c;
    }
    if (out.startsWith(u'.') || out.startsWith(u'\'')) out.prepend(QLatin1String("\\&"));
    return out;
}

QString Bold(const QString& text) { return QLatin1String("\\fB") + Roff(text) + QLatin1String("\\fR"); }
QString Italic(const QString& text) { return QLatin1String("\\fI") + Roff(text) + QLatin1String("\\fR"); }

QString KindWord(OptionKind kind)
{
    switch (kind) {
    case OptionKind::Integer: return QStringLiteral("integer");
    case OptionKind::Real: return QStringLiteral("real");
    case OptionKind::Keyword: return QStringLiteral("keyword");
    case OptionKind::Text: return QStringLiteral("text");
    case OptionKind::Input:
    case OptionKind::Profile: return QStringLiteral("FILE");
    case OptionKind::Output: return QStringLiteral("PATH");
    case OptionKind::Conversion: return QStringLiteral("STR");
    default: return {};
    }
}

bool IsRunOption(OptionKind kind) { return kind >= OptionKind::Input; }

// Head of one table row: "\fB\-\-width\fR=\fIinteger\fR", "\fB\-i\fR \fIFILE\fR".
QString RowHead(const OptionRow& row)
{
    const QString name = QString::fromLatin1(row.name).toLower();
    QString head = Bold(name);
    const QString kind = KindWord(row.kind);
    if (row.rule == ValueRule::None || kind.isEmpty()) return head;
    const bool longForm = name.startsWith(QLatin1String("--"));
    return head + (longForm ? QLatin1String("=") : QLatin1String(" ")) + Italic(kind);
}

QString KeywordList(int table)
{
    QStringList names;
    for (const QString& word : KeywordsOf(table)) names << Bold(word);
    return names.join(QLatin1String(", "));
}

QString SettingName(const char* group, const char* key)
{
    return QLatin1String("\\(lq") + Roff(QString::fromLatin1(key)) + QLatin1String("\\(rq (group ") +
           Roff(QString::fromLatin1(group)) + u')';
}

// What a settings row does, in words.
QStringList RowBody(const OptionRow& row)
{
    QStringList lines;
    if (row.key) {
        QString sets = QLatin1String("Sets ") + SettingName(row.group, row.key);
        if (row.kind == OptionKind::Flag) sets += QLatin1String(" to ") + QString::number(row.flagValue);
        if (row.alsoKey)
            sets += QLatin1String("; also sets ") + SettingName(row.alsoGroup, row.alsoKey) + QLatin1String(" to ") +
                    QString::number(row.alsoValue);
        lines << sets + u'.';
    }
    if (row.kind == OptionKind::Keyword) lines << QLatin1String("Keywords: ") + KeywordList(row.keywordTable) + u'.';
    if (row.profileStripsQuotes) lines << QStringLiteral("In a profile file the value may stand between double quotes.");
    if (row.scope == OptionScope::Profile) lines << QStringLiteral("(profile file only: ignored on the command line)");
    if (row.scope == OptionScope::CommandLine && !IsRunOption(row.kind))
        lines << QStringLiteral("(command line only: ignored in a profile file)");
    return lines;
}

// What each file-name macro gives; every macro of NameMacros() must have a line.
const char* MacroMeaning(const QString& macro)
{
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
        {"%bpp%", "the output bit depth in bits per pixel; with a block format chosen by \\(lqDDS Format\\(rq, the "
                   "bits per pixel of the format written: 4 for BC1, BC1A and BC4, 8 for BC2, BC3, BC5 and BC7, 32 "
                   "for RGBA8 (with \\(lqAUTO\\(rq, those of the format chosen for the file)"},
        {"%width%", "the width of the output image in pixels"},
        {"%height%", "the height of the output image in pixels"},
        {"%rnd%", "a random number, five digits, new after each converted file"},
        {"%n%", "a counter, five digits, from 00001, one up after each converted file"},
    };
    for (const auto& [name, meaning] : meanings)
        if (macro == QLatin1String(name)) return meaning;
    return nullptr;
}

// Heads of run options that the batch help describes itself.
bool BatchDescribes(const QList<HelpEntry>& entries, const OptionRow& row)
{
    for (const HelpEntry& e : entries)
        for (const HelpForm& f : e.forms)
            if (f.name == QLatin1String(row.name)) return true;
    return false;
}

struct Sections {
    QStringList page;
    bool ok = true;
};

void HelpText(QStringList& page, const QString& program, const QStringList& help)
{
    page << QStringLiteral(".SH HELP TEXT");
    page << QStringLiteral("What \\fB%1 \\-h\\fR prints:").arg(Roff(program));
    page << QStringLiteral(".PP");
    page << QStringLiteral(".nf");
    for (const QString& line : help) page << (line.trimmed().isEmpty() ? QString() : Roff(line));
    page << QStringLiteral(".fi");
}

void Synopsis(QStringList& page, const QStringList& help)
{
    page << QStringLiteral(".SH SYNOPSIS");
    for (const QString& line : help) {
        if (!line.startsWith(QLatin1String("Usage: "))) continue;
        const QString usage = line.mid(7);
        const qsizetype space = usage.indexOf(u' ');
        page << QStringLiteral(".B ") + Roff(usage.left(space));
        page << Roff(usage.mid(space + 1));
    }
}

// Switches of the help that the table does not hold, then the table's rows
// (those `skip` leaves out are described by the help).
void OptionList(QStringList& page, const QList<HelpEntry>& helpEntries, bool (*skip)(const QList<HelpEntry>&, const OptionRow&))
{
    QHash<QString, QString> helpText;
    // The converter's help describes the options the other help leaves out.
    for (const QList<HelpEntry>& entries : {HelpOptionEntries(HelpLines(QString::fromLatin1(ProductShortName))), helpEntries})
        for (const HelpEntry& e : entries)
            for (const HelpForm& f : e.forms) helpText.insert(f.name, e.text);
    const std::span<const OptionRow> table = OptionTable();
    auto inTable = [&](const QString& upperName) {
        for (const OptionRow& row : table)
            if (upperName == QLatin1String(row.name) && !(skip && skip(helpEntries, row))) return true;
        return false;
    };
    for (const HelpEntry& e : helpEntries) {
        if (e.forms.isEmpty() || inTable(e.forms.front().name)) continue;
        QStringList heads;
        for (const HelpForm& f : e.forms)
            heads << Bold(f.display) + (f.placeholder.isEmpty() ? QString() : QString(f.joiner) + Italic(f.placeholder));
        page << QStringLiteral(".TP") << heads.join(QLatin1String(", "));
        page << Roff(e.text) + (skip ? QLatin1String(".") : QLatin1String(". Only as the first argument."));
    }
    for (size_t i = 0; i < table.size(); ++i) {
        const OptionRow& row = table[i];
        if (skip && skip(helpEntries, row)) continue;
        QStringList heads{RowHead(row)};
        // A short run option and its long twin share one entry.
        const bool shortForm = !QLatin1String(row.name).startsWith(QLatin1String("--"));
        if (shortForm && IsRunOption(row.kind) && i + 1 < table.size() && table[i + 1].kind == row.kind) {
            heads << RowHead(table[i + 1]);
            ++i;
        }
        page << QStringLiteral(".TP") << heads.join(QLatin1String(", "));
        const QString text = helpText.value(QString::fromLatin1(row.name));
        if (!text.isEmpty()) page << Roff(text) + u'.';
        page << RowBody(row);
    }
}

void ValuesAndProfiles(QStringList& page)
{
    page << QStringLiteral(".SH VALUES");
    page << QStringLiteral("An \\fIinteger\\fR is decimal, or hexadecimal after \\(lq$\\(rq, or binary after \\(lq%\\(rq;");
    page << QStringLiteral("reading stops at the first character that is no digit. A \\fIreal\\fR uses \\(lq.\\(rq as");
    page << QStringLiteral("its decimal point, or is one of \\(lq+Infinity\\(rq, \\(lq\\-Infinity\\(rq, \\(lqNaN\\(rq.");
    page << QStringLiteral("A \\fIkeyword\\fR is one of the words listed with its option. A \\fItext\\fR is taken as it is.");
    page << QStringLiteral(".PP");
    page << QStringLiteral("On the command line a value after \\(lq=\\(rq must not be empty or begin with \\(lq\\-\\-\\(rq; the value of");
    page << QStringLiteral("\\fB\\-i\\fR, \\fB\\-o\\fR, \\fB\\-c\\fR and their long forms must not be empty or begin with");
    page << QStringLiteral("\\(lq\\-\\(rq. A refused value ends the run with \\(lqError: Incorrect number of parameters\\(rq.");

    page << QStringLiteral(".SH PROFILE FILES");
    page << QStringLiteral("The file named by \\fB\\-\\-profile\\fR is an INI file. Its first section \\fB[CLI]\\fR holds");
    page << QStringLiteral("one key per setting, named like the long options, for example:");
    page << QStringLiteral(".PP");
    page << QStringLiteral(".nf");
    page << QStringLiteral("[CLI]");
    page << QStringLiteral("\\-\\-width=512");
    page << QStringLiteral("\\-\\-resize\\-algorithm=lanczos");
    page << QStringLiteral(".fi");
    page << QStringLiteral(".PP");
    page << QStringLiteral("Lines beginning with \\(lq;\\(rq are comments. Options marked as command line only are not");
    page << QStringLiteral("read from a profile, and those marked as profile file only are not read from the command line.");
}

bool FileNameMask(QStringList& page)
{
    page << QStringLiteral(".SH FILE NAME MASK");
    page << QStringLiteral("\\fB\\-\\-filename\\-mask\\fR names each output file; the default is");
    page << QStringLiteral("\\(lq%filename%.%ext%\\(rq. A \\(lq/\\(rq in the mask names a subfolder of the output folder,");
    page << QStringLiteral("which must exist. The mask is read in lower case; these macros are replaced:");
    bool ok = true;
    for (const QString& macro : NameMacros()) {
        const char* meaning = MacroMeaning(macro);
        if (!meaning) {
            std::fprintf(stderr, "no meaning for the name macro %s\n", qPrintable(macro));
            ok = false;
            continue;
        }
        page << QStringLiteral(".TP") << Bold(macro) << QString::fromLatin1(meaning) + u'.';
    }
    return ok;
}

QString LockFileName()
{
    return Roff(BuildTitleText() + QStringLiteral(".lock"));
}

void FilesAndEnvironment(QStringList& page)
{
    const QString product = QString::fromLatin1(ProductShortName);
    page << QStringLiteral(".SH FILES");
    page << QStringLiteral(".TP") << QStringLiteral("\\fI$XDG_RUNTIME_DIR/%1\\fR").arg(LockFileName());
    page << QStringLiteral("The single-instance lock: one copy of quorvel runs at a time. It is held (flock) for");
    page << QStringLiteral("the whole run; while another process holds it, \\fBquorvel\\fR ends at once without a");
    page << QStringLiteral("word and \\fBquorvel\\-batch\\fR waits. When \\fI$XDG_RUNTIME_DIR\\fR is not a private");
    page << QStringLiteral("folder of the user, the lock goes into \\fI/tmp/quorvel\\-\\fRUID (below \\fI$TMPDIR\\fR when");
    page << QStringLiteral("that is set), a folder of the user with mode 0700; when that cannot be had either, the");
    page << QStringLiteral("run goes on without the lock.");
    page << QStringLiteral(".TP") << QStringLiteral("\\fI$XDG_CONFIG_HOME/%1/%2/config.ini\\fR")
                                      .arg(Roff(QString::fromLatin1(VendorFolderName)), Roff(product));
    page << QStringLiteral("The settings of the window face. The console faces never read or write it: every");
    page << QStringLiteral("run starts from the built-in defaults, changed only by options and profile files.");
    page << QStringLiteral(".TP") << QStringLiteral("\\fI/usr/lib/quorvel/libquorvel_draw.so\\fR");
    page << QStringLiteral("The drawing steps (frame, watermark), loaded only by runs that use them.");
    page << QStringLiteral(".TP") << QStringLiteral("\\fI/usr/lib/quorvel/libquorvel_gui.so\\fR");
    page << QStringLiteral("The window face, loaded only when the window opens.");
    page << QStringLiteral(".TP") << QStringLiteral("\\fI/usr/share/doc/quorvel/examples/sample.png\\fR");
    page << QStringLiteral("A sample image to try the converter on.");

    page << QStringLiteral(".SH ENVIRONMENT");
    page << QStringLiteral(".TP") << QStringLiteral("\\fBXDG_RUNTIME_DIR\\fR");
    page << QStringLiteral("Where the single-instance lock goes (see FILES).");
    page << QStringLiteral(".TP") << QStringLiteral("\\fBTMPDIR\\fR");
    page << QStringLiteral("Where the lock's fallback folder goes, instead of \\fI/tmp\\fR.");
    page << QStringLiteral(".TP") << QStringLiteral("\\fBXDG_CONFIG_HOME\\fR, \\fBHOME\\fR");
    page << QStringLiteral("Where the window face keeps \\fIconfig.ini\\fR (\\fI$HOME/.config\\fR without");
    page << QStringLiteral("\\fBXDG_CONFIG_HOME\\fR).");
}

void Output(QStringList& page)
{
    page << QStringLiteral(".SH OUTPUT");
    page << QStringLiteral("Each texture is DXT1 (BC1) with the full mipmap chain, down to 1 x 1. Alpha is kept as");
    page << QStringLiteral("1 bit: a pixel is either fully transparent or opaque. The file is written under a");
    page << QStringLiteral("temporary name in the output folder and then renamed; an existing file of that name is");
    page << QStringLiteral("replaced. A failed file leaves nothing behind.");
    page << QStringLiteral(".PP");
    page << QStringLiteral("DevIL builds the mipmaps, keeping one pixel of every 2 x 2, unless \\(lqMipmap Filter\\(rq");
    page << QStringLiteral("is \\fBbox\\fR, \\fBtriangle\\fR or \\fBkaiser\\fR: then our chain is built, in linear");
    page << QStringLiteral("light with \\(lqDDS Color Space\\(rq \\fBsrgb\\fR. \\fB\\-\\-mipmap\\-alpha\\fR weights colour by");
    page << QStringLiteral("alpha, \\fB\\-\\-alpha\\-coverage\\fR=\\fIN\\fR keeps the share of alpha at or above \\fIN\\fR");
    page << QStringLiteral("(1 to 255) at every level, \\fB\\-\\-normal\\-map\\fR keeps every level's vectors of unit");
    page << QStringLiteral("length (these three take the box when the filter is \\fBdevil\\fR).");
    page << QStringLiteral("\\fB\\-\\-mipmap\\-levels\\fR=\\fIN\\fR writes at most \\fIN\\fR levels and");
    page << QStringLiteral("\\fB\\-\\-mipmap\\-min\\-size\\fR=\\fIN\\fR none narrower or lower than \\fIN\\fR pixels");
    page << QStringLiteral("(0: the full chain). With \\fB\\-d\\fR the line \\(lqMipmaps built:\\(rq names the chain.");
}

void Trailer(QStringList& page, const QString& seeAlsoFirst)
{
    page << QStringLiteral(".SH SEE ALSO");
    page << seeAlsoFirst + QStringLiteral(", \\fBnvddsinfo\\fR(1), \\fBidentify\\fR(1)");
    page << QStringLiteral(".SH REPORTING BUGS");
    page << Roff(QString::fromLatin1(SupportAddress)) + QLatin1String(", ") + Roff(QString::fromLatin1(WebAddress));
    page << QStringLiteral(".SH COPYRIGHT");
    QString notice = QString::fromUtf16(NoticeLine);
    page << Roff(notice).replace(QChar(0x00A9), QLatin1String("\\(co"));
}

QString Header(const char* name)
{
    return QStringLiteral(".TH %1 1 \"\" \"%2 %3\" \"%4\"")
        .arg(QString::fromLatin1(name).toUpper().replace(u'-', QLatin1String("\\-")), QString::fromLatin1(ProductShortName),
             FormatVersionText(VersionCode), QString::fromLatin1(ProductName));
}

Sections ConverterPage()
{
    Sections out;
    QStringList& page = out.page;
    const QStringList help = HelpLines(QString::fromLatin1(ProductShortName));
    page << Header("quorvel");
    page << QStringLiteral(".SH NAME");
    page << QStringLiteral("quorvel \\- %1, a console converter of PNG images into DDS textures")
                .arg(Roff(QString::fromLatin1(ProductName)));
    Synopsis(page, help);

    page << QStringLiteral(".SH DESCRIPTION");
    page << QStringLiteral("Converts the one PNG file named by \\fB\\-i\\fR into a DDS texture with a full mipmap");
    page << QStringLiteral("chain, written into the output folder under the name the file name mask gives it.");
    page << QStringLiteral("Without \\fB\\-o\\fR the folder part of the input name is used. A relative output");
    page << QStringLiteral("folder, also one taken from a relative input name, is taken beside the executable,");
    page << QStringLiteral("not in the current directory.");
    page << QStringLiteral(".PP");
    page << QStringLiteral("Options act in the order they appear: a later option overrides an earlier one, and a");
    page << QStringLiteral("profile file overrides what came before it. Option names and keywords are matched");
    page << QStringLiteral("without regard to letter case; unknown options are ignored.");
    page << QStringLiteral(".PP");
    page << QStringLiteral("Started without arguments, or with options but without \\fB\\-i\\fR, quorvel opens its");
    page << QStringLiteral("window instead.");
    page << QStringLiteral(".PP");
    page << QStringLiteral("One copy runs at a time: a start while another copy of quorvel runs ends at once,");
    page << QStringLiteral("silently (see FILES). For many files use \\fBquorvel\\-batch\\fR(1).");

    HelpText(page, QString::fromLatin1(ProductShortName), help);
    page << QStringLiteral(".SH OPTIONS");
    page << QStringLiteral("Every option the command line or a profile file accepts.");
    OptionList(page, HelpOptionEntries(help), nullptr);
    ValuesAndProfiles(page);
    out.ok = FileNameMask(page);
    Output(page);

    page << QStringLiteral(".SH EXIT STATUS");
    page << QStringLiteral("Always 0, whatever happened: tell success from what the run printed and wrote.");
    page << QStringLiteral("With \\fB\\-q\\fR an empty standard output means the file was converted (or that another");
    page << QStringLiteral("copy of quorvel was running, so this start did nothing: see FILES). A refused run");
    page << QStringLiteral("(a bad option value, a missing input file or output folder) prints one line beginning");
    page << QStringLiteral("with \\(lqError: \\(rq. A conversion that fails prints \\(lqConversion stopped\\(rq, and on");
    page << QStringLiteral("standard error one line naming the file and why:");
    page << QStringLiteral(".PP") << QStringLiteral(".nf");
    page << QStringLiteral("quorvel: /home/ann/art/broken.png: not a PNG");
    page << QStringLiteral(".fi");

    page << QStringLiteral(".SH EXAMPLES");
    page << QStringLiteral(".nf");
    page << QStringLiteral("quorvel \\-i ~/art/wall.png \\-o ~/game/textures");
    page << QStringLiteral("quorvel \\-q \\-i /srv/art/wall.png \\-o /srv/textures \\-\\-width=512 \\-\\-height=512");
    page << QStringLiteral("quorvel \\-i wall.png \\-o /tmp/out \\-\\-filename\\-mask=%filename%_%width%x%height%.%ext%");
    page << QStringLiteral("quorvel \\-i wall.png \\-o /tmp/out \\-\\-profile=$HOME/.config/quorvel/wall.ini \\-d");
    page << QStringLiteral("nvddsinfo /tmp/out/wall.dds");
    page << QStringLiteral(".fi");
    FilesAndEnvironment(page);
    Trailer(page, QStringLiteral("\\fBquorvel\\-batch\\fR(1)"));
    return out;
}

Sections BatchPage()
{
    Sections out;
    QStringList& page = out.page;
    const QStringList help = BatchHelpLines(QStringLiteral("quorvel-batch"));
    page << Header("quorvel-batch");
    page << QStringLiteral(".SH NAME");
    page << QStringLiteral("quorvel\\-batch \\- convert many PNG images into DDS textures in one run");
    Synopsis(page, help);

    page << QStringLiteral(".SH DESCRIPTION");
    page << QStringLiteral("Converts every PNG \\fIFILE\\fR into a DDS texture in \\fIDIR\\fR, the way \\fBquorvel\\fR(1)");
    page << QStringLiteral("converts one, with one start for the whole list. With \\fB\\-r\\fR a named folder gives");
    page << QStringLiteral("every file ending in \\(lq.png\\(rq in it and its subfolders; their subfolders are made");
    page << QStringLiteral("below \\fIDIR\\fR unless \\fB\\-\\-no\\-subfolders\\fR is given. Relative names, the output");
    page << QStringLiteral("folder included, are taken against the current directory. Every conversion option of");
    page << QStringLiteral("\\fBquorvel\\fR applies to every file; unknown options are refused.");
    page << QStringLiteral(".PP");
    page << QStringLiteral("While another copy of quorvel runs, \\fBquorvel\\-batch\\fR waits for it to end, so");
    page << QStringLiteral("parallel runs (\\fBxargs \\-P\\fR) take their turns and lose no file. On a terminal it");
    page << QStringLiteral("shows a progress line on standard error; \\fB\\-q\\fR turns that off.");

    HelpText(page, QStringLiteral("quorvel-batch"), help);
    page << QStringLiteral(".SH OPTIONS");
    page << QStringLiteral("The options of the batch run, then every conversion option it shares with \\fBquorvel\\fR.");
    OptionList(page, HelpOptionEntries(help), BatchDescribes);
    ValuesAndProfiles(page);
    out.ok = FileNameMask(page);
    Output(page);

    page << QStringLiteral(".SH EXIT STATUS");
    page << QStringLiteral(".TP") << QStringLiteral("0") << QStringLiteral("Every file converted.");
    page << QStringLiteral(".TP") << QStringLiteral("1");
    page << QStringLiteral("Some files did not convert; each printed one line on standard error naming it and why");
    page << QStringLiteral("(\\(lqnot a PNG\\(rq, \\(lqtoo large: ...\\(rq, the decoder's message, \\(lqcannot write");
    page << QStringLiteral("\\fIpath\\fR: \\fIreason\\fR\\(rq). The others converted.");
    page << QStringLiteral(".TP") << QStringLiteral("2");
    page << QStringLiteral("Bad usage: no output folder, no input, an unknown option or a refused value; nothing");
    page << QStringLiteral("was converted.");

    page << QStringLiteral(".SH EXAMPLES");
    page << QStringLiteral(".nf");
    page << QStringLiteral("quorvel\\-batch \\-o ~/game/textures ~/art/*.png");
    page << QStringLiteral("quorvel\\-batch \\-r \\-o build/textures assets/art \\-\\-width=256 \\-\\-height=256");
    page << QStringLiteral("find assets \\-name \\(aq*.png\\(aq \\-print0 | xargs \\-0 \\-P8 quorvel\\-batch \\-q \\-o build/textures");
    page << QStringLiteral(".fi");
    FilesAndEnvironment(page);
    Trailer(page, QStringLiteral("\\fBquorvel\\fR(1)"));
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    int at = 1;
    const bool batch = argc > at && QByteArray(argv[at]) == "--batch";
    if (batch) ++at;
    const Sections made = batch ? BatchPage() : ConverterPage();
    if (!made.ok) return 1;
    const QStringList& page = made.page;
    QFile out;
    const bool toFile = argc > at;
    const char* name = toFile ? argv[at] : "stdout";
    if (toFile) out.setFileName(QFile::decodeName(argv[at]));
    if (toFile ? !out.open(QIODevice::WriteOnly | QIODevice::Truncate) : !out.open(stdout, QIODevice::WriteOnly)) {
        std::fprintf(stderr, "cannot write %s\n", name);
        return 1;
    }
    const QByteArray text = page.join(u'\n').toUtf8() + '\n';
    if (out.write(text) != text.size() || !out.flush()) {
        std::fprintf(stderr, "cannot write %s\n", name);
        return 1;
    }
    out.close();
    return 0;
}
