#pragma once
// Theme pictures decoded with libpng, within a size cap.

#include <QByteArray>
#include <QImage>

namespace quorvel {

constexpr int kThemeImageMaxEdge = 512;

// A 32-bit ARGB picture, or a null image when the bytes are not a PNG, do not
// decode, or the header states an edge over `maxEdge` (then nothing past the
// header is decoded).
QImage DecodeThemePng(const QByteArray& bytes, int maxEdge = kThemeImageMaxEdge);

// Only a picture of exactly twice the size stands in on a 2x screen.
inline bool IsTwiceSize(const QImage& twice, const QImage& normal)
{
    return !twice.isNull() && !normal.isNull() && twice.size() == normal.size() * 2;
}

}  // namespace quorvel
