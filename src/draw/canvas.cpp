/*
 * Draws text, outlines and pictures into one ARGB32 image that the canvas owns. Raster calls write
 * pixels directly, while vector calls go through a QPainter that blends over what is there.
 * Figures collect in a pending path until FillPath paints them, using the source colour set at
 * that moment. On an invalid canvas the drawing calls do nothing.
 */
#include "draw/canvas.h"

#include "draw/path_text.h"

#include <QFontMetrics>
#include <QImageReader>
#include <QPainter>
#include <algorithm>

namespace quorvel::draw {

// The weights add up to 256, so the shift keeps the result in 0..255: white stays 255, pure red
// gives 77 * 255 >> 8 = 76.
QRgb GreyPixel(QRgb pixel)
{
    const int grey = (77 * qRed(pixel) + 150 * qGreen(pixel) + 29 * qBlue(pixel)) >> 8;
    return qRgba(grey, grey, grey, qAlpha(pixel));
}

TextExtent MeasureTextLine(const QFont& font, const QString& line)
{
    if (line.isEmpty()) return {};
    const QFontMetrics metrics(font);
    return {metrics.horizontalAdvance(line), metrics.height()};
}

QImage LoadPicture(const QString& path)
{
    QImageReader reader(path);
    // Orientation tags would change the picture's size behind the caller's back.
    reader.setAutoTransform(false);
    return reader.read();
}

QImage LoadPicture(QIODevice* device)
{
    QImageReader reader(device);
    reader.setAutoTransform(false);
    return reader.read();
}

Canvas::Canvas(int width, int height, QRgb background)
{
    // Leaves image_ null, which is what IsValid reports and the drawing methods test.
    if (width <= 0 || height <= 0) return;
    image_ = QImage(width, height, QImage::Format_ARGB32);
    if (!image_.isNull()) image_.fill(background);
}

void Canvas::Fill(QRgb colour)
{
    if (IsValid()) image_.fill(colour);
}

void Canvas::DrawTextLine(const QString& line, int x, int y, const QFont& font, QRgb front)
{
    if (!IsValid() || line.isEmpty()) return;
    // Glyphs are rendered as a two-level mask first, so the colour and alpha
    // land in the picture unblended. The mask covers the line only, with a
    // margin for glyphs that reach past their advance, never the whole picture.
    QFont crisp(font);
    crisp.setStyleStrategy(QFont::NoAntialias);
    const QFontMetrics metrics(crisp);
    const qint64 margin = 2 * std::max(metrics.height(), 16);
    // The sums are 64-bit because x or y near the int limits would overflow with the margin added.
    // The rectangle is then clipped to the picture; a line wholly outside it leaves left >= right
    // or top >= bottom and draws nothing.
    const qint64 left = std::max<qint64>(0, qint64{x} - margin);
    const qint64 top = std::max<qint64>(0, qint64{y} - margin);
    const qint64 right = std::min<qint64>(image_.width(), qint64{x} + metrics.horizontalAdvance(line) + margin);
    const qint64 bottom = std::min<qint64>(image_.height(), qint64{y} + metrics.height() + margin);
    if (left >= right || top >= bottom) return;

    QImage mask(static_cast<int>(right - left), static_cast<int>(bottom - top), QImage::Format_ARGB32_Premultiplied);
    if (mask.isNull()) return;
    mask.fill(Qt::transparent);
    {
        // The block ends the painter before the mask's pixels are read below.
        QPainter painter(&mask);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setRenderHint(QPainter::TextAntialiasing, false);
        painter.setFont(crisp);
        painter.setPen(Qt::white);
        // drawText wants the baseline, hence the ascent, in mask coordinates: with x = 100 and a
        // margin of 40, left is 60 and the text starts at 40.
        painter.drawText(QPointF(static_cast<qreal>(qint64{x} - left), static_cast<qreal>(qint64{y} - top + metrics.ascent())), line);
    }
    for (int row = 0; row < mask.height(); ++row) {
        const QRgb* in = reinterpret_cast<const QRgb*>(mask.constScanLine(row));
        QRgb* out = reinterpret_cast<QRgb*>(image_.scanLine(static_cast<int>(top) + row)) + left;
        for (int col = 0; col < mask.width(); ++col) {
            // Pixels under half coverage leave the picture as it was, so no edge takes a mixed
            // colour.
            if (qAlpha(in[col]) >= 128) out[col] = front;
        }
    }
}

void Canvas::AddRectangle(int x, int y, int width, int height)
{
    path_.addRect(x, y, width, height);
}

bool Canvas::AddPathText(const QString& text)
{
    return ParsePathText(text, path_);
}

void Canvas::FillPath()
{
    if (IsValid() && !path_.isEmpty()) {
        QPainter painter(&image_);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.fillPath(path_, QColor::fromRgba(source_));
    }
    // The path is dropped even when nothing could be painted, so old figures never join the next
    // fill.
    path_ = QPainterPath();
}

void Canvas::ShowText(const QString& line, int x, int y, const QFont& font)
{
    if (!IsValid() || line.isEmpty()) return;
    QFont smooth(font);
    smooth.setStyleStrategy(QFont::PreferAntialias);
    QPainter painter(&image_);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setFont(smooth);
    painter.setPen(QColor::fromRgba(source_));
    painter.drawText(x, y + QFontMetrics(smooth).ascent(), line);
}

void Canvas::DrawImage(const QImage& picture, int x, int y, int alpha, PixelFilter filter)
{
    if (!IsValid() || picture.isNull()) return;
    QImage source = picture;
    if (filter) {
        // The filter expects non-premultiplied ARGB, whatever format the picture came in. Writing
        // through scanLine detaches shared data, so the caller's picture keeps its pixels.
        source = picture.convertToFormat(QImage::Format_ARGB32);
        if (source.isNull()) return;
        for (int row = 0; row < source.height(); ++row) {
            QRgb* line = reinterpret_cast<QRgb*>(source.scanLine(row));
            for (int col = 0; col < source.width(); ++col) line[col] = filter(line[col]);
        }
    }
    QPainter painter(&image_);
    // Alpha outside 0..255 is clamped; 128 gives an opacity of about 0.5.
    painter.setOpacity(std::clamp(alpha, 0, 255) / 255.0);
    painter.drawImage(x, y, source);
}

}  // namespace quorvel::draw
