// The conversion path through the real main window: F5, the field buttons'
// requesters, drops on the window and the stop question.

#include "core/image_registry.h"
#include "core/message_catalogue.h"
#include "engine/host/drawing.h"
#include "gui/built_in_images.h"
#include "gui/commands.h"
#include "gui/main_window.h"
#include "gui/preferences_dialog.h"
#include "gui/preferences_rows.h"
#include "gui/progress_dialog.h"
#include "gui/recent_folders.h"
#include "settings/choices.h"
#include "test_support.h"
#include "window_test_support.h"

#include <gtest/gtest.h>

#include <IL/il.h>
#include <IL/ilu.h>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QToolBar>
#include <QUrl>

using namespace quorvel;
using quorvel::test::MessageRecorder;
using quorvel::test::TempDir;
using quorvel::test::WaitUntil;

namespace {

// Runs the real main window on records the fixture owns. Each test fills the fields, starts a
// conversion with F5 or the Convert button, and reads the outcome from the dialog, the status
// text, the settings and the files in `out`. The progress dialog runs inside that key press or
// click, so whatever answers it has to be installed through the observer first.
class MainWindowConversion : public ::testing::Test {
protected:
    // GoogleTest calls this once for the suite, so what it prepares is shared by the tests, while
    // SetUp gives each one fresh records, folders and window.
    static void SetUpTestSuite()
    {
        // The window works on the process-wide registry, as the face hands it over.
        quorvel::test::PrepareConversionRecords(true);
    }
    void SetUp() override
    {
        ResetSettings(settings, false, {1024, 768});
        FillImageRegistryKeys(registries);
        window = std::make_unique<MainWindow>(WindowRecords{settings, job, Formats(), registries, images});
        window->InitMainWindow();
        window->activateWindow();
        // Qt matches window shortcuts only in the active window, so F5 is not pressed before
        // activation has been confirmed.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        savedRequesters = Requesters();
        // Answers the folder requester at once with `out`, so no real one waits for a user. The
        // path has no trailing slash; the window adds it, as the checks on the folder list show.
        Requesters().pickFolder = [this](QWidget*, const QString&, const QString&) { return out.path(); };
        png = quorvel::test::MakeNoisyPng(in.file(QStringLiteral("pic.png")), 64);
    }
    void TearDown() override
    {
        // The replaced hook captures this fixture and reads its `out`, so it must not outlive the
        // test.
        Requesters() = savedRequesters;
        // Observers capture the fixture or locals of a test body, so none may be left for the next
        // test's dialog.
        SetProgressDialogObserver({});
    }
    // Clicks OK once the dialog has ended, noting what it showed.
    void AnswerDialogWhenDone()
    {
        // Call this before the conversion starts. `dialogs` goes up when a dialog opens, not when
        // it ends, so a count of 0 means that none appeared.
        SetProgressDialogObserver([this](ProgressDialog& d) {
            ++dialogs;
            // The dialog owns the timer, so the polling ends with it and never touches a deleted
            // dialog.
            auto* timer = new QTimer(&d);
            QObject::connect(timer, &QTimer::timeout, &d, [&d, this] {
                // OK is enabled only once the run has ended; until then each tick leaves the
                // dialog alone.
                if (!d.OkButton()->isEnabled()) return;
                // Title and label are copied before the click, because the dialog may be gone
                // after it.
                caption = d.windowTitle();
                label = d.FileLabel()->text();
                QTest::mouseClick(d.OkButton(), Qt::LeftButton);
            });
            timer->start(5);
        });
    }
    // Returns only after the conversion and its dialog are over, which is why tests check results
    // on the next line.
    void PressF5() { QTest::keyClick(window.get(), Qt::Key_F5); }

