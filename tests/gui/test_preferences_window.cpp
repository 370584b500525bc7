// The Preferences dialog opened from the main window: start pages, the window
// blocked while it is open, and the rebuilds after "OK" and "Defaults".

#include "gui/commands.h"
#include "gui/main_window.h"
#include "gui/preferences_dialog.h"
#include "settings/settings_file.h"
#include "test_support.h"
#include "window_fixture.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolBar>

namespace quorvel {
namespace {

using test::Answers;
using test::WindowFixture;

// Closing the dialog only posts its deletion, which Qt would carry out on a later return to the
// event loop. Sending the DeferredDelete events here runs it at once, so the result is null for a
// dialog that has closed and the same pointer for one that is still open.
PreferencesDialog* Settle(MainWindow& w)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return w.Preferences();
}

TEST(PreferencesFromTheWindow, OptionsButtonOpensOutputThenTheMenuGeneral)
{
    WindowFixture f;
    test::TempDir dir;
    f.settings.settingsFilePath = dir.file(QStringLiteral("config.ini"));
    MainWindow& w = f.Open();

    // Both commands lead to the same dialog and differ in the start page: this one opens page 3,
    // "Output", while CmdPreferences opens page 0, "General".
    w.RunCommand(CmdOutputFormatOptions);
    PreferencesDialog* d = w.Preferences();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->CurrentPage(), 3);
    EXPECT_EQ(d->Header()->text(), QStringLiteral("Output"));
    EXPECT_EQ(d->parentWidget(), &w);
    // The window takes no input while the dialog is open.
    EXPECT_NE(d->windowModality(), Qt::NonModal);
    EXPECT_EQ(QApplication::activeModalWidget(), d);
    EXPECT_TRUE(d->isEnabled());

    // A second request while it is open opens no second dialog.
    w.RunCommand(CmdPreferences);
    EXPECT_EQ(w.Preferences(), d);
    EXPECT_EQ(d->CurrentPage(), 3);

    // Once Settle has run, d points to a deleted dialog. It may not be used again until it is
    // fetched anew after the next command.
    d->CancelButton()->click();
    EXPECT_EQ(Settle(w), nullptr);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    w.RunCommand(CmdPreferences);
    d = w.Preferences();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->CurrentPage(), 0);
    EXPECT_EQ(d->Header()->text(), QStringLiteral("General"));
    d->CancelButton()->click();
    EXPECT_EQ(Settle(w), nullptr);
}

TEST(PreferencesFromTheWindow, OkWithANewIconSizeRebuildsTheToolbar)
{
    WindowFixture f(2);
    test::TempDir dir;
    f.settings.settingsFilePath = dir.file(QStringLiteral("config.ini"));
    MainWindow& w = f.Open();
    EXPECT_EQ(w.MainToolbar()->iconSize(), QSize(32, 32));

    w.RunCommand(CmdPreferences);
    PreferencesDialog* d = w.Preferences();
    ASSERT_NE(d, nullptr);
    // Casting to a reference throws std::bad_cast if the row is no list row, so the test fails
    // there instead of going on with a null pointer. Index 0 is also the value that ends up in
    // uiSize.
    dynamic_cast<const ListRow&>(*d->Row(QStringLiteral("Interface"), QStringLiteral("UI Size"))).Combo()->setCurrentIndex(0);
    d->OkButton()->click();
    EXPECT_EQ(Settle(w), nullptr);
    EXPECT_EQ(f.settings.uiSize, 0);
    EXPECT_EQ(w.MainToolbar()->iconSize(), QSize(16, 16));
    // A second settings object, read back from the same path, proves that OK wrote the file and
    // did not just change the settings in memory.
    AppSettings saved;
    saved.settingsFilePath = f.settings.settingsFilePath;
    ASSERT_TRUE(LoadSettings(saved));
    EXPECT_EQ(saved.uiSize, 0);
}

TEST(PreferencesFromTheWindow, DefaultsAnsweredYesPutsTheIconSizeBack)
{
    WindowFixture f(0);
    test::TempDir dir;
    f.settings.settingsFilePath = dir.file(QStringLiteral("config.ini"));
    MainWindow& w = f.Open();
    EXPECT_EQ(w.MainToolbar()->iconSize(), QSize(16, 16));
    // This has to exist before the click on Defaults, because it supplies the answer and records
    // the question.
    Answers answers;

    answers.yes = false;
    w.RunCommand(CmdPreferences);
    PreferencesDialog* d = w.Preferences();
    ASSERT_NE(d, nullptr);
    d->DefaultsButton()->click();
    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_EQ(answers.messages[0].kind, MessageKind::Question);
    EXPECT_EQ(answers.messages[0].caption, QStringLiteral("Reset to Defaults"));
    EXPECT_EQ(Settle(w), d);  // No keeps it open
    EXPECT_EQ(w.MainToolbar()->iconSize(), QSize(16, 16));

    answers.yes = true;
    // d is still valid here because Settle returned the same pointer after the No. The Yes then
    // sets uiSize to 2, which gives 32-pixel icons, and closes the dialog without a click on OK.
    d->DefaultsButton()->click();
    EXPECT_EQ(Settle(w), nullptr);
    EXPECT_EQ(f.settings.uiSize, 2);
    EXPECT_EQ(w.MainToolbar()->iconSize(), QSize(32, 32));
}

TEST(PreferencesFromTheWindow, OkRefillsTheFolderListOnlyWhenItsCountDiffers)
{
    WindowFixture f;
    test::TempDir dir;
    f.settings.settingsFilePath = dir.file(QStringLiteral("config.ini"));
    f.settings.recentOutFolders = QStringLiteral("/a/\t/b/\t/c/");
    f.settings.outFoldersNumber = 3;
    MainWindow& w = f.Open();
    // The pointer is kept across both runs of the dialog, so the test also relies on the list
    // being refilled in place and not replaced by a new widget.
    QComboBox* folders = w.OutputFolderList();
    ASSERT_EQ(folders->count(), 3);

    // Same count: the list is left as it is.
    folders->setItemText(0, QStringLiteral("/marked/"));
    w.RunCommand(CmdPreferences);
    ASSERT_NE(w.Preferences(), nullptr);
    w.Preferences()->OkButton()->click();
    EXPECT_EQ(Settle(w), nullptr);
    EXPECT_EQ(folders->itemText(0), QStringLiteral("/marked/"));

    // A smaller number: filled again from the settings.
    w.RunCommand(CmdPreferences);
    PreferencesDialog* d = w.Preferences();
    ASSERT_NE(d, nullptr);
    // Going from 3 to 2 makes the count differ from the three items in the list. The refill keeps
    // "/a/" and "/b/", drops "/c/" and overwrites the "/marked/" text that survived the first OK.
    dynamic_cast<const SpinRow&>(*d->Row(QStringLiteral("Advanced"), QStringLiteral("Out Folders Number"))).Spin()->setValue(2);
    d->OkButton()->click();
    EXPECT_EQ(Settle(w), nullptr);
    EXPECT_EQ(f.settings.outFoldersNumber, 2);
    ASSERT_EQ(folders->count(), 2);
    EXPECT_EQ(folders->itemText(0), QStringLiteral("/a/"));
    EXPECT_EQ(w.OutputFormatList()->currentIndex(), 0);
}

}  // namespace
}  // namespace quorvel
