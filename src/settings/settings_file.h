#pragma once
// The settings file "config.ini": LoadSettings fills AppSettings from it,
// SaveSettings rebuilds it from AppSettings. Both walk the settings table.

#include "settings/app_settings.h"

namespace quorvel {

// Reads s.settingsFilePath. When the file cannot be opened the settings take the
// window-mode values of ResetSettings (centred on `desktop`) and the result is false.
// Older layouts are upgraded either way.
bool LoadSettings(AppSettings& s, DesktopSize desktop = {});

// Writes s to s.settingsFilePath. False when nothing could be written; the old
// file is then left exactly as it was.
bool SaveSettings(const AppSettings& s);

}  // namespace quorvel
