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
    PreferencesHooks hooks = DefaultPreferencesHooks();
    // The dialog's one question is the reset of every setting: No is the default.
    hooks.askQuestion = [&window](const QString& title, const QString& text) {
        return AskQuestion(window.Preferences(), title, text, false, QuestionDefault::No);
    };
    hooks.selectImage = [&window](QLineEdit* field) { SelectWatermarkImage(window.Preferences(), *field); };
    hooks.formatIcon = r.images.Icon(r.registries.menuIcons, QStringLiteral("New"));
    hooks.applyInterfaceChange = [&window](InterfaceChange change) { ApplyInterfaceChange(window, change); };
    OpenPreferencesDialog(window.PreferencesSlot(), &window, r.settings, r.formats, ThemeEntries(InstalledThemes()),
                          std::move(hooks), startPage);
}

void ApplyInterfaceChange(MainWindow& window, InterfaceChange change)
{
    if (change == InterfaceChange::Toolbar) ReloadInterfaceTheme(window, ThemeReload::Toolbar);
    else if (change == InterfaceChange::Theme) ReloadInterfaceTheme(window, ThemeReload::Theme);

    const AppSettings& s = window.Records().settings;
    if (QComboBox* formats = window.OutputFormatList()) {
        const int at = static_cast<int>(SupportedOutputFormats().indexOf(s.outputFormat));
        if (at >= 0) formats->setCurrentIndex(at);
    }
    if (QComboBox* folders = window.OutputFolderList(); folders && folders->count() != s.outFoldersNumber) {
        // The refill is for the number of entries; a folder typed in the field stays as typed.
        const QString shown = folders->currentText();
        FillOutputFolderList(window);
        if (!shown.isEmpty()) folders->setEditText(shown);
    }
}

}  // namespace quorvel
