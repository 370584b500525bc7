/*
 * Checks how output names are made from a mask and from what is known about a file. A task holds
 * what is fixed before conversion (input, folders, counter, random number), and a result holds
 * what the conversion found (size, bit depth). The mask's macros draw on both, and the path
 * builders then put the output folder and, if asked for, the subfolder in front. No image is
 * converted: tasks and results are filled in by hand, so paths such as /in/a.png need not exist.
 */
#include "engine/host/naming.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QRegularExpression>

using namespace quorvel;

namespace {

// A file and what its conversion found, as the name macros read them.
struct NamedFile {
    ConversionTask task;
    ConversionResult result;
};

// Fixed values that the expected names rely on: counter 1 shows as 00001, random value 42 as
// 00042, and the size and depth as 320x240-32.
NamedFile JobFor(const QString& input)
{
    NamedFile job;
    job.task.input = input;
    job.task.outputFormat = QStringLiteral("dds");
    job.task.outputFolder = QStringLiteral("/out/");
    job.task.counter = 1;
    job.task.randomValue = 42;
    job.result.targetBpp = 32;
    job.result.finalWidth = 320;
    job.result.finalHeight = 240;
    return job;
}

QString Mask(const AppSettings& s, const NamedFile& job)
{
    return ApplyNameMask(s, job.task, job.result);
}

}  // namespace

TEST(NameMask, MacrosAndLiterals)
{
    struct Case { const char* mask; const char* input; const char* name; };
    // An empty mask acts as name plus extension. Macro names ignore case, while [U], [l] and [t]
    // choose upper, lower or title case. Literal text is lowercased, so "Copy of" becomes "copy
    // of", but the file's own name keeps its case. Only the last extension is dropped from the
    // input, and none is added unless the mask asks. Macros inside the input's name are expanded
    // too: a%n%b gives a00001b.
    const Case cases[] = {
        {"", "/in/Photo.PNG", "Photo.dds"},
        {"%filename%.%ext%", "/in/Photo.PNG", "Photo.dds"},
        {"%FILENAME[U]%_%n%.%EXT%", "/in/Photo.PNG", "PHOTO_00001.dds"},
        {"%filename[l]%.%ext[u]%", "/in/PhOto.png", "photo.DDS"},
        {"%filename[t]%.%ext[t]%", "/in/pHOTO.png", "Photo.Dds"},
        {"Copy of %filename%.%ext%", "/in/Photo.png", "copy of Photo.dds"},
        {"%width%x%height%-%bpp%.%ext%", "/in/a.png", "320x240-32.dds"},
        {"%filename%", "/in/archive.tar.png", "archive.tar"},
        {"%rnd%", "/in/a.png", "00042"},
        {"%filename%.%ext%", "/in/a%n%b.png", "a00001b.dds"},
        {"sub/%filename%.%ext%", "/in/a.png", "sub/a.dds"},
    };
    for (const Case& c : cases) {
        AppSettings s;
        s.filenameMask = QString::fromLatin1(c.mask);
        EXPECT_EQ(Mask(s, JobFor(QString::fromLatin1(c.input))), QString::fromLatin1(c.name)) << c.mask;
    }
}

TEST(NameMask, CounterPadsAndCuts)
{
    AppSettings s;
    s.filenameMask = QStringLiteral("%n%");
    NamedFile job = JobFor(QStringLiteral("/a.png"));
    job.task.counter = 2;
    EXPECT_EQ(Mask(s, job), QStringLiteral("00002"));
    // The counter is exactly five characters wide: short ones get leading zeros, longer ones keep
    // their first five digits.
    job.task.counter = 1234567;
    EXPECT_EQ(Mask(s, job), QStringLiteral("12345"));
}

