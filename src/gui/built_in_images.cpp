#include "gui/built_in_images.h"

#include "gui/png_image.h"
#include "gui/theme_png.h"

#include <QIconEngine>
#include <QPainter>
#include <QPixmap>

#if QUORVEL_HAVE_EMBEDDED_IMAGES
#include "core/embedded_images.h"
#endif

namespace quorvel {

namespace {

QImage Embedded(const QString& name)
{
#if QUORVEL_HAVE_EMBEDDED_IMAGES
    const QByteArray latin = name.toLatin1();
    if (const EmbeddedImage* e = FindEmbeddedImage(latin.constData())) return DecodePngImage(e->data, e->size);
#else
    (void)name;
#endif
    return {};
}

bool HasEmbedded(const QString& name)
{
#if QUORVEL_HAVE_EMBEDDED_IMAGES
    return FindEmbeddedImage(name.toLatin1().constData()) != nullptr;
#else
    (void)name;
    return false;
#endif
}

// "<name>" and "<name>@2x", decoded by Find; false when the 1x picture is missing.
bool TakePair(const QString& name, InterfaceImage& into)
{
    into = InterfaceImage{};
    into.embeddedName = name;
    return HasEmbedded(name);
}

void DecodePair(const QString& name, QImage& normal, QImage& doubled)
{
    normal = Embedded(name);
    doubled = Embedded(name + QStringLiteral("@2x"));
    if (!doubled.isNull()) doubled.setDevicePixelRatio(2.0);
}

void DecodePending(InterfaceImage& image)
{
    if (!image.themePng.isEmpty()) {
        InterfaceImage themed;
        themed.normal = DecodeThemePng(image.themePng);
        const QImage twice = image.themeDoubledPng.isEmpty() || themed.normal.isNull()
                                 ? QImage()
                                 : DecodeThemePng(image.themeDoubledPng);
        image.themePng.clear();
        image.themeDoubledPng.clear();
        // A theme picture keeps its own twice-size form or none: the built-in ones must not show through.
        if (!themed.normal.isNull()) {
            if (IsTwiceSize(twice, themed.normal)) {
                themed.doubled = twice;
                themed.doubled.setDevicePixelRatio(2.0);
            }
            image = std::move(themed);
            return;
        }
    }
    if (image.embeddedName.isEmpty()) return;
    // A picture put in its place since is kept.
    if (image.normal.isNull()) {
        DecodePair(image.embeddedName, image.normal, image.doubled);
        for (const QString& name : image.embeddedLarger) {
            QImage normal, doubled;
            DecodePair(name, normal, doubled);
            for (QImage* form : {&normal, &doubled}) {
                if (!form->isNull()) image.larger.push_back(std::move(*form));
            }
        }
    }
    image.embeddedName.clear();
    image.embeddedLarger.clear();
}

QIcon IconOf(const InterfaceImage& image)
{
    if (image.normal.isNull()) return {};
    QIcon icon(QPixmap::fromImage(image.normal));
    if (!image.doubled.isNull()) icon.addPixmap(QPixmap::fromImage(image.doubled));
    for (const QImage& more : image.larger) icon.addPixmap(QPixmap::fromImage(more));
    return icon;
}

// The icon of a picture not decoded yet: it decodes its own copy when first
// drawn or measured, so a menu's icons cost nothing until the menu opens.
class PendingIconEngine : public QIconEngine {
public:
    explicit PendingIconEngine(const InterfaceImage& image) : image_(image) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        Icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return Icon().pixmap(size, mode, state);
    }
    // Qt asks in device pixels (size times scale); the icon is asked in its own units.
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        return Icon().pixmap(scale > 0 ? size / scale : size, scale, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return Icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return Icon().availableSizes(mode, state);
    }
    bool isNull() override { return Icon().isNull(); }
    QIconEngine* clone() const override { return new PendingIconEngine(*this); }

private:
    const QIcon& Icon()
    {
        if (!decoded_) {
            DecodePending(image_);
            icon_ = IconOf(image_);
            image_ = {};
            decoded_ = true;
        }
        return icon_;
    }

    InterfaceImage image_;
    QIcon icon_;
    bool decoded_ = false;
};

}  // namespace

QIcon InterfaceImages::Icon(const std::map<QString, int>& registry, const QString& key) const
{
    const auto it = registry.find(key);
    if (it == registry.end()) return {};
    const auto found = byNumber.find(it->second);
    if (found == byNumber.end()) return {};
    const InterfaceImage& image = found->second;
    if (!image.themePng.isEmpty() || (!image.embeddedName.isEmpty() && image.normal.isNull()))
        return QIcon(new PendingIconEngine(image));
    return IconOf(image);
}

const InterfaceImage* InterfaceImages::Find(int number) const
{
    const auto it = byNumber.find(number);
    if (it == byNumber.end()) return nullptr;
    DecodePending(it->second);
    return &it->second;
}

InterfaceImages& Images()
{
    static InterfaceImages images;
    return images;
}

int LoadBuiltInImages(const ImageRegistries& registries, InterfaceImages& images)
{
    int missing = 0;
    images.byNumber.clear();
    // Menu and toolbar icons start from the same 16-pixel artwork; the buttons have their own size.
    for (const auto& [key, number] : registries.menuIcons) missing += !TakePair(key + QStringLiteral("_16"), images.byNumber[number]);
    for (const auto& [key, number] : registries.toolbarIcons) {
        InterfaceImage& image = images.byNumber[number];
        missing += !TakePair(key + QStringLiteral("_16"), image);
        for (int edge : BuiltInToolbarEdges) {
            const QString name = QStringLiteral("toolbar/%1_%2").arg(key).arg(edge);
            missing += !HasEmbedded(name);
            image.embeddedLarger.push_back(name);
        }
    }
    for (const auto& [key, number] : registries.buttonImages) {
        // Only Convert is shown as a large button; the others have no artwork of their own size.
        const QString name = key == QLatin1String("Convert") ? QStringLiteral("Convert_64") : key + QStringLiteral("_16");
        missing += !TakePair(name, images.byNumber[number]);
    }
    missing += !TakePair(QStringLiteral("Banner"), images.byNumber[AboutBannerNumber]);
    missing += !TakePair(QStringLiteral("Picture"), images.byNumber[PictureNumber]);
    return missing;
}

}  // namespace quorvel
