#include "engine/drawing/watermark.h"

#include "engine/image_handoff.h"

#include "draw/canvas.h"
#include "draw/png_memory.h"
#include "engine/naming.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QSize>
#include <QStringList>

#include <algorithm>
#include <clocale>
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
    if (s.doWatermark == 2) {
        return {s.imageBoundary, s.imagePosition, s.imageXOffset, s.imageYOffset, s.wmImageRotation};
    }
    return {s.textBoundary, s.textPosition, s.textXOffset, s.textYOffset, s.textRotation};
}

bool InsideFrame(const AppSettings& s, const Layout& layout)
{
    return s.doFrame != 0 && layout.boundary == 1;
}

QSize UsableArea(int width, int height, const AppSettings& s, const Layout& layout)
{
    if (!InsideFrame(s, layout)) return {width, height};
    return {width - s.solidLeft - s.solidRight, height - s.solidTop - s.solidBottom};
}

}  // namespace

bool LoadWatermarkFont(const AppSettings& s)
{
    fontState = {};
    if (s.font.trimmed().isEmpty() || s.fontSize <= 0) return false;
    const bool started = !QCoreApplication::instance();
    if (!EnsureGuiApplication()) return false;

    WatermarkFontState next;
    next.family = s.font;
    next.pixelSize = PointsToPixels(s.fontSize);
    next.bold = s.fontStyle == 1 || s.fontStyle == 3;
    next.italic = s.fontStyle == 2 || s.fontStyle == 3;
    next.underline = s.fontEffect == 1;
    next.strikeOut = s.fontEffect == 2;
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

QString ExpandWatermarkText(const AppSettings& s, const ConversionJob& job)
{
    QString text = s.text;
    if (text.count(u'%') < 2) return text;
    const QString lower = s.text.toLower();
    for (const QString& macro : NameMacros()) {
        if (lower.contains(macro)) text.replace(macro, NameMacroValue(job, macro), Qt::CaseInsensitive);
    }
    return text;
}

FIBITMAP* RenderTextWatermark(const AppSettings& s, const ConversionJob& job)
{
    if (!fontState.loaded) return nullptr;
    const QFont font = MakeFont(fontState);

    static const QString eol = QStringLiteral("%eol%");
    QString text = ExpandWatermarkText(s, job);
    QStringList lines;
    if (text.contains(eol, Qt::CaseInsensitive)) {
        text.replace(eol, eol, Qt::CaseInsensitive);
        lines = text.split(eol);
    } else {
        lines << text;
    }

    std::vector<int> widths;
    int textWidth = 0;
    int lineHeight = 0;
    for (const QString& line : lines) {
        const draw::TextExtent extent = draw::MeasureTextLine(font, line);
        widths.push_back(extent.width);
        textWidth = std::max(textWidth, extent.width);
        lineHeight = std::max(lineHeight, extent.height);
    }
    const bool several = lines.size() > 1;
    int lineStep = 0;
    int textHeight = lineHeight;
    if (several) {
        textWidth = std::max(textWidth, 10);
        lineHeight = std::max(lineHeight, 10);
        lineStep = lineHeight + s.fontLeading;
        textHeight = lineHeight + static_cast<int>(lines.size() - 1) * lineStep;
    }
    const int padding = s.textPadding;
    const int boxWidth = textWidth + 2 * padding;
    const int boxHeight = textHeight + 2 * padding;

    auto lineX = [&](qsizetype i) {
        if (!several) return padding;
        switch (s.textAlignment) {
        case 1: return static_cast<int>(std::lround((boxWidth - widths[i]) / 2.0));
        case 2: return boxWidth - widths[i] - padding;
        default: return padding;
        }
    };
    auto lineY = [&](qsizetype i) { return padding + static_cast<int>(i) * lineStep; };

    const QRgb front = SettingColour(s.fontColor, s.textOpacity);
    const QRgb back = SettingColour(s.backColor, s.backOpacity);

    if (!s.textAntialiasing) {
        draw::Canvas box(boxWidth, boxHeight);
        if (!box.IsValid()) return nullptr;
        box.Fill(back);
        for (qsizetype i = 0; i < lines.size(); ++i) box.DrawTextLine(lines[i], lineX(i), lineY(i), font, front);
        return draw::ToFreeImage(box.Image());
    }

    draw::Canvas background(boxWidth, boxHeight, back | 0xff000000u);
    draw::Canvas letters(boxWidth, boxHeight);
    draw::Canvas box(boxWidth, boxHeight);
    if (!background.IsValid() || !letters.IsValid() || !box.IsValid()) return nullptr;
    letters.SetSourceColour(front | 0xff000000u);
    for (qsizetype i = 0; i < lines.size(); ++i) letters.ShowText(lines[i], lineX(i), lineY(i), font);
    box.DrawImage(background.Image(), 0, 0, qAlpha(back));
    box.DrawImage(letters.Image(), 0, 0, qAlpha(front));
    return draw::ToFreeImage(box.Image());
}

FIBITMAP* RenderPictureWatermark(const AppSettings& s)
{
    const QImage picture = draw::LoadPicture(s.image);
    if (picture.isNull()) return nullptr;
    // A picture without alpha is laid on black, so its opacity darkens rather than fades it.
    draw::Canvas canvas(picture.width(), picture.height(), picture.hasAlphaChannel() ? 0u : 0xff000000u);
    if (!canvas.IsValid()) return nullptr;
    canvas.DrawImage(picture, 0, 0, s.imageOpacity, s.imageGreyscale ? draw::GreyPixel : nullptr);
    return draw::ToFreeImage(canvas.Image());
}

QPoint PlaceWatermark(int width, int height, int wmWidth, int wmHeight, const AppSettings& s)
{
    const Layout layout = ActiveLayout(s);
    const QSize area = UsableArea(width, height, s, layout);
    const int W = area.width();
    const int H = area.height();
    const int left = layout.xOffset;
    const int centreX = (W - wmWidth) / 2;
    const int right = W - wmWidth - layout.xOffset;
    const int top = layout.yOffset;
    const int middle = (H - wmHeight) / 2;
    const int bottom = H - wmHeight - layout.yOffset;
    QPoint at;
    switch (layout.position) {
    case 0: at = {left, top}; break;
    case 1: at = {centreX, top}; break;
    case 2: at = {right, top}; break;
    case 3: at = {left, middle}; break;
    case 4: at = {centreX, middle}; break;
    case 5: at = {right, middle}; break;
    case 6: at = {left, bottom}; break;
    case 7: at = {centreX, bottom}; break;
    case 8: at = {right, bottom}; break;
    default: at = {0, 0}; break;
    }
    if (InsideFrame(s, layout)) at += QPoint(s.solidLeft, s.solidTop);
    return at;
}

FIBITMAP* DrawWatermark(FIBITMAP* image, int width, int height, const AppSettings& s, const ConversionJob& job)
{
    if (s.doWatermark == 0 || !image) return image;
    if (FreeImage_GetBPP(image) != 24) image = WidenTo24Bits(image);
    if (!image) return image;

    FIBITMAP* mark = nullptr;
    if (s.doWatermark == 1) {
        if (WatermarkFontLoaded()) mark = RenderTextWatermark(s, job);
    } else if (s.doWatermark == 2) {
        mark = RenderPictureWatermark(s);
    }
    if (!mark) return image;

    const Layout layout = ActiveLayout(s);
    if (layout.rotation >= 1 && layout.rotation <= 359) {
        // No background colour: the corners the turn uncovers stay fully transparent.
        FIBITMAP* turned = FreeImage_Rotate(mark, layout.rotation, nullptr);
        FreeImage_Unload(mark);
        if (!turned) return image;
        mark = turned;
    }

    const QSize area = UsableArea(width, height, s, layout);
    const int markWidth = static_cast<int>(FreeImage_GetWidth(mark));
    const int markHeight = static_cast<int>(FreeImage_GetHeight(mark));
    const bool tooWide = markWidth + layout.xOffset > area.width();
    const bool tooTall = markHeight + layout.yOffset > area.height();
    if (tooWide || tooTall) {
        const int keepWidth = tooWide ? area.width() - layout.xOffset : markWidth;
        const int keepHeight = tooTall ? area.height() - layout.yOffset : markHeight;
        FIBITMAP* cut = FreeImage_Copy(mark, 0, 0, keepWidth, keepHeight);
        FreeImage_Unload(mark);
        if (!cut) return image;
        mark = cut;
    }

    const QPoint at = PlaceWatermark(width, height, static_cast<int>(FreeImage_GetWidth(mark)),
                                     static_cast<int>(FreeImage_GetHeight(mark)), s);
    FIBITMAP* canvas = FreeImage_AllocateT(FIT_BITMAP, width, height, static_cast<int>(FreeImage_GetBPP(mark)));
    // A full-strength paste (256) copies the pixels; 255 would blend them at 255/256.
    const bool pasted = canvas && FreeImage_Paste(canvas, mark, at.x(), at.y(), 256);
    FreeImage_Unload(mark);
    FIBITMAP* composite = pasted ? FreeImage_Composite(canvas, FALSE, nullptr, image) : nullptr;
    if (canvas) FreeImage_Unload(canvas);
    if (!composite) return image;
    FreeImage_Unload(image);
    return composite;
}

}  // namespace quorvel
