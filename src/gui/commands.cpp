/*
 * Describes the window's commands as constant tables and derives shortcuts, mnemonics, links and
 * the manual's path for them. The menus, the toolbar and the field buttons refer to commands by
 * number, and FindCommand turns a number into its row. The tables have static storage, so the
 * spans and row pointers handed out stay valid for the whole run. No function here keeps state
 * between calls.
 */
#include "gui/commands.h"

#include "core/identity.h"
#include "platform/files.h"

#include <QUrl>

namespace quorvel {

namespace {

// Fields that a row leaves out stay nullptr, which readers take as "none". A number used in the
// lists below needs a row here, or FindCommand returns nullptr for it.
constexpr CommandRow kCommands[] = {
    {.number = CmdNew, .menuKey = "New", .icon = "New", .shortcut = "Ctrl+N"},
    {.number = CmdExit, .menuKey = "Exit", .icon = "Exit", .shortcut = "Alt+X", .desktopShortcut = "Ctrl+Q"},
    {.number = CmdSelectInputFile, .menuKey = "Select Input File", .icon = "Add", .desktopShortcut = "Ctrl+O"},
    {.number = CmdSelectOutputFolder, .menuKey = "Select Output Folder", .icon = "OutFolder"},
    {.number = CmdOutputFormatOptions, .menuKey = "Output Format Options", .icon = "OutFormat"},
    {.number = CmdConvert, .menuKey = "Convert", .icon = "Convert", .shortcut = "F5"},
    {.number = CmdCustomConverter, .menuKey = "Custom Converter", .icon = "CustomConverter"},
    {.number = CmdPreferences, .menuKey = "Preferences", .icon = "Preferences", .desktopShortcut = "Ctrl+,"},
    {.number = CmdManual, .menuKey = "Manual", .icon = "Help", .shortcut = "F1"},
    {.number = CmdSendFeedback, .menuKey = "Send Feedback", .icon = "Email"},
    {.number = CmdVisitHomepage, .menuKey = "Visit Homepage", .icon = "Web"},
    {.number = CmdCheckForNewVersion, .menuKey = "Check For New Version", .icon = "Updates"},
    {.number = CmdAbout, .menuKey = "About", .icon = "About"},
};

constexpr int kFileMenu[] = {CmdNew, SeparatorItem, CmdSelectInputFile, CmdSelectOutputFolder, SeparatorItem, CmdExit};
constexpr int kConverterMenu[] = {CmdConvert, SeparatorItem, CmdCustomConverter, SeparatorItem, CmdPreferences};
constexpr int kHelpMenu[] = {CmdManual,        SeparatorItem,         CmdSendFeedback, CmdVisitHomepage,
                             CmdCheckForNewVersion, SeparatorItem, CmdAbout};
const MenuRow kMenus[] = {
    {"File", kFileMenu},
    {"Converter", kConverterMenu},
    {"Help", kHelpMenu},
};

constexpr int kToolbar[] = {CmdNew,     CmdSelectInputFile, CmdSelectOutputFolder, SeparatorItem,
                            CmdPreferences, SeparatorItem,  CmdConvert,            SeparatorItem,
                            CmdManual,  CmdSendFeedback,    CmdVisitHomepage,      CmdCheckForNewVersion};

// Output Format Options is reached only through its field button; it is in no menu and not on the
// main toolbar.
constexpr FieldButtonRow kFieldButtons[] = {
    {.command = CmdSelectInputFile, .icon = "Add"},
    {.command = CmdSelectOutputFolder, .icon = "OutFolder"},
    {.command = CmdOutputFormatOptions, .icon = "OutFormat"},
};

}  // namespace

std::span<const CommandRow> CommandTable()
{
    return kCommands;
}

const CommandRow* FindCommand(int number)
{
    for (const CommandRow& row : kCommands) {
        if (row.number == number) return &row;
    }
    return nullptr;
}

// The order matters, as the menu shows the first key: Exit gives "Alt+X" then "Ctrl+Q", while
// Select Input File gives just "Ctrl+O".
QStringList CommandShortcuts(const CommandRow& row)
{
    QStringList keys;
    for (const char* key : {row.shortcut, row.desktopShortcut})
        if (key) keys << QLatin1String(key);
    return keys;
}

QStringList WithMnemonics(const QStringList& texts, const QString& taken)
{
    // Kept in upper case, and letters are raised before each test, so "n" and "N" count as the
    // same key.
    QString used = taken.toUpper();
    QStringList out;
    for (const QString& text : texts) {
        // Word starts first, then any letter, so "Exit" gets E and not x.
        qsizetype chosen = -1;
        // The second pass runs only when no word start was free. After "File" has taken F, "Find"
        // finds nothing in the first pass and becomes "F&ind" in the second.
        for (int pass = 0; pass < 2 && chosen < 0; ++pass) {
            for (qsizetype i = 0; i < text.size(); ++i) {
                const QChar c = text[i];
                if (!c.isLetterOrNumber() || used.contains(c.toUpper())) continue;
                const bool wordStart = i == 0 || !text[i - 1].isLetterOrNumber();
                if (pass == 0 && !wordStart) continue;
                chosen = i;
                break;
            }
        }
        QString marked = text;
        marked.replace(u'&', QLatin1String("&&"));
        // The position was found in the unescaped text, so it shifts by one for each "&" before
        // it. With S taken, "Save & Exit" picks E at 7; the escaped text is "Save && Exit", and
        // inserting at 8 gives "Save && &Exit".
        if (chosen >= 0) {
            used += text[chosen].toUpper();
            // Each "&" before the letter became two.
            marked.insert(chosen + text.left(chosen).count(u'&'), u'&');
        }
        out << marked;
    }
    return out;
}

QString AltShortcutLetters()
{
    QString letters;
    for (const CommandRow& row : kCommands) {
        for (const QString& key : CommandShortcuts(row)) {
            // Five characters means "Alt+" and a single key, so a longer name such as "Alt+F4"
            // takes no letter from the menus.
            if (key.startsWith(QLatin1String("Alt+")) && key.size() == 5) letters += key.back().toUpper();
        }
    }
    return letters;
}

std::span<const MenuRow> MainMenus()
{
    return kMenus;
}

std::span<const int> MainToolbarItems()
{
    return kToolbar;
}

std::span<const FieldButtonRow> FieldButtons()
{
    return kFieldButtons;
}

// The sizes above 16 must match BuiltInToolbarEdges, the edges for which artwork is loaded. An
// unknown setting falls back to 16.
int UiIconSize(int uiSize)
{
    switch (uiSize) {
    case 0: return 16;
    case 1: return 24;
    case 2: return 32;
    case 3: return 48;
    case 4: return 64;
    default: return 16;
    }
}

QString FeedbackMailLink()
{
    // The title has blanks and a dot; a mail client reads the subject only when it is encoded.
    const QString subject = BuildTitleText() + QStringLiteral(" Feedback");
    return QStringLiteral("mailto:") + QLatin1String(SupportAddress) + QStringLiteral("?subject=") +
           QString::fromLatin1(QUrl::toPercentEncoding(subject));
}

QString HomepageAddress()
{
    // The parts are joined without a separator, so WebAddress has to end with "/".
    return QString::fromLatin1(WebAddress) + QStringLiteral("quorvel/");
}

QString ManualPath(const QString& programFolder)
{
    const QString name = QLatin1String(ManualFileName);
    // The folder is joined as it stands and must end with a separator. The copy beside the program
    // wins, and an empty file is passed over like a missing one.
    for (const QString& path : {programFolder + name, programFolder + QStringLiteral("../share/doc/quorvel/") + name}) {
        if (FileSize(path) > 0) return path;
    }
    return {};
}

}  // namespace quorvel
