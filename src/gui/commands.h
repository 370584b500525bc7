#pragma once
// The window's commands as one table: number, menu text key, icon key and
// shortcut. Menus and toolbars are lists of command numbers; one RunCommand in
// the main window holds the behaviour. No widget here: tests read the table bare.

#include <QString>
#include <QStringList>
#include <span>

namespace quorvel {

enum CommandNumber : int {
    CmdNew = 0,
    CmdExit = 3,
    CmdSelectInputFile = 5,
    CmdSelectOutputFolder = 7,
    CmdOutputFormatOptions = 8,
    CmdConvert = 14,
    CmdCustomConverter = 16,
    CmdPreferences = 17,
    CmdManual = 18,
    CmdSendFeedback = 21,
    CmdVisitHomepage = 22,
    CmdCheckForNewVersion = 23,
    CmdAbout = 24,
};

struct CommandRow {
    int number = 0;
    const char* menuKey = nullptr;   // Menu group of the catalogue: the menu text and tooltip
    const char* icon = nullptr;      // image key in MenuIcons and ToolbarIcons
    const char* shortcut = nullptr;  // portable key text, nullptr when none
    const char* desktopShortcut = nullptr;  // the desktop's usual key beside it, nullptr when none
};

std::span<const CommandRow> CommandTable();
// The row's keys as portable texts, its own first; the menu shows the first.
QStringList CommandShortcuts(const CommandRow& row);
// The key that opens the menu bar's first menu, as the desktops do.
inline constexpr const char* MenuBarKey = "F10";
const CommandRow* FindCommand(int number);  // nullptr for a number without a row

// In menu and toolbar lists: a separator.
inline constexpr int SeparatorItem = -1;

struct MenuRow {
    const char* titleKey;  // Menu group of the catalogue
    std::span<const int> items;
};

std::span<const MenuRow> MainMenus();
std::span<const int> MainToolbarItems();

// The one-button toolbars beside the three fields, in field order.
struct FieldButtonRow {
    int command;
    const char* icon;
};
std::span<const FieldButtonRow> FieldButtons();

// The texts of one menu level with an "&" before a letter that no other text
// of the level uses (a word's first letter when free), for Alt+letter; an
// "&" already in a text is doubled. Letters in `taken` stay free (keys that
// Alt+letter shortcuts of the window use). A text with no free letter gets none.
QStringList WithMnemonics(const QStringList& texts, const QString& taken = {});
// Letters taken by the table's Alt+letter shortcuts ("X" for Alt+X).
QString AltShortcutLetters();

// "UI Size" as the toolbar's icon edge in pixels.
int UiIconSize(int uiSize);

// Where commands 21 and 22 lead.
QString FeedbackMailLink();
QString HomepageAddress();
// The manual of command 18: beside the executable, else in the installed doc
// folder; empty when neither exists.
QString ManualPath(const QString& programFolder);
inline constexpr const char* ManualFileName = "quorvel.html";

}  // namespace quorvel
