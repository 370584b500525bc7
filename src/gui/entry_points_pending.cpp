// Temporary definitions of the entry points that other window parts fill.
// Each one does nothing until its part replaces it.

#include "gui/entry_points.h"

namespace quorvel {

void AutoUpdateCheck(MainWindow&) {}
void CheckForUpdates(MainWindow&) {}
void ShowAboutDialog(MainWindow&) {}
void ShowConverterSearchDialog(MainWindow&) {}
int RunUninstallDialog() { return 0; }
int RunScreenshotMode(const QString&) { return 0; }

}  // namespace quorvel
