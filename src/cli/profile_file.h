#pragma once
// Profile files: the "CLI" section of an INI file, keys named like the long options.

#include "settings/app_settings.h"

#include <QString>

namespace quorvel {

// True when the file could be opened, whether or not it has a "CLI" section.
// A value its option refuses ends the reading there; `refused` (when given)
// gets why, and stays empty when every key was taken.
bool ApplyProfileFile(const QString& fileName, AppSettings& s, QString* refused = nullptr);

}  // namespace quorvel
