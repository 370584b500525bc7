#pragma once
// Reading a theme archive: outside input, so every entry is read into memory
// by its exact name, within caps, and never extracted to disk.

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <functional>
#include <map>
#include <set>
#include <string>

namespace quorvel {

struct ThemeArchiveCaps {
    size_t configBytes = 64 * 1024;   // "theme.cfg" is cut here
    size_t imageBytes = 1024 * 1024;  // a larger image entry is not read
    size_t entries = 4096;            // an archive with more is not read at all
};

struct ThemeArchive {
    bool opened = false;  // false: not a readable zip file, or over the entry cap
    QByteArray config;    // "theme.cfg", empty when absent
    std::map<std::string, QByteArray> images;  // the wanted entries that were read whole
};

// Names of the image entries to read, chosen once the configuration is known.
using ThemeEntryChooser = std::function<std::set<std::string>(const QByteArray& config)>;

// Opens `path` once: a first pass reads "theme.cfg", a second pass over the
// same descriptor reads only the chosen entries. Only regular entries whose
// stated size is greater than 0 count; an image entry counts only when the
// bytes read match that size exactly and stay within the cap.
ThemeArchive ReadThemeArchive(const QString& path, const ThemeEntryChooser& choose,
                              const ThemeArchiveCaps& caps = {});

}  // namespace quorvel
