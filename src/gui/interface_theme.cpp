// The theme step of the window run and the reloads after Preferences.

#include "core/image_registry.h"
#include "gui/built_in_images.h"
#include "gui/entry_points.h"
#include "gui/main_window.h"
#include "gui/interface_theme.h"
#include "gui/themes.h"
#include "platform/files.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QPushButton>
#include <QResizeEvent>

namespace quorvel {

namespace {

// Empty until LoadInterfaceTheme fills it. Later reloads read this same object, so they do not
// search the folder again.
ThemeRegistry& Installed()
{
    static ThemeRegistry themes;
    return themes;
}

void ReloadThemeImages(AppSettings& s, const ImageRegistries& registries, InterfaceImages& images, ThemeFlags flags,
                       const ThemeRegistry& themes, const QString& folder)
{
    ThemeImages loaded, doubled;
    // Only numbers that come back in loaded are replaced below; pictures outside the flags, or not
    // loaded, stay as they were in images.
    LoadThemeImages(s, themes, folder, registries, loaded, flags, {}, &doubled);
    // A theme picture keeps its own twice-size form or none: the built-in one must not show through.
    for (auto& [number, picture] : loaded) {
        InterfaceImage image{std::move(picture), {}, {}};
        if (const auto twice = doubled.find(number); twice != doubled.end()) {
            image.doubled = std::move(twice->second);
            // A ratio of 2 makes a picture of 64 pixels draw at 32 logical ones, the size of its
            // plain form.
            image.doubled.setDevicePixelRatio(2.0);
        }
        // Replaces the whole record, which also drops the twice-size form of the picture before.
        images.byNumber[number] = std::move(image);
    }
}

}  // namespace

const QString& ThemeFolder()
{
    static const QString folder = ThemeFolderFor(ProgramFolder());
    return folder;
}

const ThemeRegistry& InstalledThemes() { return Installed(); }

void LoadInterfaceTheme(AppSettings& s, const ImageRegistries& registries, InterfaceImages& images)
{
    // The list is made once per run; an archive added later shows after a restart.
    static bool discovered = false;
    if (!discovered) {
        Installed() = DiscoverThemes(ThemeFolder());
        discovered = true;
    }
    ReloadThemeImages(s, registries, images, kAllThemeImages, Installed(), ThemeFolder());
}

void RefreshThemedGadgets(MainWindow& window)
{
    WindowRecords& r = window.Records();
    // Buttons and list items keep the icon they were given, so new pictures show only after being
    // set again. Setting item icons leaves the entries and the selection alone.
    window.ConvertButton()->setIcon(r.images.Icon(r.registries.buttonImages, QStringLiteral("Convert")));
    const QIcon folder = r.images.Icon(r.registries.menuIcons, QStringLiteral("FavFolder"));
    QComboBox* folders = window.OutputFolderList();
    for (int i = 0; i < folders->count(); ++i) folders->setItemIcon(i, folder);
    const QIcon format = r.images.Icon(r.registries.menuIcons, QStringLiteral("New"));
    QComboBox* formats = window.OutputFormatList();
    for (int i = 0; i < formats->count(); ++i) formats->setItemIcon(i, format);
}

void ReloadInterfaceTheme(MainWindow& window, ThemeReload what)
{
    ReloadInterfaceTheme(window, what, Installed(), ThemeFolder());
}

void ReloadInterfaceTheme(MainWindow& window, ThemeReload what, const ThemeRegistry& themes, const QString& folder)
{
    WindowRecords& r = window.Records();
    if (what == ThemeReload::Toolbar) {
        // Menus and fields do not depend on the toolbar pictures, so the toolbar alone is rebuilt.
        ReloadThemeImages(r.settings, r.registries, r.images, ThemeFlags{.toolbarIcons = true}, themes, folder);
        window.BuildToolbar();
    } else {
        // The built-in icons chosen: the pictures of the theme before go.
        if (r.settings.uiTheme.isEmpty()) LoadBuiltInImages(r.registries, r.images);
        // The pictures have to be in place before the builders run, as these take their icons from
        // r.images.
        ReloadThemeImages(r.settings, r.registries, r.images, kAllThemeImages, themes, folder);
        window.BuildMenus();
        window.BuildToolbar();
        window.BuildFieldButtons();
        RefreshThemedGadgets(window);
    }
    // The size has not changed, so Qt would send no event by itself; this one makes the window lay
    // out the rebuilt parts once control is back in the event loop, which also deletes the event.
    QCoreApplication::postEvent(&window, new QResizeEvent(window.size(), window.size()));
}

}  // namespace quorvel
