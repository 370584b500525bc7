/*
 * Turns artwork compiled into the program into images and icons that are looked up by number.
 * LoadBuiltInImages walks the registries, builds each artwork name from its key and stores the
 * decoded pictures; Icon later goes from key to number to stored pictures. Loading has to come
 * first, since lookups never decode anything. In a build without embedded images each load fails,
 * and lookups then yield null icons.
 */
#include "gui/built_in_images.h"

#include "gui/png_image.h"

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

// "<name>" and "<name>@2x"; false when the 1x picture is missing.
bool LoadPair(const QString& name, InterfaceImage& into)
{
    into.normal = Embedded(name);
    into.doubled = Embedded(name + QStringLiteral("@2x"));
    // With ratio 2 a 32-pixel picture counts as 16 units wide, so the icon can offer it as the
    // sharp form of the 16-pixel one.
    if (!into.doubled.isNull()) into.doubled.setDevicePixelRatio(2.0);
    return !into.normal.isNull();
}

}  // namespace

QIcon InterfaceImages::Icon(const std::map<QString, int>& registry, const QString& key) const
{
    const auto it = registry.find(key);
    if (it == registry.end()) return {};
    const InterfaceImage* image = Find(it->second);
    // An entry can exist with a null picture, because loading creates the entry before it knows
    // whether the artwork is there.
    if (!image || image->normal.isNull()) return {};
    QIcon icon(QPixmap::fromImage(image->normal));
    if (!image->doubled.isNull()) icon.addPixmap(QPixmap::fromImage(image->doubled));
    for (const QImage& more : image->larger) icon.addPixmap(QPixmap::fromImage(more));
    return icon;
}

const InterfaceImage* InterfaceImages::Find(int number) const
{
    const auto it = byNumber.find(number);
    return it == byNumber.end() ? nullptr : &it->second;
}

InterfaceImages& Images()
{
    static InterfaceImages images;
    return images;
}

int LoadBuiltInImages(const ImageRegistries& registries, InterfaceImages& images)
{
    int missing = 0;
    // Clearing keeps a second load from adding the larger toolbar sizes twice, but it invalidates
    // pointers that Find gave out earlier.
    images.byNumber.clear();
    // Menu and toolbar icons start from the same 16-pixel artwork; the buttons have their own size.
    for (const auto& [key, number] : registries.menuIcons) missing += !LoadPair(key + QStringLiteral("_16"), images.byNumber[number]);
    for (const auto& [key, number] : registries.toolbarIcons) {
        InterfaceImage& image = images.byNumber[number];
        missing += !LoadPair(key + QStringLiteral("_16"), image);
        for (int edge : BuiltInToolbarEdges) {
            InterfaceImage pair;
            // Key "New" at edge 24 loads "toolbar/New_24" and its "@2x" form. Each missing 1x
            // picture counts by itself, so a toolbar key with no artwork at all adds 5: one for 16
            // and four for the edges.
            missing += !LoadPair(QStringLiteral("toolbar/%1_%2").arg(key).arg(edge), pair);
            for (QImage* form : {&pair.normal, &pair.doubled}) {
                if (!form->isNull()) image.larger.push_back(std::move(*form));
            }
        }
    }
    for (const auto& [key, number] : registries.buttonImages) {
        // Only Convert is shown as a large button; the others have no artwork of their own size.
        const QString name = key == QLatin1String("Convert") ? QStringLiteral("Convert_64") : key + QStringLiteral("_16");
        missing += !LoadPair(name, images.byNumber[number]);
    }
    missing += !LoadPair(QStringLiteral("Banner"), images.byNumber[AboutBannerNumber]);
    missing += !LoadPair(QStringLiteral("Picture"), images.byNumber[PictureNumber]);
    return missing;
}

}  // namespace quorvel
