#pragma once
// Small helpers for tests that look at FreeImage pixels.

#include <FreeImage.h>

#include <memory>
#include <ostream>

namespace quorvel::test {

struct Unloader {
    void operator()(FIBITMAP* b) const { FreeImage_Unload(b); }
};
using Image = std::unique_ptr<FIBITMAP, Unloader>;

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

}  // namespace quorvel::test
