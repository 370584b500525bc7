// Writes the bash completion of quorvel or quorvel-batch from the option table,
// its keyword tables and the program's help, so it offers exactly what the
// program accepts.
//
// Usage: quorvel_completion_gen quorvel|quorvel-batch [out-file]   (stdout without a file)

#include "batch/batch.h"
#include "cli/command_line.h"
#include "cli/option_table.h"
#include "settings/format_lists.h"
#include "settings/keywords.h"
#include "help_entries.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cstdio>

namespace {

using namespace quorvel;

// What follows an option: a file, a folder, one of some words, or anything.
enum class Takes { Nothing, File, Folder, Words, Anything };

// Both lists are ready for Script() to paste in: the options are joined by spaces into one word
// list, the cases go into the function body as whole lines.
struct Completion {
    QStringList options;  // as offered; those ending in "=" take their value after it
    QStringList cases;    // bash case arms for the value of an option
};

// Puts a word in single quotes so that bash reads it literally. A quote inside closes the string,
// adds an escaped quote and opens it again: it's becomes 'it'\''s'.
QString Shell(const QString& word)
{
    QString quoted = word;
    quoted.replace(u'\'', QLatin1String("'\\''"));
    return u'\'' + quoted + u'\'';
}

// Words is filled for Conversion and Keyword rows and left alone for the rest. The Keyword case
// appends, so the caller must pass an empty list.
Takes ValueOf(const OptionRow& row, QStringList& words)
{
    switch (row.kind) {
    case OptionKind::Input:
    case OptionKind::Profile: return Takes::File;
    case OptionKind::Output: return Takes::Folder;
    case OptionKind::Conversion: words = SupportedOutputFormats(); return Takes::Words;
    case OptionKind::Keyword:
        // The arm compares against the typed word in lower case, so the keywords must be lower
        // case too. Lowering can make two spellings equal, hence the duplicates are removed
        // afterwards.
        for (const QString& w : KeywordsOf(row.keywordTable)) words << w.toLower();
        words.removeDuplicates();
        return Takes::Words;
    default: return row.rule == ValueRule::None ? Takes::Nothing : Takes::Anything;
    }
}

// Builds one bash case arm, for example "-c) COMPREPLY=(...); return ;;". The name must come in
// lower case because the generated case statement lowers the typed option. Nothing and Anything
// give an empty string, which the caller must drop, or a blank line lands among the arms.
QString Arm(const QString& name, Takes takes, const QStringList& words)
{
    switch (takes) {
    case Takes::File: return QStringLiteral("        %1) _quorvel_files; return ;;").arg(name);
    case Takes::Folder: return QStringLiteral("        %1) _quorvel_folders; return ;;").arg(name);
    case Takes::Words:
        return QStringLiteral("        %1) COMPREPLY=($(compgen -W %2 -- \"${cur,,}\")); return ;;").arg(name, Shell(words.join(u' ')));
    default: return {};  // free values: nothing to offer
    }
}

Completion Collect(bool batch)
{
    Completion c;
    QStringList shortArms, longArms;
    for (const OptionRow& row : OptionTable()) {
        // A row that counts only in a profile file is ignored on the command line, so it is not
        // offered there.
        if (row.scope == OptionScope::Profile) continue;
        const QString name = QString::fromLatin1(row.name).toLower();
        if (row.kind == OptionKind::Window) {
            // The window's file is the next word, as after "-i".
            if (batch) continue;
            c.options << name;
            // A File arm is not empty, so the test used for the other rows is not needed here.
            shortArms << Arm(name, Takes::File, {});
            continue;
        }
        QStringList words;
        const Takes takes = ValueOf(row, words);
        const bool shortForm = !name.startsWith(QLatin1String("--"));
        if (takes == Takes::Nothing) {
            c.options << name;
            continue;
        }
        if (shortForm) {
            c.options << name;
            if (const QString arm = Arm(name, takes, words); !arm.isEmpty()) shortArms << arm;
        } else {
            // The "=" stays part of the offered word. Script() looks for it at the end of the
            // first candidate to keep bash from adding a space before the value.
            c.options << name + u'=';
            if (const QString arm = Arm(name, takes, words); !arm.isEmpty()) longArms << arm;
        }
    }
    // Switches only the help names (help, version; the batch's own).
    const QStringList help = batch ? BatchHelpLines(QStringLiteral("quorvel-batch")) : HelpLines(QStringLiteral("quorvel"));
    // Runs after the table so that it adds just what is still missing. The help's "--input=FILE"
    // has the display "--input"; if the table already gave "--input=", the second test finds it
    // and no bare duplicate is added.
    for (const HelpEntry& e : HelpOptionEntries(help))
        for (const HelpForm& f : e.forms) {
            const QString name = f.display.toLower();
            if (!c.options.contains(name) && !c.options.contains(name + u'=') && name != QLatin1String("-?")) c.options << name;
        }
    // These arms look at the previous word and return on a match. Without a match the script goes
    // on to the "=" case and then to the option names.
    c.cases << QStringLiteral("    # The value of \"-x VALUE\"") << QStringLiteral("    case ${prev,,} in") << shortArms
            << QStringLiteral("    esac");
    // The "return" after the inner esac also covers options without an arm: after "--width="
    // nothing is offered, rather than option names.
    c.cases << QStringLiteral("    # The value of \"--option=VALUE\": bash splits the word at \"=\"") << QStringLiteral("    if [[ -n $opt ]]; then")
            << QStringLiteral("        case ${opt,,} in") << longArms << QStringLiteral("        esac") << QStringLiteral("        return")
            << QStringLiteral("    fi");
    return c;
}

QStringList Script(const QString& program)
{
    const bool batch = program == QLatin1String("quorvel-batch");
    const Completion c = Collect(batch);
    // The function name is the program name with an underscore in front and dashes replaced:
    // quorvel-batch gives _quorvel_batch. The two helpers below have the same names and bodies in
    // both scripts, so loading both does no harm.
    QString function = u'_' + program;
    function.replace(u'-', u'_');
    QStringList s;
    s << QStringLiteral("# bash completion for %1; generated from its option table.").arg(program);
    s << QString();
    s << QStringLiteral("_quorvel_files()");
    s << QStringLiteral("{");
    s << QStringLiteral("    compopt -o filenames 2>/dev/null");
    // The pattern after -X removes what it matches, and "!" turns it round, so names ending in
    // .png in either letter case remain. Folders are listed separately so that the user can
    // descend into them.
    s << QStringLiteral("    COMPREPLY=($(compgen -d -- \"$cur\") $(compgen -f -X '!*.[Pp][Nn][Gg]' -- \"$cur\"))");
    s << QStringLiteral("}");
    s << QString();
    s << QStringLiteral("_quorvel_folders()");
    s << QStringLiteral("{");
    s << QStringLiteral("    compopt -o filenames 2>/dev/null");
    s << QStringLiteral("    COMPREPLY=($(compgen -d -- \"$cur\"))");
    s << QStringLiteral("}");
    s << QString();
    s << function + QStringLiteral("()");
    s << QStringLiteral("{");
    // With "=" as a word break, "--width=5" arrives as "--width", "=" and "5". If the cursor is
    // right after "=", the option is the previous word and the value is empty; otherwise it is two
    // words back, and the COMP_CWORD test keeps that index from going below zero.
    s << QStringLiteral("    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]} opt=");
    s << QStringLiteral("    if [[ $cur == = ]]; then");
    s << QStringLiteral("        opt=$prev cur=");
    s << QStringLiteral("    elif [[ $prev == = ]] && ((COMP_CWORD >= 2)); then");
    s << QStringLiteral("        opt=${COMP_WORDS[COMP_CWORD-2]}");
    s << QStringLiteral("    fi");
    // Must come before the option list, so that a word after "-i" completes as a file even when it
    // begins with a dash.
    s << c.cases;
    s << QStringLiteral("    if [[ $cur == -* ]]; then");
    s << QStringLiteral("        COMPREPLY=($(compgen -W %1 -- \"$cur\"))").arg(Shell(c.options.join(u' ')));
    s << QStringLiteral("        [[ ${COMPREPLY[0]} == *= ]] && compopt -o nospace 2>/dev/null");
    s << QStringLiteral("        return");
    s << QStringLiteral("    fi");
    // The converter takes its file only after -i; the batch takes names anywhere.
    if (batch) s << QStringLiteral("    _quorvel_files");
    s << QStringLiteral("}");
    s << QStringLiteral("complete -F %1 %2").arg(function, program);
    return s;
}

}  // namespace

