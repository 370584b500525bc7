// quorvel-batch on a farm: --newer that knows the options an output was made
// with, report lines that say where and how, and the merged summary of shards.

#include "console_fixture.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

using namespace quorvel::test;

namespace {

// Runs quorvel-batch through the console fixture and checks its exit code, its JSON Lines output
// and the state file it keeps beside the outputs. The tests of reruns and reports let the program
// convert small images and then compare the digest in the report with the digest in the state
// file, while the merge tests feed it reports, written by hand or by earlier runs, and read back
// one summary line. JsonLines serves both kinds: it drops empty lines and turns a line that does
// not parse into an empty object, so a broken line still counts in the size checks.
QList<QJsonObject> JsonLines(const QByteArray& text)
{
    QList<QJsonObject> lines;
    for (const QByteArray& line : text.split('\n'))
        if (!line.isEmpty()) lines << QJsonDocument::fromJson(line).object();
    return lines;
}

// The digest the state file beside the outputs records for `name`; empty when none.
QString RecordedDigest(const QString& folder, const QString& name)
{
    // The state holds one JSON object per line, and the first line with the name wins. A line that
    // has the name but no digest gives an empty string too, the same as no line at all.
    for (const QJsonObject& line : JsonLines(ReadFile(folder + QStringLiteral("/.quorvel-batch-state"))))
        if (line.value(QStringLiteral("name")).toString() == name) return line.value(QStringLiteral("digest")).toString();
    return {};
}

// A file's modification time set back by `seconds`, as an archive unpacked with its times leaves it.
void SetBack(const QString& path, int seconds)
{
    struct stat st;
    // A failed ASSERT returns from this helper only, and the calling test goes on, though it is
    // marked as failed. ASSERT also needs the function to return void.
    ASSERT_EQ(::stat(path.toLocal8Bit().constData(), &st), 0);
    // utime sets both times at once, access time first, so both are moved by the same amount.
    const struct utimbuf times{st.st_atime - seconds, st.st_mtime - seconds};
    ASSERT_EQ(::utime(path.toLocal8Bit().constData(), &times), 0);
}

class BatchDigest : public ConsoleFixture {
protected:
    // The program runs with work as its current folder, which is why tests can pass bare names
    // such as "a.png" or "1.jsonl" and find the files under work afterwards.
    RunResult RunIn(const QStringList& args) { return RunBatch(args, home.path(), work.path()); }
    // One path for the whole test, shared by every case of a loop. The base class is built before
    // this initialiser runs, so work is ready to be asked for a path.
    QString report = work.file(QStringLiteral("report.jsonl"));
};

// The rows of the table fill these fields by position, so a new or moved field must be changed in
// each row as well.
struct RerunCase {
    const char* name;
    QStringList first;         // options of the first run
    QStringList second;        // of the rerun with --newer
    QByteArray profileBefore;  // with both runs when not empty
    QByteArray profileAfter;   // its contents at the rerun, its time set back before the output's
    bool firstWithNewer;       // false: the output has no recorded options
    // The a.dds of the first run is deleted before the rerun.
    bool removeOutput;
    const char* status;        // of a.png in the rerun
};

// Each case makes an output, changes one thing, and reruns with --newer. The output is then newer
// than the input, so a rebuild has to come from the options or from a missing file.
TEST_F(BatchDigest, NewerRebuildsWhenTheOptionsOfTheOutputChanged)
{
    const QString bc1 = QStringLiteral("--dds-format=bc1"), bc3 = QStringLiteral("--dds-format=bc3");
    const RerunCase cases[] = {
        {"another DDS format", {bc1}, {bc3}, {}, {}, true, false, "converted"},
        {"the same options", {bc1}, {bc1}, {}, {}, true, false, "skipped"},
        {"a profile of other contents, its time older", {}, {}, "[CLI]\n--dds-format = bc1\n", "[CLI]\n--dds-format = bc3\n", true, false, "converted"},
        {"a profile of the same contents", {}, {}, "[CLI]\n--dds-format = bc1\n", "[CLI]\n--dds-format = bc1\n", true, false, "skipped"},
        // Made before digests, or by a batch that was killed before it wrote
        // them: the times decide, as they did.
        {"no options recorded", {bc1}, {bc1}, {}, {}, false, false, "skipped"},
        {"the output missing", {bc1}, {bc1}, {}, {}, true, true, "converted"},
        {"only the progress line changed", {bc1}, {bc1, QStringLiteral("-q")}, {}, {}, true, false, "skipped"},
    };
    for (const RerunCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case keeps the state file and the output of one case from deciding
        // the next.
        TempDir folder;
        const QString input = NoisyPng(folder.file(QStringLiteral("a.png")), 16, 16, 7);
        const QString output = folder.file(QStringLiteral("out"));
        const QString profile = folder.file(QStringLiteral("p.ini"));
        QStringList first = c.first, second = c.second;
        // With no contents given, neither run gets --profile. Otherwise both name the same path,
        // so a difference in digest can only come from what the file holds.
        if (!c.profileBefore.isEmpty()) {
            WriteFile(profile, c.profileBefore);
            first << QStringLiteral("--profile=") + profile;
            second << QStringLiteral("--profile=") + profile;
        }
        // Without --newer the first run writes no state, which is how the case of an output with
        // no recorded options is set up.
        if (c.firstWithNewer) first << QStringLiteral("--newer");
        const RunResult made = RunIn(first << QStringLiteral("-o") << output << input);
        ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
        const QByteArray before = ReadFile(output + QStringLiteral("/a.dds"));
        // An empty or absent output here would make the status of the rerun meaningless, so the
        // case stops.
        ASSERT_FALSE(before.isEmpty());
        // The case with the same contents also rewrites the profile and sets it back an hour. Its
        // time is then older than the output in both profile cases, and only the contents can tell
        // "converted" from "skipped".
        if (!c.profileAfter.isEmpty()) {
            WriteFile(profile, c.profileAfter);
            SetBack(profile, 3600);
        }
        if (c.removeOutput) {
            ASSERT_TRUE(QFile::remove(output + QStringLiteral("/a.dds")));
        }
        const RunResult rerun = RunIn(second << QStringLiteral("--newer") << QStringLiteral("--report=") + report
                                             << QStringLiteral("-o") << output << input);
        ASSERT_EQ(rerun.exitCode, 0) << rerun.err.toStdString();
        // The report path is reused by each case, so the count of two below (a.png and the
        // summary) also depends on a run replacing the old report instead of adding to it.
        const QList<QJsonObject> lines = JsonLines(ReadFile(report));
        ASSERT_EQ(lines.size(), 2);
        EXPECT_EQ(lines[0].value(QStringLiteral("status")).toString(), QLatin1String(c.status));
        // A converted or recorded output is recorded with the options it was made
        // with; one skipped by its times alone stays of unknown options.
        const QString digest = lines[0].value(QStringLiteral("digest")).toString();
        // The digest is in the report line even when the file was skipped.
        EXPECT_EQ(digest.size(), 32);
        // For "another DDS format" this is true and the state must hold the digest of the rerun,
        // not of the first run. For "no options recorded" the first run had no --newer and the
        // status is "skipped", so it is false and no digest may be recorded.
        const bool known = c.firstWithNewer || QLatin1String(c.status) == QLatin1String("converted");
        EXPECT_EQ(RecordedDigest(output, QStringLiteral("a.dds")), known ? digest : QString());
        EXPECT_TRUE(QFile::exists(output + QStringLiteral("/a.dds")));
    }
}

// The state file is all a batch adds: the DDS is the bytes the converter writes,
// and a run without --newer writes no state.
TEST_F(BatchDigest, TheStateFileLeavesTheOutputsAsTheyAre)
{
    const QString input = NoisyPng(work.file(QStringLiteral("a.png")), 32, 32, 3);
    TempDir plain, newer;
    // The same input goes into two folders, and --newer is the only difference between the runs.
    ASSERT_EQ(RunIn({QStringLiteral("-o"), plain.path(), input}).exitCode, 0);
    ASSERT_EQ(RunIn({QStringLiteral("--newer"), QStringLiteral("-o"), newer.path(), input}).exitCode, 0);
    EXPECT_EQ(ReadFile(plain.file(QStringLiteral("a.dds"))), ReadFile(newer.file(QStringLiteral("a.dds"))));
    EXPECT_EQ(FilesIn(plain.path()), QStringList{QStringLiteral("a.dds")});
    // The lists are compared in order, with the state file's leading dot putting it before a.dds.
    EXPECT_EQ(FilesIn(newer.path()), (QStringList{QStringLiteral(".quorvel-batch-state"), QStringLiteral("a.dds")}));
    // A second batch into the same folder adds its outputs to what the first recorded.
    const QString other = NoisyPng(work.file(QStringLiteral("b.png")), 16, 16, 4);
    // The format option is given to this batch only, so the two outputs in one folder are made
    // with different options.
    ASSERT_EQ(RunIn({QStringLiteral("--newer"), QStringLiteral("--dds-format=bc1"), QStringLiteral("-o"), newer.path(), other}).exitCode, 0);
    // The record of a.dds must survive a batch that did not have a.png among its inputs.
    EXPECT_FALSE(RecordedDigest(newer.path(), QStringLiteral("a.dds")).isEmpty());
    EXPECT_FALSE(RecordedDigest(newer.path(), QStringLiteral("b.dds")).isEmpty());
    // Digests are kept for each output and not for the folder: a.dds was made without the format
    // option and b.dds with bc1.
    EXPECT_NE(RecordedDigest(newer.path(), QStringLiteral("a.dds")), RecordedDigest(newer.path(), QStringLiteral("b.dds")));
}

TEST_F(BatchDigest, ReportLinesNameHostVersionAndDigest)
{
    const QString input = NoisyPng(work.file(QStringLiteral("a.png")), 16, 16, 1);
    WriteFile(work.file(QStringLiteral("bad.png")), "not a png");
    const RunResult r = RunIn({QStringLiteral("--report=") + report, QStringLiteral("-o"), out, input, work.file(QStringLiteral("bad.png"))});
    // One failed file is enough for exit code 1, though a.png converted.
    ASSERT_EQ(r.exitCode, 1);
    // The buffer starts as zeros and the call is told one byte less than its size, so the name
    // ends in a zero even if it was cut.
    char host[256] = {};
    ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
    const RunResult version = RunIn({QStringLiteral("--version")});
    const QList<QJsonObject> lines = JsonLines(ReadFile(report));
    ASSERT_EQ(lines.size(), 3);  // converted, failed, summary
    for (const QJsonObject& line : lines) {
        EXPECT_EQ(line.value(QStringLiteral("host")).toString(), QString::fromLocal8Bit(host));
        // This has to be checked as well, since any text contains the empty string and the next
        // check would pass without a version.
        EXPECT_FALSE(line.value(QStringLiteral("version")).toString().isEmpty());
        EXPECT_TRUE(version.out.contains(line.value(QStringLiteral("version")).toString())) << version.out.toStdString();
        // The digest belongs to the options of the run, so the failed file and the summary carry
        // the same one as the converted file.
        EXPECT_EQ(line.value(QStringLiteral("digest")).toString(), lines[0].value(QStringLiteral("digest")).toString());
    }
    EXPECT_EQ(lines[0].value(QStringLiteral("digest")).toString().size(), 32);
}

struct MergeCase {
    const char* name;
    QByteArray first, second;  // the two shards' reports; "OUT" stands for the output folder
    bool removeOutput;         // a.dds taken away after the runs
    int exitCode;
    // In each row files is converted + skipped + failed, as in 3 = 1 + 1 + 1. A missing output is
    // counted on top of that: a.dds taken away still counts as converted.
    int files, converted, skipped, failed, missing;
    const char* failedReason;  // counted once, when failed is 1
};

TEST_F(BatchDigest, MergeReportsSumsUpTheShards)
{
    const QByteArray a = R"({"input":"/in/a.png","output":"OUT/a.dds","status":"converted","reason":""})";
    const QByteArray b = R"({"input":"/in/b.png","output":"OUT/b.dds","status":"skipped","reason":"output is up to date"})";
    const QByteArray c = R"({"input":"/in/c.png","output":"OUT/c.dds","status":"failed","reason":"not a PNG file"})";
    // It has the input of the failed line, so the later report replaces the earlier result: one
    // file, converted, none failed. Its row also leaves out the newline at the end of the report.
    const QByteArray cAgain = R"({"input":"/in/c.png","output":"OUT/c.dds","status":"converted","reason":""})";
    const QByteArray summary = R"({"summary":true,"files":1})";
    const MergeCase cases[] = {
        {"two whole shards", a + "\n" + summary + "\n", b + "\n" + summary + "\n", false, 0, 2, 1, 1, 0, 0, ""},
        {"a file failed", a + "\n" + b + "\n", c + "\n", false, 1, 3, 1, 1, 1, 0, "not a PNG file"},
        {"a failed file converted by a later run", c + "\n", cAgain, false, 0, 1, 1, 0, 0, 0, ""},
        {"an output not on disk", a + "\n", b + "\n", true, 1, 2, 1, 1, 0, 1, ""},
    };
    for (const MergeCase& m : cases) {
        SCOPED_TRACE(m.name);
        TempDir folder;
        // All three outputs are put on disk for every case, so that only the one removed below can
        // count as missing.
        for (const char* name : {"a.dds", "b.dds", "c.dds"}) WriteFile(folder.file(QLatin1String(name)), "DDS ");
        if (m.removeOutput) {
            ASSERT_TRUE(QFile::remove(folder.file(QStringLiteral("a.dds"))));
        }
        const QByteArray outFolder = folder.path().toUtf8();
        // The table is const and replace changes the array in place, so it works on a copy. The
        // real folder has to be filled in because the merge looks for the outputs on disk.
        WriteFile(folder.file(QStringLiteral("1.jsonl")), QByteArray(m.first).replace("OUT", outFolder));
        WriteFile(folder.file(QStringLiteral("2.jsonl")), QByteArray(m.second).replace("OUT", outFolder));
        const RunResult r = RunIn({QStringLiteral("--merge-reports"), folder.file(QStringLiteral("1.jsonl")), folder.file(QStringLiteral("2.jsonl"))});
        EXPECT_EQ(r.exitCode, m.exitCode) << r.err.toStdString();
        const QList<QJsonObject> lines = JsonLines(r.out.toUtf8());
        // Standard output holds the merged summary and nothing else.
        ASSERT_EQ(lines.size(), 1) << r.out.toStdString();
        const QJsonObject& s = lines[0];
        EXPECT_EQ(s.value(QStringLiteral("reports")).toInt(), 2);
        EXPECT_EQ(s.value(QStringLiteral("files")).toInt(), m.files);
        EXPECT_EQ(s.value(QStringLiteral("converted")).toInt(), m.converted);
        EXPECT_EQ(s.value(QStringLiteral("skipped")).toInt(), m.skipped);
        EXPECT_EQ(s.value(QStringLiteral("failed")).toInt(), m.failed);
        EXPECT_EQ(s.value(QStringLiteral("missing")).toInt(), m.missing);
        const QJsonObject reasons = s.value(QStringLiteral("failed_by_reason")).toObject();
        // This holds because no row has more than one failed file. Two files failing for the same
        // reason would share one key.
        EXPECT_EQ(reasons.size(), m.failed);
        if (m.failed == 1) {
            EXPECT_EQ(reasons.value(QLatin1String(m.failedReason)).toInt(), 1);
        }
    }
}

// The reports of two real shards of one set, merged.
TEST_F(BatchDigest, MergeReportsOfTwoBatchRuns)
{
    NoisyPng(work.file(QStringLiteral("a.png")), 16, 16, 1);
    NoisyPng(work.file(QStringLiteral("b.png")), 16, 16, 2);
    WriteFile(work.file(QStringLiteral("c.png")), "not a png");
    // The report names are relative and land in work, where the merge run finds them.
    const RunResult one = RunIn({QStringLiteral("--report=1.jsonl"), QStringLiteral("-o"), out, QStringLiteral("a.png")});
    const RunResult two = RunIn({QStringLiteral("--report=2.jsonl"), QStringLiteral("-o"), out, QStringLiteral("b.png"), QStringLiteral("c.png")});
    ASSERT_EQ(one.exitCode, 0);
    ASSERT_EQ(two.exitCode, 1);
    const RunResult merged = RunIn({QStringLiteral("--merge-reports"), QStringLiteral("1.jsonl"), QStringLiteral("2.jsonl")});
    EXPECT_EQ(merged.exitCode, 1);
    // With no output, value(0) gives an empty object, and the checks below fail instead of reading
    // past the end.
    const QJsonObject s = JsonLines(merged.out.toUtf8()).value(0);
    EXPECT_EQ(s.value(QStringLiteral("files")).toInt(), 3);
    EXPECT_EQ(s.value(QStringLiteral("converted")).toInt(), 2);
    EXPECT_EQ(s.value(QStringLiteral("failed")).toInt(), 1);
    // The failed c.png counts as failed and not also as missing.
    EXPECT_EQ(s.value(QStringLiteral("missing")).toInt(), 0);
    // A single report can be merged too. The first one has no failure, so the exit code goes back
    // to 0.
    const RunResult whole = RunIn({QStringLiteral("--merge-reports"), QStringLiteral("1.jsonl")});
    EXPECT_EQ(whole.exitCode, 0) << whole.err.toStdString();
}

TEST_F(BatchDigest, MergeReportsRefusesALineThatIsNoJsonObject)
{
    const QByteArray good = R"({"input":"/in/a.png","output":"","status":"failed","reason":"x"})";
    const struct {
        const char* name;
        QByteArray text;
        // Counted from 1 in the bad file. In the torn case the good line is 1 and the cut one is
        // 2.
        int line;
    } cases[] = {
        {"a torn line", good + "\n{\"input\":\"/in/b.png\",\"sta\n", 2},
        {"an array", good + "\n[1,2]\n", 2},
        {"an empty line", "\n" + good + "\n", 1},
        {"text after the object", good + " x\n", 1},
        {"NaN", good + "\n{\"width\":NaN}\n", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The whole report is named first, so the run has read valid lines before it meets the bad
        // one and must still print no summary.
        WriteFile(work.file(QStringLiteral("good.jsonl")), good + "\n");
        WriteFile(work.file(QStringLiteral("bad.jsonl")), c.text);
        const RunResult r = RunIn({QStringLiteral("--merge-reports"), QStringLiteral("good.jsonl"), QStringLiteral("bad.jsonl")});
        // Unusable input gives 2, apart from the 1 that stands for failed or missing files.
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.out, QString());
        EXPECT_TRUE(r.err.contains(QStringLiteral("bad.jsonl:%1:").arg(c.line))) << r.err.toStdString();
    }
    const RunResult missing = RunIn({QStringLiteral("--merge-reports"), QStringLiteral("none.jsonl")});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_TRUE(missing.err.contains(QLatin1String("none.jsonl"))) << missing.err.toStdString();
}

}  // namespace
