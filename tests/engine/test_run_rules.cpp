// The rules every face applies before a run: which input file is queued, and
// which settings refuse the run.

#include "engine/host/format_table.h"
#include "engine/host/run_rules.h"
#include "test_support.h"

#include <gtest/gtest.h>

using namespace quorvel;
using quorvel::test::TempDir;

namespace {

// The format table is static and built once for the suite, while googletest makes a new fixture
// object for each test. Settings, job and temporary folder therefore start fresh, and a test may
// change them freely.
class RunRules : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        BuildInputFormats(formats);
        BuildOutputFormats(formats);
        BuildAcceptedInputExtensions(formats);
    }
    void SetUp() override
    {
        ResetSettings(s, false);
        ResetConversionJob(job);
    }
    static inline FormatTable formats;
    AppSettings s;
    ConversionJob job;
    TempDir dir;
};

TEST_F(RunRules, QueueTakesOneFileByItsNameAndSize)
{
    const QString png = dir.file(QStringLiteral("a.png"));
    const QString upper = dir.file(QStringLiteral("B.PNG"));
    const QString empty = dir.file(QStringLiteral("empty.png"));
    const QString jpg = dir.file(QStringLiteral("c.jpg"));
    quorvel::test::WriteFile(png, QByteArray("x"));
    quorvel::test::WriteFile(upper, QByteArray("x"));
    quorvel::test::WriteFile(empty, QByteArray());
    quorvel::test::WriteFile(jpg, QByteArray("x"));
    struct Case { QString path; bool taken; };
    const Case cases[] = {
        {png, true},
        {upper, true},
        {dir.file(QStringLiteral("missing.png")), true},  // the worker reports it
        {empty, false},
        {jpg, false},
        {dir.path(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // Each case starts from a queue with one earlier entry, so the size is 1 in both outcomes
        // and the path checked below is what tells replacing from keeping. The assertion on the
        // size also guards the dereference of begin().
        job.files.clear();
        job.files[QStringLiteral("/earlier.png")].queued = 1;
        EXPECT_EQ(QueueInputFile(job, formats, c.path, {}), c.taken);
        ASSERT_EQ(job.files.size(), 1u);
        // Taken, the file replaces the queue; refused, the queue stays.
        const auto& [path, entry] = *job.files.begin();
        EXPECT_EQ(path, c.taken ? c.path : QStringLiteral("/earlier.png"));
        EXPECT_EQ(entry.queued, 1);
    }
}

TEST_F(RunRules, SubfolderIsThePartBelowTheBase)
{
    // The test does not write this file. With the temporary folder as base the remainder is
    // art/trees/oak.png, which loses its file name and keeps the closing slash. An empty base, a
    // base that is not a prefix and an empty file give an empty string.
    const QString file = dir.file(QStringLiteral("art/trees/oak.png"));
    EXPECT_EQ(RelativeSubfolder(file, dir.path() + u'/'), QStringLiteral("art/trees/"));
    EXPECT_EQ(RelativeSubfolder(file, QString()), QString());
    EXPECT_EQ(RelativeSubfolder(file, QStringLiteral("/elsewhere/")), QString());
    EXPECT_EQ(RelativeSubfolder(QString(), dir.path()), QString());
    // A file that does not exist is accepted here too, as in the queue test, so the entry can be
    // read back.
    ASSERT_TRUE(QueueInputFile(job, formats, file, dir.path() + u'/'));
    EXPECT_EQ(job.files.begin()->second.subfolder, QStringLiteral("art/trees/"));
}

TEST_F(RunRules, ResizeRefusesAZeroSideWidthFirst)
{
    struct Case { bool resize; int width, height; RunRefusal expected; };
    // 0 x 0 breaks both rules, so the ZeroWidth it expects pins the order of the two checks. The
    // last row has the same zeros and passes because resizing is off.
    const Case cases[] = {
        {true, 0, 0, RunRefusal::ZeroWidth},
        {true, 0, 10, RunRefusal::ZeroWidth},
        {true, 10, 0, RunRefusal::ZeroHeight},
        {true, 10, 10, RunRefusal::None},
        {false, 0, 0, RunRefusal::None},
    };
    for (const Case& c : cases) {
        s.doImageResize = c.resize ? 1 : 0;
        s.imageWidth = c.width;
        s.imageHeight = c.height;
        EXPECT_EQ(CheckResizeValues(s), c.expected) << c.resize << ' ' << c.width << 'x' << c.height;
    }
}

TEST_F(RunRules, WatermarkNeedsItsFontOrPicture)
{
    const QString picture = dir.file(QStringLiteral("mark.png"));
    const QString empty = dir.file(QStringLiteral("empty.png"));
    // One byte that is no picture is enough to pass, so the check does not decode the file. The
    // zero-byte file is refused like an absent one.
    quorvel::test::WriteFile(picture, QByteArray("x"));
    quorvel::test::WriteFile(empty, QByteArray());
    // Static, so the lambdas can count without a capture. It runs on through the table, which
    // makes loadsAfter a running total: the two text rows with a loader bring it to 1 and 2, the
    // null loader is refused without a call, and the picture rows stay at 2.
    static int loads = 0;
    const WatermarkFontLoader loadsOk = [](const AppSettings&) { ++loads; return true; };
    const WatermarkFontLoader loadsNot = [](const AppSettings&) { ++loads; return false; };
    struct Case { int kind; QString image; WatermarkFontLoader loader; RunRefusal expected; int loadsAfter; };
    const Case cases[] = {
        {0, QString(), loadsNot, RunRefusal::None, 0},
        {1, QString(), loadsOk, RunRefusal::None, 1},
        {1, QString(), loadsNot, RunRefusal::WatermarkFont, 2},
        {1, QString(), nullptr, RunRefusal::WatermarkFont, 2},
        {2, QString(), loadsNot, RunRefusal::EmptyWatermarkImage, 2},
        {2, dir.file(QStringLiteral("missing.png")), loadsNot, RunRefusal::MissingWatermarkImage, 2},
        {2, empty, loadsNot, RunRefusal::MissingWatermarkImage, 2},
        {2, picture, loadsNot, RunRefusal::None, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        s.doWatermark = static_cast<int8_t>(c.kind);
        s.image = c.image;
        EXPECT_EQ(CheckWatermarkValues(s, c.loader), c.expected) << c.image.toStdString();
        EXPECT_EQ(loads, c.loadsAfter);  // the font is loaded only for a text watermark
    }
}

}  // namespace
