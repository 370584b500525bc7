#pragma once
// What the main window and the window sequence call in the other window parts.
// Each part defines its functions in its own file.

#include "core/image_registry.h"
#include "gui/preferences_values.h"
#include "settings/app_settings.h"

#include <QString>

class QLineEdit;
class QMimeData;
class QWidget;

namespace quorvel {

class MainWindow;
struct WindowRecords;
struct InterfaceImages;

// Conversion, input file and output folders.
void ConvertFromWindow(MainWindow& window);                     // command 14
bool SelectInputFile(MainWindow& window);                       // command 5; true when a file was taken
void SelectOutputFolder(MainWindow& window);                    // command 7
void HandleDroppedFiles(MainWindow& window, const QMimeData& data);
void TakeTypedInputFile(MainWindow& window);                    // the input field's typing ended
// A file a start names (--window FILE, here or in a second start): into the
// input field as if typed; while a conversion runs the status bar says it was not taken.
void OpenStartFile(MainWindow& window, const QString& text);
void FillOutputFolderList(MainWindow& window);                  // from "Recent Out Folders"
QString RecentOutFolderAt(const AppSettings& s, int index);     // empty when there is none
bool AddRecentOutFolder(AppSettings& s, const QString& folder); // true when recorded
bool SelectWatermarkImage(QWidget* parent, QLineEdit& field);   // true when a file was chosen

// Themes. The window sequence's theme step runs after the built-in images are
// loaded and before the window is built.
// It lists the installed themes, once per run (gui/themes.h: InstalledThemes).
void LoadInterfaceTheme(AppSettings& s, const ImageRegistries& registries, InterfaceImages& images);
void RefreshThemedGadgets(MainWindow& window);
// For ApplyInterfaceChange: Toolbar reloads the toolbar pictures at the new
// "UI Size" and rebuilds the toolbar; Theme reloads every picture of "UI Theme"
// and rebuilds menus, toolbar, field buttons and the themed gadgets. Both post
// one resize event to the window.
enum class ThemeReload { Toolbar, Theme };
void ReloadInterfaceTheme(MainWindow& window, ThemeReload what);

// Preferences: page 0 is General, page 3 Output. One dialog at a time: the
// window holds the open one.
void OpenPreferences(MainWindow& window, int startPage);
// Rebuilds what the change names and matches the output-format and
// output-folder lists to the settings.
void ApplyInterfaceChange(MainWindow& window, InterfaceChange change);

// Update check and the small dialogs.
void AutoUpdateCheck(MainWindow& window);
// Command 23: starts the check off the window thread; its boxes come when it ends.
void CheckForUpdates(MainWindow& window);
bool UpdateCheckRunning(MainWindow& window);
void ShowAboutDialog(MainWindow& window);      // command 24
void ShowConverterSearchDialog(MainWindow& window);  // command 16
// "-U" and "-T" in position 0; each returns the exit code. The screenshot mode
// gets the console's records with `runMode` "T" and loads the images itself.
int RunUninstallDialog();
int RunScreenshotMode(WindowRecords records, const QString& folder);

}  // namespace quorvel
