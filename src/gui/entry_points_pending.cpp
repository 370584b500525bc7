// Temporary definitions of the entry points that other window parts fill.
// Each one does nothing until its part replaces it.

#include "gui/entry_points.h"

namespace quorvel {

void ConvertFromWindow(MainWindow&) {}
bool SelectInputFile(MainWindow&) { return false; }
void SelectOutputFolder(MainWindow&) {}
void HandleDroppedFiles(MainWindow&, const QMimeData&) {}
void FillOutputFolderList(MainWindow&) {}
QString RecentOutFolderAt(const AppSettings&, int) { return {}; }
bool AddRecentOutFolder(AppSettings&, const QString&) { return false; }
bool SelectWatermarkImage(QWidget*, QLineEdit&) { return false; }

void OpenPreferences(MainWindow&, int) {}
void ApplyInterfaceChange(MainWindow&) {}


}  // namespace quorvel
