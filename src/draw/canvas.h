#pragma once
// The 2D drawing facility: a 32-bit picture with transparency and the small set
// of raster and vector operations the frame and the watermark need.
// Works on plain values only. Everything here is safe on any thread; text needs
// a QGuiApplication to exist (fonts come from the platform's font database).

#include <QFont>
#include <QIODevice>
#include <QImage>
#include <QPainterPath>
#include <QString>

namespace quorvel::draw {

// Maps one non-premultiplied ARGB pixel to another.
using PixelFilter = QRgb (*)(QRgb);

// grey = (77 red + 150 green + 29 blue) >> 8; alpha kept.
QRgb GreyPixel(QRgb pixel);

struct TextExtent {
    int width = 0;
    int height = 0;
};

// Advance width and line height of one line of text; an empty line is 0 x 0.
TextExtent MeasureTextLine(const QFont& font, const QString& line);

// A picture file in any format the image readers know (PNG, JPEG, BMP, GIF, ...);
// a null image when it cannot be read.
QImage LoadPicture(const QString& path);
// The same from an open file.
QImage LoadPicture(QIODevice* device);

// QImage::Format_ARGB32 (not premultiplied), so alpha values are kept exactly.
class Canvas {
public:
    // `background` is written as is; 0 is fully transparent. A size that cannot
    // be allocated (or is not positive) gives an invalid canvas.
    Canvas(int width, int height, QRgb background = 0);

    bool IsValid() const { return !image_.isNull(); }
    int Width() const { return image_.width(); }
    int Height() const { return image_.height(); }
    const QImage& Image() const { return image_; }

    // Raster: colour and alpha go straight into the pixels, nothing is blended.
    void Fill(QRgb colour);
    // One line, not antialiased, its top-left at (x, y); every pixel of a glyph
    // becomes `front` exactly.
    void DrawTextLine(const QString& line, int x, int y, const QFont& font, QRgb front);

    // Vector: antialiased and blended over what is there.
    void SetSourceColour(QRgb colour) { source_ = colour; }
    void AddRectangle(int x, int y, int width, int height);
    bool AddPathText(const QString& text);  // false: malformed, path unchanged
    void FillPath();                        // fills in the source colour, then clears the path
    // One antialiased line in the source colour, its top-left at (x, y).
    void ShowText(const QString& line, int x, int y, const QFont& font);

    // `picture` with its top-left at (x, y), at constant alpha 0..255, optionally
    // through a per-pixel filter applied before the alpha.
    void DrawImage(const QImage& picture, int x, int y, int alpha, PixelFilter filter = nullptr);

private:
    QImage image_;
    QRgb source_ = 0xff000000;
    QPainterPath path_;
};

}  // namespace quorvel::draw
