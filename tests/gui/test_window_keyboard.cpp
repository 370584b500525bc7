// The main window by keyboard alone: menu letters, F10, the desktop's keys,
// the Tab order, typed paths, refused drops and the default answers of the
// questions that destroy work.

#include "core/image_registry.h"
#include "core/message_catalogue.h"
#include "gui/commands.h"
#include "gui/entry_points.h"
#include "gui/main_window.h"
#include "gui/preferences_dialog.h"
#include "gui/progress_dialog.h"
#include "gui/recent_folders.h"
#include "test_support.h"
#include "window_test_support.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

using namespace quorvel;
using quorvel::test::MessageRecorder;
using quorvel::test::TempDir;
using quorvel::test::WaitUntil;

namespace {

TEST(Mnemonics, OneFreeLetterPerTextOfALevel)
{
    // The texts of one menu level, the letters already in use before it, and the marked texts
    // WithMnemonics should return in the same order.
    struct Case {
        QStringList texts;
        QString taken;
        QStringList expected;
    };
    // Letters are given out from left to right. With E taken, "Exit" has no second word and falls
    // to x; "Export" then finds both E and x gone and takes p. An ampersand that belongs to the
    // text comes back doubled, so that Qt shows it instead of reading it as a mark.
    const Case cases[] = {
        {{"File", "Converter", "Help"}, "X", {"&File", "&Converter", "&Help"}},
        // A taken first letter moves to the next word's start, then to any letter.
        {{"Convert", "Check For a New Version", "Close"}, {}, {"&Convert", "Check &For a New Version", "C&lose"}},
        {{"Exit", "Export"}, "E", {"E&xit", "Ex&port"}},
        {{"Save & Quit", "Save"}, {}, {"&Save && Quit", "S&ave"}},
        {{"Tom & Jerry"}, "TO", {"Tom && &Jerry"}},
        // No letter left: the text goes unmarked.
        {{"ab", "ba", "ab"}, {}, {"&ab", "&ba", "ab"}},
        {{"...", "x"}, {}, {"...", "&x"}},
    };
    for (const Case& c : cases) EXPECT_EQ(WithMnemonics(c.texts, c.taken), c.expected) << c.texts.join(u'|').toStdString();
    EXPECT_EQ(AltShortcutLetters(), QStringLiteral("X"));
}

TEST(Mnemonics, EveryMenuLevelOfTheWindowHasDistinctLetters)
{
    BuildMessageCatalogue();
    // Returns the marked letter in upper case, or a null QChar if there is none. A doubled
    // ampersand is skipped as a pair: in "Tom && &Jerry" the first two are passed over and the
    // third gives J. The loop stops one short of the end because it looks at the following
    // character.
    const auto letterOf = [](const QString& text) -> QChar {
        for (qsizetype i = 0; i + 1 < text.size(); ++i) {
            if (text[i] != u'&') continue;
            if (text[i + 1] != u'&') return text[i + 1].toUpper();
            ++i;
        }
        return {};
    };
    QStringList titles;
    for (const MenuRow& m : MainMenus()) titles << CatalogueText(QStringLiteral("Menu"), QLatin1String(m.titleKey));
    // Starts with the window's own Alt shortcuts, since a menu title with the same letter would
    // compete with them for one key press.
    QString used = AltShortcutLetters();
    for (const QString& t : WithMnemonics(titles, AltShortcutLetters())) {
        const QChar c = letterOf(t);
        ASSERT_FALSE(c.isNull()) << t.toStdString();
        EXPECT_FALSE(used.contains(c)) << t.toStdString();
        used += c;
    }
    for (const MenuRow& m : MainMenus()) {
        QStringList texts;
        for (int item : m.items)
            if (item != SeparatorItem) texts << CatalogueText(QStringLiteral("Menu"), QLatin1String(FindCommand(item)->menuKey));
        // Begins empty for each menu: the letters of items count only while their menu is open, so
        // two menus may use the same one.
        QString letters;
        for (const QString& t : WithMnemonics(texts)) {
            const QChar c = letterOf(t);
            ASSERT_FALSE(c.isNull()) << t.toStdString();
            EXPECT_FALSE(letters.contains(c)) << t.toStdString();
            letters += c;
        }
    }
}

// Gives each test a fresh, active main window with its own settings and temporary folders. The
// file requester is replaced by a counter, so a test can see that the open command ran without a
// dialog to answer.
class WindowKeyboard : public ::testing::Test {
protected:
    static void SetUpTestSuite() { quorvel::test::PrepareConversionRecords(true); }
    void SetUp() override
    {
        // The records are filled before the window is built from them. The tests go on changing
        // and reading settings directly afterwards.
        ResetSettings(settings, false, {1024, 768});
        settings.settingsFilePath = in.file(QStringLiteral("config.ini"));
        FillImageRegistryKeys(registries);
        window = std::make_unique<MainWindow>(WindowRecords{settings, job, Formats(), registries, images});
        window->InitMainWindow();
        window->activateWindow();
        // Qt gives keyboard focus only within the active window. Without this wait Focused() could
        // be null and Key() would have no target.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        savedRequesters = Requesters();
        // The empty result stands for a cancelled dialog, so the fields stay as they were; only
        // the count changes. The function holds this fixture, which is why TearDown has to take it
        // out again.
        Requesters().openFile = [this](QWidget*, const QString&, const QString&, const QString&) {
            ++opened;
            return QString();
        };
        png = quorvel::test::MakeNoisyPng(in.file(QStringLiteral("pic.png")), 16);
    }
    void TearDown() override
    {
        Requesters() = savedRequesters;
        // The observers set by the tests capture local variables by reference and must not be
        // called after the test has ended.
        SetProgressDialogObserver({});
        // A test that stopped early may leave a menu open, and an open popup would take the keys
        // meant for the next window.
        if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    }
    QWidget* Focused() const { return QApplication::focusWidget(); }
    // The widget the Tab order holds: a combo box rather than its line edit.
    static QWidget* Holder(QWidget* w)
    {
        // An editable combo box passes the focus to its inner line edit, so comparing the focus
        // widget with the combo box itself would fail.
        if (w && w->parentWidget() && qobject_cast<QComboBox*>(w->parentWidget())) return w->parentWidget();
        return w;
    }
    // Sends the key to whatever has the focus at that moment, as a real keyboard would. A key that
    // moves the focus therefore changes the target of the next call.
    void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyClick(Focused(), key, mods); }

