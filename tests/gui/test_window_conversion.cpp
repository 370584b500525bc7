// Conversion from the window's fields: the checks and their messages, the full
// run, recent folders in the list, drops and the requesters.

#include "core/message_catalogue.h"
#include "engine/host/drawing.h"
#include "engine/host/format_table.h"
#include "gui/progress_dialog.h"
#include "gui/recent_folders.h"
#include "test_support.h"
#include "window_test_support.h"

#include <gtest/gtest.h>

#include <IL/il.h>
#include <IL/ilu.h>
#include <QLabel>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>
#include <system_error>

using namespace quorvel;
using quorvel::test::GadgetWindow;
using quorvel::test::MessageRecorder;
using quorvel::test::TempDir;
using quorvel::test::WaitUntil;

namespace {

// Each test gets a fixture of its own, so settings, job, window and both temp folders start fresh,
// while the format table and catalogue built for the suite are shared. The final* values are
// copied from the progress dialog just before its OK button is clicked, because the tests look at
// them only after Convert() has returned.
class WindowConversion : public ::testing::Test {
protected:
    // Runs once before the first test of the suite. Passing true also installs the built-in
    // drawing, which the watermark cases need.
    static void SetUpTestSuite()
    {
        quorvel::test::PrepareConversionRecords(true);
    }
    void SetUp() override
    {
        ResetSettings(s, false);
        ResetConversionJob(job);
        png = quorvel::test::MakeNoisyPng(in.file(QStringLiteral("pic.png")), 64);
        // The tests check results as soon as Convert() returns, so the dialog has to be dismissed
        // from inside the run. The timer is a child of the dialog and ends with it, which keeps
        // the captured reference to d valid on each tick.
        SetProgressDialogObserver([this](ProgressDialog& d) {
            ++dialogsOpened;
            auto* timer = new QTimer(&d);
            QObject::connect(timer, &QTimer::timeout, &d, [&d, this] {
                // An enabled OK button is the sign that the run has ended. Until then each 5 ms
                // tick returns without reading anything, so no half-way text reaches the final*
                // values.
                if (!d.OkButton()->isEnabled()) return;
                finalCaption = d.windowTitle();
                finalLabel = d.FileLabel()->text();
                finalOutputLine = d.OutputLabel()->text();
                // Compared with the bar's own maximum, so it holds for any range. The failure test
                // expects false here, since a file that did not convert must not leave a full bar.
                finalBar = d.Bar()->value() == d.Bar()->maximum();
                QTest::mouseClick(d.OkButton(), Qt::LeftButton);
            });
            timer->start(5);
        });
    }
    // The observer captures this fixture, so it is removed before the fixture goes. Left in place,
    // a dialog opened by a later test would write into a destroyed object.
    void TearDown() override { SetProgressDialogObserver({}); }
    void Convert() { ConvertFromWindow(w.gadgets, s, job, Formats()); }

