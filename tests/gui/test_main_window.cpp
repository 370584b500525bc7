/*
 * Drives the main window through keys, clicks, actions and direct commands, and compares what it
 * shows and does with values written out here. WindowFixture holds the settings, job and
 * registries that the window works on, so a test changes them before or after the window is made
 * and reads them back afterwards. Icons are recognised by colour, each expected colour being
 * worked out from an image number in the registries. Where a command would raise a message or open
 * an address, an Answers object made beforehand collects it. The command table and the manual's
 * path are tested without a window.
 */
#include "gui/commands.h"
#include "gui/main_window.h"
#include "window_fixture.h"
#include "core/message_catalogue.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

using namespace quorvel;
using quorvel::test::Answers;
using quorvel::test::IconColour;
using quorvel::test::WindowFixture;

namespace {

// One row per command, written out by hand instead of read from the program's table, so that a
// change there shows up as a difference. The command table test and the menu test both go through
// these rows.
struct ExpectedCommand {
    // The number that RunCommand takes and commandRun reports. The numbers have gaps, and a number
    // in a gap belongs to no command.
    int number;
    const char* text;
    // The key under which the menu icon registry holds the image's number, not a file name.
    const char* icon;
    const char* shortcut;  // "" when none
    const char* desktopShortcut;  // "" when none
    const char* mnemonicText;     // the menu item with its letter for Alt+letter
};

// Menu texts as the window shows them, from the catalogue.
const ExpectedCommand kExpected[] = {
    {0, "New", "New", "Ctrl+N", "", "&New"},
    {3, "Exit", "Exit", "Alt+X", "Ctrl+Q", "&Exit"},
    {5, "Add Input File...", "Add", "", "Ctrl+O", "&Add Input File..."},
    {7, "Select Output Folder...", "OutFolder", "", "", "&Select Output Folder..."},
    {8, "Options...", "OutFormat", "", "", ""},
    {14, "Convert", "Convert", "F5", "", "&Convert"},
    {16, "Find a File Converter...", "CustomConverter", "", "", "&Find a File Converter..."},
    {17, "Preferences...", "Preferences", "", "Ctrl+,", "&Preferences..."},
    {18, "User Manual...", "Help", "F1", "", "&User Manual..."},
    {21, "Send Feedback", "Email", "", "", "&Send Feedback"},
    {22, "Visit the Program's Homepage", "Web", "", "", "&Visit the Program's Homepage"},
    {23, "Check For a New Version", "Updates", "", "", "&Check For a New Version"},
    {24, "About...", "About", "", "", "&About..."},
};

// A menu text as it shows: the catalogue's, its "&" marks taken away.
QString Shown(const QString& text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Skips the mark and keeps whatever follows it: "&File" gives "File" and "A && B" gives "A
        // & B". A lone "&" at the very end marks nothing and stays.
        if (text[i] == u'&' && i + 1 < text.size()) ++i;
        out += text[i];
    }
    return out;
}

// The lookup throws for a key the registry does not hold, so a misspelt icon name fails the test
// instead of giving some default colour.
QRgb MenuColour(const ImageRegistries& r, const char* key)
{
    return quorvel::test::ColourOfNumber(r.menuIcons.at(QLatin1String(key)));
}

// Goes by the toolbar's own number for the key, which need not be the menu's number for the same
// key.
QRgb ToolbarColour(const ImageRegistries& r, const char* key)
{
    return quorvel::test::ColourOfNumber(r.toolbarIcons.at(QLatin1String(key)));
}

// Menu entries as "text" or "-" for a separator.
QStringList MenuEntries(QMenu* menu)
{
    QStringList entries;
    for (QAction* a : menu->actions()) entries << (a->isSeparator() ? QStringLiteral("-") : Shown(a->text()));
    return entries;
}

}  // namespace

TEST(CommandTable, EveryCommandWithItsTextIconAndShortcut)
{
    // The loop below would find every expected command and still miss an additional one, so the
    // counts are compared first.
    ASSERT_EQ(CommandTable().size(), std::size(kExpected));
    for (const ExpectedCommand& e : kExpected) {
        const CommandRow* row = FindCommand(e.number);
        ASSERT_NE(row, nullptr) << e.number;
        // The text here has no "&" marks. The letter for Alt shows only on the menu's actions,
        // which the menu test checks.
        EXPECT_EQ(CatalogueText(QStringLiteral("Menu"), QLatin1String(row->menuKey)), QLatin1String(e.text)) << e.number;
        EXPECT_STREQ(row->icon, e.icon) << e.number;
        // EXPECT_STREQ tells a null pointer from an empty string, so a null shortcut in the table
        // is turned into "" before it is compared.
        EXPECT_STREQ(row->shortcut ? row->shortcut : "", e.shortcut) << e.number;
        EXPECT_STREQ(row->desktopShortcut ? row->desktopShortcut : "", e.desktopShortcut) << e.number;
    }
    // Tries gaps between the numbers as well as values on either side of the range, such as -1 and
    // 25, which follows the last command, 24.
    for (int unknown : {-1, 1, 2, 4, 6, 9, 15, 19, 20, 25, 100}) EXPECT_EQ(FindCommand(unknown), nullptr) << unknown;
}