    AppSettings settings;
    ConversionJob job;
    ImageRegistries registries;
    InterfaceImages images;
    // Declared after the records it is built from, so it is destroyed before them.
    std::unique_ptr<MainWindow> window;
    RequesterHooks savedRequesters;
    TempDir in;
    TempDir out;
    QString png;
    // Calls of the openFile hook since SetUp.
    int opened = 0;
};

TEST_F(WindowKeyboard, AltLetterOpensEachMenuAndTypesNothing)
{
    const QList<QAction*> titles = window->menuBar()->actions();
    const struct { Qt::Key key; int menu; } cases[] = {{Qt::Key_F, 0}, {Qt::Key_C, 1}, {Qt::Key_H, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.menu);
        window->InputField()->setFocus();
        // The popup of the round before has just been closed; the key must not be sent until the
        // field has the focus back.
        ASSERT_TRUE(WaitUntil([&] { return Focused() == window->InputField(); }));
        QTest::keyClick(window->InputField(), c.key, Qt::AltModifier);
        EXPECT_TRUE(WaitUntil([&] { return QApplication::activePopupWidget() == titles[c.menu]->menu(); }, 2000));
        // The letter belongs to the menu alone: an Alt combination that also reached the field as
        // text would show here.
        EXPECT_TRUE(window->InputField()->text().isEmpty()) << window->InputField()->text().toStdString();
        if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    }
}

