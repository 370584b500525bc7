#pragma once
// Interface themes: the registry of installed themes and the loading of a
// theme's pictures into the image registries. Widget-free.

#include "core/image_registry.h"
#include "gui/theme_archive.h"

#include <QImage>
#include <QString>
#include <map>
#include <string>
#include <vector>

namespace quorvel {

struct AppSettings;

// Theme id (archive name without ".zip") to display name, sorted by id, so
// that the theme found last is the same on every machine.
using ThemeRegistry = std::map<QString, QString>;

// Pictures by image number, as the registries number them.
using ThemeImages = std::map<int, QImage>;

struct ThemeFlags {
    bool buttons = false;
    bool menuIcons = false;
    bool toolbarIcons = false;
};
constexpr ThemeFlags kAllThemeImages{.buttons = true, .menuIcons = true, .toolbarIcons = true};

// "gfx/" beside the executable when it is a folder, else the installed
// share/quorvel/gfx/ beside the executable's bin folder. With a trailing "/".
QString ThemeFolderFor(const QString& programFolder);

// Every "<id>.zip" file of the folder whose id passes IsThemeId.
ThemeRegistry DiscoverThemes(const QString& folder);
// The id, or the "Name" of "[Theme]" within the first 255 bytes of
// "theme.cfg" (possibly empty) when the archive opens.
QString ThemeDisplayName(const QString& folder, const QString& id);

struct ThemeImageChoice {
    int number = 0;     // image number in the registries
    std::string entry;  // archive entry name
    std::string doubledEntry;  // the same picture at twice the size, for a 2x screen; empty when
                               // the configuration names one file
};
// Which entry replaces which image number, for the chosen registries.
std::vector<ThemeImageChoice> ChooseThemeImages(const QString& configText, ThemeFlags flags,
                                                int toolbarPixels, const ImageRegistries& registries);

// Loads the pictures of the theme "UI Theme" into `images`, only those the
// archive provides and that decode. An id that names no archive becomes the
// theme found last (when any is installed), and "UI Theme" says so from then
// on; an empty id stays: the built-in icons. False when no archive was read;
// `images` is then unchanged. With `doubled`, the twice-size pictures the
// archive has go there.
bool LoadThemeImages(AppSettings& settings, const ThemeRegistry& themes, const QString& folder,
                     const ImageRegistries& registries, ThemeImages& images, ThemeFlags flags,
                     const ThemeArchiveCaps& caps = {}, ThemeImages* doubled = nullptr);

}  // namespace quorvel

namespace quorvel {

// The themes folder of this run, and the themes found there at start-up.
const QString& ThemeFolder();
const ThemeRegistry& InstalledThemes();

}  // namespace quorvel