TEST(MainWindowMenus, TitlesItemsSeparatorsShortcutsAndIcons)
{
    WindowFixture f;
    MainWindow& w = f.Build();
    const QList<QAction*> titles = w.menuBar()->actions();
    ASSERT_EQ(titles.size(), 3);
    EXPECT_EQ(titles[0]->text(), QStringLiteral("&File"));
    EXPECT_EQ(titles[1]->text(), QStringLiteral("&Converter"));
    EXPECT_EQ(titles[2]->text(), QStringLiteral("&Help"));
    EXPECT_EQ(MenuEntries(titles[0]->menu()),
              (QStringList{"New", "-", "Add Input File...", "Select Output Folder...", "-", "Exit"}));
    EXPECT_EQ(MenuEntries(titles[1]->menu()),
              (QStringList{"Convert", "-", "Find a File Converter...", "-", "Preferences..."}));
    EXPECT_EQ(MenuEntries(titles[2]->menu()),
              (QStringList{"User Manual...", "-", "Send Feedback", "Visit the Program's Homepage",
                           "Check For a New Version", "-", "About..."}));
    for (const ExpectedCommand& e : kExpected) {
        QAction* a = w.MenuAction(e.number);
        // This command is offered by a field button instead, so asking for its menu action must
        // give null.
        if (e.number == CmdOutputFormatOptions) {
            EXPECT_EQ(a, nullptr) << "command 8 has no menu item";
            continue;
        }
        ASSERT_NE(a, nullptr) << e.number;
        QStringList keys;
        for (const char* k : {e.shortcut, e.desktopShortcut})
            if (*k) keys << QLatin1String(k);
        QStringList bound;
        // The portable form does not change with the platform or its language. The lists must
        // agree in order and length, so command 3 has to carry exactly Alt+X and then Ctrl+Q.
        for (const QKeySequence& k : a->shortcuts()) bound << k.toString(QKeySequence::PortableText);
        EXPECT_EQ(bound, keys) << e.number;
        EXPECT_EQ(a->text(), QLatin1String(e.mnemonicText)) << e.number;
        EXPECT_EQ(IconColour(a->icon()), MenuColour(f.registries, e.icon)) << e.number;
    }
}

TEST(MainWindowToolbar, OrderTooltipsAndToolbarIcons)
{
    WindowFixture f;
    MainWindow& w = f.Build();
    const char* expected[] = {"New", "Add Input File...", "Select Output Folder...", "-", "Preferences...", "-",
                              "Convert", "-", "User Manual...", "Send Feedback", "Visit the Program's Homepage",
                              "Check For a New Version"};
    // Runs parallel to the list of tool tips, so a separator needs its empty entry here too: index
    // 3 is "-" there and "" here.
    const char* icons[] = {"New", "Add", "OutFolder", "", "Preferences", "", "Convert", "", "Help", "Email", "Web", "Updates"};
    const QList<QAction*> actions = w.MainToolbar()->actions();
    ASSERT_EQ(actions.size(), static_cast<qsizetype>(std::size(expected)));
    for (int i = 0; i < actions.size(); ++i) {
        if (QLatin1String(expected[i]) == QLatin1String("-")) {
            EXPECT_TRUE(actions[i]->isSeparator()) << i;
            continue;
        }
        EXPECT_EQ(actions[i]->toolTip(), QLatin1String(expected[i])) << i;
        // The toolbar shows ToolbarIcons, not the menu's.
        EXPECT_EQ(IconColour(actions[i]->icon()), ToolbarColour(f.registries, icons[i])) << i;
        EXPECT_TRUE(actions[i]->shortcut().isEmpty()) << "a key bound twice fires neither";
    }
}

