#pragma once
// Small helpers for tests that look at FreeImage pixels.

#include "engine/freeimage/image_handoff.h"

#include <FreeImage.h>
#include <QFile>
#include <QString>

#include <cstdint>

#include <memory>
#include <ostream>

namespace quorvel::test {

using Image = ImagePtr;

struct Rgb {
    int r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

inline RGBQUAD Quad(const Rgb& c, BYTE alpha = 255)
{
    return RGBQUAD{static_cast<BYTE>(c.b), static_cast<BYTE>(c.g), static_cast<BYTE>(c.r), alpha};
}

inline void PrintTo(const Rgb& c, std::ostream* os)
{
    *os << '(' << c.r << ',' << c.g << ',' << c.b << ')';
}

// A noisy RGB picture written as PNG: slow enough to convert that a stop
// request can land mid-run. The seed picks the noise.
inline QString WriteNoisyPng(const QString& path, int size, uint32_t seed)
{
    FIBITMAP* bmp = FreeImage_Allocate(size, size, 24);
    for (int y = 0; y < size; ++y) {
        BYTE* row = FreeImage_GetScanLine(bmp, y);
        for (int x = 0; x < size * 3; ++x) {
            seed = seed * 1103515245u + 12345u;
            row[x] = static_cast<BYTE>(seed >> 24);
        }
    }
    FreeImage_Save(FIF_PNG, bmp, QFile::encodeName(path).constData(), PNG_Z_BEST_SPEED);
    FreeImage_Unload(bmp);
    return path;
}

}  // namespace quorvel::test