    AppSettings settings;
    ConversionJob job;
    ImageRegistries registries;
    InterfaceImages images;
    // Declared after the records it works on, so it is destroyed before them. It changes the
    // fixture's own `settings`, where the tests read the results of the dialogs.
    std::unique_ptr<MainWindow> window;
    RequesterHooks savedRequesters;
    TempDir in;
    TempDir out;
    QString png;
    int dialogs = 0;
    QString caption;
    QString label;
};

TEST_F(MainWindowConversion, F5WithAnEmptyFieldWarns)
{
    MessageRecorder messages;
    // Armed although no dialog is expected: one that did open would be counted and clicked away
    // instead of blocking the test.
    AnswerDialogWhenDone();
    PressF5();
    ASSERT_EQ(messages.requests.size(), 1u);
    EXPECT_EQ(messages.requests[0].caption, QStringLiteral("Warning"));
    EXPECT_EQ(messages.requests[0].text, QStringLiteral("No input file(s) found. Please, add valid file(s) and try again!"));
    // Nothing ran: the bar says what the check found.
    EXPECT_EQ(window->StatusText(), QStringLiteral("No input file(s) found. Please, add valid file(s) and try again!"));
    EXPECT_EQ(dialogs, 0);
}

TEST_F(MainWindowConversion, TypedPathChosenFolderAndF5WriteTheDds)
{
    MessageRecorder messages;
    AnswerDialogWhenDone();
    QTest::keyClicks(window->InputField(), png);
    // The field button is a toolbar, so the click goes to the widget it made for its first action.
    // That leads to the replaced requester, which answers with `out`.
    QTest::mouseClick(window->FieldButton(1)->widgetForAction(window->FieldButton(1)->actions().value(0)),
                      Qt::LeftButton);
    EXPECT_EQ(window->OutputFolderList()->currentText(), out.path() + u'/');
    PressF5();
    EXPECT_TRUE(messages.requests.empty());
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(label, QStringLiteral("Files converted: 1 of 1"));
    EXPECT_TRUE(caption.startsWith(QLatin1String("Conversion complete (")));
    EXPECT_EQ(window->StatusText(), QStringLiteral("Conversion complete"));
    EXPECT_EQ(quorvel::test::FilesIn(out.path()), QStringList{QStringLiteral("pic.dds")});
    EXPECT_EQ(RecentOutFolderAt(settings, 0), out.path() + u'/');
    // A disabled window ignores the mouse, so the second conversion below depends on this.
    EXPECT_TRUE(window->isEnabled());

    // The Convert button runs the same conversion.
    QFile::remove(out.file(QStringLiteral("pic.dds")));
    // The first result was deleted just above, so finding pic.dds again proves that this click
    // wrote it from the fields as they stood.
    QTest::mouseClick(window->ConvertButton(), Qt::LeftButton);
    EXPECT_EQ(dialogs, 2);
    EXPECT_EQ(quorvel::test::FilesIn(out.path()), QStringList{QStringLiteral("pic.dds")});
}

// A typed file that is not a PNG: the run says it failed, names the file and gives the reason.
TEST_F(MainWindowConversion, TypedNonPngAndF5SayTheFileWasNotConverted)
{
    // The name ends in .png but the content is text, so the refusal has to come from reading the
    // file, not from its extension.
    const QString notes = in.file(QStringLiteral("notes.png"));
    quorvel::test::WriteFile(notes, QByteArray("plain text, not a picture\n"));
    MessageRecorder messages;
    AnswerDialogWhenDone();
    QTest::keyClicks(window->InputField(), notes);
    QTest::mouseClick(window->FieldButton(1)->widgetForAction(window->FieldButton(1)->actions().value(0)),
                      Qt::LeftButton);
    PressF5();
    // A file that fails is reported in the dialog and the status text, not in a message box.
    EXPECT_TRUE(messages.requests.empty());
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(caption, QStringLiteral("Conversion failed (1/1)"));
    EXPECT_EQ(label, QStringLiteral("Not converted: notes.png"));
    EXPECT_EQ(window->StatusText(), QStringLiteral("Conversion failed: notes.png: not a PNG"));
    EXPECT_TRUE(quorvel::test::FilesIn(out.path()).isEmpty());
}

// Preferences change the block format; the next conversion from the window writes it.
TEST_F(MainWindowConversion, PreferencesBlockFormatReachesTheNextConversion)
{
    TempDir config;
    // Points the settings at a temporary file, so that saving from the dialog stays inside the
    // test.
    settings.settingsFilePath = config.file(QStringLiteral("config.ini"));
    window->RunCommand(CmdPreferences);
    PreferencesDialog* d = window->PreferencesSlot();
    ASSERT_NE(d, nullptr);
    // The cast gives null both when the row is missing and when it is of another kind, so one
    // check covers both.
    const auto* row = dynamic_cast<const ListRow*>(d->Row(QStringLiteral("Output"), QStringLiteral("DDS Format")));
    ASSERT_NE(row, nullptr);
    QComboBox* format = row->Combo();
    ASSERT_NE(format, nullptr);
    // The enum value is used as the list index, so the entries must stay in the order of
    // DdsFormatChoice.
    format->setCurrentIndex(static_cast<int>(DdsFormatChoice::Bc3));
    d->OkButton()->click();
    // Carries out deletions queued with deleteLater, so `d` must not be used from here on.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(settings.ddsFormat, static_cast<int8_t>(DdsFormatChoice::Bc3));

    MessageRecorder messages;
    AnswerDialogWhenDone();
    QTest::keyClicks(window->InputField(), png);
    QTest::mouseClick(window->FieldButton(1)->widgetForAction(window->FieldButton(1)->actions().value(0)),
                      Qt::LeftButton);
    QTest::mouseClick(window->ConvertButton(), Qt::LeftButton);
    EXPECT_TRUE(messages.requests.empty());
    EXPECT_EQ(dialogs, 1);
    const QByteArray dds = quorvel::test::ReadFile(out.file(QStringLiteral("pic.dds")));
    // The four-character code sits at byte 84: 4 bytes of magic, 72 of header before the pixel
    // format, then 8 for its size and flags. BC3 is written as DXT5.
    EXPECT_EQ(dds.mid(84, 4), QByteArray("DXT5"));
    EXPECT_EQ(quorvel::test::DdsProblems(dds, 64, 64).toStdString(), "");
}

// Preferences choose our mipmap chain and a level limit; the next conversion has them.
TEST_F(MainWindowConversion, PreferencesMipmapRowsReachTheNextConversion)
{
    TempDir config;
    settings.settingsFilePath = config.file(QStringLiteral("config.ini"));
    window->RunCommand(CmdPreferences);
    PreferencesDialog* d = window->PreferencesSlot();
    ASSERT_NE(d, nullptr);
    const auto* filter = dynamic_cast<const ListRow*>(d->Row(QStringLiteral("Output"), QStringLiteral("Mipmap Filter")));
    const auto* levels = dynamic_cast<const SpinRow*>(d->Row(QStringLiteral("Output"), QStringLiteral("Mipmap Levels")));
    const auto* alpha = dynamic_cast<const CheckRow*>(d->Row(QStringLiteral("Output"), QStringLiteral("Mipmap Alpha")));
    // Each row is tested before its control is asked for, so a missing row fails here instead of
    // being dereferenced.
    ASSERT_TRUE(filter && filter->Combo() && levels && levels->Spin() && alpha && alpha->Check());
    filter->Combo()->setCurrentIndex(MipmapKaiser);
    // A full chain for 64 pixels has 7 levels (64, 32, 16, 8, 4, 2, 1), so 3 can be told apart
    // from no limit. The last check is given the same 3.
    levels->Spin()->setValue(3);
    alpha->Check()->setChecked(true);
    d->OkButton()->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(settings.mipmapFilter, MipmapKaiser);
    EXPECT_EQ(settings.mipmapLevels, 3);
    EXPECT_EQ(settings.mipmapAlpha, 1);

    MessageRecorder messages;
    AnswerDialogWhenDone();
    QTest::keyClicks(window->InputField(), png);
    QTest::mouseClick(window->FieldButton(1)->widgetForAction(window->FieldButton(1)->actions().value(0)),
                      Qt::LeftButton);
    QTest::mouseClick(window->ConvertButton(), Qt::LeftButton);
    EXPECT_TRUE(messages.requests.empty());
    const QByteArray dds = quorvel::test::ReadFile(out.file(QStringLiteral("pic.dds")));
    // The mipmap rows leave the block format alone: it is still DXT1, as the reset settings give
    // it.
    EXPECT_EQ(dds.mid(84, 4), QByteArray("DXT1"));
    EXPECT_EQ(quorvel::test::DdsProblems(dds, 64, 64, 3).toStdString(), "");
}

TEST_F(MainWindowConversion, DropOnTheWindowFillsTheFields)
{
    QMimeData data;
    // Two files are dropped, the second of which is never created; the input field is expected to
    // take the first path alone.
    data.setUrls({QUrl::fromLocalFile(png), QUrl::fromLocalFile(in.file(QStringLiteral("other.png")))});
    const QPoint at = window->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window.get(), &drop);
    EXPECT_EQ(window->InputField()->text(), png);
    // No requester is involved here: the output folder becomes the one the dropped file lies in,
    // and it also heads the recent folders.
    EXPECT_EQ(window->OutputFolderList()->currentText(), in.path() + u'/');
    EXPECT_EQ(RecentOutFolderAt(settings, 0), in.path() + u'/');
}

