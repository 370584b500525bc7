/*
 * Finds the theme archives in a folder and turns the pictures of the selected one into images
 * keyed by image number. LoadThemeImages is the outer step: it has ReadThemeImages settle the
 * theme id and fetch raw PNG bytes, then decodes them. ReadThemeImages hands ReadThemeArchive a
 * callback that picks the entries through ChooseThemeImages once the configuration text is
 * available. Nothing is kept between calls; results travel through the caller's maps and the theme
 * id in the settings.
 */
#include "gui/themes.h"

#include "gui/commands.h"
#include "gui/theme_config.h"
#include "gui/theme_png.h"
#include "platform/files.h"
#include "settings/app_settings.h"

#include <QDir>
#include <QFileInfo>

namespace quorvel {

namespace {

constexpr size_t kDisplayNameBytes = 255;

// Adds one choice per registry key, in key order. With 16 pixels, a value "open" gives
// "open_16.png" and the doubled "open_32.png"; a value "open.png" names the same file at both
// sizes, so its doubled entry stays empty. A key without a value still adds a choice, named
// "_16.png".
void ChooseFrom(const std::map<QString, int>& registry, const QString& section, int pixels,
                const QString& configText, std::vector<ThemeImageChoice>& out)
{
    for (const auto& [key, number] : registry) {
        const QString value = ThemeConfigValue(configText, section, key);
        const QString entry = ThemeImageEntryName(value, pixels);
        const QString doubled = ThemeImageEntryName(value, pixels * 2);
        out.push_back({.number = number,
                       .entry = entry.toLatin1().toStdString(),
                       .doubledEntry = doubled == entry ? std::string() : doubled.toLatin1().toStdString()});
    }
}

}  // namespace

// programFolder must end with "/", as the names are appended directly. "/usr/bin/" gives
// "/usr/share/quorvel/gfx/" when there is no gfx folder beside the program; cleanPath drops a
// trailing slash, so one is put back. The fallback is returned whether or not it exists.
QString ThemeFolderFor(const QString& programFolder)
{
    const QString beside = programFolder + QStringLiteral("gfx/");
    if (IsDirectory(beside)) return beside;
    return QDir::cleanPath(programFolder + QStringLiteral("../share/quorvel/gfx")) + u'/';
}

// Without withNames the display names stay empty and no archive is opened. A folder that does not
// exist gives an empty registry.
ThemeRegistry DiscoverThemes(const QString& folder, bool withNames)
{
    ThemeRegistry themes;
    const QDir dir(folder);
    if (!dir.exists()) return themes;
    // Only regular files are read as archives (ReadThemeArchive): a link is no theme either.
    const QStringList names =
        dir.entryList({QStringLiteral("*.zip")}, QDir::Files | QDir::Hidden | QDir::CaseSensitive | QDir::NoSymLinks);
    for (const QString& name : names) {
        if (!name.endsWith(QStringLiteral(".zip"))) continue;  // the archive's path is id + ".zip"
        const QString id = name.left(name.size() - 4);
        if (!IsThemeId(id)) continue;
        themes[id] = withNames ? ThemeDisplayName(folder, id) : QString();
    }
    return themes;
}

QString ThemeDisplayName(const QString& folder, const QString& id)
{
    if (!IsThemeId(id)) return id;
    ThemeArchiveCaps caps;
    // This is where the configuration is cut, not a size that rejects it, so a longer file still
    // yields a name that lies early enough.
    caps.configBytes = kDisplayNameBytes;
    const ThemeArchive archive = ReadThemeArchive(folder + id + QStringLiteral(".zip"), nullptr, caps);
    if (!archive.opened) return id;
    return ThemeConfigValue(ThemeConfigText(archive.config), QStringLiteral("Theme"), QStringLiteral("Name"));
}

// Menu and toolbar icons share the "Icons" section and differ in pixel size. The order counts when
// an image number occurs in more than one registry: ReadThemeImages assigns in this order, so the
// later choice that is found wins.
std::vector<ThemeImageChoice> ChooseThemeImages(const QString& configText, ThemeFlags flags,
                                                int toolbarPixels, const ImageRegistries& registries)
{
    std::vector<ThemeImageChoice> out;
    if (flags.buttons) ChooseFrom(registries.buttonImages, QStringLiteral("Buttons"), 16, configText, out);
    if (flags.menuIcons) ChooseFrom(registries.menuIcons, QStringLiteral("Icons"), 16, configText, out);
    if (flags.toolbarIcons)
        ChooseFrom(registries.toolbarIcons, QStringLiteral("Icons"), toolbarPixels, configText, out);
    return out;
}

// Settles which theme to use, then collects undecoded bytes by image number. The theme id in the
// settings may change even when the result is false; the byte maps are filled only after the
// archive has opened.
bool ReadThemeImages(AppSettings& settings, const ThemeRegistry& themes, const QString& folder,
                     const ImageRegistries& registries, ThemeImageBytes& bytes, ThemeFlags flags,
                     const ThemeArchiveCaps& caps, ThemeImageBytes* doubled)
{
    const auto pathOf = [&](const QString& id) { return folder + id + QStringLiteral(".zip"); };
    // An empty id is the built-in icons, chosen as such.
    if (!settings.uiTheme.isEmpty() && (!IsThemeId(settings.uiTheme) || FileSize(pathOf(settings.uiTheme)) == -1) &&
        !themes.empty())
        settings.uiTheme = themes.rbegin()->first;
    // Stops the empty id, and also an invalid one for which no installed theme could step in.
    if (!IsThemeId(settings.uiTheme)) return false;

    const int pixels = UiIconSize(settings.uiSize);
    // Declared outside the callback because the loop after the read needs the same choices to map
    // entry names back to image numbers.
    std::vector<ThemeImageChoice> choices;
    const auto choose = [&](const QByteArray& config) {
        choices = ChooseThemeImages(ThemeConfigText(config), flags, pixels, registries);
        // A set, so an entry named by several choices is requested once.
        std::set<std::string> names;
        for (const ThemeImageChoice& c : choices) {
            names.insert(c.entry);
            if (doubled && !c.doubledEntry.empty()) names.insert(c.doubledEntry);
        }
        return names;
    };
    const ThemeArchive archive = ReadThemeArchive(pathOf(settings.uiTheme), choose, caps);
    if (!archive.opened) return false;
    for (const ThemeImageChoice& c : choices) {
        const auto found = archive.images.find(c.entry);
        if (found == archive.images.end()) continue;
        // Copying a QByteArray shares its buffer, so numbers that use the same entry hold the same
        // data pointer. LoadThemeImages relies on this to decode it once.
        bytes[c.number] = found->second;
        if (!doubled || c.doubledEntry.empty()) continue;
        if (const auto twice = archive.images.find(c.doubledEntry); twice != archive.images.end())
            (*doubled)[c.number] = twice->second;
    }
    return true;
}

bool LoadThemeImages(AppSettings& settings, const ThemeRegistry& themes, const QString& folder,
                     const ImageRegistries& registries, ThemeImages& images, ThemeFlags flags,
                     const ThemeArchiveCaps& caps, ThemeImages* doubled)
{
    // Both maps must stay alive and unchanged while pictures are decoded: the cache below is keyed
    // by the addresses of their buffers.
    ThemeImageBytes bytes, doubledBytes;
    if (!ReadThemeImages(settings, themes, folder, registries, bytes, flags, caps, doubled ? &doubledBytes : nullptr))
        return false;
    // Menu and button pictures often share an entry, and then its bytes.
    std::map<const char*, QImage> decoded;
    const auto picture = [&](const QByteArray& png) {
        // A failed decode is remembered too, as a null image, so a broken entry is not tried again
        // for the next number.
        auto [it, fresh] = decoded.try_emplace(png.constData());
        if (fresh) it->second = DecodeThemePng(png);
        return it->second;
    };
    for (const auto& [number, png] : bytes) {
        const QImage normal = picture(png);
        // A number whose normal picture fails gets no doubled one either.
        if (normal.isNull()) continue;
        images[number] = normal;
        if (!doubled) continue;
        const auto twice = doubledBytes.find(number);
        if (twice == doubledBytes.end()) continue;
        const QImage big = picture(twice->second);
        // A 16 by 16 picture accepts only a 32 by 32 partner; anything else is dropped and the
        // normal picture stands alone.
        if (IsTwiceSize(big, normal)) (*doubled)[number] = big;
    }
    return true;
}

}  // namespace quorvel
