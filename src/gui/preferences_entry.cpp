// The window's ways into the Preferences dialog, and what it rebuilds after.

#include "gui/entry_points.h"
#include "gui/main_window.h"
#include "gui/preferences_dialog.h"
#include "gui/themes.h"
#include "gui/window_helpers.h"
#include "settings/format_lists.h"

#include <QComboBox>
#include <QLineEdit>

namespace quorvel {

InterfaceChange& PendingInterfaceChange()
{
    static InterfaceChange change = InterfaceChange::None;
    return change;
}

namespace {

std::vector<ThemeEntry> ThemeEntries(const ThemeRegistry& registry)
{
    std::vector<ThemeEntry> out;
    for (const auto& [id, name] : registry) out.push_back({id, name});
    return out;
}

}  // namespace

void OpenPreferences(MainWindow& window, int startPage)
{
    WindowRecords& r = window.Records();
    PreferencesStartPage() = startPage;
    PreferencesHooks hooks = DefaultPreferencesHooks();
    hooks.askQuestion = [](const QString& title, const QString& text) {
        return AskQuestion(OpenPreferencesDialogInstance(), title, text);
    };
    hooks.selectImage = [](QLineEdit* field) { SelectWatermarkImage(OpenPreferencesDialogInstance(), *field); };
    hooks.formatIcon = r.images.Icon(r.registries.menuIcons, QStringLiteral("New"));
    hooks.applyInterfaceChange = [&window](InterfaceChange change) {
        PendingInterfaceChange() = change;
        ApplyInterfaceChange(window);
    };
    OpenPreferencesDialog(&window, r.settings, r.formats, ThemeEntries(InstalledThemes()), std::move(hooks));
}

void ApplyInterfaceChange(MainWindow& window)
{
    const InterfaceChange change = PendingInterfaceChange();
    if (change == InterfaceChange::Toolbar) ReloadInterfaceTheme(window, ThemeReload::Toolbar);
    else if (change == InterfaceChange::Theme) ReloadInterfaceTheme(window, ThemeReload::Theme);
    PendingInterfaceChange() = InterfaceChange::None;

    const AppSettings& s = window.Records().settings;
    if (QComboBox* formats = window.OutputFormatList()) {
        const int at = static_cast<int>(SupportedOutputFormats().indexOf(s.outputFormat));
        if (at >= 0) formats->setCurrentIndex(at);
    }
    if (QComboBox* folders = window.OutputFolderList(); folders && folders->count() != s.outFoldersNumber)
        FillOutputFolderList(window);
}

}  // namespace quorvel