TEST_F(MainWindowConversion, ClosingTheDialogMidRunAndYesStops)
{
    // A picture of 2048 pixels keeps the run busy long enough for a 5 ms timer to catch it
    // unfinished.
    const QString big = quorvel::test::MakeNoisyPng(in.file(QStringLiteral("big.png")), 2048);
    MessageRecorder messages(true);
    QString shownCaption;
    // This observer plays both parts: it closes the dialog during the run, then clicks OK once the
    // run has ended.
    SetProgressDialogObserver([&](ProgressDialog& d) {
        auto* timer = new QTimer(&d);
        QObject::connect(timer, &QTimer::timeout, &d, [&d, &shownCaption] {
            if (d.OkButton()->isEnabled()) {
                shownCaption = d.windowTitle();
                QTest::mouseClick(d.OkButton(), Qt::LeftButton);
            } else if (d.View().lastShown >= 1 && !d.View().stopped) {
                // Closing waits until the first file is shown and is not repeated once the run is
                // marked stopped, so the question is asked exactly once.
                d.close();
            }
        });
        timer->start(5);
    });
    window->InputField()->setText(big);
    window->RunCommand(CmdSelectOutputFolder);
    PressF5();
    ASSERT_EQ(messages.requests.size(), 1u);
    EXPECT_EQ(messages.requests[0].text, QStringLiteral("Do you want to break the conversion?"));
    EXPECT_EQ(shownCaption, QStringLiteral("Conversion stopped (1/1)"));
    EXPECT_EQ(window->StatusText(), QStringLiteral("Conversion stopped"));
    // The file in hand is stopped too: nothing is written.
    EXPECT_TRUE(quorvel::test::FilesIn(out.path()).isEmpty());
}

