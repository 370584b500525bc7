// How quorvel-batch splits its command line, and which names give which files.

#include "batch/batch.h"
#include "engine/host/format_table.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <QDir>

#include <sched.h>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Lets the tables below be written as plain literals; they are read as UTF-8.
QStringList L(std::initializer_list<const char*> items)
{
    QStringList out;
    for (const char* item : items) out << QString::fromUtf8(item);
    return out;
}

// One command line and its expected split. Where error is set the other expectations are not
// compared, so those rows leave them empty.
struct SplitCase {
    QStringList args;
    QStringList inputs;
    QStringList options;
    bool recursive;
    const char* error;  // part of the usage error, or nullptr
};

// Names end up in inputs, while options meant for the conversion are passed on as typed and in
// order, each short one with its value. The batch's own switches, such as -r, appear in neither
// list and set a field instead.
TEST(BatchArguments, SplitsSwitchesOptionsAndNames)
{
    const SplitCase cases[] = {
        {L({"-o", "out", "a.png", "b.png"}), L({"a.png", "b.png"}), L({"-o", "out"}), false, nullptr},
        // A short option's value is the next argument, never an input.
        {L({"-c", "dds", "-o", "x.png", "a.png"}), L({"a.png"}), L({"-c", "dds", "-o", "x.png"}), false, nullptr},
        {L({"--output=out", "-r", "art", "--width=64", "--flip-vertical"}), L({"art"}), L({"--output=out", "--width=64", "--flip-vertical"}), true, nullptr},
        // Every -i adds a file; after "--" everything is a name.
        {L({"-i", "a.png", "--input=b.png", "-o", "o", "--", "-c.png", "-r"}), L({"a.png", "b.png", "-c.png", "-r"}), L({"-o", "o"}), false, nullptr},
        {L({"-", "-O", "o"}), L({"-"}), L({"-O", "o"}), false, nullptr},
        {L({"-o", "o", "--no-such-option", "a.png"}), {}, {}, false, "unknown option '--no-such-option'"},
        {L({"-o", "o", "--window", "a.png"}), {}, {}, false, "unknown option '--window'"},
        {L({"a.png", "-o"}), {}, {}, false, "needs a value"},
        {L({"-o", "o", "--width", "a.png"}), {}, {}, false, "needs a value"},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const BatchRequest r = ParseBatchArguments(c.args);
        // Part of the message is enough, so its wording around the option can change without
        // touching the table.
        if (c.error) {
            EXPECT_TRUE(r.error.contains(QString::fromUtf8(c.error))) << r.error.toStdString();
            continue;
        }
        EXPECT_EQ(r.error, QString());
        EXPECT_EQ(r.inputs, c.inputs);
        EXPECT_EQ(r.optionParams, c.options);
        EXPECT_EQ(r.recursive, c.recursive);
    }
    // Capitals are used on purpose: the switches have to be recognised whatever their case.
    EXPECT_TRUE(ParseBatchArguments(L({"-o", "o", "--HELP"})).help);
    EXPECT_TRUE(ParseBatchArguments(L({"-V"})).version);
    EXPECT_TRUE(ParseBatchArguments(L({"--quiet", "a"})).quiet);
}

TEST(BatchArguments, NamesBecomeAbsoluteFilesAndFoldersNeedRecursion)
{
    // Both tables are filled before any name is collected, because the folder search below has to
    // take B.PNG as an input and pass over notes.txt.
    BuildInputFormats(Formats());
    BuildAcceptedInputExtensions(Formats());
    TempDir work;
    QDir().mkpath(work.file(QStringLiteral("art/deep/er")));
    QDir().mkpath(work.file(QStringLiteral("empty")));
    for (const char* name : {"art/a.png", "art/B.PNG", "art/notes.txt", "art/deep/er/c.png", "top.png"})
        WriteFile(work.file(QString::fromUtf8(name)), "x");

    // Four names give two files and one failure. The files are keyed by absolute path, so
    // "top.png" and "./art/../top.png" fall together into one entry.
    const BatchInputs flat = CollectBatchInputs(L({"top.png", "./art/../top.png", "missing.png", "art"}), false, work.path());
    EXPECT_EQ(flat.files.size(), 2u);
    EXPECT_EQ(flat.files.count(work.file(QStringLiteral("top.png"))), 1u);
    // A missing name is queued: the conversion says why it fails.
    EXPECT_EQ(flat.files.count(work.file(QStringLiteral("missing.png"))), 1u);
    // Without recursion a folder is reported as a failure and is not silently skipped, so the user
    // learns which switch was needed.
    EXPECT_EQ(flat.failures, (std::vector<InputFailure>{{work.file(QStringLiteral("art")), QStringLiteral("is a folder (use -r)")}}));

    // The value beside each file is its folder below the one that was named, with a closing slash.
    // For "art" that makes "deep/er/" for art/deep/er/c.png and nothing for art/a.png. The second
    // name is absolute and must be taken as it stands.
    const BatchInputs deep = CollectBatchInputs(QStringList{QStringLiteral("art"), work.file(QStringLiteral("empty"))}, true, work.path());
    const std::map<QString, QString> expected{
        {work.file(QStringLiteral("art/B.PNG")), QString()},
        {work.file(QStringLiteral("art/a.png")), QString()},
        {work.file(QStringLiteral("art/deep/er/c.png")), QStringLiteral("deep/er/")},
    };
    EXPECT_EQ(deep.files, expected);
    // A folder that yields no picture counts as a failure of its own, while the files found under
    // the other name are kept.
    EXPECT_EQ(deep.failures, (std::vector<InputFailure>{{work.file(QStringLiteral("empty")), QStringLiteral("no PNG files in this folder")}}));
}