TEST_F(WindowKeyboard, F10OpensTheFirstMenuAndItsLettersPickItems)
{
    window->InputField()->setFocus();
    QTest::keyClick(window->InputField(), Qt::Key_F10);
    QMenu* file = window->menuBar()->actions().first()->menu();
    ASSERT_TRUE(WaitUntil([&] { return QApplication::activePopupWidget() == file; }));
    // "A" in the open File menu: "Add Input File...", command 5.
    QTest::keyClick(file, Qt::Key_A);
    // The count rises only if the letter chose the item and the item's command reached the
    // requester.
    EXPECT_TRUE(WaitUntil([&] { return opened == 1; }));
}

TEST_F(WindowKeyboard, DesktopShortcutsBesideTheCatalogues)
{
    window->InputField()->setFocus();
    Key(Qt::Key_O, Qt::ControlModifier);
    EXPECT_TRUE(WaitUntil([&] { return opened == 1; }));
    Key(Qt::Key_Comma, Qt::ControlModifier);
    ASSERT_TRUE(WaitUntil([&] { return window->Preferences() != nullptr; }));
    EXPECT_EQ(window->Preferences()->CurrentPage(), 0);
    window->Preferences()->CancelButton()->click();
    // The dialog has to be gone and the window active again before Ctrl+Q, because Key() sends to
    // the focused widget and would otherwise miss the main window.
    ASSERT_TRUE(WaitUntil([&] { return window->Preferences() == nullptr; }));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    window->InputField()->setFocus();
    Key(Qt::Key_Q, Qt::ControlModifier);
    EXPECT_TRUE(WaitUntil([&] { return !window->isVisible(); }));
}

TEST_F(WindowKeyboard, TabVisitsEachFieldItsButtonThenConvert)
{
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // A theme change rebuilds the field buttons: the order stays.
        if (round == 1) window->BuildFieldButtons();
        // Collected anew in each round, after the rebuild: button pointers from the first round
        // may no longer be valid in the second.
        const std::vector<QWidget*> expected = {window->InputField(),       window->FieldButtonWidget(0),
                                                window->OutputFolderList(), window->FieldButtonWidget(1),
                                                window->OutputFormatList(), window->FieldButtonWidget(2),
                                                window->ConvertButton()};
        window->InputField()->setFocus();
        ASSERT_TRUE(WaitUntil([&] { return Focused() == window->InputField(); }));
        // Starts at 1 because the input field, entry 0, already has the focus. Each Tab must reach
        // exactly the next entry, so a widget that slips into the order fails the test too.
        for (size_t i = 1; i < expected.size(); ++i) {
            ASSERT_NE(expected[i], nullptr) << i;
            Key(Qt::Key_Tab);
            // Focus moves at once: a short limit keeps a broken order from taking minutes.
            EXPECT_TRUE(WaitUntil([&] { return Holder(Focused()) == expected[i]; }, 1000))
                << i << ": " << (Focused() ? Focused()->metaObject()->className() : "nothing");
        }
        // Backwards the same way.
        for (size_t i = expected.size() - 1; i > 0; --i) {
            // The loop starts from Convert, entry 6, so the first step back must land on entry 5,
            // the third field button.
            Key(Qt::Key_Backtab, Qt::ShiftModifier);
            EXPECT_TRUE(WaitUntil([&] { return Holder(Focused()) == expected[i - 1]; }, 1000)) << i;
        }
    }
    // Space on a field button runs its command.
    window->InputField()->setFocus();
    Key(Qt::Key_Tab);
    ASSERT_TRUE(WaitUntil([&] { return Focused() == window->FieldButtonWidget(0); }));
    Key(Qt::Key_Space);
    EXPECT_TRUE(WaitUntil([&] { return opened == 1; }));
}