TEST(NameMask, DateMacrosReadTheClock)
{
    AppSettings s;
    s.filenameMask = QStringLiteral("%yyyy%-%mm%-%dd%");
    // The date is read on both sides of the call, so a run across midnight still matches one of
    // them.
    const QString before = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    const QString name = Mask(s, JobFor(QStringLiteral("/a.png")));
    const QString after = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    EXPECT_TRUE(name == before || name == after) << name.toStdString();
    // Two digits each for three macros; only the shape is checked, as the time moves on between
    // calls.
    s.filenameMask = QStringLiteral("%hh%%ii%%ss%");
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{6}$")).match(Mask(s, JobFor(QStringLiteral("/a.png")))).hasMatch());
}

TEST(OutputPaths, SubfolderOnlyWithKeepSubfolders)
{
    AppSettings s;
    s.filenameMask = QStringLiteral("%filename%.%ext%");
    NamedFile job = JobFor(QStringLiteral("/in/x/a.png"));
    job.task.subfolder = QStringLiteral("x/");
    s.keepSubfolders = 1;
    EXPECT_EQ(BuildOutputPath(s, job.task, job.result), QStringLiteral("/out/x/a.dds"));
    // The task still carries its subfolder; the setting alone decides whether it enters the path.
    s.keepSubfolders = 0;
    EXPECT_EQ(BuildOutputPath(s, job.task, job.result), QStringLiteral("/out/a.dds"));
    // No temporary name was given to this task, so one is generated in the output folder, with the
    // output format as its extension.
    const QString temp = BuildTempPath(s, job.task);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^/out/quorvel[a-j]{10,}[a-z]{5}\\.dds$")).match(temp).hasMatch())
        << temp.toStdString();
}

TEST(UniqueNames, AsciiLettersOnlyAndDifferent)
{
    const QString a = MakeUniqueName(QStringLiteral("p"), QStringLiteral(".s"));
    const QString b = MakeUniqueName(QStringLiteral("p"), QStringLiteral(".s"));
    // The prefix and suffix are kept as given, with at least one letter from a to j and then five
    // from a to z between them.
    const QRegularExpression shape(QStringLiteral("^p[a-j]+[a-z]{5}\\.s$"));
    EXPECT_TRUE(shape.match(a).hasMatch()) << a.toStdString();
    EXPECT_TRUE(shape.match(b).hasMatch()) << b.toStdString();
    // Five random letters: two equal names in a row are a 1 in 11 million event.
    EXPECT_NE(a, b);
}

// A file's names come from its task within the run: no run is copied to name one.
TEST(OutputPaths, NamedFromTheTaskOfARun)
{
    AppSettings s;
    s.keepSubfolders = 1;
    s.filenameMask = QStringLiteral("%filename%-%n%-%rnd%-%bpp%-%width%.%ext%");
    ConversionJob run;
    run.outputFolder = QStringLiteral("/out/");
    run.outputFormat = QStringLiteral("dds");
    run.counter = 7;
    run.randomValue = 123;
    run.targetBpp = 24;
    JobFileEntry entry;
    entry.subfolder = QStringLiteral("deep/");
    // A temporary name set in the entry is used as it stands, and the subfolder applies to it as
    // well.
    entry.tempName = QStringLiteral("quorvel12-3.dds");
    const ConversionTask task = TaskForFile(run, QStringLiteral("/in/deep/Rock.png"), entry);
    // Before conversion the depth is the run's target, 24, and the width is still 0.
    EXPECT_EQ(BuildOutputPath(s, task), QStringLiteral("/out/deep/Rock-00007-00123-24-0.dds"));
    EXPECT_EQ(BuildTempPath(s, task), QStringLiteral("/out/deep/quorvel12-3.dds"));
    // Starts from the task's known values; the written depth of 8 then takes the place of the
    // target, and 64 that of the zero width.
    ConversionResult written = StartingResult(task);
    written.writtenBpp = 8;
    written.finalWidth = 64;
    EXPECT_EQ(BuildOutputPath(s, task, written), QStringLiteral("/out/deep/Rock-00007-00123-8-64.dds"));
}