int main(int argc, char** argv)
{
    const QString program = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    // The name goes unquoted into the function name and the "complete" line, so anything but the
    // two known programs ends here with status 2.
    if (program != QLatin1String("quorvel") && program != QLatin1String("quorvel-batch")) {
        std::fprintf(stderr, "usage: %s quorvel|quorvel-batch [out-file]\n", argv[0]);
        return 2;
    }
    const QByteArray text = Script(program).join(u'\n').toUtf8() + '\n';
    QFile out;
    const bool toFile = argc > 2;
    if (toFile) {
        out.setFileName(QFile::decodeName(argv[2]));
        // Creates missing parent folders first. The result is not looked at, since a folder that
        // could not be made shows up as a failed open below.
        QDir().mkpath(QFileInfo(out.fileName()).absolutePath());
    }
    // The tests run from left to right and stop at the first failure. The flush belongs to them
    // because QFile buffers: a full disk may show only when the buffer is written out.
    if ((toFile ? !out.open(QIODevice::WriteOnly | QIODevice::Truncate) : !out.open(stdout, QIODevice::WriteOnly)) ||
        out.write(text) != text.size() || !out.flush()) {
        std::fprintf(stderr, "cannot write %s\n", toFile ? argv[2] : "stdout");
        return 1;
    }
    return 0;
}