TEST(MainWindowToolbar, IconSizeFollowsUiSize)
{
    // Settings 0 to 4 select the five edges from 16 to 64. Values outside that range, tried with 5
    // and -1, fall back to 16.
    const struct { int uiSize; int edge; } cases[] = {{0, 16}, {1, 24}, {2, 32}, {3, 48}, {4, 64}, {5, 16}, {-1, 16}};
    for (const auto& c : cases) {
        EXPECT_EQ(UiIconSize(c.uiSize), c.edge) << c.uiSize;
        WindowFixture f(c.uiSize);
        MainWindow& w = f.Build();
        EXPECT_EQ(w.MainToolbar()->iconSize(), QSize(c.edge, c.edge)) << c.uiSize;
        // Menus and field buttons stay at 16.
        EXPECT_EQ(w.FieldButton(0)->iconSize(), QSize(16, 16)) << c.uiSize;
    }
}

TEST(MainWindowToolbar, RebuildKeepsOneToolbarAndOneMenuBar)
{
    WindowFixture f;
    MainWindow& w = f.Build();
    // The setting changes after the window was built, so only the rebuild can bring in the
    // 64-pixel icons.
    f.settings.uiSize = 4;
    w.BuildToolbar();
    w.BuildMenus();
    w.BuildFieldButtons();
    // No events are handled between the rebuild and this search, so an old toolbar that was merely
    // queued for deletion would still be counted. The rebuild has to get rid of it, or reuse it,
    // at once.
    EXPECT_EQ(w.findChildren<QToolBar*>(QStringLiteral("MainToolbar")).size(), 1);
    EXPECT_EQ(w.MainToolbar()->iconSize(), QSize(64, 64));
    EXPECT_EQ(w.findChildren<QMenuBar*>().size(), 1);
    // Each shortcut still lives on exactly one action.
    int f5 = 0;
    // Each comparison adds 1 or 0, so the sum is the number of actions bound to F5. A menu action
    // left over from before the rebuild would make it 2.
    for (QAction* a : w.findChildren<QAction*>()) f5 += a->shortcut() == QKeySequence(Qt::Key_F5);
    EXPECT_EQ(f5, 1);
    // Every field button is a toolbar of its own, which makes three in the container and none left
    // from the first build.
    EXPECT_EQ(w.Container()->findChildren<QToolBar*>().size(), 3);
}

TEST(MainWindowGadgets, FieldButtonsCommandsTooltipsAndIcons)
{
    WindowFixture f;
    MainWindow& w = f.Build();
    const struct { int command; const char* tip; const char* icon; } cases[] = {
        {5, "Add Input File...", "Add"}, {7, "Select Output Folder...", "OutFolder"}, {8, "Options...", "OutFormat"}};
    for (int i = 0; i < 3; ++i) {
        QToolBar* bar = w.FieldButton(i);
        ASSERT_EQ(bar->actions().size(), 1);
        QAction* a = bar->actions().first();
        // The action's data carries the command number, which ties the button to its command
        // whatever its tool tip says.
        EXPECT_EQ(a->data().toInt(), cases[i].command);
        EXPECT_EQ(a->toolTip(), QLatin1String(cases[i].tip));
        EXPECT_EQ(IconColour(a->icon()), MenuColour(f.registries, cases[i].icon));
        EXPECT_EQ(bar->size(), QSize(24, 24));
    }
    // The large button takes its picture from a third registry, apart from those of the menu and
    // the toolbar.
    EXPECT_EQ(IconColour(w.ConvertButton()->icon()),
              quorvel::test::ColourOfNumber(f.registries.buttonImages.at(QStringLiteral("Convert"))));
    EXPECT_EQ(w.ConvertButton()->size(), QSize(100, 100));
}

TEST(MainWindowInit, ListsStatusFocusAndTitle)
{
    WindowFixture f;
    // With no folders stored, the list must still get one blank item. The test after this one
    // covers a setting that does hold folders.
    f.settings.recentOutFolders.clear();
    MainWindow& w = f.Open();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Tavrolin PNG to DDS 2.5"));
    ASSERT_EQ(w.OutputFolderList()->count(), 1);
    EXPECT_EQ(w.OutputFolderList()->itemText(0), QString());
    ASSERT_EQ(w.OutputFormatList()->count(), 1);
    EXPECT_EQ(w.OutputFormatList()->itemText(0), QStringLiteral("DDS (DirectDraw Surface)"));
    EXPECT_EQ(w.OutputFormatList()->itemData(0).toInt(), 0);
    EXPECT_EQ(IconColour(w.OutputFormatList()->itemIcon(0)), MenuColour(f.registries, "New"));
    EXPECT_EQ(w.OutputFormatList()->currentIndex(), 0);
    EXPECT_EQ(w.StatusText(), QStringLiteral("Ready"));
    EXPECT_EQ(w.NoticeLabel()->text(), QString::fromUtf16(u"\u00A9 2008-2026 Tavrolin Software"));
    EXPECT_TRUE(w.isVisible());
    // Focus arrives with later window events, so this keeps asking for a while instead of checking
    // just once.
    QTRY_VERIFY(w.InputField()->hasFocus());
}

