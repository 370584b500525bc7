#pragma once
// Path text: a compact outline notation. "M x y" moves to a point, "l dx dy"
// draws a line by a relative offset, "Z" closes the figure. The upper-case
// "L" (absolute line) and lower-case "m" (relative move) are read as well.
// Numbers are signed decimal integers; tokens are separated by white space.

#include <QPainterPath>
#include <QString>

namespace quorvel::draw {

// Appends the figures of `text` to `path`. False (and `path` unchanged) when
// the text is malformed: an unknown command, a missing or non-integer number.
bool ParsePathText(const QString& text, QPainterPath& path);

// Builds path text with single spaces between tokens.
class PathTextWriter {
public:
    PathTextWriter& MoveTo(int x, int y);
    PathTextWriter& LineBy(int dx, int dy);
    PathTextWriter& Close();
    const QString& Text() const { return text_; }

private:
    void Token(const QString& token);
    QString text_;
};

}  // namespace quorvel::draw
