/*
 * Builds the output path and the temporary path of a file from the settings, its task and the
 * result so far. A path is the output folder, the subfolder if the settings keep it, and a name,
 * joined without adding a separator. ApplyNameMask makes the output name by walking NameMacros in
 * order and asking NameMacroValue for each macro the mask holds. The temporary name is the task's
 * own, or one from MakeUniqueName.
 */
#include "engine/host/naming.h"

#include "platform/clock_random.h"
#include "platform/files.h"

namespace quorvel {

namespace {

// Raises the first character and lowers the rest, so "my PHOTO" becomes "My photo"; empty text
// stays empty.
QString TitleCase(const QString& text)
{
    return text.left(1).toUpper() + text.mid(1).toLower();
}

QString BaseName(const QString& path)
{
    const QString name = FilePart(path);
    // Only the last dot counts: "a.tar.gz" gives "a.tar", and a name that starts with its only dot
    // gives an empty base.
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? name : name.left(dot);
}

QString Padded5(int32_t value)
{
    // The width of 5 is a minimum, so 42 becomes "00042"; the cut then keeps the leading digits of
    // a longer number, and 123456 becomes "12345".
    return QStringLiteral("%1").arg(value, 5, 10, QLatin1Char('0')).left(5);
}

}  // namespace

const QStringList& NameMacros()
{
    // The order matters: a value put in for one macro is searched again for the macros after it.
    static const QStringList macros{
        QStringLiteral("%filename%"), QStringLiteral("%filename[u]%"), QStringLiteral("%filename[l]%"),
        QStringLiteral("%filename[t]%"), QStringLiteral("%ext%"), QStringLiteral("%ext[u]%"),
        QStringLiteral("%ext[t]%"), QStringLiteral("%yyyy%"), QStringLiteral("%mm%"),
        QStringLiteral("%dd%"), QStringLiteral("%hh%"), QStringLiteral("%ii%"),
        QStringLiteral("%ss%"), QStringLiteral("%bpp%"), QStringLiteral("%width%"),
        QStringLiteral("%height%"), QStringLiteral("%rnd%"), QStringLiteral("%n%"),
    };
    return macros;
}

QString NameMacroValue(const ConversionTask& task, const ConversionResult& result, const QString& macro)
{
    const QString base = BaseName(task.input);
    if (macro == QLatin1String("%filename%")) return base;
    if (macro == QLatin1String("%filename[u]%")) return base.toUpper();
    if (macro == QLatin1String("%filename[l]%")) return base.toLower();
    if (macro == QLatin1String("%filename[t]%")) return TitleCase(base);
    if (macro == QLatin1String("%ext%")) return task.outputFormat;
    if (macro == QLatin1String("%ext[u]%")) return task.outputFormat.toUpper();
    if (macro == QLatin1String("%ext[t]%")) return TitleCase(task.outputFormat);
    // The clock is read anew for each macro.
    if (macro == QLatin1String("%yyyy%")) return LocalNow().toString(QStringLiteral("yyyy"));
    // Qt writes the month as MM and the minutes as mm, which is why %mm% is the month and %ii%
    // below the minutes.
    if (macro == QLatin1String("%mm%")) return LocalNow().toString(QStringLiteral("MM"));
    if (macro == QLatin1String("%dd%")) return LocalNow().toString(QStringLiteral("dd"));
    if (macro == QLatin1String("%hh%")) return LocalNow().toString(QStringLiteral("HH"));
    if (macro == QLatin1String("%ii%")) return LocalNow().toString(QStringLiteral("mm"));
    if (macro == QLatin1String("%ss%")) return LocalNow().toString(QStringLiteral("ss"));
    // A written depth of 0 means none is recorded yet, so the target depth stands in.
    if (macro == QLatin1String("%bpp%")) return QString::number(result.writtenBpp ? result.writtenBpp : result.targetBpp);
    if (macro == QLatin1String("%width%")) return QString::number(result.finalWidth);
    if (macro == QLatin1String("%height%")) return QString::number(result.finalHeight);
    if (macro == QLatin1String("%rnd%")) return Padded5(task.randomValue);
    if (macro == QLatin1String("%n%")) return Padded5(task.counter);
    return {};
}

QString ApplyNameMask(const AppSettings& s, const ConversionTask& task, const ConversionResult& result)
{
    // The mask is lowered before any value goes in, so its fixed text comes out in lower case
    // while the values keep theirs: "IMG_%FILENAME%" for Cat.png gives "img_Cat".
    QString text = s.filenameMask.toLower();
    if (text.isEmpty()) text = QStringLiteral("%filename%.%ext%");
    for (const QString& macro : NameMacros()) {
        // Values are only looked up (and the clock only read) for macros present.
        if (text.contains(macro, Qt::CaseInsensitive)) text.replace(macro, NameMacroValue(task, result, macro), Qt::CaseInsensitive);
    }
    return text;
}

QString BuildOutputPath(const AppSettings& s, const ConversionTask& task, const ConversionResult& result)
{
    return task.outputFolder + (s.keepSubfolders ? task.subfolder : QString()) + ApplyNameMask(s, task, result);
}

QString BuildOutputPath(const AppSettings& s, const ConversionTask& task)
{
    return BuildOutputPath(s, task, StartingResult(task));
}

QString MakeUniqueName(const QString& prefix, const QString& suffix)
{
    static const char16_t alphabet[] = u"abcdefghijklmnopqrstuvwxyz";
    QString letters;
    // The digits 0 to 9 become the letters a to j, so a time ending in 2051 ends in "cafb".
    for (QChar digit : QString::number(LocalSecondsSinceEpoch())) {
        if (digit.isDigit()) letters += QChar(alphabet[digit.unicode() - u'0']);
    }
    // Names made within one second share the letters above; these five make a clash unlikely.
    for (int i = 0; i < 5; ++i) letters += QChar(alphabet[RandomInRange(0, 25)]);
    return prefix + letters + suffix;
}

QString BuildTempPath(const AppSettings& s, const ConversionTask& task)
{
    // A temporary name brought by the task is used as it stands; only a generated one gets the
    // output format as its extension.
    return task.outputFolder + (s.keepSubfolders ? task.subfolder : QString()) +
           (task.tempName.isEmpty() ? MakeUniqueName(QStringLiteral("quorvel"), QString()) + u'.' + task.outputFormat
                                   : task.tempName);
}

}  // namespace quorvel
