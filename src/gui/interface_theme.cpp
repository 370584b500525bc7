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

ThemeRegistry& Installed()
{
    static ThemeRegistry themes;
    return themes;
}

void ReloadThemeImages(AppSettings& s, const ImageRegistries& registries, InterfaceImages& images, ThemeFlags flags,
                       const ThemeRegistry& themes, const QString& folder)
{
    ThemeImageBytes loaded, doubled;
    ReadThemeImages(s, themes, folder, registries, loaded, flags, {}, &doubled);
    // Decoded on first use (InterfaceImages::Find). A theme picture keeps its
    // own twice-size form or none: one of the theme before must not show through.
    for (auto& [number, png] : loaded) {
        InterfaceImage& image = images.byNumber[number];
        image.themePng = std::move(png);
        const auto twice = doubled.find(number);
        image.themeDoubledPng = twice == doubled.end() ? QByteArray() : std::move(twice->second);
    }
}

}  // namespace

const QString& ThemeFolder()
{
    static const QString folder = ThemeFolderFor(ProgramFolder());
    return folder;
}

namespace {

bool discovered = false;

}  // namespace

const ThemeRegistry& InstalledThemes()
{
    // The names are shown only in the Preferences: each archive is opened for
    // its name then, not before the window is up.
    static bool named = false;
    if (discovered && !named) {
        for (auto& [id, name] : Installed()) name = ThemeDisplayName(ThemeFolder(), id);
        named = true;
    }
    return Installed();
}

void LoadInterfaceTheme(AppSettings& s, const ImageRegistries& registries, InterfaceImages& images)
{
    // The list is made once per run; an archive added later shows after a restart.
    if (!discovered) {
        Installed() = DiscoverThemes(ThemeFolder(), false);
        discovered = true;
    }
    ReloadThemeImages(s, registries, images, kAllThemeImages, Installed(), ThemeFolder());
}

void RefreshThemedGadgets(MainWindow& window)
{
    WindowRecords& r = window.Records();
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
        ReloadThemeImages(r.settings, r.registries, r.images, ThemeFlags{.toolbarIcons = true}, themes, folder);
        window.BuildToolbar();
    } else {
        // The built-in icons chosen: the pictures of the theme before go.
        if (r.settings.uiTheme.isEmpty()) LoadBuiltInImages(r.registries, r.images);
        ReloadThemeImages(r.settings, r.registries, r.images, kAllThemeImages, themes, folder);
        window.BuildMenus();
        window.BuildToolbar();
        window.BuildFieldButtons();
        RefreshThemedGadgets(window);
    }
    QCoreApplication::postEvent(&window, new QResizeEvent(window.size(), window.size()));
}

}  // namespace quorvel
