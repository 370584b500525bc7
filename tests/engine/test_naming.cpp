/*
 * Checks the names and paths that the engine makes for its output, as exact strings where the job
 * fixes them and as patterns where the clock or chance has a part. Each test fills a fresh
 * AppSettings with a mask, takes a job from one shared helper and changes only the fields it is
 * about. No file is opened or written: the input paths are plain text.
 */
#include "engine/naming.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QRegularExpression>

using namespace quorvel;

namespace {

// The values are fixed so that expected names can be spelled out: counter 1 shows as 00001 and
// randomValue 42 as 00042. The folder ends in a slash, which the expected paths rely on.
ConversionJob JobFor(const QString& input)
{
    ConversionJob job;
    job.currentInput = input;
    job.outputFormat = QStringLiteral("dds");
    job.outputFolder = QStringLiteral("/out/");
    job.counter = 1;
    job.randomValue = 42;
    job.targetBpp = 32;
    job.finalWidth = 320;
    job.finalHeight = 240;
    return job;
}

}  // namespace

TEST(NameMask, MacrosAndLiterals)
{
    struct Case { const char* mask; const char* input; const char* name; };
    // An empty mask gives the same name as %filename%.%ext%. Macro names match in either case,
    // while literal text comes out in lower case: "Copy of" becomes "copy of", yet Photo keeps its
    // capital. Only the last extension is dropped, and a macro inside the input's own name is
    // expanded too, so a%n%b gives a00001b.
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
        EXPECT_EQ(ApplyNameMask(s, JobFor(QString::fromLatin1(c.input))), QString::fromLatin1(c.name)) << c.mask;
    }
}

TEST(NameMask, CounterPadsAndCuts)
{
    AppSettings s;
    s.filenameMask = QStringLiteral("%n%");
    ConversionJob job = JobFor(QStringLiteral("/a.png"));
    job.counter = 2;
    EXPECT_EQ(ApplyNameMask(s, job), QStringLiteral("00002"));
    // Seven digits keep the first five, not the last, so neighbouring counters this large share a
    // name.
    job.counter = 1234567;
    EXPECT_EQ(ApplyNameMask(s, job), QStringLiteral("12345"));
}

TEST(NameMask, DateMacrosReadTheClock)
{
    AppSettings s;
    s.filenameMask = QStringLiteral("%yyyy%-%mm%-%dd%");
    // The date is read on both sides of the call, so a run across midnight still passes.
    const QString before = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    const QString name = ApplyNameMask(s, JobFor(QStringLiteral("/a.png")));
    const QString after = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    EXPECT_TRUE(name == before || name == after) << name.toStdString();
    s.filenameMask = QStringLiteral("%hh%%ii%%ss%");
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{6}$")).match(ApplyNameMask(s, JobFor(QStringLiteral("/a.png")))).hasMatch());
}

TEST(OutputPaths, SubfolderOnlyWithKeepSubfolders)
{
    AppSettings s;
    s.filenameMask = QStringLiteral("%filename%.%ext%");
    ConversionJob job = JobFor(QStringLiteral("/in/x/a.png"));
    job.currentSubfolder = QStringLiteral("x/");
    s.keepSubfolders = 1;
    EXPECT_EQ(BuildOutputPath(s, job), QStringLiteral("/out/x/a.dds"));
    s.keepSubfolders = 0;
    EXPECT_EQ(BuildOutputPath(s, job), QStringLiteral("/out/a.dds"));
    const QString temp = BuildTempPath(s, job);
    // keepSubfolders is still 0 here, so the temporary file is expected directly in the output
    // folder, with the output format's extension.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^/out/quorvel[a-j]{10,}[a-z]{5}\\.dds$")).match(temp).hasMatch())
        << temp.toStdString();
}

TEST(UniqueNames, AsciiLettersOnlyAndDifferent)
{
    const QString a = MakeUniqueName(QStringLiteral("p"), QStringLiteral(".s"));
    const QString b = MakeUniqueName(QStringLiteral("p"), QStringLiteral(".s"));
    const QRegularExpression shape(QStringLiteral("^p[a-j]+[a-z]{5}\\.s$"));
    EXPECT_TRUE(shape.match(a).hasMatch()) << a.toStdString();
    EXPECT_TRUE(shape.match(b).hasMatch()) << b.toStdString();
    // Five random letters: two equal names in a row are a 1 in 11 million event.
    EXPECT_NE(a, b);
}
