#include "engine/drawing/watermark.h"

#include "engine/freeimage/image_handoff.h"

#include "core/font_faces.h"
#include "draw/canvas.h"
#include "draw/drawing_thread.h"
#include "draw/png_memory.h"
#include "engine/host/limits.h"
#include "engine/host/naming.h"
#include "platform/files.h"

#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QSize>
#include <QStringList>

#include <algorithm>
#include <climits>
#include <clocale>
#include <cstdint>
#include <cmath>
#include <string>
#include <vector>

namespace quorvel {

namespace {

// The loaded font is kept as its description. Each thread that draws builds its
// own QFont from it, so no QFont (and no font engine) is shared between threads.
struct WatermarkFontState {
    bool loaded = false;
    QString family;
    int pixelSize = 0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
};

WatermarkFontState fontState;

// The application this module started, if any. Deliberately a plain pointer:
// it is deleted by ReleaseWatermarkFont on the main thread, never by static destruction.
QGuiApplication* ownedApplication = nullptr;

// QGuiApplication keeps references to argc and argv and edits them.
int appArgc = 0;
char appArg0[] = "quorvel";
char appArg1[] = "-platform";
char appArg2[] = "offscreen";
char* appArgv[] = {appArg0, appArg1, appArg2, nullptr};

bool EnsureGuiApplication()
{
    if (QCoreApplication::instance()) return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
    // The console has no display: the command-line argument outranks QT_QPA_PLATFORM.
    appArgc = 3;
    appArgv[0] = appArg0;
    appArgv[1] = appArg1;
    appArgv[2] = appArg2;
    appArgv[3] = nullptr;
    // Qt adopts the user's locale for the C library; the rest of the program
    // (the image libraries' number parsing among it) keeps the one it started with.
    const std::string savedLocale = std::setlocale(LC_ALL, nullptr);
    ownedApplication = new QGuiApplication(appArgc, appArgv);
    std::setlocale(LC_ALL, savedLocale.c_str());
    return true;
}

void DropOwnedApplication()
{
    // With a pool thread that never started, the application's destructor
    // would wait for it for ever; the process is ending, so it is left.
    if (draw::DrawingThreadsFailed()) return;
    delete ownedApplication;
    ownedApplication = nullptr;
}

// "Font Size" is in points; Windows draws them at 96 dots per inch.
int PointsToPixels(int points)
{
    return static_cast<int>(std::lround(points * 96.0 / 72.0));
}

QFont MakeFont(const WatermarkFontState& state)
{
    QFont font(state.family);
    font.setPixelSize(state.pixelSize);
    font.setBold(state.bold);
    font.setItalic(state.italic);
    font.setUnderline(state.underline);
    font.setStrikeOut(state.strikeOut);
    return font;
}

// Qt always finds some font. A face counts as resolved when it is installed, or
// when fontconfig maps it to a font of its own (Arial -> Liberation Sans), but not
// when it only lands on the default font of a generic family.
bool FaceResolves(const QFont& font, const QString& face)
{
    if (QFontDatabase::families().contains(face, Qt::CaseInsensitive)) return true;
    const QString used = QFontInfo(font).family();
    if (used.isEmpty()) return false;
    if (used.compare(face, Qt::CaseInsensitive) == 0) return true;
    static const char* const fallbacks[] = {"sans-serif", "serif", "monospace", "cursive", "fantasy",
                                            "quorvel-no-such-face-7f3a"};
    for (const char* generic : fallbacks) {
        QFont probe(font);
        probe.setFamily(QString::fromLatin1(generic));
        if (QFontInfo(probe).family().compare(used, Qt::CaseInsensitive) == 0) return false;
    }
    return true;
}

QRgb SettingColour(const QString& text, int alpha)
{
    const uint32_t c = HexToColour(text);
    return qRgba(c & 0xff, (c >> 8) & 0xff, (c >> 16) & 0xff, std::clamp(alpha, 0, 255));
}

// Position, offsets, boundary and rotation of the watermark kind in use.
struct Layout {
    int boundary = 0;
    int position = 0;
    int xOffset = 0;
    int yOffset = 0;
    int rotation = 0;
};

Layout ActiveLayout(const AppSettings& s)
{
    if (s.doWatermark == WatermarkPicture) {
        return {s.imageBoundary, s.imagePosition, s.imageXOffset, s.imageYOffset, s.wmImageRotation};
    }
    return {s.textBoundary, s.textPosition, s.textXOffset, s.textYOffset, s.textRotation};
}

bool InsideFrame(const AppSettings& s, const Layout& layout)
{
    return s.doFrame != FrameNone && layout.boundary == BoundFrame;
}

// Geometry is worked out in 64 bits: settings may hold any 32-bit value, and
// sums and differences of them must not overflow.
struct Area {
    int64_t width = 0;
    int64_t height = 0;
};

Area UsableArea(int64_t width, int64_t height, const AppSettings& s, const Layout& layout)
{
    if (!InsideFrame(s, layout)) return {width, height};
    return {width - s.solidLeft - s.solidRight, height - s.solidTop - s.solidBottom};
}

struct Spot {
    int64_t x = 0;
    int64_t y = 0;
};

Spot Place(int64_t width, int64_t height, int64_t wmWidth, int64_t wmHeight, const AppSettings& s)
{
    const Layout layout = ActiveLayout(s);
    const Area area = UsableArea(width, height, s, layout);
    const int64_t left = layout.xOffset;
    const int64_t centreX = (area.width - wmWidth) / 2;
    const int64_t right = area.width - wmWidth - layout.xOffset;
    const int64_t top = layout.yOffset;
    const int64_t middle = (area.height - wmHeight) / 2;
    const int64_t bottom = area.height - wmHeight - layout.yOffset;
    Spot at;
    switch (layout.position) {
    case PlaceTopLeft: at = {left, top}; break;
    case PlaceTopCentre: at = {centreX, top}; break;
    case PlaceTopRight: at = {right, top}; break;
    case PlaceMiddleLeft: at = {left, middle}; break;
    case PlaceMiddleCentre: at = {centreX, middle}; break;
    case PlaceMiddleRight: at = {right, middle}; break;
    case PlaceBottomLeft: at = {left, bottom}; break;
    case PlaceBottomCentre: at = {centreX, bottom}; break;
    case PlaceBottomRight: at = {right, bottom}; break;
    default: at = {0, 0}; break;
    }
    if (InsideFrame(s, layout)) {
        at.x += s.solidLeft;
        at.y += s.solidTop;
    }
    return at;
}

int ClampToInt(int64_t v)
{
    return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX));
}

