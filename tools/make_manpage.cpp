// Writes the console face's man page (roff, man macros) from the help text and
// the option table, so the page cannot drift from what the program accepts.
//
// Usage: quorvel_manpage_gen [out-file]   (stdout without an argument)
//
// Every row of OptionTable() gets one entry whose head names it once in bold
// ("\fB\-\-width\fR"); the page's test counts those heads.

#include "core/identity.h"
#include "cli/command_line.h"
#include "cli/option_table.h"
#include "settings/keywords.h"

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

// One option form of a help line: "-i FILE" or "--input=FILE".
struct HelpForm {
    QString name;         // upper case, as the table spells it
    QString display;      // as the help shows it
    QString placeholder;  // "FILE", "NUM", or empty
    QChar joiner;         // ' ' or '='
};

struct HelpEntry {
    QList<HelpForm> forms;
    QString text;
};

// The option lines of the help: forms left, description after a run of spaces.
QList<HelpEntry> HelpOptionEntries(const QStringList& help)
{
    QList<HelpEntry> entries;
    for (const QString& line : help) {
        const QString trimmed = line.trimmed();
        if (!trimmed.startsWith(u'-')) continue;
        const qsizetype gap = trimmed.indexOf(QLatin1String("  "));
        HelpEntry entry;
        entry.text = gap < 0 ? QString() : trimmed.mid(gap).trimmed();
        const QString left = gap < 0 ? trimmed : trimmed.left(gap);
        for (const QString& piece : left.split(QLatin1String(", "), Qt::SkipEmptyParts)) {
            HelpForm form;
            qsizetype cut = piece.indexOf(u'=');
            form.joiner = u'=';
            const qsizetype space = piece.indexOf(u' ');
            if (cut < 0 || (space >= 0 && space < cut)) {
                cut = space;
                form.joiner = u' ';
            }
            form.display = cut < 0 ? piece : piece.left(cut);
            form.placeholder = cut < 0 ? QString() : piece.mid(cut + 1);
            form.name = form.display.toUpper();
            entry.forms << form;
        }
        entries << entry;
    }
    return entries;
}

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

QStringList Page()
{
    const QStringList help = HelpLines(QString::fromLatin1(ProductShortName));
    const QList<HelpEntry> helpEntries = HelpOptionEntries(help);
    QHash<QString, QString> helpText;
    for (const HelpEntry& e : helpEntries)
        for (const HelpForm& f : e.forms) helpText.insert(f.name, e.text);

    const std::span<const OptionRow> table = OptionTable();
    auto inTable = [&](const QString& upperName) {
        for (const OptionRow& row : table)
            if (upperName == QLatin1String(row.name)) return true;
        return false;
    };

    const QString version = FormatVersionText(VersionCode);
    QStringList page;
    page << QStringLiteral(".TH QUORVEL 1 \"\" \"%1 %2\" \"%3\"")
                .arg(QString::fromLatin1(ProductShortName), version, QString::fromLatin1(ProductName));
    page << QStringLiteral(".SH NAME");
    page << QStringLiteral("quorvel \\- %1, a console converter of PNG images into DDS textures")
                .arg(Roff(QString::fromLatin1(ProductName)));

    page << QStringLiteral(".SH SYNOPSIS");
    for (const QString& line : help) {
        if (!line.startsWith(QLatin1String("Usage: "))) continue;
        const QString usage = line.mid(7);
        const qsizetype space = usage.indexOf(u' ');
        page << QStringLiteral(".B ") + Roff(usage.left(space));
        page << Roff(usage.mid(space + 1));
    }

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

    page << QStringLiteral(".SH HELP TEXT");
    page << QStringLiteral("What \\fBquorvel \\-h\\fR prints:");
    page << QStringLiteral(".PP");
    page << QStringLiteral(".nf");
    for (const QString& line : help) page << (line.trimmed().isEmpty() ? QString() : Roff(line));
    page << QStringLiteral(".fi");

    page << QStringLiteral(".SH OPTIONS");
    page << QStringLiteral("Every option the command line or a profile file accepts.");
    // Switches that the help names but the table does not: first-position commands.
    for (const HelpEntry& e : helpEntries) {
        if (e.forms.isEmpty() || inTable(e.forms.front().name)) continue;
        QStringList heads;
        for (const HelpForm& f : e.forms)
            heads << Bold(f.display) + (f.placeholder.isEmpty() ? QString() : QString(f.joiner) + Italic(f.placeholder));
        page << QStringLiteral(".TP") << heads.join(QLatin1String(", "));
        page << Roff(e.text) + QLatin1String(". Only as the first argument.");
    }
    for (size_t i = 0; i < table.size(); ++i) {
        const OptionRow& row = table[i];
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

    page << QStringLiteral(".SH EXIT STATUS");
    page << QStringLiteral("Always 0. A failure prints one line beginning with \\(lqError: \\(rq.");

    page << QStringLiteral(".SH REPORTING BUGS");
    page << Roff(QString::fromLatin1(SupportAddress)) + QLatin1String(", ") + Roff(QString::fromLatin1(WebAddress));
    page << QStringLiteral(".SH COPYRIGHT");
    QString notice = QString::fromUtf16(NoticeLine);
    page << Roff(notice).replace(QChar(0x00A9), QLatin1String("\\(co"));
    return page;
}

}  // namespace

int main(int argc, char** argv)
{
    const QStringList page = Page();
    QFile out;
    const bool toFile = argc > 1;
    if (toFile) out.setFileName(QFile::decodeName(argv[1]));
    if (toFile ? !out.open(QIODevice::WriteOnly | QIODevice::Truncate) : !out.open(stdout, QIODevice::WriteOnly)) {
        std::fprintf(stderr, "cannot write %s\n", toFile ? argv[1] : "stdout");
        return 1;
    }
    const QByteArray text = page.join(u'\n').toUtf8() + '\n';
    if (out.write(text) != text.size() || !out.flush()) {
        std::fprintf(stderr, "cannot write %s\n", toFile ? argv[1] : "stdout");
        return 1;
    }
    out.close();
    return 0;
}
