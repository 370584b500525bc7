// The window's conversion rules, without widgets and without a QApplication.

#include "core/message_catalogue.h"
#include "engine/host/format_table.h"
#include "gui/conversion_rules.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QUrl>

using namespace quorvel;
using quorvel::test::TempDir;

namespace {

// Checks the decisions behind the conversion window as plain calls on strings, settings and a job.
// The first half follows a conversion's start: typed text becomes a path, the fields go into the
// job, and the checks name a message key that the catalogue turns into text. The second half
// drives the progress dialog: a snapshot of the worker's state is fed into one view, poll after
// poll, and the view is compared after each step. Results depend on earlier calls on the same job
// or view, so the statements within a test cannot be reordered freely.
TEST(ShortenMiddle, Table)
{
    // A text that fits the limit comes back unchanged. Otherwise k = (limit - 3) / 2 characters
    // are kept at each end around the dots, so limit 7 gives k = 2 and "ab...gh". The result may
    // be longer than a limit below 3, as "ab" with limit 0 shows.
    struct Case { QString text; int limit; QString expected; };
    const Case cases[] = {
        {QString(), 5, QString()},
        {QStringLiteral("abcde"), 5, QStringLiteral("abcde")},
        {QStringLiteral("abcdef"), 5, QStringLiteral("a...f")},
        {QStringLiteral("abcdefgh"), 6, QStringLiteral("a...h")},   // k = 3 / 2 = 1
        {QStringLiteral("abcdefgh"), 7, QStringLiteral("ab...gh")},
        {QStringLiteral("abcdef"), 3, QStringLiteral("...")},
        // Below 3 nothing but the dots is kept, never a negative count.
        {QStringLiteral("abcdef"), 2, QStringLiteral("...")},
        {QStringLiteral("abcdef"), 1, QStringLiteral("...")},
        {QStringLiteral("abcdef"), 0, QStringLiteral("...")},
        {QStringLiteral("abcdef"), -7, QStringLiteral("...")},
        {QStringLiteral("ab"), 0, QStringLiteral("...")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShortenMiddle(c.text, c.limit), c.expected) << c.text.toStdString() << " / " << c.limit;

    // Here k = (40 - 3) / 2 = 18, so the result has 18 + 3 + 18 = 39 characters. With an even
    // limit above 3, one character of room stays unused, because both ends are kept equally long.
    const QString long300 = QString(150, u'a') + QString(150, u'z');
    const QString shown = ShortenMiddle(long300, 40);
    EXPECT_EQ(shown, QString(18, u'a') + QStringLiteral("...") + QString(18, u'z'));
}

TEST(TypedPath, HomeAndFileUrlsDecoded)
{
    // HOME belongs to the whole process, so the old value is put back after the loop. EXPECT does
    // not leave the function, so a failing row cannot skip that step.
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", "/home/ann");
    struct Case { const char* typed; const char* path; };
    // Surrounding blanks go first, then either a leading "~" or a local file URL is resolved. Only
    // "~" alone or before a slash means the home folder. A URL is decoded only when it names no
    // host or localhost, and its scheme may be in capitals. Everything else passes through as
    // typed, so a wrong entry shows up later as a path that cannot be found.
    const Case cases[] = {
        {"  /in/a.png \t", "/in/a.png"},
        {"~", "/home/ann"},
        {"~/", "/home/ann/"},
        {"~/art/a b.png", "/home/ann/art/a b.png"},
        {"~ann/a.png", "~ann/a.png"},  // another account's home is not looked up
        {"a~/x.png", "a~/x.png"},
        {"file:///in/a%20b.png", "/in/a b.png"},
        {"FILE:///in/x.png", "/in/x.png"},
        {"file:///in/%C3%A4.png", "/in/\u00e4.png"},
        {"file://localhost/in/a.png", "/in/a.png"},
        {"file://server/in/a.png", "file://server/in/a.png"},  // another machine's file is no path here
        {"file:relative.png", "file:relative.png"},
        {"https://example.org/a.png", "https://example.org/a.png"},
        {"relative/a.png", "relative/a.png"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(TypedPath(QString::fromUtf8(c.typed)), QString::fromUtf8(c.path)) << c.typed;
    qputenv("HOME", oldHome);
}

class WindowChecks : public ::testing::Test {
protected:
    // Runs once, before the first fixture object exists, which is why the format table it fills is
    // a static member. The catalogue has to be there before a test asks for message texts.
    static void SetUpTestSuite()
    {
        BuildMessageCatalogue();
        BuildInputFormats(formats);
        BuildOutputFormats(formats);
        BuildAcceptedInputExtensions(formats);
    }
    void SetUp() override
    {
        // Each test gets its own fixture object, but settings and job are still put into their
        // reset state here so that no test depends on what their constructors leave. The font
        // counter is static and would otherwise carry over from the test before.
        ResetSettings(s, false);
        ResetConversionJob(job);
        png = dir.file(QStringLiteral("a.png"));
        // The content is deliberately no picture. Checks that pass with this file show that
        // neither the input check nor the watermark check decodes anything.
        quorvel::test::WriteFile(png, QByteArray("not really a png"));
        fontCalls = 0;
    }
    // Takes the same two steps as a conversion start: the fields go into the job first, then the
    // job is checked against the settings. The job is not reset between calls in one test, so each
    // call also shows that values left by the previous one are replaced.
    ConversionCheck Check(const QString& input, const QString& folder)
    {
        TakeWindowFields(job, formats, input, folder, QStringLiteral("dds"));
        return CheckWindowConversion(s, job, FakeFont);
    }
    // Takes the place of loading a real font, so the result does not depend on the fonts
    // installed. It accepts exactly one face name and counts its calls, which lets a test prove
    // that a check never asked for a font.
    static bool FakeFont(const AppSettings& settings)
    {
        ++fontCalls;
        return settings.font == QLatin1String("Good Face");
    }
    static inline FormatTable formats;
    static inline int fontCalls = 0;
    AppSettings s;
    ConversionJob job;
    TempDir dir;
    QString png;
};

// The trimmed path is both returned and used as the key in job.files, so the caller can show the
// same text that the job will work on.
TEST_F(WindowChecks, FieldsGoIntoTheJobTrimmed)
{
    EXPECT_EQ(TakeWindowFields(job, formats, QStringLiteral("  ") + png + QStringLiteral(" "), QStringLiteral(" /tmp "),
                               QStringLiteral("dds")),
              png);
    // ASSERT rather than EXPECT, because the next lines read begin(), which must not be
    // dereferenced on an empty map.
    ASSERT_EQ(job.files.size(), 1u);
    EXPECT_EQ(job.files.begin()->first, png);
    EXPECT_TRUE(job.files.begin()->second.subfolder.isEmpty());
    EXPECT_EQ(job.outputFolder, QStringLiteral("/tmp"));
    EXPECT_EQ(job.outputFormat, QStringLiteral("dds"));

    // Pasted as a URL, and a folder below the home folder.
    const QByteArray oldHome = qgetenv("HOME");
    // With the home folder set to the temporary folder, "~/out" has a known result. HOME is
    // restored before the first expectation, since the ASSERT below may leave the test early.
    qputenv("HOME", dir.path().toUtf8());
    const QString taken =
        TakeWindowFields(job, formats, QUrl::fromLocalFile(png).toString(), QStringLiteral("~/out"), QStringLiteral("dds"));
    qputenv("HOME", oldHome);
    EXPECT_EQ(taken, png);
    ASSERT_EQ(job.files.size(), 1u);
    // There is no closing slash yet. Taking the fields only trims and resolves the text; the slash
    // is added when the job is checked.
    EXPECT_EQ(job.outputFolder, dir.path() + QStringLiteral("/out"));
}

// A file is queued when its extension is accepted, in upper or lower case, and it is not known to
// be empty. Whether it exists is not decided here, so a missing file stays in the job and can be
// reported by the conversion itself.
TEST_F(WindowChecks, WhichFilesAreQueued)
{
    const QString empty = dir.file(QStringLiteral("empty.png"));
    quorvel::test::WriteFile(empty, {});
    const QString other = dir.file(QStringLiteral("a.jpg"));
    quorvel::test::WriteFile(other, QByteArray("x"));
    struct Case { QString path; size_t queued; };
    // All rows use the same job. The step from a queued file to the empty one only gives 0 if each
    // call clears the files of the call before.
    const Case cases[] = {
        {png, 1},
        {dir.file(QStringLiteral("missing.png")), 1},  // a missing file is not size 0
        {dir.file(QStringLiteral("UPPER.PNG")), 1},
        {empty, 0},
        {other, 0},
        {QString(), 0},
        {dir.path(), 0},
    };
    for (const Case& c : cases) {
        TakeWindowFields(job, formats, c.path, dir.path(), QStringLiteral("dds"));
        EXPECT_EQ(job.files.size(), c.queued) << c.path.toStdString();
    }
}

// The first failing check decides the message. Each step below repairs one value and expects the
// next complaint, so moving a check in the rules changes which message appears here.
TEST_F(WindowChecks, ChecksInTheirOrder)
{
    const QString missing = dir.file(QStringLiteral("nowhere"));
    // Empty input comes before an empty folder.
    EXPECT_EQ(Check(QString(), QString()).messageKey, QStringLiteral("Empty input files"));
    // Three blanks are trimmed away, so they count as an empty folder and not as a folder that
    // does not exist.
    EXPECT_EQ(Check(png, QStringLiteral("   ")).messageKey, QStringLiteral("Empty output folder"));
    ConversionCheck c = Check(png, missing);
    EXPECT_EQ(c.messageKey, QStringLiteral("Invalid output folder"));
    // The argument already ends with a slash, so the slash is added before the folder is looked
    // up, and the message shows the path in that form.
    EXPECT_EQ(c.argument, missing + u'/');

    // Both sizes are 0 at this point. Getting the width message shows that the width is looked at
    // first; the height is reported only once the width is 64.
    s.doImageResize = 1;
    s.imageWidth = 0;
    s.imageHeight = 0;
    EXPECT_EQ(Check(png, dir.path()).messageKey, QStringLiteral("Invalid width"));
    s.imageWidth = 64;
    EXPECT_EQ(Check(png, dir.path()).messageKey, QStringLiteral("Invalid height"));
    s.imageHeight = 64;
    EXPECT_TRUE(Check(png, dir.path()).Passed());
    s.doImageResize = 0;
    s.imageWidth = 0;
    EXPECT_TRUE(Check(png, dir.path()).Passed());  // the size counts only when resizing

    // Value 1 is the text watermark, which needs a font that loads; value 2 below is the picture
    // watermark, which needs a file.
    s.doWatermark = 1;
    s.font = QStringLiteral("No Such Face");
    c = Check(png, dir.path());
    EXPECT_EQ(c.messageKey, QStringLiteral("Invalid watermark font"));
    EXPECT_EQ(c.argument, QStringLiteral("No Such Face"));
    s.font = QStringLiteral("Good Face");
    EXPECT_TRUE(Check(png, dir.path()).Passed());

    s.doWatermark = 2;
    // The text watermark cases above have already counted calls, so the counter starts again here
    // to make the later zero meaningful.
    fontCalls = 0;
    s.image.clear();
    c = Check(png, dir.path());
    EXPECT_EQ(c.messageKey, QStringLiteral("Empty watermark image"));
    EXPECT_EQ(fontCalls, 0);  // a picture watermark loads no font
    // Three ways for a named picture to be unusable: no such file, a folder, and a file of zero
    // bytes. The last one is created inside the loop just before it is checked. A name that is
    // empty has its own message, tested above.
    for (const QString& bad : {missing, dir.path(), dir.file(QStringLiteral("zero.png"))}) {
        if (bad.endsWith(QLatin1String("zero.png"))) quorvel::test::WriteFile(bad, {});
        s.image = bad;
        c = Check(png, dir.path());
        EXPECT_EQ(c.messageKey, QStringLiteral("Invalid watermark image")) << bad.toStdString();
        EXPECT_EQ(c.argument, bad);
    }
    // The input file doubles as the watermark. It exists and has a size above zero, and that is
    // enough to pass although it holds no picture.
    s.image = png;
    EXPECT_TRUE(Check(png, dir.path()).Passed());
}

// A folder typed with or without its closing slash ends up as the same text in the job, so code
// that appends a file name to it gets exactly one separator.
TEST_F(WindowChecks, FolderGetsItsSlashOnlyOnce)
{
    EXPECT_TRUE(Check(png, dir.path()).Passed());
    EXPECT_EQ(job.outputFolder, dir.path() + u'/');
    EXPECT_TRUE(Check(png, dir.path() + u'/').Passed());
    EXPECT_EQ(job.outputFolder, dir.path() + u'/');
}

TEST_F(WindowChecks, MessagesAreTheCatalogueTexts)
{
    struct Case { ConversionCheck check; QString text; };
    // The texts are compared word for word, with their line breaks. The key selects the text and
    // the argument is placed where that text wants it: inside the sentence for the folder, at the
    // end for a font or picture.
    const Case cases[] = {
        {ConversionCheck::Failed(QStringLiteral("Empty input files")),
         QStringLiteral("No input file(s) found. Please, add valid file(s) and try again!")},
        {ConversionCheck::Failed(QStringLiteral("Empty output folder")),
         QStringLiteral("The output folder's field is empty. Please, select existed output folder and try again!")},
        {ConversionCheck::Failed(QStringLiteral("Invalid output folder"), QStringLiteral("/x/")),
         QStringLiteral("The following output folder is invalid or doesn't exist:\r\n/x/\r\n\r\n"
                        "Please, correct the output path and try again!")},
        {ConversionCheck::Failed(QStringLiteral("Invalid width")), QStringLiteral("Invalid resize width value!")},
        {ConversionCheck::Failed(QStringLiteral("Invalid height")), QStringLiteral("Invalid resize height value!")},
        {ConversionCheck::Failed(QStringLiteral("Invalid watermark font"), QStringLiteral("Foo")),
         QStringLiteral("Unable to load selected font for a watermark: Foo")},
        {ConversionCheck::Failed(QStringLiteral("Empty watermark image")),
         QStringLiteral("Selected watermark image is invalid/empty!")},
        {ConversionCheck::Failed(QStringLiteral("Invalid watermark image"), QStringLiteral("/w.png")),
         QStringLiteral("Unable to load selected file as a watermark image: /w.png")},
    };
    for (const Case& c : cases) EXPECT_EQ(ConversionCheckMessage(c.check), c.text) << c.check.messageKey.toStdString();
    // A check that carries no key gives an empty text, not a placeholder or a message about an
    // unknown key.
    EXPECT_TRUE(ConversionCheckMessage({}).isEmpty());
}

// Depth 0 in the settings means automatic: targetBpp stays 0 and autoBpp becomes 1. A real depth
// such as 32 is copied and autoBpp goes back to 0. The second call works on the same job, so both
// fields must be written each time.
TEST_F(WindowChecks, OutputDepthFromTheFormatsSetting)
{
    job.outputFormat = QStringLiteral("dds");
    s.ddsBpp = 0;
    SetWindowOutputDepth(s, job);
    EXPECT_EQ(job.targetBpp, 0);
    EXPECT_EQ(job.autoBpp, 1);
    s.ddsBpp = 32;
    SetWindowOutputDepth(s, job);
    EXPECT_EQ(job.targetBpp, 32);
    EXPECT_EQ(job.autoBpp, 0);
}

// Guards the premise of the other tests. If the test program created an application object, their
// passing would no longer show that the rules work without one.
TEST(WindowChecksNoApplication, RulesNeedNoApplication)
{
    EXPECT_EQ(QCoreApplication::instance(), nullptr);
}

// --- the progress dialog as one step per poll

class ProgressSteps : public ::testing::Test {
protected:
    static void SetUpTestSuite() { BuildMessageCatalogue(); }
    // A state in the middle of a run. The index counts from 1, and 0 means that no file has been
    // taken yet.
    static ProgressSnapshot Running(int index, const QString& file, int permille = 0)
    {
        ProgressSnapshot snapshot;
        snapshot.fileIndex = index;
        snapshot.currentFile = file;
        snapshot.permille = permille;
        return snapshot;
    }
    // The final state. The index says how many files were taken and converted says how many were
    // written, and the two differ when a file fails. The failure fields stay empty unless a test
    // fills them.
    static ProgressSnapshot Ended(int index, int converted, const QString& lastOutput = {})
    {
        ProgressSnapshot snapshot;
        snapshot.ended = true;
        snapshot.fileIndex = index;
        snapshot.convertedCount = converted;
        snapshot.lastOutput = lastOutput;
        return snapshot;
    }
};

TEST_F(ProgressSteps, AverageWidthAndLabelLimit)
{
    struct Case { int sampleWidth; int average; int maxChars; };
    // The rows fit a sample of nine characters and a label 280 pixels wide: 63 / 9 = 7 and 280 / 7
    // = 40, while 54 / 9 = 6 and 280 / 6 = 46 rounded down. A width of 8, 0 or -1 would give an
    // average of 0, so 7 is used instead and the division for the label stays possible.
    const Case cases[] = {{63, 7, 40}, {54, 6, 46}, {90, 10, 28}, {8, 7, 40}, {0, 7, 40}, {-1, 7, 40}};
    for (const Case& c : cases) {
        const ProgressView v = StartProgressView(3, c.sampleWidth);
        EXPECT_EQ(v.averageCharWidth, c.average) << c.sampleWidth;
        EXPECT_EQ(v.maxLabelChars, c.maxChars) << c.sampleWidth;
    }
    const ProgressView v = StartProgressView(3, 63);
    EXPECT_EQ(v.caption, QStringLiteral("Converting"));
    // Each file owns an equal stretch of the bar, so three files need three times the steps of
    // one.
    EXPECT_EQ(v.barMaximum, 3 * ProgressStepsPerFile);
    EXPECT_EQ(v.barValue, 0);
    EXPECT_FALSE(v.okEnabled);
    EXPECT_TRUE(v.stopEnabled);
    EXPECT_TRUE(v.label.isEmpty());
}

TEST_F(ProgressSteps, RunningShowsOnlyAnAdvancedIndex)
{
    ProgressView v = StartProgressView(2, 63);
    // Index 0 is a poll that came before the worker took its first file. The return value says
    // whether anything in the view changed, so the caller has nothing to redraw.
    EXPECT_FALSE(ProgressPollStep(v, Running(0, {})));
    EXPECT_EQ(v.caption, QStringLiteral("Converting"));
    EXPECT_TRUE(ProgressPollStep(v, Running(1, QStringLiteral("/in/a.png"))));
    EXPECT_EQ(v.caption, QStringLiteral("Converting (1/2)"));
    EXPECT_EQ(v.label, QStringLiteral("/in/a.png"));
    EXPECT_EQ(v.barValue, 0);
    EXPECT_FALSE(v.okEnabled);
    // The same index again changes nothing, even with another name.
    EXPECT_FALSE(ProgressPollStep(v, Running(1, QStringLiteral("/in/other.png"))));
    EXPECT_EQ(v.label, QStringLiteral("/in/a.png"));
    EXPECT_TRUE(ProgressPollStep(v, Running(2, QStringLiteral("/in/b.png"))));
    EXPECT_EQ(v.caption, QStringLiteral("Converting (2/2)"));
    // The bar shows what lies behind the current file: (2 - 1) stretches when the second file
    // starts, and 0 while the first one does.
    EXPECT_EQ(v.barValue, ProgressStepsPerFile);
}

TEST_F(ProgressSteps, TheBarMovesWithinAFileAndNeverBack)
{
    ProgressView v = StartProgressView(2, 63);
    ASSERT_TRUE(ProgressPollStep(v, Running(1, QStringLiteral("/in/a.png"))));
    struct Step { int index; int permille; bool changes; int bar; };
    // The rows are one sequence on one view. The bar is (index - 1) * 1000 + permille, so {2, 450}
    // gives 1450. {2, 0} leaves the bar at 1000 but still reports a change, because caption and
    // label move to the new file. The last row is a late report for file 1, which is ignored.
    const Step steps[] = {
        {1, 300, true, 300}, {1, 300, false, 300}, {1, 250, false, 300}, {1, 550, true, 550},
        {1, 5000, true, 1000},  // beyond the file: held at its end
        {2, 0, true, 1000}, {2, 450, true, 1450}, {1, 900, false, 1450},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << step.index << " " << step.permille);
        EXPECT_EQ(ProgressPollStep(v, Running(step.index, QStringLiteral("/in/x.png"), step.permille)), step.changes);
        EXPECT_EQ(v.barValue, step.bar);
    }
    // The label names the file once, when it is taken.
    EXPECT_EQ(v.label, QStringLiteral("/in/x.png"));
    EXPECT_EQ(v.caption, QStringLiteral("Converting (2/2)"));
}

// The end of a run puts the last written path into the view, and the folder is that path up to and
// including its last slash.
TEST_F(ProgressSteps, TheEndSaysWhereTheFilesWent)
{
    ProgressView v = StartProgressView(2, 63);
    ProgressPollStep(v, Running(2, QStringLiteral("/in/b.png"), 400));
    EXPECT_TRUE(ProgressPollStep(v, Ended(2, 2, QStringLiteral("/out/textures/b.dds"))));
    EXPECT_EQ(v.outputLine, QStringLiteral("/out/textures/b.dds"));
    EXPECT_EQ(v.outputFolder, QStringLiteral("/out/textures/"));
    EXPECT_FALSE(v.stopEnabled);
    // This path has 5 + 300 + 6 = 311 characters, far more than the 40 that fit at 7 pixels each.
    // The cut is made in the middle, so the file name at the end stays readable.
    const QString deep = QStringLiteral("/out/") + QString(300, u'd') + QStringLiteral("/b.dds");
    ProgressView w = StartProgressView(1, 63);
    ProgressPollStep(w, Ended(1, 1, deep));
    EXPECT_LE(w.outputLine.size() * w.averageCharWidth, ProgressLabelWidth);
    EXPECT_TRUE(w.outputLine.endsWith(QStringLiteral("/b.dds")));
    // Nothing written: no path, no folder to open.
    ProgressView none = StartProgressView(1, 63);
    ProgressPollStep(none, Ended(1, 0));
    EXPECT_TRUE(none.outputLine.isEmpty());
    EXPECT_TRUE(none.outputFolder.isEmpty());
}

TEST_F(ProgressSteps, LongNamesAreShortenedToTheLabel)
{
    ProgressView v = StartProgressView(1, 63);  // 7 pixels a character, 40 characters
    const QString fits(40, u'f');               // 40 * 7 = 280: not more than the label
    ProgressPollStep(v, Running(1, fits));
    EXPECT_EQ(v.label, fits);
    ProgressView w = StartProgressView(1, 63);
    const QString name = QString(150, u'a') + QString(150, u'z');
    ProgressPollStep(w, Running(1, name));
    // 39 characters at 7 pixels take 273 pixels, which is within the 280 of the label.
    EXPECT_EQ(w.label, QString(18, u'a') + QStringLiteral("...") + QString(18, u'z'));
    EXPECT_LE(w.label.size() * w.averageCharWidth, ProgressLabelWidth);
}

TEST_F(ProgressSteps, CompletedRun)
{
    ProgressView v = StartProgressView(1, 63);
    ProgressPollStep(v, Running(1, QStringLiteral("/in/a.png")));
    EXPECT_TRUE(ProgressPollStep(v, Ended(1, 1)));
    // The poll that sees the end also lets go of the worker, and from then on the dialog may close
    // without a question.
    EXPECT_FALSE(v.workerHeld);
    EXPECT_EQ(v.caption, QStringLiteral("Conversion complete (1/1)"));
    EXPECT_EQ(v.label, QStringLiteral("Files converted: 1 of 1"));
    EXPECT_EQ(v.statusText, QStringLiteral("Conversion complete"));
    // The last running poll left the bar at 0, so it is the end that fills it. A short file may
    // never report anything in between.
    EXPECT_EQ(v.barValue, v.barMaximum);
    EXPECT_TRUE(v.okEnabled);
    // Nothing moves after the end.
    EXPECT_FALSE(ProgressPollStep(v, Ended(1, 1)));
}

TEST_F(ProgressSteps, ARunThatConvertsNothingFailsAndSaysWhy)
{
    struct Case {
        const char* what;
        bool polled;  // the file was seen running before the end
        const char* failedFile;
        const char* failure;
        const char* caption;
        const char* label;
        const char* outputLine;
        const char* status;
    };
    // A run fails when it converted nothing. With a failed file known, the label names it without
    // its folder and the reason takes the output line; without one, the label falls back to the
    // count. The second row ends before any poll, so everything shown must come from the final
    // snapshot alone.
    const Case cases[] = {
        {"not a PNG", true, "/in/notes.png", "not a PNG", "Conversion failed (1/1)", "Not converted: notes.png",
         "not a PNG", "Conversion failed: notes.png: not a PNG"},
        {"ended before the first poll", false, "/in/gone.png", "No such file or directory", "Conversion failed (1/1)",
         "Not converted: gone.png", "No such file or directory", "Conversion failed: gone.png: No such file or directory"},
        {"no reason kept", true, "", "", "Conversion failed (1/1)", "Files converted: 0 of 1", "", "Conversion failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgressView v = StartProgressView(1, 63);
        if (c.polled) ProgressPollStep(v, Running(1, QStringLiteral("/in/x.png"), 300));
        ProgressSnapshot end = Ended(1, 0);
        end.failedFile = QString::fromUtf8(c.failedFile);
        end.failure = QString::fromUtf8(c.failure);
        EXPECT_TRUE(ProgressPollStep(v, end));
        EXPECT_EQ(v.caption, QString::fromUtf8(c.caption));
        EXPECT_EQ(v.label, QString::fromUtf8(c.label));
        EXPECT_EQ(v.outputLine, QString::fromUtf8(c.outputLine));
        EXPECT_EQ(v.statusText, QString::fromUtf8(c.status));
        // The detail keeps the full path, unlike the label and the status text, which use the file
        // name only.
        EXPECT_EQ(v.failureDetail, end.failedFile.isEmpty() ? QString() : end.failedFile + QStringLiteral(": ") + end.failure);
        // No full bar and no folder to open for a run that wrote nothing.
        EXPECT_EQ(v.barValue, c.polled ? 300 : 0);
        EXPECT_TRUE(v.outputFolder.isEmpty());
        EXPECT_TRUE(v.okEnabled);
        EXPECT_FALSE(v.workerHeld);
    }
    // A long reason is shortened to the label like a path; the detail keeps it whole.
    ProgressView v = StartProgressView(1, 63);
    ProgressSnapshot end = Ended(1, 0);
    end.failedFile = QStringLiteral("/in/a.png");
    end.failure = QStringLiteral("cannot write /out/") + QString(200, u'd') + QStringLiteral("/a.dds: No space left on device");
    ProgressPollStep(v, end);
    EXPECT_LE(v.outputLine.size() * v.averageCharWidth, ProgressLabelWidth);
    EXPECT_TRUE(v.outputLine.endsWith(QStringLiteral("device")));
    EXPECT_TRUE(v.failureDetail.endsWith(end.failure));
}

// One written file is enough for the run to count as complete. The caption gives the files taken,
// 2 of 2, the label gives the files written, 1 of 2, and the failure of the other file does not
// replace the output path.
TEST_F(ProgressSteps, SomeFilesConvertedIsStillComplete)
{
    ProgressView v = StartProgressView(2, 63);
    ProgressPollStep(v, Running(2, QStringLiteral("/in/b.png")));
    ProgressSnapshot end = Ended(2, 1, QStringLiteral("/out/b.dds"));
    end.failedFile = QStringLiteral("/in/a.png");
    end.failure = QStringLiteral("not a PNG");
    EXPECT_TRUE(ProgressPollStep(v, end));
    EXPECT_EQ(v.caption, QStringLiteral("Conversion complete (2/2)"));
    EXPECT_EQ(v.label, QStringLiteral("Files converted: 1 of 2"));
    EXPECT_EQ(v.statusText, QStringLiteral("Conversion complete"));
    EXPECT_EQ(v.outputLine, QStringLiteral("/out/b.dds"));
}

TEST_F(ProgressSteps, StoppedRunKeepsTheBar)
{
    ProgressView v = StartProgressView(5, 63);
    ProgressPollStep(v, Running(2, QStringLiteral("/in/b.png")));
    // The stop is recorded in the view and not in the snapshot, so it must be set before the final
    // poll. It takes precedence over completion, even though both files taken were converted, and
    // the bar stays at 1000 of 5000.
    v.stopped = true;
    EXPECT_TRUE(ProgressPollStep(v, Ended(2, 2)));
    EXPECT_EQ(v.caption, QStringLiteral("Conversion stopped (2/5)"));
    EXPECT_EQ(v.label, QStringLiteral("Conversion stopped"));
    EXPECT_EQ(v.statusText, QStringLiteral("Conversion stopped"));
    EXPECT_EQ(v.barValue, ProgressStepsPerFile);
    EXPECT_TRUE(v.okEnabled);
}

TEST_F(ProgressSteps, CloseRequestAsksOnlyWhileTheWorkerRuns)
{
    ProgressView v = StartProgressView(1, 63);
    EXPECT_EQ(ProgressCloseRequest(v, false), ProgressCloseAction::AskToStop);
    // The worker can finish between two polls. The view still holds it then, but the second
    // argument says that it has ended, so there is nothing left to stop and no question is asked.
    EXPECT_EQ(ProgressCloseRequest(v, true), ProgressCloseAction::Close);
    v.workerHeld = false;  // never started, or seen to end
    EXPECT_EQ(ProgressCloseRequest(v, false), ProgressCloseAction::Close);
}

// Index, file name and permille are taken at any time. The count and the last output are held back
// until the end: progress already contains 9 here, yet the snapshot reports 0 and an empty path.
TEST_F(ProgressSteps, SnapshotReadsTheCountOnlyAfterTheEnd)
{
    ConversionProgress progress;
    progress.fileIndex = 3;
    progress.currentFile = QStringLiteral("/in/c.png");
    progress.convertedCount = 9;
    progress.lastOutput = QStringLiteral("/out/b.dds");
    progress.file.permille.store(450);
    ProgressSnapshot snap = TakeProgressSnapshot(progress);
    EXPECT_FALSE(snap.ended);
    EXPECT_EQ(snap.fileIndex, 3);
    EXPECT_EQ(snap.currentFile, QStringLiteral("/in/c.png"));
    EXPECT_EQ(snap.permille, 450);
    EXPECT_EQ(snap.convertedCount, 0);
    EXPECT_TRUE(snap.lastOutput.isEmpty());
    // The flag is set after the values it releases. A worker has to keep the same order, because a
    // snapshot that sees the flag takes the results along with it.
    progress.ended.store(true);
    snap = TakeProgressSnapshot(progress);
    EXPECT_TRUE(snap.ended);
    EXPECT_EQ(snap.convertedCount, 9);
    EXPECT_EQ(snap.lastOutput, QStringLiteral("/out/b.dds"));
}

TEST_F(ProgressSteps, SnapshotTakesTheFirstFailureOfTheJobOnlyAfterTheEnd)
{
    ConversionJob job;
    // The first entry has no failure and is passed over, so the second one is reported and the
    // third is left out. Before the end even existing failures are not looked at.
    job.files[QStringLiteral("/in/a.png")] = JobFileEntry{};
    job.files[QStringLiteral("/in/b.png")].failure = QStringLiteral("not a PNG");
    job.files[QStringLiteral("/in/c.png")].failure = QStringLiteral("too large");
    ConversionProgress progress;
    ProgressSnapshot snap = TakeProgressSnapshot(progress, job);
    EXPECT_TRUE(snap.failedFile.isEmpty());
    EXPECT_TRUE(snap.failure.isEmpty());
    progress.ended.store(true);
    snap = TakeProgressSnapshot(progress, job);
    EXPECT_EQ(snap.failedFile, QStringLiteral("/in/b.png"));
    EXPECT_EQ(snap.failure, QStringLiteral("not a PNG"));
    // The run is still marked as ended, but an empty job has no failure to offer. The snapshot is
    // built anew and keeps nothing from the previous one.
    job.files.clear();
    snap = TakeProgressSnapshot(progress, job);
    EXPECT_TRUE(snap.failedFile.isEmpty());
}

}  // namespace
