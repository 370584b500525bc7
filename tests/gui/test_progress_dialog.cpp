// The progress dialog: its gadgets, its states, the stop question (Yes and No).

#include "core/message_catalogue.h"
#include "engine/host/format_table.h"
#include "gui/progress_dialog.h"
#include "test_support.h"
#include "window_test_support.h"

#include <gtest/gtest.h>

#include <IL/il.h>
#include <IL/ilu.h>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>
#include <system_error>

using namespace quorvel;
using quorvel::test::MessageRecorder;
using quorvel::test::TempDir;
using quorvel::test::WaitUntil;

namespace {

// Takes the worker's body and drops it without running it, then throws the std::system_error that
// std::thread's own constructor throws when the system has no resources for another thread.
// ThreadThatCannotStartLeavesOnlyTheCloseBox hands it to StartWorker to get that failure on
// demand.
std::thread RefuseToLaunch(std::function<void()>)
{
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
}

// Gives each test freshly reset settings and a new job, with sources and results in separate
// temporary folders, so that listing the output folder counts written files and not the queued
// PNGs. Dialogs are locals of the test bodies and so are destroyed before these members.
class ProgressDialogTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        quorvel::test::PrepareConversionRecords(false);
    }
    void SetUp() override
    {
        ResetSettings(s, false);
        ResetConversionJob(job);
        // The trailing slash matters: CompletedRunShowsTheFinalTexts expects the desktop's opener
        // to receive the folder with exactly one slash at its end.
        job.outputFolder = out.path() + u'/';
        job.outputFormat = QStringLiteral("dds");
        job.autoBpp = 1;
    }
    // Writes the sources f1.png to f<count>.png and marks each as queued under the path that
    // MakeNoisyPng returns. Tests that must catch the worker in the middle of a run pass a large
    // size; the others pass a few pixels.
    void Queue(int count, int size)
    {
        for (int i = 1; i <= count; ++i)
            job.files[quorvel::test::MakeNoisyPng(in.file(QStringLiteral("f%1.png").arg(i)), size)].queued = 1;
    }
    // Reads the index under progressLock, since the worker changes it from its own thread. The
    // caller must not hold the lock already, as a std::mutex cannot be locked twice by one thread.
    // A result of 1 or more means that the worker has taken up a file.
    static int IndexOf(ProgressDialog& d)
    {
        std::lock_guard<std::mutex> guard(d.Progress().progressLock);
        return d.Progress().fileIndex;
    }
    AppSettings s;
    ConversionJob job;
    TempDir in;
    TempDir out;
};