TEST(BatchArguments, BatchSwitchesTakeTheirValues)
{
    // Zero jobs and zero memory are what a request holds when the switch was not given, so the
    // rows without -j or --memory expect 0.
    struct Case {
        QStringList args;
        int jobs;
        uint64_t memory;
        QString filesFrom, report;
        bool newer, dryRun, nul;
        QStringList inputs;
        const char* error;
    };
    // A repeated switch takes its last value: -j12 and then --jobs=5 gives 5. Suffixes count in
    // powers of 1024 and in either case, so 512M is 512 << 20 and 2g is 2 << 30. The size ending
    // in T would be about 1.1e23 bytes, beyond 64 bits, and has to be refused instead of wrapping.
    // The lone "-" after --files-from is that switch's value and not an input.
    const Case cases[] = {
        {L({"-j", "3", "a.png"}), 3, 0, {}, {}, false, false, false, L({"a.png"}), nullptr},
        {L({"-j12", "--jobs=5", "a.png"}), 5, 0, {}, {}, false, false, false, L({"a.png"}), nullptr},
        {L({"--memory=512M", "--files-from", "-", "-0"}), 0, 512ull << 20, QStringLiteral("-"), {}, false, false, true, {}, nullptr},
        {L({"--memory", "2g", "--report", "r.jsonl", "--newer", "--dry-run", "--files-from=list"}), 0, 2ull << 30,
         QStringLiteral("list"), QStringLiteral("r.jsonl"), true, true, false, {}, nullptr},
        {L({"--memory=1048576", "--null", "x"}), 0, 1048576, {}, {}, false, false, true, L({"x"}), nullptr},
        {L({"-j", "0", "a.png"}), 0, 0, {}, {}, false, false, false, {}, "invalid number of jobs '0'"},
        {L({"-j"}), 0, 0, {}, {}, false, false, false, {}, "needs a value"},
        {L({"--memory=-1"}), 0, 0, {}, {}, false, false, false, {}, "invalid memory size '-1'"},
        {L({"--memory=99999999999T"}), 0, 0, {}, {}, false, false, false, {}, "invalid memory size"},
        {L({"--report"}), 0, 0, {}, {}, false, false, false, {}, "needs a value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const BatchRequest r = ParseBatchArguments(c.args);
        // A refused command line is judged by its message alone; the fields it may have filled
        // before the error are not looked at.
        if (c.error) {
            EXPECT_TRUE(r.error.contains(QString::fromUtf8(c.error))) << r.error.toStdString();
            continue;
        }
        EXPECT_EQ(r.error, QString());
        EXPECT_EQ(r.jobs, c.jobs);
        EXPECT_EQ(r.memoryBudget, c.memory);
        EXPECT_EQ(r.filesFrom, c.filesFrom);
        EXPECT_EQ(r.reportFile, c.report);
        EXPECT_EQ(r.newer, c.newer);
        EXPECT_EQ(r.dryRun, c.dryRun);
        EXPECT_EQ(r.nullSeparated, c.nul);
        EXPECT_EQ(r.inputs, c.inputs);
    }
}

TEST(BatchArguments, ListsSplitAndKeepTheFoldersBelowTheirCommonFolder)
{
    // The carriage return before a line end is dropped and the blank line gives no entry, but the
    // space inside "a b.png" stays.
    EXPECT_EQ(SplitFileList(QByteArray("a b.png\r\n\nc\n"), false), (std::vector<QByteArray>{"a b.png", "c"}));
    // With zero bytes as separators a line feed is part of the name. The length 6 is passed
    // because the array would otherwise end at the first zero byte.
    EXPECT_EQ(SplitFileList(QByteArray("a\nb\0\0c", 6), true), (std::vector<QByteArray>{"a\nb", "c"}));
    TempDir work;
    for (const char* name : {"t/art/x/a.png", "t/art/y/z/b.png", "t/artwork/c.png"}) {
        QDir().mkpath(QFileInfo(work.file(QString::fromUtf8(name))).absolutePath());
        WriteFile(work.file(QString::fromUtf8(name)), "x");
    }
    // The list goes in as bytes and relative names are resolved against the folder passed beside
    // it. Results are added to the object handed in, so each call here gets a fresh one.
    BatchInputs found;
    // "art" and "artwork" share the characters "art" but only the folder t/.
    CollectListedFiles({"t/art/x/a.png", "t/art/y/z/b.png", "t/artwork/c.png"}, work.path(), found);
    const std::map<QString, QString> expected{
        {work.file(QStringLiteral("t/art/x/a.png")), QStringLiteral("art/x/")},
        {work.file(QStringLiteral("t/art/y/z/b.png")), QStringLiteral("art/y/z/")},
        {work.file(QStringLiteral("t/artwork/c.png")), QStringLiteral("artwork/")},
    };
    EXPECT_EQ(found.files, expected);
    BatchInputs one;
    // With a single file the common folder is the file's own, so no folder is left to keep below
    // it.
    CollectListedFiles({"t/art/x/a.png"}, work.path(), one);
    EXPECT_EQ(one.files.begin()->second, QString());
}

TEST(BatchArguments, CoresComeFromTheAffinityAndEstimatesFromTheHeader)
{
    cpu_set_t saved;
    // The mask is saved first, since the test narrows it for the thread it runs on and the tests
    // after it need it back.
    ASSERT_EQ(::sched_getaffinity(0, sizeof saved, &saved), 0);
    EXPECT_EQ(UsableCores(), CPU_COUNT(&saved));
    cpu_set_t one;
    CPU_ZERO(&one);
    // The first core already allowed is picked. Core 0 may lie outside the mask, in a container
    // for instance, and asking for it would then fail.
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &saved)) { CPU_SET(cpu, &one); break; }
    ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
    // The count is kept in a variable and the mask restored before it is compared, so the narrowed
    // state lasts for this one call.
    const int usable = UsableCores();
    ASSERT_EQ(::sched_setaffinity(0, sizeof saved, &saved), 0);
    EXPECT_EQ(usable, 1);

    TempDir work;
    // Only the signature and the IHDR size are read.
    static const char head[] = "\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\x01\x2c\0\0\0\xc8\x08\x06\0\0\0";
    // The array is built with an explicit length because the data holds zero bytes; the 1 taken
    // off is the literal's own closing zero.
    WriteFile(work.file(QStringLiteral("a.png")), QByteArray(head, sizeof head - 1));
    WriteFile(work.file(QStringLiteral("b.png")), "not a picture");
    // For the 300 by 200 picture the estimate comes to 720000 bytes.
    EXPECT_EQ(EstimatedPeakBytes(work.file(QStringLiteral("a.png")), AppSettings{}), 300u * 200u * 4u * 3u);
    // Neither a file without a picture header nor a missing one is an error here: both weigh
    // nothing.
    EXPECT_EQ(EstimatedPeakBytes(work.file(QStringLiteral("b.png")), AppSettings{}), 0u);
    EXPECT_EQ(EstimatedPeakBytes(work.file(QStringLiteral("gone.png")), AppSettings{}), 0u);
    // 20000 x 20000 RGBA of ten bytes of image data: it fails before it takes memory, and weighs nothing.
    static const char tiny[] = "\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\x4e\x20\0\0\x4e\x20\x08\x06\0\0\0\0\0\0\0"
                               "\0\0\0\x0aIDAT0123456789\0\0\0\0\0\0\0\0IEND\0\0\0\0";
    WriteFile(work.file(QStringLiteral("c.png")), QByteArray(tiny, sizeof tiny - 1));
    // By the sum used for a.png these dimensions would give 4.8 billion bytes, so a result of 0
    // shows that the amount of image data is weighed too.
    EXPECT_EQ(EstimatedPeakBytes(work.file(QStringLiteral("c.png")), AppSettings{}), 0u);
    EXPECT_GT(DefaultMemoryBudget(), 0u);
}

}  // namespace
