#pragma once
// The window's theme reload over a given themes folder (the entry point in
// entry_points.h uses the folder and themes of this run).

#include "gui/entry_points.h"
#include "gui/themes.h"

namespace quorvel {

void ReloadInterfaceTheme(MainWindow& window, ThemeReload what, const ThemeRegistry& themes, const QString& folder);

}  // namespace quorvel