TEST_F(ProgressDialogTest, GadgetsBeforeTheRun)
{
    Queue(2, 8);
    QWidget owner;
    ProgressDialog d(&owner, s, job);
    EXPECT_EQ(d.size(), QSize(300, 135));
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Converting"));
    EXPECT_EQ(d.FileLabel()->geometry(), QRect(10, 13, 280, 20));
    EXPECT_TRUE(d.FileLabel()->text().isEmpty());
    EXPECT_EQ(d.FileLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(d.Bar()->geometry(), QRect(10, 40, 280, 20));
    EXPECT_EQ(d.Bar()->minimum(), 0);
    // Each queued file has its own span of ProgressStepsPerFile steps, so two files give a range
    // of twice that.
    EXPECT_EQ(d.Bar()->maximum(), 2 * ProgressStepsPerFile);
    EXPECT_EQ(d.Bar()->value(), 0);
    EXPECT_EQ(d.OkButton()->geometry(), QRect(160, 100, 80, 25));
    EXPECT_EQ(d.OkButton()->text(), QStringLiteral("OK"));
    EXPECT_TRUE(d.OkButton()->isDefault());
    EXPECT_FALSE(d.OkButton()->isEnabled());
    EXPECT_EQ(d.StopButton()->text(), QStringLiteral("Stop"));
    EXPECT_TRUE(d.StopButton()->isEnabled());
    EXPECT_FALSE(d.StopButton()->isDefault());
    // The place of Stop is left open; it only has to stay clear of OK, which covers x 160 to 239
    // and y 100 to 124.
    EXPECT_FALSE(d.StopButton()->geometry().intersects(d.OkButton()->geometry()));
    EXPECT_EQ(d.OpenFolderButton()->text(), QStringLiteral("Open Folder"));
    // The dialog is never shown in this test, so isVisible() would be false for every gadget.
    // isHidden() tells the button that was hidden on purpose from those merely waiting for their
    // window.
    EXPECT_TRUE(d.OpenFolderButton()->isHidden());
    EXPECT_TRUE(d.OutputLabel()->text().isEmpty());
    EXPECT_EQ(d.OutputLabel()->textFormat(), Qt::PlainText);
    EXPECT_TRUE(d.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(d.parentWidget(), &owner);
    // Measured in the dialog's own font.
    const int sample = QFontMetrics(d.font()).horizontalAdvance(QString::fromUtf16(AverageWidthSample));
    // Integer division can give 0 for a very narrow font, and 7 then stands in, which also keeps
    // the next line from dividing by zero. A sample 63 pixels wide gives 63 / 9 = 7, and the 280
    // pixel label then holds 280 / 7 = 40 characters.
    EXPECT_EQ(d.View().averageCharWidth, sample / 9 > 0 ? sample / 9 : 7);
    EXPECT_EQ(d.View().maxLabelChars, 280 / d.View().averageCharWidth);
}

TEST_F(ProgressDialogTest, CompletedRunShowsTheFinalTexts)
{
    // One large file, so that the bar can be seen at more than one value before the run ends.
    Queue(1, 1536);
    ProgressDialog d(nullptr, s, job);
    QStringList statuses;
    QObject::connect(&d, &ProgressDialog::statusChanged, [&](const QString& t) { statuses << t; });
    MessageRecorder messages;
    d.show();
    ASSERT_TRUE(d.StartWorker());
    ASSERT_TRUE(WaitUntil([&] { return d.windowTitle() == QLatin1String("Converting (1/1)"); }));
    EXPECT_EQ(d.FileLabel()->text(), job.files.begin()->first);
    EXPECT_LE(d.Bar()->value(), ProgressStepsPerFile);
    EXPECT_FALSE(d.OkButton()->isEnabled());
    // The bar moves within the one file, never back.
    std::vector<int> values{d.Bar()->value()};
    // The condition doubles as a sampler: each time it is evaluated it appends the bar's value if
    // that differs from the last one kept. Values of 0, 3, 5 pass the sorted check below, while 0,
    // 3, 2 would show the bar going back.
    ASSERT_TRUE(WaitUntil([&] {
        if (d.Bar()->value() != values.back()) values.push_back(d.Bar()->value());
        return d.OkButton()->isEnabled();
    }));
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
    EXPECT_GE(values.size(), 2u);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Conversion complete (1/1)"));
    EXPECT_EQ(d.FileLabel()->text(), QStringLiteral("Files converted: 1 of 1"));
    EXPECT_EQ(d.Bar()->value(), d.Bar()->maximum());
    EXPECT_EQ(statuses, QStringList{QStringLiteral("Conversion complete")});
    EXPECT_EQ(quorvel::test::FilesIn(out.path()), QStringList{QStringLiteral("f1.dds")});
    // Where the file went, and its folder through the desktop's opener.
    const QString written = out.path() + QStringLiteral("/f1.dds");
    // The expected text goes through the same shortening as the label, so the check holds however
    // long the temporary path is.
    EXPECT_EQ(d.OutputLabel()->text(), ShortenToLabel(d.View(), written));
    EXPECT_FALSE(d.StopButton()->isVisible());
    ASSERT_TRUE(d.OpenFolderButton()->isVisible());
    QStringList opened;
    // The handler is replaced so that the click opens no real file manager. It captures a local by
    // reference, so the previous one is put back right after the click.
    const ShellHandler previous = SetShellHandler([&](const QString& target) { opened << target; });
    QTest::mouseClick(d.OpenFolderButton(), Qt::LeftButton);
    SetShellHandler(previous);
    EXPECT_EQ(opened, QStringList{out.path() + u'/'});
    EXPECT_TRUE(d.isVisible());
    // After the end a close request closes without a question.
    QTest::mouseClick(d.OkButton(), Qt::LeftButton);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_TRUE(messages.requests.empty());
}

TEST_F(ProgressDialogTest, StopAnsweredYesEndsWithConversionStopped)
{
    Queue(5, 768);
    ProgressDialog d(nullptr, s, job);
    QStringList statuses;
    QObject::connect(&d, &ProgressDialog::statusChanged, [&](const QString& t) { statuses << t; });
    // The recorder answers each question with Yes, and its callback runs while the question is
    // still open.
    MessageRecorder messages(true);
    bool parkedFreeOfLock = false;
    messages.during = [&](const MessageRequest&) {
        // While the question is open the worker parks at its next update, holding no lock.
        const bool parked = WaitUntil([&] { return ConversionWorkerParked(d.Progress()); });
        // The lock is tried only once the worker is parked, and released at once if it was
        // obtained; keeping it would block the worker and the dialog for the rest of the run.
        parkedFreeOfLock = parked && d.Progress().progressLock.try_lock();
        if (parkedFreeOfLock) d.Progress().progressLock.unlock();
    };
    d.show();
    ASSERT_TRUE(d.StartWorker());
    ASSERT_TRUE(WaitUntil([&] { return IndexOf(d) >= 1; }));
    // The question is asked and answered inside close(), so the request can be checked straight
    // after it. The stop itself shows later, when OK becomes enabled.
    d.close();
    ASSERT_EQ(messages.requests.size(), 1u);
    EXPECT_EQ(messages.requests[0].kind, MessageKind::WarningQuestion);
    EXPECT_EQ(messages.requests[0].caption, QStringLiteral("Warning"));
    EXPECT_EQ(messages.requests[0].text, QStringLiteral("Do you want to break the conversion?"));
    EXPECT_EQ(messages.requests[0].defaultAnswer, QuestionDefault::No);
    EXPECT_TRUE(parkedFreeOfLock);
    EXPECT_TRUE(d.isVisible());  // the question closes nothing by itself
    ASSERT_TRUE(WaitUntil([&] { return d.OkButton()->isEnabled(); }));
    const int shown = d.View().lastShown;
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Conversion stopped (%1/5)").arg(shown));
    EXPECT_EQ(d.FileLabel()->text(), QStringLiteral("Conversion stopped"));
    // The files before the last shown one are complete: with 2 shown the bar has passed at least
    // one file's steps. The max keeps the bound at 0 if no file was ever shown.
    EXPECT_GE(d.Bar()->value(), std::max(0, shown - 1) * ProgressStepsPerFile);
    EXPECT_LT(d.Bar()->value(), d.Bar()->maximum());
    EXPECT_EQ(statuses, QStringList{QStringLiteral("Conversion stopped")});
    // The file in hand was held while the question was open, and is not written.
    EXPECT_EQ(d.Progress().convertedCount, IndexOf(d) - 1);
    EXPECT_EQ(quorvel::test::FilesIn(out.path()).size(), d.Progress().convertedCount);
    d.close();
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(messages.requests.size(), 1u);
}

TEST_F(ProgressDialogTest, StopAnsweredNoLetsTheRunFinish)
{
    Queue(3, 768);
    ProgressDialog d(nullptr, s, job);
    MessageRecorder messages(false);
    d.show();
    ASSERT_TRUE(d.StartWorker());
    ASSERT_TRUE(WaitUntil([&] { return IndexOf(d) >= 1; }));
    // Escape is a close request like the close box, and so is the Stop button.
    QTest::keyClick(&d, Qt::Key_Escape);
    ASSERT_EQ(messages.requests.size(), 1u);
    EXPECT_TRUE(d.isVisible());
    // No poll ran since: the run is still the dialog's, and Stop asks too.
    ASSERT_TRUE(d.StopButton()->isEnabled());
    QTest::mouseClick(d.StopButton(), Qt::LeftButton);
    ASSERT_EQ(messages.requests.size(), 2u);
    EXPECT_EQ(messages.requests[1].text, QStringLiteral("Do you want to break the conversion?"));
    EXPECT_EQ(messages.requests[1].defaultAnswer, QuestionDefault::No);
    // The run has to go on after both answers of No; a worker left parked by either question would
    // make this wait fail.
    ASSERT_TRUE(WaitUntil([&] { return d.OkButton()->isEnabled(); }));
    EXPECT_TRUE(d.windowTitle().startsWith(QLatin1String("Conversion complete (")));
    EXPECT_EQ(d.FileLabel()->text(), QStringLiteral("Files converted: 3 of 3"));
    EXPECT_EQ(d.Bar()->value(), d.Bar()->maximum());
    EXPECT_FALSE(d.View().stopped);
    EXPECT_EQ(quorvel::test::FilesIn(out.path()).size(), 3);
}

TEST_F(ProgressDialogTest, ThreadThatCannotStartLeavesOnlyTheCloseBox)
{
    Queue(1, 8);
    ProgressDialog d(nullptr, s, job);
    QStringList statuses;
    QObject::connect(&d, &ProgressDialog::statusChanged, [&](const QString& t) { statuses << t; });
    MessageRecorder messages;
    d.show();
    // StartWorker must turn the launcher's exception into false instead of letting it escape.
    EXPECT_FALSE(d.StartWorker(RefuseToLaunch));
    // Neither a poll nor pending events may take the run that never began for a finished or
    // stopped one, so the title stays as it was and no status is sent.
    d.Poll();
    QCoreApplication::processEvents();
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Converting"));
    EXPECT_FALSE(d.OkButton()->isEnabled());
    EXPECT_TRUE(statuses.isEmpty());
    d.close();
    EXPECT_FALSE(d.isVisible());
    EXPECT_TRUE(messages.requests.empty());
    EXPECT_TRUE(quorvel::test::FilesIn(out.path()).isEmpty());
}

TEST_F(ProgressDialogTest, RunDisablesTheOwnerAndReportsTheStatus)
{
    Queue(1, 16);
    QWidget owner;
    owner.show();
    QString status;
    bool ownerDisabled = false;
    bool dialogEnabled = false;
    // RunProgressDialog makes its own dialog and returns only after it has closed, so the observer
    // is the way for the test to reach it while it is open.
    SetProgressDialogObserver([&](ProgressDialog& d) {
        ownerDisabled = !owner.isEnabled();
        dialogEnabled = d.isEnabled() && d.isVisible();
        // Answer the dialog once it has ended, as a user would.
        auto* timer = new QTimer(&d);
        QObject::connect(timer, &QTimer::timeout, &d, [&d] {
            if (d.OkButton()->isEnabled()) QTest::mouseClick(d.OkButton(), Qt::LeftButton);
        });
        timer->start(5);
    });
    RunProgressDialog(&owner, s, job, [&](const QString& t) { status = t; });
    // The observer captures locals of this test by reference, so it must not stay installed after
    // the test returns.
    SetProgressDialogObserver({});
    EXPECT_TRUE(ownerDisabled);
    EXPECT_TRUE(dialogEnabled);
    EXPECT_TRUE(owner.isEnabled());
    EXPECT_EQ(status, QStringLiteral("Conversion complete"));
    EXPECT_EQ(quorvel::test::FilesIn(out.path()), QStringList{QStringLiteral("f1.dds")});
}

}  // namespace

namespace {

TEST_F(ProgressDialogTest, SessionEndStopsWithoutTheQuestion)
{
    Queue(4, 768);
    ProgressDialog d(nullptr, s, job);
    QStringList statuses;
    QObject::connect(&d, &ProgressDialog::statusChanged, [&](const QString& t) { statuses << t; });
    MessageRecorder messages;
    d.show();
    ASSERT_TRUE(d.StartWorker());
    ASSERT_TRUE(WaitUntil([&] { return IndexOf(d) >= 1; }));
    // Nothing is waited for after this call: by the time it returns the worker has ended, the
    // dialog is hidden and the status has been sent. The counts below can therefore be read
    // without the lock.
    d.EndForShutdown();
    EXPECT_TRUE(messages.requests.empty());
    EXPECT_FALSE(d.isVisible());
    EXPECT_TRUE(ConversionWorkerEnded(d.Progress()));
    EXPECT_LT(d.Progress().convertedCount, 4);
    EXPECT_EQ(quorvel::test::FilesIn(out.path()).size(), d.Progress().convertedCount);
    EXPECT_EQ(statuses, QStringList{QStringLiteral("Conversion stopped")});
}

TEST_F(ProgressDialogTest, SessionEndWhileTheQuestionIsOpen)
{
    Queue(4, 768);
    ProgressDialog d(nullptr, s, job);
    MessageRecorder messages(false);
    // The session ends while the user still has the question in front of them.
    messages.during = [&d](const MessageRequest&) { d.EndForShutdown(); };
    d.show();
    ASSERT_TRUE(d.StartWorker());
    ASSERT_TRUE(WaitUntil([&] { return IndexOf(d) >= 1; }));
    // The calls nest here: close() opens the question, the recorder's callback ends the run from
    // within it, and only then does the answer No come back to close().
    d.close();
    EXPECT_EQ(messages.requests.size(), 1u);
    EXPECT_FALSE(d.isVisible());
    EXPECT_TRUE(d.View().stopped);  // the late No does not undo the stop
    EXPECT_TRUE(ConversionWorkerEnded(d.Progress()));
    // The worker held at the question must have been let go, or it could not have reached its end.
    EXPECT_FALSE(ConversionWorkerParked(d.Progress()));
    EXPECT_EQ(d.FileLabel()->text(), QStringLiteral("Conversion stopped"));
    d.close();
    EXPECT_EQ(messages.requests.size(), 1u);
}

}  // namespace