TEST_F(MainWindowConversion, ASessionEndStopsTheRunWithoutTheQuestion)
{
    const QString big = quorvel::test::MakeNoisyPng(in.file(QStringLiteral("big.png")), 2048);
    // The recorder would answer yes, so the status alone could not tell a silent stop from a
    // confirmed one; the empty request list does.
    MessageRecorder messages(true);
    bool held = false;
    SetProgressDialogObserver([&](ProgressDialog& d) {
        auto* timer = new QTimer(&d);
        QObject::connect(timer, &QTimer::timeout, &d, [&d, &held, this] {
            if (d.View().lastShown < 1) return;
            // Noted before the stop, since the slot is empty once the run is over.
            held = window->ProgressSlot() == &d;
            window->EndConversionForShutdown();  // what a termination signal does first
        });
        timer->start(5);
    });
    window->InputField()->setText(big);
    window->RunCommand(CmdSelectOutputFolder);
    // Nothing clicks OK in this test, so this returns only because the shutdown call ends the
    // dialog as well.
    PressF5();
    EXPECT_TRUE(held);
    EXPECT_TRUE(messages.requests.empty());
    EXPECT_EQ(window->StatusText(), QStringLiteral("Conversion stopped"));
    EXPECT_EQ(window->ProgressSlot(), nullptr);
    // Nothing runs now: a second end finds nothing to stop.
    window->EndConversionForShutdown();
    // Unlike a stop through the question, the file in hand is still written here, although the
    // status says stopped.
    EXPECT_EQ(quorvel::test::FilesIn(out.path()), QStringList{QStringLiteral("big.dds")});
}

}  // namespace
