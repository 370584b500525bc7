/*
 * Reduces extension text to plain letters and digits, and joins web and mail addresses from shared
 * constants and fixed parts.
 */
#include "gui/web_targets.h"

#include "core/identity.h"


namespace quorvel {

QString CleanExtensionText(const QString& text)
{
    // The cut comes before the filter, so dropped characters count towards the 12: "a-b-c-d-e-f-g"
    // ends as "abcdef".
    const QString head = text.toLower().left(12);
    QString kept;
    for (QChar c : head) {
        const char16_t u = c.unicode();
        if ((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9')) kept += c;
    }
    return kept;
}

QString ConverterSearchUrl(const QString& from, const QString& to)
{
    return QString::fromLatin1(WebAddress) + QStringLiteral("find/") + from + QLatin1Char('-') + to + QLatin1Char('/');
}

QString UninstallPageUrl()
{
    return QString::fromLatin1(WebAddress) + QStringLiteral("quorvel/uninstall.html");
}

QString SupportMailUrl()
{
    return QStringLiteral("mailto:") + QLatin1String(SupportAddress);
}

}  // namespace quorvel
