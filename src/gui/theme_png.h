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

}  // namespace quorvel
