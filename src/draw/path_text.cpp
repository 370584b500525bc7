/*
 * Reads outline commands token by token into a painter path, and writes such text through a
 * chainable builder. The writer emits only M, l and Z, all of which the parser accepts.
 */
#include "draw/path_text.h"

#include <QRegularExpression>
#include <QStringList>

namespace quorvel::draw {

bool ParsePathText(const QString& text, QPainterPath& path)
{
    const QStringList tokens = text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    // Work goes into a copy that replaces the caller's path only at the end, so a failure midway
    // leaves no partial figure. Starting from the existing path also lets a leading relative
    // command continue from its current position.
    QPainterPath built = path;
    qsizetype at = 0;
    auto number = [&](int& value) {
        if (at >= tokens.size()) return false;
        bool ok = false;
        value = tokens[at++].toInt(&ok, 10);
        return ok;
    };
    while (at < tokens.size()) {
        const QString command = tokens[at++];
        if (command == QLatin1String("Z") || command == QLatin1String("z")) {
            built.closeSubpath();
            continue;
        }
        int a = 0;
        int b = 0;
        if (!number(a) || !number(b)) return false;
        // Taken before the command moves it: after "M 10 20", "l 5 -3" draws to (15, 17).
        const QPointF here = built.currentPosition();
        if (command == QLatin1String("M")) {
            built.moveTo(a, b);
        } else if (command == QLatin1String("m")) {
            built.moveTo(here.x() + a, here.y() + b);
        } else if (command == QLatin1String("L")) {
            built.lineTo(a, b);
        } else if (command == QLatin1String("l")) {
            built.lineTo(here.x() + a, here.y() + b);
        } else {
            return false;
        }
    }
    path = built;
    return true;
}

PathTextWriter& PathTextWriter::MoveTo(int x, int y)
{
    Token(QStringLiteral("M"));
    Token(QString::number(x));
    Token(QString::number(y));
    return *this;
}

PathTextWriter& PathTextWriter::LineBy(int dx, int dy)
{
    Token(QStringLiteral("l"));
    Token(QString::number(dx));
    Token(QString::number(dy));
    return *this;
}

PathTextWriter& PathTextWriter::Close()
{
    Token(QStringLiteral("Z"));
    return *this;
}

void PathTextWriter::Token(const QString& token)
{
    // No space before the first token: MoveTo(1, 2), LineBy(3, 0) and Close() give "M 1 2 l 3 0
    // Z".
    if (!text_.isEmpty()) text_ += u' ';
    text_ += token;
}

}  // namespace quorvel::draw
