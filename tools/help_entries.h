#pragma once
// The option lines of a help text ("  -i FILE, --input=FILE     Set input file"),
// read back into their forms, for the tools that write the man pages and the
// shell completion from the help.

#include <QList>
#include <QString>
#include <QStringList>

namespace quorvel {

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
inline QList<HelpEntry> HelpOptionEntries(const QStringList& help)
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

}  // namespace quorvel