TEST(MainWindowInit, StoredFoldersLeaveTheListToItsFiller)
{
    WindowFixture f;
    // Two folders in one string, parted by a tab.
    f.settings.recentOutFolders = QStringLiteral("/a/\t/b/");
    MainWindow& w = f.Open();
    // No placeholder item: the folder list is filled from the setting.
    for (int i = 0; i < w.OutputFolderList()->count(); ++i) EXPECT_FALSE(w.OutputFolderList()->itemText(i).isEmpty());
}

TEST(MainWindowCommands, NewClearsTheFieldsAndTheJob)
{
    WindowFixture f;
    MainWindow& w = f.Open();
    w.InputField()->setText(QStringLiteral("/some/file.png"));
    w.SetStatusText(QStringLiteral("Conversion complete"));
    // The job is filled directly, so that the checks at the end can tell a cleared job from one
    // that was empty all along.
    f.job.outputFolder = QStringLiteral("/out/");
    f.job.files[QStringLiteral("/some/file.png")] = {};
    QSignalSpy spy(&w, &MainWindow::commandRun);
    // The key has to pass through Qt's shortcut handling, which needs an open window, so this test
    // uses Open and not Build.
    QTest::keyClick(&w, Qt::Key_N, Qt::ControlModifier);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 0);
    EXPECT_TRUE(w.InputField()->text().isEmpty());
    EXPECT_EQ(w.OutputFolderList()->currentText(), QString());
    EXPECT_EQ(w.StatusText(), QStringLiteral("Ready"));
    EXPECT_TRUE(f.job.outputFolder.isEmpty());
    EXPECT_TRUE(f.job.files.empty());
}

TEST(MainWindowCommands, KeysReachTheirCommands)
{
    WindowFixture f;
    MainWindow& w = f.Open();
    // F5 with empty fields raises a warning, so the collector has to be in place before the first
    // key.
    Answers answers;
    const struct { Qt::Key key; Qt::KeyboardModifiers mods; int command; } cases[] = {
        {Qt::Key_F5, Qt::NoModifier, 14}, {Qt::Key_F1, Qt::NoModifier, 18}, {Qt::Key_N, Qt::ControlModifier, 0}};
    for (const auto& c : cases) {
        QSignalSpy spy(&w, &MainWindow::commandRun);
        QTest::keyClick(&w, c.key, c.mods);
        ASSERT_EQ(spy.count(), 1) << c.command;
        EXPECT_EQ(spy.at(0).at(0).toInt(), c.command);
    }
    QSignalSpy spy(&w, &MainWindow::commandRun);
    // Alt+X comes last and outside the table because it closes the window, after which no further
    // key would reach a command.
    QTest::keyClick(&w, Qt::Key_X, Qt::AltModifier);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 3);
    EXPECT_FALSE(w.isVisible());
}

TEST(MainWindowCommands, ConvertFromEverySource)
{
    WindowFixture f;
    MainWindow& w = f.Open();
    Answers answers;  // with the fields empty each conversion only warns
    QSignalSpy spy(&w, &MainWindow::commandRun);
    QTest::mouseClick(w.ConvertButton(), Qt::LeftButton);
    w.MenuAction(CmdConvert)->trigger();
    // The toolbar has actions of its own beside the menu's, so the right one is found by the
    // command number in its data.
    for (QAction* a : w.MainToolbar()->actions()) {
        if (a->data().toInt() == CmdConvert && !a->isSeparator()) a->trigger();
    }
    // Three sources with one signal each. A button connected twice would make it four.
    ASSERT_EQ(spy.count(), 3);
    for (const QList<QVariant>& call : spy) EXPECT_EQ(call.at(0).toInt(), 14);
    ASSERT_EQ(answers.messages.size(), 3u);
    for (const MessageRequest& m : answers.messages)
        EXPECT_EQ(m.text, QStringLiteral("No input file(s) found. Please, add valid file(s) and try again!"));
}