// Size of the picture that is left after the cut to fit the usable area.
Area CutToFit(int64_t markWidth, int64_t markHeight, const Area& area, const Layout& layout)
{
    Area kept{markWidth, markHeight};
    if (markWidth + layout.xOffset > area.width) kept.width = area.width - layout.xOffset;
    if (markHeight + layout.yOffset > area.height) kept.height = area.height - layout.yOffset;
    return kept;
}

// A watermark is pasted only when it lies wholly inside the image.
bool FitsImage(const Spot& at, const Area& mark, int64_t width, int64_t height)
{
    return mark.width > 0 && mark.height > 0 && at.x >= 0 && at.y >= 0 && at.x + mark.width <= width &&
           at.y + mark.height <= height;
}

// The text box: lines, their widths and where each is drawn.
struct TextBox {
    QStringList lines;
    std::vector<int64_t> x;
    std::vector<int64_t> y;
    std::vector<int64_t> widths;
    int64_t lineHeight = 0;
    int64_t width = 0;
    int64_t height = 0;
};

TextBox MeasureTextBox(const AppSettings& s,
                       const ConversionTask& task, const ConversionResult& result, const QFont& font)
{
    static const QString eol = QStringLiteral("%eol%");
    QString text = ExpandWatermarkText(s, task, result);
    TextBox box;
    if (text.contains(eol, Qt::CaseInsensitive)) {
        text.replace(eol, eol, Qt::CaseInsensitive);
        box.lines = text.split(eol);
    } else {
        box.lines << text;
    }

    std::vector<int64_t> widths;
    widths.reserve(static_cast<size_t>(box.lines.size()));
    int64_t textWidth = 0;
    int64_t lineHeight = 0;
    for (const QString& line : box.lines) {
        const draw::TextExtent extent = draw::MeasureTextLine(font, line);
        widths.push_back(extent.width);
        textWidth = std::max<int64_t>(textWidth, extent.width);
        lineHeight = std::max<int64_t>(lineHeight, extent.height);
    }
    const bool several = box.lines.size() > 1;
    int64_t lineStep = 0;
    int64_t textHeight = lineHeight;
    if (several) {
        textWidth = std::max<int64_t>(textWidth, 10);
        lineHeight = std::max<int64_t>(lineHeight, 10);
        lineStep = lineHeight + s.fontLeading;
        textHeight = lineHeight + static_cast<int64_t>(box.lines.size() - 1) * lineStep;
    }
    const int64_t padding = s.textPadding;
    box.width = textWidth + 2 * padding;
    box.height = textHeight + 2 * padding;
    for (qsizetype i = 0; i < box.lines.size(); ++i) {
        int64_t x = padding;
        if (several) {
            switch (s.textAlignment) {
            case AlignTextCentre: x = static_cast<int64_t>(std::llround(static_cast<double>(box.width - widths[i]) / 2.0)); break;
            case AlignTextRight: x = box.width - widths[i] - padding; break;
            default: break;
            }
        }
        box.x.push_back(x);
        box.y.push_back(padding + i * lineStep);
    }
    box.widths = std::move(widths);
    box.lineHeight = lineHeight;
    return box;
}

