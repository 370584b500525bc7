#include "engine/drawing/frame.h"

#include "engine/freeimage/image_handoff.h"

#include "draw/canvas.h"
#include "draw/path_text.h"
#include "draw/png_memory.h"

#include <algorithm>
#include <cstdint>

namespace quorvel {

namespace {

// Settings colours keep red in the low byte; the canvas wants ARGB.
QRgb OpaqueColour(const QString& text)
{
    const uint32_t c = HexToColour(text);
    return qRgba(c & 0xff, (c >> 8) & 0xff, (c >> 16) & 0xff, 255);
}

void FillBand(draw::Canvas& canvas, QRgb colour, const draw::PathTextWriter& band)
{
    canvas.SetSourceColour(colour);
    if (canvas.AddPathText(band.Text())) canvas.FillPath();
}

// Frame widths far beyond any image change nothing that can be seen but would
// overflow the band arithmetic; past this they are cut. Images are at most
// 2^29 pixels wide, so every coordinate below stays inside int.
constexpr int64_t kFrameWidthLimit = int64_t{1} << 28;

int FrameWidth(int32_t value)
{
    return static_cast<int>(std::clamp<int64_t>(value, -kFrameWidthLimit, kFrameWidthLimit));
}

}  // namespace

ImagePtr DrawFrame(ImagePtr image, int width, int height, const AppSettings& s)
{
    if (s.doFrame == FrameNone || !image) return image;
    if (FreeImage_GetBPP(image.get()) != 24) image = WidenTo24Bits(std::move(image));
    if (!image) return image;
    if (s.doFrame != FrameSolid) return image;

    const int W = width;
    const int H = height;
    const int L = FrameWidth(s.solidLeft);
    const int R = FrameWidth(s.solidRight);
    const int T = FrameWidth(s.solidTop);
    const int B = FrameWidth(s.solidBottom);
    const QRgb left = OpaqueColour(s.solidLeftColor);
    const QRgb right = OpaqueColour(s.solidRightColor);
    const QRgb top = OpaqueColour(s.solidTopColor);
    const QRgb bottom = OpaqueColour(s.solidBottomColor);

    draw::Canvas frame(W, H);
    if (!frame.IsValid()) return image;

    // Corner rectangles fill the seams the antialiased diagonals leave.
    const struct { int x, y, w, h; QRgb colour; } corners[] = {
        {0, 0, L, T, top},
        {W - R, 0, R, T, right},
        {W - R, H - B, R, B, bottom},
        {0, H - B, L, B, left},
    };
    for (const auto& c : corners) {
        frame.SetSourceColour(c.colour);
        frame.AddRectangle(c.x, c.y, c.w, c.h);
        frame.FillPath();
    }

    // Mitred bands: each side's trapezium meets its neighbours on the corner diagonals.
    FillBand(frame, top, draw::PathTextWriter().MoveTo(0, 0).LineBy(W, 0).LineBy(-R, T).LineBy(-(W - L - R), 0).Close());
    FillBand(frame, right, draw::PathTextWriter().MoveTo(W, 0).LineBy(0, H).LineBy(-R, -B).LineBy(0, -(H - B - T)).Close());
    FillBand(frame, bottom, draw::PathTextWriter().MoveTo(W, H).LineBy(-W, 0).LineBy(L, -B).LineBy(W - L - R, 0).Close());
    FillBand(frame, left, draw::PathTextWriter().MoveTo(0, H).LineBy(0, -H).LineBy(L, T).LineBy(0, H - B - T).Close());

    draw::Canvas faded(W, H);
    if (!faded.IsValid()) return image;
    faded.DrawImage(frame.Image(), 0, 0, std::clamp(s.solidOpacity, 0, 255));

    const ImagePtr picture(draw::ToFreeImage(faded.Image()));
    if (!picture) return image;
    // A failed composite keeps the image as it was.
    if (FIBITMAP* composite = FreeImage_Composite(picture.get(), FALSE, nullptr, image.get()))
        ReplaceImage(image, composite);
    return image;
}

}  // namespace quorvel
