/*
 * Turns the raw bytes of a theme's configuration into text, looks up single values in it, and
 * builds archive entry names from those values. Each lookup searches the text afresh, so nothing
 * is parsed ahead or kept between calls.
 */
#include "gui/theme_config.h"

namespace quorvel {

namespace {

QString StripBoth(QString s, QChar c)
{
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && s[begin] == c) ++begin;
    while (end > begin && s[end - 1] == c) --end;
    return s.mid(begin, end - begin);
}

}  // namespace

QString ThemeConfigText(const QByteArray& bytes)
{
    const qsizetype zero = bytes.indexOf('\0');
    return QString::fromLatin1(zero < 0 ? bytes : bytes.left(zero));
}

QString ThemeConfigValue(const QString& text, const QString& section, const QString& key)
{
    const qsizetype a = text.indexOf(u'[' + section + u']', 0, Qt::CaseInsensitive);
    if (a < 0) return {};
    qsizetype e = text.indexOf(u'[', a + 1);
    if (e < 0) e = text.size();
    const qsizetype b = text.indexOf(QStringLiteral("\r\n") + key, a, Qt::CaseInsensitive);
    if (!(a < b && b < e)) return {};
    // b points at the CR LF in front of the key, so searching from b + 1 finds the one that ends
    // the line. A last line without CR LF gives no value.
    const qsizetype c = text.indexOf(QStringLiteral("\r\n"), b + 1);
    const QString line = c < 0 ? QString() : text.mid(b, c - b);
    const qsizetype first = line.indexOf(u'=');
    if (first < 0) return {};
    const qsizetype second = line.indexOf(u'=', first + 1);
    QString value = line.mid(first + 1, second < 0 ? -1 : second - first - 1);
    // One pass per character, in this order: a space then a tab before "x" both go, but a tab then
    // a space leave the space.
    value = StripBoth(value, u' ');
    value = StripBoth(value, u'\t');
    value = StripBoth(value, u'\r');
    value = StripBoth(value, u'\n');
    return value;
}

QString ThemeImageEntryName(const QString& value, int pixels)
{
    if (value.contains(QStringLiteral(".png"), Qt::CaseInsensitive)) return value;
    return value + u'_' + QString::number(pixels) + QStringLiteral(".png");
}

bool IsThemeId(const QString& id)
{
    return !id.isEmpty() && !id.contains(u'/') && !id.contains(QStringLiteral("..")) &&
           !id.contains(QChar(u'\0'));
}

}  // namespace quorvel