    AppSettings s;
    ConversionJob job;
    TempDir in;
    TempDir out;
    QString png;
    GadgetWindow w;
    int dialogsOpened = 0;
    QString finalCaption;
    QString finalLabel;
    QString finalOutputLine;
    bool finalBar = false;  // the bar was full at the end
};

TEST_F(WindowConversion, TypedPathAndFolderWriteTheDds)
{
    w.input->setText(png);
    // The combo box is not editable, so the text of its one empty item is replaced to act as a
    // typed folder. The path has no trailing "/", which lets the checks below show that the run
    // adds it.
    w.folders->setItemText(0, out.path());
    w.folders->setCurrentIndex(0);
    MessageRecorder messages;
    Convert();
    EXPECT_TRUE(messages.requests.empty());
    EXPECT_EQ(dialogsOpened, 1);
    EXPECT_EQ(finalLabel, QStringLiteral("Files converted: 1 of 1"));
    EXPECT_TRUE(finalCaption == QLatin1String("Conversion complete (1/1)") ||
                finalCaption == QLatin1String("Conversion complete (0/1)"))
        << finalCaption.toStdString();
    EXPECT_EQ(w.status, QStringLiteral("Conversion complete"));
    EXPECT_EQ(quorvel::test::FilesIn(out.path()), QStringList{QStringLiteral("pic.dds")});
    EXPECT_TRUE(quorvel::test::DdsProblems(quorvel::test::ReadFile(out.file(QStringLiteral("pic.dds"))), 64, 64).isEmpty());
    // The folder is recorded with its "/" before the run and heads the list.
    EXPECT_EQ(RecentOutFolderAt(s, 0), out.path() + u'/');
    // Still one item: the recorded folder takes the place of the typed text instead of being
    // listed next to it.
    EXPECT_EQ(w.folders->count(), 1);
    EXPECT_EQ(w.folders->currentText(), out.path() + u'/');
    EXPECT_EQ(job.outputFolder, out.path() + u'/');
    EXPECT_EQ(job.autoBpp, 1);
    EXPECT_TRUE(w.window->isEnabled());
}

// Has the signature of the launch hook and throws the error that std::thread itself throws when
// the system cannot create another thread.
std::thread RefuseToLaunch(std::function<void()>)
{
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
}

TEST_F(WindowConversion, WorkerThatCannotStartLeavesTheDialogToItsCloseBox)
{
    w.input->setText(png);
    w.folders->setItemText(0, out.path());
    w.gadgets.progress.launch = RefuseToLaunch;
    bool okStayedDisabled = false;
    // Takes the place of the observer from SetUp(), which waits for an enabled OK button. That
    // never comes without a worker, so the dialog would stay open and the test would hang.
    SetProgressDialogObserver([&](ProgressDialog& d) {
        auto* timer = new QTimer(&d);
        QObject::connect(timer, &QTimer::timeout, &d, [&d, &okStayedDisabled] {
            // A tick that comes before the dialog is shown is skipped, and the next one tries
            // again.
            if (!d.isVisible()) return;
            okStayedDisabled = !d.OkButton()->isEnabled() && d.windowTitle() == QLatin1String("Converting");
            d.close();  // the close box: no worker, so no question
        });
        // Three polling intervals give the dialog time to poll several times, so a button that was
        // wrongly enabled by polling would be noticed.
        timer->start(3 * ProgressDialog::PollInterval);
    });
    MessageRecorder messages;
    Convert();
    EXPECT_TRUE(okStayedDisabled);
    EXPECT_TRUE(messages.requests.empty());
    // No result ever arrived, so the status keeps the text set at the start of the run.
    EXPECT_EQ(w.status, QStringLiteral("Converting..."));
    EXPECT_TRUE(quorvel::test::FilesIn(out.path()).isEmpty());
    EXPECT_TRUE(w.window->isEnabled());
}

// Each case starts from valid input and spoils one thing. The status check turns line breaks into
// spaces and collapses them, so the folder message ending in "/\r\n\r\nPlease" is expected as "/
// Please" on the status line.
TEST_F(WindowConversion, FailedChecksShowTheirWarningAndStartNothing)
{
    // Never created, so it serves both as a missing folder and as an unreadable picture. The
    // folder message shows it with a "/" added, the picture message exactly as given.
    const QString missing = in.file(QStringLiteral("nowhere"));
    // arrange runs after the valid values are set and breaks them. In "width 0" the height is 0 as
    // well, so that case also fixes that the width is checked first; "height 0" needs a valid
    // width of 5 to get past it.
    struct Case {
        const char* name;
        std::function<void(GadgetWindow&, AppSettings&)> arrange;
        QString message;
    };
    const Case cases[] = {
        {"empty input", [](GadgetWindow& g, AppSettings&) { g.input->clear(); },
         QStringLiteral("No input file(s) found. Please, add valid file(s) and try again!")},
        {"empty folder", [](GadgetWindow& g, AppSettings&) { g.folders->setItemText(0, QString()); },
         QStringLiteral("The output folder's field is empty. Please, select existed output folder and try again!")},
        {"missing folder", [&](GadgetWindow& g, AppSettings&) { g.folders->setItemText(0, missing); },
         QStringLiteral("The following output folder is invalid or doesn't exist:\r\n") + missing +
             QStringLiteral("/\r\n\r\nPlease, correct the output path and try again!")},
        {"width 0", [](GadgetWindow&, AppSettings& st) { st.doImageResize = 1; st.imageWidth = 0; st.imageHeight = 0; },
         QStringLiteral("Invalid resize width value!")},
        {"height 0", [](GadgetWindow&, AppSettings& st) { st.doImageResize = 1; st.imageWidth = 5; st.imageHeight = 0; },
         QStringLiteral("Invalid resize height value!")},
        {"bad font", [](GadgetWindow&, AppSettings& st) { st.doWatermark = 1; st.font = QStringLiteral("Qzxv Nonexistent Face"); },
         QStringLiteral("Unable to load selected font for a watermark: Qzxv Nonexistent Face")},
        {"no picture", [](GadgetWindow&, AppSettings& st) { st.doWatermark = 2; st.image.clear(); },
         QStringLiteral("Selected watermark image is invalid/empty!")},
        {"bad picture", [&](GadgetWindow&, AppSettings& st) { st.doWatermark = 2; st.image = missing; },
         QStringLiteral("Unable to load selected file as a watermark image: ") + missing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The window and settings are shared by all cases, so everything an earlier case may have
        // spoiled is put back here before arrange runs.
        ResetSettings(s, false);
        // With room for five folders, the empty recent list expected below comes from the failed
        // check and not from a limit that keeps nothing.
        s.outFoldersNumber = 5;
        w.input->setText(png);
        w.folders->setItemText(0, out.path());
        c.arrange(w, s);
        // A new recorder for each case, so the count of exactly one request does not include
        // earlier warnings.
        MessageRecorder messages;
        Convert();
        ASSERT_EQ(messages.requests.size(), 1u);
        EXPECT_EQ(messages.requests[0].kind, MessageKind::Warning);
        EXPECT_EQ(messages.requests[0].caption, QStringLiteral("Warning"));
        EXPECT_EQ(messages.requests[0].text, c.message);
        // Nothing ran: the bar holds the warning on one line, never "Conversion stopped".
        EXPECT_EQ(w.status, QString(c.message).replace(QLatin1String("\r\n"), QLatin1String(" ")).simplified());
        EXPECT_EQ(dialogsOpened, 0);
        EXPECT_TRUE(s.recentOutFolders.isEmpty());  // recorded only once the checks pass
        EXPECT_TRUE(quorvel::test::FilesIn(out.path()).isEmpty());
        // Matters most for "bad font", where loading was tried: the failed attempt must leave no
        // font behind.
        EXPECT_FALSE(RunFontLoaded());
    }
}

TEST_F(WindowConversion, WatermarkFontIsReleasedAfterTheRun)
{
    s.doWatermark = 1;
    s.font = QStringLiteral("Arial");
    s.fontSize = 12;
    s.text = QStringLiteral("Q");
    w.input->setText(png);
    w.folders->setItemText(0, out.path());
    MessageRecorder messages;
    Convert();
    // If Arial cannot be loaded, the run stops at a warning, and its text is printed here to show
    // the cause.
    EXPECT_TRUE(messages.requests.empty()) << (messages.requests.empty() ? "" : messages.requests[0].text.toStdString());
    EXPECT_EQ(dialogsOpened, 1);
    // This would also hold if nothing had run, so the dialog count and the final label are needed
    // to prove that a conversion took place.
    EXPECT_FALSE(RunFontLoaded());
    EXPECT_EQ(finalLabel, QStringLiteral("Files converted: 1 of 1"));
}

// Both files pass the checks made before the run, so the failure is reported by the dialog and the
// status line and not by a warning box.
TEST_F(WindowConversion, AFileThatDoesNotConvertIsAFailureWithItsReason)
{
    struct Case {
        const char* name;
        QByteArray bytes;  // empty: no file at all
        const char* reason;
    };
    const Case cases[] = {
        {"gone.png", {}, "No such file or directory"},
        {"notes.png", QByteArray("plain text, not a picture\n"), "not a PNG"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = in.file(QString::fromUtf8(c.name));
        // "gone.png" has no bytes and is never written, so opening it fails; "notes.png" exists
        // with the right extension, and only its content is wrong.
        if (!c.bytes.isEmpty()) quorvel::test::WriteFile(path, c.bytes);
        w.input->setText(path);
        w.folders->setItemText(0, out.path());
        MessageRecorder messages;
        Convert();
        EXPECT_TRUE(messages.requests.empty());
        EXPECT_EQ(finalCaption, QStringLiteral("Conversion failed (1/1)"));
        EXPECT_EQ(finalLabel, QStringLiteral("Not converted: ") + QString::fromUtf8(c.name));
        EXPECT_EQ(finalOutputLine, QString::fromUtf8(c.reason));
        EXPECT_FALSE(finalBar);
        // For the second case this gives "Conversion failed: notes.png: not a PNG".
        EXPECT_EQ(w.status, QStringLiteral("Conversion failed: %1: %2").arg(QString::fromUtf8(c.name), QString::fromUtf8(c.reason)));
        EXPECT_TRUE(quorvel::test::FilesIn(out.path()).isEmpty());
    }
}

TEST_F(WindowConversion, DropTakesTheFirstFileAndFillsAnEmptyFolder)
{
    const QString second = quorvel::test::MakeNoisyPng(in.file(QStringLiteral("second.png")), 8);
    QMimeData drop;
    // Three entries, one of them twice, yet the job must hold one file: the first in the list.
    drop.setUrls({QUrl::fromLocalFile(png), QUrl::fromLocalFile(second), QUrl::fromLocalFile(second)});
    EXPECT_TRUE(DropInputFiles(w.gadgets, s, job, Formats(), &drop));
    EXPECT_EQ(w.input->text(), png);
    EXPECT_EQ(job.files.size(), 1u);
    // The folder field was empty, so the folder of the dropped file is used, with "/" added, and
    // is recorded as recent too.
    EXPECT_EQ(job.outputFolder, in.path() + u'/');
    EXPECT_EQ(RecentOutFolderAt(s, 0), in.path() + u'/');
    EXPECT_EQ(w.folders->currentText(), in.path() + u'/');

    // With a folder chosen, a further drop leaves it alone.
    EXPECT_TRUE(DropInputFiles(w.gadgets, s, job, Formats(), &drop));
    QMimeData secondDrop;
    secondDrop.setUrls({QUrl::fromLocalFile(second)});
    // Changes the list only, not the settings. The recent folders must still name the input folder
    // after the drop, which shows that a drop records nothing when a folder is already chosen.
    w.folders->clear();
    w.folders->addItem(out.path() + u'/');
    EXPECT_TRUE(DropInputFiles(w.gadgets, s, job, Formats(), &secondDrop));
    EXPECT_EQ(w.input->text(), second);
    EXPECT_EQ(w.folders->currentText(), out.path() + u'/');
    EXPECT_EQ(s.recentOutFolders, in.path() + u'/');

    // Text that is no file list, and a file of another kind, change nothing.
    QMimeData text;
    // The text is the path of a valid picture, so it is refused for being plain text and not for
    // what it names.
    text.setText(png);
    EXPECT_FALSE(DropInputFiles(w.gadgets, s, job, Formats(), &text));
    const QString jpg = in.file(QStringLiteral("x.jpg"));
    // The file is really written, so the refusal rests on its kind and not on a missing file.
    quorvel::test::WriteFile(jpg, QByteArray("jpg"));
    QMimeData other;
    other.setUrls({QUrl::fromLocalFile(jpg)});
    EXPECT_FALSE(DropInputFiles(w.gadgets, s, job, Formats(), &other));
    EXPECT_EQ(w.input->text(), second);
}

// Replaces the file and folder requesters for its lifetime, recording each call and answering with
// file or folder. The hooks capture this object, so it must outlive every requester call made
// through them; the destructor puts the earlier hooks back.
class RequesterAnswers {
public:
    // The copy is taken in the initialiser, before the body overwrites the hooks, so saved_ holds
    // the earlier ones.
    RequesterAnswers() : saved_(Requesters())
    {
        Requesters().openFile = [this](QWidget*, const QString& caption, const QString& initial, const QString& filter) {
            calls.push_back({caption, initial, filter});
            return file;
        };
        Requesters().pickFolder = [this](QWidget*, const QString& caption, const QString& start) {
            calls.push_back({caption, start, QString()});
            return folder;
        };
    }
    ~RequesterAnswers() { Requesters() = saved_; }
    struct Call { QString caption, start, filter; };
    std::vector<Call> calls;
    // Left empty, it is the answer of a cancelled requester.
    QString file;
    QString folder;

private:
    RequesterHooks saved_;
};

TEST_F(WindowConversion, InputRequesterTakesAnAcceptedFile)
{
    RequesterAnswers answers;
    // Used as the starting place for one call and then cleared, whether a file is accepted or the
    // requester is cancelled.
    w.lastInput = QStringLiteral("/last/input.png");
    answers.file = png;
    EXPECT_TRUE(SelectInputFile(w.gadgets, s, job, Formats()));
    ASSERT_EQ(answers.calls.size(), 1u);
    EXPECT_EQ(answers.calls[0].caption, QStringLiteral("Select Input Files"));
    EXPECT_EQ(answers.calls[0].start, QStringLiteral("/last/input.png"));
    EXPECT_EQ(answers.calls[0].filter,
              QStringLiteral("All Supported Files (*.png);;Portable Network Graphics (*.png);;All Files (*)"));
    EXPECT_EQ(w.input->text(), png);
    EXPECT_EQ(w.folders->currentText(), in.path() + u'/');
    EXPECT_TRUE(w.lastInput.isEmpty());

    // Another kind through "All Files", and a cancelled requester, change nothing.
    const QString jpg = in.file(QStringLiteral("x.jpg"));
    quorvel::test::WriteFile(jpg, QByteArray("jpg"));
    answers.file = jpg;
    EXPECT_FALSE(SelectInputFile(w.gadgets, s, job, Formats()));
    answers.file.clear();
    // Set again because the first call emptied it; without this the check after the cancelled call
    // would prove nothing.
    w.lastInput = QStringLiteral("/x.png");
    EXPECT_FALSE(SelectInputFile(w.gadgets, s, job, Formats()));
    EXPECT_TRUE(w.lastInput.isEmpty());
    EXPECT_EQ(w.input->text(), png);
}

TEST_F(WindowConversion, FolderRequesterRecordsAnExistingFolder)
{
    RequesterAnswers answers;
    s.outFoldersNumber = 5;
    // The list's text is empty at first, so the requester has to fall back on the job's folder.
    job.outputFolder = QStringLiteral("/job/folder/");
    answers.folder = out.path();
    SelectOutputFolder(w.gadgets, s, job);
    ASSERT_EQ(answers.calls.size(), 1u);
    EXPECT_EQ(answers.calls[0].caption, QStringLiteral("Select Output Folder"));
    EXPECT_EQ(answers.calls[0].start, QStringLiteral("/job/folder/"));  // the list was empty
    EXPECT_EQ(job.outputFolder, out.path() + u'/');
    EXPECT_EQ(w.folders->currentText(), out.path() + u'/');
    EXPECT_EQ(s.recentOutFolders, out.path() + u'/');

    // A folder that does not exist is turned down: job and recent list keep the previous one.
    answers.folder = in.file(QStringLiteral("not-there"));
    SelectOutputFolder(w.gadgets, s, job);
    EXPECT_EQ(answers.calls[1].start, out.path() + u'/');  // from the list's text
    EXPECT_EQ(job.outputFolder, out.path() + u'/');
    EXPECT_EQ(s.recentOutFolders, out.path() + u'/');

    // A second valid folder goes to the top of the list and is selected, with the earlier one
    // below it.
    answers.folder = in.path();
    SelectOutputFolder(w.gadgets, s, job);
    EXPECT_EQ(w.folders->count(), 2);
    EXPECT_EQ(w.folders->itemText(0), in.path() + u'/');
    EXPECT_EQ(w.folders->currentIndex(), 0);
}

TEST_F(WindowConversion, FolderListFollowsTheSetting)
{
    s.recentOutFolders.clear();
    FillOutputFolderList(w.gadgets, s, job);
    EXPECT_EQ(w.folders->count(), 1);  // the single empty item stays
    s.outFoldersNumber = 2;
    // Recent folders are kept in one string, separated by tabs. With a limit of 2, "/c/" is not
    // listed, and "/b/" is selected although it is second, because it matches the job's folder.
    s.recentOutFolders = QStringLiteral("/a/\t/b/\t/c/");
    job.outputFolder = QStringLiteral("/b/");
    FillOutputFolderList(w.gadgets, s, job);
    EXPECT_EQ(w.folders->count(), 2);
    EXPECT_EQ(w.folders->itemText(0), QStringLiteral("/a/"));
    EXPECT_EQ(w.folders->currentText(), QStringLiteral("/b/"));
}

TEST_F(WindowConversion, WatermarkRequesterFillsTheField)
{
    RequesterAnswers answers;
    QLineEdit field;
    // The spaces around the path must be trimmed before it is used as the starting place.
    field.setText(QStringLiteral("  /old/mark.png "));
    answers.file = png;
    // The null parent does no harm here, as the replaced requester ignores it.
    EXPECT_TRUE(SelectWatermarkImage(nullptr, field));
    ASSERT_EQ(answers.calls.size(), 1u);
    EXPECT_EQ(answers.calls[0].caption, QStringLiteral("Select Watermark Image"));
    EXPECT_EQ(answers.calls[0].start, QStringLiteral("/old/mark.png"));
    EXPECT_TRUE(answers.calls[0].filter.startsWith(QLatin1String("All Supported Files (*.png *.bmp")));
    EXPECT_EQ(field.text(), png);
    answers.file.clear();
    // A cancelled requester leaves the field's text as it was.
    EXPECT_FALSE(SelectWatermarkImage(nullptr, field));
    EXPECT_EQ(field.text(), png);
}

}  // namespace