TEST_F(WindowKeyboard, TypedInputOffersItsFolderAndATypedFolderConverts)
{
    // A half-typed path records nothing.
    window->InputField()->setFocus();
    // No file has this name: the one in the folder is pic.png. Leaving the field must then neither
    // offer a folder nor add one to the history.
    QTest::keyClicks(window->InputField(), in.path() + QStringLiteral("/pi"));
    Key(Qt::Key_Tab);
    EXPECT_TRUE(window->OutputFolderList()->currentText().isEmpty());
    EXPECT_TRUE(settings.recentOutFolders.isEmpty());

    // The whole path below "~": the field shows it decoded, the folder is offered.
    const QByteArray oldHome = qgetenv("HOME");
    // Points "~" at the temporary folder. The variable belongs to the whole process, so the old
    // value is put back as soon as Tab has made the field read its text.
    qputenv("HOME", in.path().toUtf8());
    window->InputField()->setFocus();
    window->InputField()->selectAll();
    QTest::keyClicks(window->InputField(), QStringLiteral("~/pic.png"));
    Key(Qt::Key_Tab);
    qputenv("HOME", oldHome);
    EXPECT_EQ(window->InputField()->text(), png);
    EXPECT_EQ(window->OutputFolderList()->currentText(), in.path() + u'/');
    EXPECT_EQ(RecentOutFolderAt(settings, 0), in.path() + u'/');

    // Tab to the folder field, type over the offer, Tab to Convert, Space.
    int dialogs = 0;
    QString finalLabel;
    // Nobody is there to close the progress dialog, so a timer looks every 5 ms whether OK has
    // become enabled. The label is copied before the key is pressed, while the dialog is certain
    // to exist. The timer is a child of the dialog and ends with it.
    SetProgressDialogObserver([&](ProgressDialog& d) {
        ++dialogs;
        auto* timer = new QTimer(&d);
        QObject::connect(timer, &QTimer::timeout, &d, [&d, &finalLabel] {
            if (!d.OkButton()->isEnabled()) return;
            finalLabel = d.FileLabel()->text();
            QTest::keyClick(d.OkButton(), Qt::Key_Space);
        });
        timer->start(5);
    });
    window->InputField()->setFocus();
    Key(Qt::Key_Tab);
    Key(Qt::Key_Tab);
    ASSERT_EQ(Holder(Focused()), window->OutputFolderList());
    // Typed as a file URL, although the history check at the end expects a plain path with a
    // closing slash: the field has to convert it.
    QTest::keyClicks(Focused(), QUrl::fromLocalFile(out.path()).toString());  // typed over the selected offer
    // From the folder list the four steps are its button, the format list, that list's button and
    // Convert.
    for (int i = 0; i < 4; ++i) Key(Qt::Key_Tab);
    ASSERT_EQ(Focused(), window->ConvertButton());
    MessageRecorder messages;
    Key(Qt::Key_Space);
    // The label is set just before OK is pressed, so text in it means that the conversion has come
    // to its end.
    ASSERT_TRUE(WaitUntil([&] { return !finalLabel.isEmpty(); }, 30000));
    EXPECT_TRUE(messages.requests.empty()) << (messages.requests.empty() ? "" : messages.requests[0].text.toStdString());
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(finalLabel, QStringLiteral("Files converted: 1 of 1"));
    EXPECT_GT(quorvel::test::ReadFile(out.file(QStringLiteral("pic.dds"))).size(), 128);
    EXPECT_EQ(RecentOutFolderAt(settings, 0), out.path() + u'/');
}

