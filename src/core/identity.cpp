/*
 * Turns the numeric version code into dotted text and appends it to the product name.
 */
#include "core/identity.h"

namespace quorvel {

QString FormatVersionText(int code)
{
    // 345 becomes 3.45, then 3.4.5; 340 becomes 3.4.0 and is cut to 3.4.
    QString text = QString::number(code);
    if (text.size() >= 1) text.insert(1, u'.');
    if (text.size() >= 3) text.insert(3, u'.');
    if (text.endsWith(u'0')) text = text.left(3);
    return text;
}

QString BuildTitleText()
{
    return QString::fromUtf8(ProductName) + u' ' + FormatVersionText(VersionCode);
}

}  // namespace quorvel