// Paints the top-left `kept` part of the box (all of it when it is no smaller):
// nothing outside what is kept is ever allocated or drawn.
FIBITMAP* PaintTextBox(const TextBox& box, const Area& kept, const AppSettings& s, const QFont& font)
{
    const int64_t width = std::min(box.width, kept.width);
    const int64_t height = std::min(box.height, kept.height);
    if (width <= 0 || height <= 0 || TextureTooLarge(static_cast<uint64_t>(width), static_cast<uint64_t>(height)))
        return nullptr;
    const QRgb front = SettingColour(s.fontColor, s.textOpacity);
    const QRgb back = SettingColour(s.backColor, s.backOpacity);
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    // Lines wholly outside the painted part are not drawn at all; the margin
    // covers glyphs that reach beyond their line's advance and height.
    const int64_t margin = 2 * std::max<int64_t>(box.lineHeight, 16);
    auto visible = [&](qsizetype i) {
        return !box.lines[i].isEmpty() && box.x[i] < width + margin && box.y[i] < height + margin &&
               box.x[i] + box.widths[i] + margin > 0 && box.y[i] + box.lineHeight + margin > 0;
    };

    if (!s.textAntialiasing) {
        draw::Canvas canvas(w, h);
        if (!canvas.IsValid()) return nullptr;
        canvas.Fill(back);
        for (qsizetype i = 0; i < box.lines.size(); ++i) {
            if (visible(i)) canvas.DrawTextLine(box.lines[i], ClampToInt(box.x[i]), ClampToInt(box.y[i]), font, front);
        }
        return draw::ToFreeImage(canvas.Image());
    }

    draw::Canvas background(w, h, back | 0xff000000u);
    draw::Canvas letters(w, h);
    draw::Canvas canvas(w, h);
    if (!background.IsValid() || !letters.IsValid() || !canvas.IsValid()) return nullptr;
    letters.SetSourceColour(front | 0xff000000u);
    for (qsizetype i = 0; i < box.lines.size(); ++i) {
        if (visible(i)) letters.ShowText(box.lines[i], ClampToInt(box.x[i]), ClampToInt(box.y[i]), font);
    }
    canvas.DrawImage(background.Image(), 0, 0, qAlpha(back));
    canvas.DrawImage(letters.Image(), 0, 0, qAlpha(front));
    return draw::ToFreeImage(canvas.Image());
}

}  // namespace

bool LoadWatermarkFont(const AppSettings& s)
{
    fontState = {};
    if (s.font.trimmed().isEmpty() || s.fontSize <= 0) return false;
    const bool started = !QCoreApplication::instance();
    if (!EnsureGuiApplication()) return false;

    WatermarkFontState next;
    // Windows faces of the default list load through their stand-ins.
    next.family = InstalledFace(s.font, QFontDatabase::families());
    next.pixelSize = PointsToPixels(s.fontSize);
    next.bold = s.fontStyle == StyleBold || s.fontStyle == StyleBoldItalic;
    next.italic = s.fontStyle == StyleItalic || s.fontStyle == StyleBoldItalic;
    next.underline = s.fontEffect == EffectUnderline;
    next.strikeOut = s.fontEffect == EffectStrikeOut;
    if (next.pixelSize <= 0 || !FaceResolves(MakeFont(next), next.family)) {
        if (started) DropOwnedApplication();
        return false;
    }
    next.loaded = true;
    fontState = next;
    return true;
}

bool WatermarkFontLoaded()
{
    return fontState.loaded;
}

void ReleaseWatermarkFont()
{
    fontState = {};
    DropOwnedApplication();
}

QString ExpandWatermarkText(const AppSettings& s, const ConversionTask& task, const ConversionResult& result)
{
    QString text = s.text;
    if (text.count(u'%') < 2) return text;
    const QString lower = s.text.toLower();
    for (const QString& macro : NameMacros()) {
        if (lower.contains(macro)) text.replace(macro, NameMacroValue(task, result, macro), Qt::CaseInsensitive);
    }
    return text;
}