// "Open With" while the window is open: the second start's file is taken as
// a typed one, its folder offered; during a conversion nothing changes.
TEST_F(WindowKeyboard, AFileFromAnotherStartIsTakenAsTypedUnlessAConversionRuns)
{
    OpenStartFile(*window, png);
    EXPECT_EQ(window->InputField()->text(), png);
    EXPECT_EQ(window->OutputFolderList()->currentText(), in.path() + u'/');
    EXPECT_EQ(RecentOutFolderAt(settings, 0), in.path() + u'/');

    // A chosen folder stays; the field takes the new file.
    const QString second = quorvel::test::MakeNoisyPng(out.file(QStringLiteral("second.png")), 8);
    OpenStartFile(*window, second);
    EXPECT_EQ(window->InputField()->text(), second);
    EXPECT_EQ(window->OutputFolderList()->currentText(), in.path() + u'/');

    QString fieldDuring, statusDuring, finalLabel;
    // Runs while the progress dialog exists, which is when a second start must be turned away.
    // Field and status are copied at once, because the end of the conversion may change the status
    // again.
    SetProgressDialogObserver([&](ProgressDialog& d) {
        OpenStartFile(*window, png);
        fieldDuring = window->InputField()->text();
        statusDuring = window->StatusText();
        auto* timer = new QTimer(&d);
        QObject::connect(timer, &QTimer::timeout, &d, [&d, &finalLabel] {
            if (!d.OkButton()->isEnabled()) return;
            finalLabel = d.FileLabel()->text();
            d.OkButton()->click();
        });
        timer->start(5);
    });
    MessageRecorder messages;
    ConvertFromWindow(*window);
    ASSERT_TRUE(WaitUntil([&] { return !finalLabel.isEmpty(); }, 30000));
    EXPECT_EQ(fieldDuring, second);
    EXPECT_EQ(statusDuring, QStringLiteral("A conversion is running: pic.png was not opened"));
    EXPECT_EQ(window->InputField()->text(), second);
    EXPECT_EQ(finalLabel, QStringLiteral("Files converted: 1 of 1"));
    // The result is in the folder offered for the first file, not beside its source, so the kept
    // folder was really used. No pic.dds may appear there, since the refused file must not be
    // converted.
    EXPECT_GT(quorvel::test::ReadFile(in.file(QStringLiteral("second.dds"))).size(), 128);
    EXPECT_FALSE(quorvel::test::ReadFile(in.file(QStringLiteral("pic.dds"))).size() > 0);
}

TEST_F(WindowKeyboard, ATypedFolderOutlivesTheRefillAfterPreferences)
{
    // Entries are separated by tabs, so this is a history of two folders. NewCommand brings them
    // into the list, as the count below confirms.
    settings.recentOutFolders = QStringLiteral("/one/\t/two/");
    window->NewCommand();
    ASSERT_EQ(window->OutputFolderList()->count(), 2);
    window->OutputFolderList()->setFocus();
    // This text is in neither entry, so a refill that simply selected a remaining folder would
    // lose it.
    QTest::keyClicks(window->OutputFolderList(), QStringLiteral("/typed/here"));
    settings.outFoldersNumber = 1;  // fewer entries: the list is refilled
    ApplyInterfaceChange(*window, InterfaceChange::None);
    EXPECT_EQ(window->OutputFolderList()->count(), 1);
    EXPECT_EQ(window->OutputFolderList()->currentText(), QStringLiteral("/typed/here"));
}

