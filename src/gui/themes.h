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

// Every "<id>.zip" file of the folder whose id passes IsThemeId; with
// `withNames` false the display names are left empty (nothing is opened).
ThemeRegistry DiscoverThemes(const QString& folder, bool withNames = true);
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

// The PNG bytes of a theme's pictures by image number, not yet decoded.
using ThemeImageBytes = std::map<int, QByteArray>;

// Reads the entries of the theme "UI Theme" that replace pictures into
// `bytes`, as LoadThemeImages does, without decoding them. False when no
// archive was read; `bytes` is then unchanged. With `doubled`, the entries the
// configuration names at twice the size go there, for the pictures in `bytes`.
bool ReadThemeImages(AppSettings& settings, const ThemeRegistry& themes, const QString& folder,
                     const ImageRegistries& registries, ThemeImageBytes& bytes, ThemeFlags flags,
                     const ThemeArchiveCaps& caps = {}, ThemeImageBytes* doubled = nullptr);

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

// The themes folder of this run, and the themes found there at start-up,
// their display names read on the first call.
const QString& ThemeFolder();
const ThemeRegistry& InstalledThemes();

}  // namespace quorvel