FIBITMAP* RenderTextWatermark(const AppSettings& s, const ConversionTask& task, const ConversionResult& result)
{
    if (!fontState.loaded) return nullptr;
    const QFont font = MakeFont(fontState);
    const TextBox box = MeasureTextBox(s, task, result, font);
    return PaintTextBox(box, {box.width, box.height}, s, font);
}

FIBITMAP* RenderPictureWatermark(const AppSettings& s)
{
    // By the bytes of its name: Qt's own encoding would reach a look-alike file.
    QFile file;
    if (!OpenNamedFile(file, s.image)) return nullptr;
    const QImage picture = draw::LoadPicture(&file);
    if (picture.isNull()) return nullptr;
    // A picture without alpha is laid on black, so its opacity darkens rather than fades it.
    draw::Canvas canvas(picture.width(), picture.height(), picture.hasAlphaChannel() ? 0u : 0xff000000u);
    if (!canvas.IsValid()) return nullptr;
    canvas.DrawImage(picture, 0, 0, s.imageOpacity, s.imageGreyscale ? draw::GreyPixel : nullptr);
    return draw::ToFreeImage(canvas.Image());
}

QPoint PlaceWatermark(int width, int height, int wmWidth, int wmHeight, const AppSettings& s)
{
    const Spot at = Place(width, height, wmWidth, wmHeight, s);
    return {ClampToInt(at.x), ClampToInt(at.y)};
}

ImagePtr DrawWatermark(ImagePtr image, int width, int height, const AppSettings& s,
                       const ConversionTask& task, const ConversionResult& result)
{
    if (s.doWatermark == WatermarkNone || !image) return image;
    if (FreeImage_GetBPP(image.get()) != 24) image = WidenTo24Bits(std::move(image));
    if (!image) return image;

    const Layout layout = ActiveLayout(s);
    const Area area = UsableArea(width, height, s, layout);
    const bool turned = layout.rotation >= 1 && layout.rotation <= 359;

    ImagePtr mark;
    if (s.doWatermark == WatermarkText) {
        if (!WatermarkFontLoaded()) return image;
        const QFont font = MakeFont(fontState);
        const TextBox box = MeasureTextBox(s, task, result, font);
        if (turned) {
            mark.reset(PaintTextBox(box, {box.width, box.height}, s, font));
        } else {
            // Unturned, the cut and the place are known before drawing: a box
            // that cannot land wholly inside the image is never drawn, and of
            // one that can only the part that is kept.
            const Area kept = CutToFit(box.width, box.height, area, layout);
            if (!FitsImage(Place(width, height, kept.width, kept.height, s), kept, width, height)) return image;
            mark.reset(PaintTextBox(box, kept, s, font));
        }
    } else if (s.doWatermark == WatermarkPicture) {
        mark.reset(RenderPictureWatermark(s));
    }
    if (!mark) return image;

    if (turned) {
        // No background colour: the corners the turn uncovers stay fully transparent.
        mark.reset(FreeImage_Rotate(mark.get(), layout.rotation, nullptr));
        if (!mark) return image;
    }

    const int64_t markWidth = FreeImage_GetWidth(mark.get());
    const int64_t markHeight = FreeImage_GetHeight(mark.get());
    const Area kept = CutToFit(markWidth, markHeight, area, layout);
    if (kept.width <= 0 || kept.height <= 0) return image;
    if (kept.width < markWidth || kept.height < markHeight) {
        mark.reset(FreeImage_Copy(mark.get(), 0, 0, static_cast<int>(kept.width), static_cast<int>(kept.height)));
        if (!mark) return image;
    }

    const Spot at = Place(width, height, kept.width, kept.height, s);
    if (!FitsImage(at, kept, width, height)) return image;
    const ImagePtr canvas(FreeImage_AllocateT(FIT_BITMAP, width, height, static_cast<int>(FreeImage_GetBPP(mark.get()))));
    // A full-strength paste (256) copies the pixels; 255 would blend them at 255/256.
    const bool pasted =
        canvas && FreeImage_Paste(canvas.get(), mark.get(), static_cast<int>(at.x), static_cast<int>(at.y), 256);
    mark.reset();
    FIBITMAP* composite = pasted ? FreeImage_Composite(canvas.get(), FALSE, nullptr, image.get()) : nullptr;
    if (composite) ReplaceImage(image, composite);
    return image;
}

}  // namespace quorvel