TEST_F(WindowKeyboard, DropsThatTakeNothingAreRefusedVisibly)
{
    const QString jpg = in.file(QStringLiteral("photo.jpg"));
    quorvel::test::WriteFile(jpg, QByteArray("jpg"));
    const QString empty = in.file(QStringLiteral("empty.png"));
    quorvel::test::WriteFile(empty, QByteArray());
    // One drag: its URLs, whether the window should accept it on entering, and the field and
    // status text expected at the end.
    struct Case {
        const char* name;
        QList<QUrl> urls;
        bool accepted;
        QString field;
        QString status;
    };
    // Accepting a drag and taking a file are separate decisions. The empty PNG passes on entry by
    // its name and is turned down only at the drop, so its field stays empty although accepted is
    // true.
    const Case cases[] = {
        {"a jpeg", {QUrl::fromLocalFile(jpg)}, false, QString(), QStringLiteral("Not a PNG file: photo.jpg")},
        {"a web address", {QUrl(QStringLiteral("https://example.org/a.png"))}, false, QString(),
         QStringLiteral("Only a PNG file can be dropped here")},
        {"an empty png", {QUrl::fromLocalFile(empty)}, true, QString(), QStringLiteral("The file is empty: empty.png")},
        {"a jpeg and a png", {QUrl::fromLocalFile(jpg), QUrl::fromLocalFile(png)}, true, png,
         QStringLiteral("2 files dropped, the first PNG taken: pic.png")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the field, so that a path taken in one case can't pass for the result of the
        // next.
        window->NewCommand();
        QMimeData data;
        data.setUrls(c.urls);
        // The events go to the window itself, so a point inside the field has to be given in
        // window coordinates.
        const QPoint at = window->InputField()->mapTo(window.get(), QPoint(5, 5));
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &enter);
        EXPECT_EQ(enter.isAccepted(), c.accepted);
        // Qt delivers a drop only after an accepted enter. For the refused cases the status text
        // must therefore come from the enter event alone.
        if (c.accepted) {
            QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(window.get(), &drop);
        }
        EXPECT_EQ(window->InputField()->text(), c.field);
        EXPECT_EQ(window->StatusText(), c.status);
    }
    // The fields leave a drop to the window: no URL text lands in them.
    EXPECT_FALSE(window->InputField()->acceptDrops());
    EXPECT_FALSE(window->OutputFolderList()->lineEdit()->acceptDrops());
}

TEST_F(WindowKeyboard, QuestionsThatDestroyWorkDefaultToNo)
{
    {
        // The recorder answers no and keeps the request, so the default button can be checked
        // without a box. Each recorder lives only in its block; the last part of the test needs
        // the real box.
        MessageRecorder messages(false);
        EXPECT_FALSE(AskBreakConversion(window.get()));
        ASSERT_EQ(messages.requests.size(), 1u);
        EXPECT_EQ(messages.requests[0].defaultAnswer, QuestionDefault::No);
    }
    {
        MessageRecorder messages(false);
        window->RunCommand(CmdPreferences);
        ASSERT_NE(window->Preferences(), nullptr);
        window->Preferences()->DefaultsButton()->click();
        ASSERT_EQ(messages.requests.size(), 1u);
        EXPECT_EQ(messages.requests[0].caption, QStringLiteral("Reset to Defaults"));
        EXPECT_EQ(messages.requests[0].defaultAnswer, QuestionDefault::No);
        // The answer was no, so the preferences are still open and have to be closed before the
        // window can be questioned again.
        window->Preferences()->CancelButton()->click();
        ASSERT_TRUE(WaitUntil([&] { return window->Preferences() == nullptr; }));
    }
    // The real box: Return gives the default button.
    const struct { QuestionDefault answer; bool yes; } cases[] = {{QuestionDefault::No, false}, {QuestionDefault::Yes, true}};
    for (const auto& c : cases) {
        // Proves that the answer came from a box. Without it the No case would also pass if
        // AskQuestion returned false without showing anything.
        bool sawBox = false;
        // Set up first because AskQuestion blocks. The timer fires inside the box's event loop and
        // waits there until the box is the active modal widget. Capturing by reference works
        // because the locals stay alive as long as AskQuestion is running.
        QTimer::singleShot(0, [&] {
            WaitUntil([] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr; });
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            sawBox = true;
            QTest::keyClick(box, Qt::Key_Return);
        });
        EXPECT_EQ(AskQuestion(window.get(), QStringLiteral("Q"), QStringLiteral("?"), false, c.answer), c.yes);
        EXPECT_TRUE(sawBox);
    }
}

}  // namespace