TEST(MainWindowCommands, LinksOpenedThroughTheShell)
{
    WindowFixture f;
    MainWindow& w = f.Open();
    Answers answers;
    w.RunCommand(CmdSendFeedback);
    w.RunCommand(CmdVisitHomepage);
    ASSERT_EQ(answers.opened.size(), 2u);
    // The spaces of the program's title must arrive as %20, because a mailto address cannot hold
    // plain ones.
    EXPECT_EQ(answers.opened[0],
              QStringLiteral("mailto:support@tavrolin.example?subject=Tavrolin%20PNG%20to%20DDS%202.5%20Feedback"));
    EXPECT_EQ(answers.opened[1], QStringLiteral("https://www.tavrolin.example/quorvel/"));
    // Unknown numbers do nothing at all.
    QSignalSpy spy(&w, &MainWindow::commandRun);
    // The spy was attached after the two valid commands, so it counts these calls alone.
    w.RunCommand(42);
    w.RunCommand(-1);
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(answers.opened.size(), 2u);
}

TEST(MainWindowCommands, ManualBesideTheProgramElseSilent)
{
    quorvel::test::TempDir dir;
    WindowFixture f;
    MainWindow& w = f.Open();
    Answers answers;
    // The folder ends with a slash, as the manual's name is appended to it directly.
    f.job.programFolder = dir.path() + u'/';
    // Without a manual the command does nothing the user can see: no address is opened and no
    // message shown.
    w.RunCommand(CmdManual);
    EXPECT_TRUE(answers.opened.empty());
    EXPECT_TRUE(answers.messages.empty());
    quorvel::test::WriteFile(dir.file(QStringLiteral("quorvel.html")), "<html></html>");
    w.RunCommand(CmdManual);
    ASSERT_EQ(answers.opened.size(), 1u);
    EXPECT_EQ(answers.opened[0], dir.file(QStringLiteral("quorvel.html")));
}

TEST(MainWindowGadgets, ListEventsSetTheJobAndTheFormat)
{
    WindowFixture f;
    // Set before the window opens, because the format list makes its selection while it is being
    // filled.
    f.settings.outputFormat = QStringLiteral("png");
    MainWindow& w = f.Open();
    // No item matches "png": the first is selected, and the setting waits for the user.
    EXPECT_EQ(w.OutputFormatList()->currentIndex(), 0);
    EXPECT_EQ(f.settings.outputFormat, QStringLiteral("png"));
    // QComboBox sends activated only for a choice made by the user, so the test emits it by hand.
    // This is what turns "png" into "dds", which the selection made at opening did not do.
    emit w.OutputFormatList()->activated(0);
    EXPECT_EQ(f.settings.outputFormat, QStringLiteral("dds"));

    w.OutputFolderList()->clear();
    w.OutputFolderList()->addItem(QStringLiteral("/first/"));
    w.OutputFolderList()->addItem(QStringLiteral("/second/"));
    // Changing the index from code sends no activated signal, so the job must still be without a
    // folder until the signal is emitted below.
    w.OutputFolderList()->setCurrentIndex(1);
    EXPECT_TRUE(f.job.outputFolder.isEmpty()) << "filling from code is no gadget event";
    emit w.OutputFolderList()->activated(1);
    EXPECT_EQ(f.job.outputFolder, QStringLiteral("/second/"));
}

TEST(ManualPath, BesideTheProgramFirstThenTheInstalledDocFolder)
{
    quorvel::test::TempDir dir;
    // Lays out bin and share side by side as in an installed program, so that "../share" leads
    // from one to the other.
    QDir().mkpath(dir.file(QStringLiteral("bin")));
    QDir().mkpath(dir.file(QStringLiteral("share/doc/quorvel")));
    const QString bin = dir.file(QStringLiteral("bin/"));
    EXPECT_EQ(ManualPath(bin), QString());
    quorvel::test::WriteFile(dir.file(QStringLiteral("share/doc/quorvel/quorvel.html")), "<html></html>");
    // The path comes back as it was put together, with the ".." still in it, so the expected value
    // is spelled the same way.
    EXPECT_EQ(ManualPath(bin), bin + QStringLiteral("../share/doc/quorvel/quorvel.html"));
    quorvel::test::WriteFile(dir.file(QStringLiteral("bin/quorvel.html")), "<html></html>");
    // Both manuals exist now, and the one beside the program wins.
    EXPECT_EQ(ManualPath(bin), bin + QStringLiteral("quorvel.html"));
    // An empty file is no manual.
    quorvel::test::WriteFile(dir.file(QStringLiteral("bin/quorvel.html")), "");
    EXPECT_EQ(ManualPath(bin), bin + QStringLiteral("../share/doc/quorvel/quorvel.html"));
}
