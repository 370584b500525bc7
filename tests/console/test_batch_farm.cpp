// quorvel-batch spread over runs that know nothing of each other: a fixed
// base for the outputs' folders, shards of the input set, and the plan of the
// whole set written before any file converts.

#include "console_fixture.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QSet>
#include <QRegularExpression>

using namespace quorvel::test;

namespace {

// The lines of a JSON Lines file through python3's json module, each as the
// fields asked for joined by tabs (of the summary alone, or of every other
// line); a line that is no JSON object fails the test.
QStringList JsonFields(const QString& path, const QStringList& fields, bool summary = false)
{
    // After -c, argv[1] is the path, argv[2] is "1" for the summary or "0" for the other lines,
    // and the field names start at argv[3]. A field that a line lacks raises an error in Python,
    // so the exit code check below catches it as well.
    QStringList args{QStringLiteral("-c"),
                     QStringLiteral("import json,sys\n"
                                    "for l in open(sys.argv[1], encoding='utf-8'):\n"
                                    "    o = json.loads(l)\n"
                                    "    if bool(o.get('summary')) != (sys.argv[2] == '1'): continue\n"
                                    "    print('\\t'.join(str(o[k]) for k in sys.argv[3:]))\n"),
                     path, QString::number(summary ? 1 : 0)};
    args << fields;
    const RunResult r = RunProgram(QStringLiteral("/usr/bin/python3"), args);
    // EXPECT and not ASSERT, as ASSERT cannot be used in a function that returns a value. After a
    // failure the caller still gets the lines printed before it.
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    return OutputLines(r.out);
}

// The tests convert one set of files in several ways and compare the results. MakeTree lays out
// the inputs, SingleRun converts them in one go as the reference, and ExpectSameFiles holds
// another output folder against it. The tree must be made before the single run.
class BatchFarm : public ConsoleFixture {
protected:
    RunResult RunIn(const QStringList& args) { return RunBatch(args, home.path(), work.path()); }
    // A nested tree with names that repeat in different folders.
    QStringList MakeTree()
    {
        // x.png is in five folders, so an output put in the wrong folder, or a layout that drops
        // folders, runs into another file.
        const char* const names[] = {"art/x.png",     "art/y.png",       "art/a/x.png",   "art/a/z.png",
                                     "art/a/b/x.png", "art/a/b/c/w.png", "art/d/x.png",   "art/d/v.png",
                                     "art/d/e/u.png", "art/f/x.png",     "art/f/g/t.png", "art/f/g/s.png"};
        QStringList made;
        int size = 8;
        for (const char* name : names) {
            const QString relative = QString::fromLatin1(name);
            // The last argument comes from the whole relative path and not the bare name, so two
            // files called x.png get different values. The hash uses its default seed and stays
            // the same from run to run.
            NoisyPng(work.file(relative), size, size, qHash(relative));
            // The sizes go 8, 12, 16, 20, 24 and then start again at 8.
            size = size == 24 ? 8 : size + 4;
            made << relative;
        }
        return made;
    }
    // The tree converted by one run of -r, the layout every other way must give.
    QString SingleRun()
    {
        // The folder lies beside art and not in it, so a later walk of art does not meet these
        // outputs.
        const QString folder = work.file(QStringLiteral("single"));
        const RunResult r = RunIn({QStringLiteral("-q"), QStringLiteral("-r"), QStringLiteral("-o"), folder, QStringLiteral("art")});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        return folder;
    }
    void ExpectSameFiles(const QString& folder, const QString& single)
    {
        // The lists of files must agree before any contents are read. A mismatch ends this helper,
        // not the test that called it.
        ASSERT_EQ(Tree(folder), Tree(single));
        for (const QString& file : Tree(single))
            EXPECT_EQ(ReadFile(folder + u'/' + file), ReadFile(single + u'/' + file)) << file.toStdString();
    }
};

TEST_F(BatchFarm, ShardsCoverTheTreeOnceAndMatchASingleRun)
{
    const QStringList inputs = MakeTree();
    const QString single = SingleRun();
    // One output for each input, or the reference itself would be wrong.
    ASSERT_EQ(Tree(single).size(), inputs.size());
    // A count of 1 checks that a single shard is the same as no sharding.
    for (const int count : {1, 2, 3, 5}) {
        SCOPED_TRACE(count);
        const QString folder = work.file(QStringLiteral("shards%1").arg(count));
        // Which shard the plan says each input falls in.
        const QString plan = work.file(QStringLiteral("plan%1.jsonl").arg(count));
        // Both maps go from an input to a shard number, one as the plan says and one as the
        // reports show. They are filled apart and compared at the end.
        QMap<QString, QString> planned;
        QMap<QString, QString> convertedBy;
        int files = 0;
        // In any order: the last shard first.
        for (int index = count - 1; index >= 0; --index) {
            const QString report = work.file(QStringLiteral("r%1-%2.jsonl").arg(count).arg(index));
            QStringList args{QStringLiteral("-q"), QStringLiteral("-r"), QStringLiteral("--shard=%1/%2").arg(index).arg(count),
                             QStringLiteral("--report=") + report, QStringLiteral("-o"), folder, QStringLiteral("art")};
            // Index 0 runs last, so the plan is written when the other shards are already done,
            // and it must still list the whole set.
            if (index == 0) args << QStringLiteral("--plan=") + plan;
            const RunResult r = RunIn(args);
            ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
            for (const QString& line : JsonFields(report, {QStringLiteral("status"), QStringLiteral("input")})) {
                EXPECT_EQ(line.section(u'\t', 0, 0), QStringLiteral("converted")) << line.toStdString();
                // Everything after the first tab is taken, so a path would stay whole even with a
                // tab in it.
                const QString input = line.section(u'\t', 1);
                EXPECT_FALSE(convertedBy.contains(input)) << "converted twice: " << input.toStdString();
                convertedBy[input] = QString::number(index);
            }
            // The summary counts the files of its shard.
            const QStringList summary = JsonFields(report, {QStringLiteral("files")}, true);
            // last() must not be called on an empty list, so the test stops here if the report has
            // no summary.
            ASSERT_FALSE(summary.isEmpty());
            files += summary.last().toInt();
        }
        for (const QString& line : JsonFields(plan, {QStringLiteral("input"), QStringLiteral("shard"), QStringLiteral("shards")})) {
            EXPECT_EQ(line.section(u'\t', 2), QString::number(count));
            planned[line.section(u'\t', 0, 0)] = line.section(u'\t', 1, 1);
        }
        // The sum of the shards' own counts must be the 12 inputs. A file left out or counted in
        // two shards changes it.
        EXPECT_EQ(files, inputs.size());
        EXPECT_EQ(convertedBy.size(), inputs.size());
        // Equal maps mean that each input was converted by the very shard the plan gave it, and
        // that neither side has an input the other lacks.
        EXPECT_EQ(planned, convertedBy);
        // The set is spread, not all in one part.
        const QStringList used = planned.values();
        // Two truth values are compared: one shard in use for a count of 1, at least two for the
        // others. A shard with no files is allowed, since the split need not be even.
        EXPECT_EQ(QSet<QString>(used.begin(), used.end()).size() > 1, count > 1);
        ExpectSameFiles(folder, single);
    }
}

TEST_F(BatchFarm, ANameThatGivesNoFileFailsInOneShardOnly)
{
    MakeTree();
    // A folder named without -r, a file that does not exist and a real image. The full paths are
    // used because the reports and messages are searched for these exact strings.
    const QString names[] = {work.file(QStringLiteral("art/a")), work.file(QStringLiteral("missing.png")), work.file(QStringLiteral("art/x.png"))};
    const int count = 3;
    QMap<QString, int> reported;
    int failedRuns = 0;
    for (int index = 0; index < count; ++index) {
        const QString report = work.file(QStringLiteral("r%1.jsonl").arg(index));
        const RunResult r = RunIn({QStringLiteral("-q"), QStringLiteral("--shard=%1/%2").arg(index).arg(count), QStringLiteral("--report=") + report,
                                   QStringLiteral("-o"), out, names[0], names[1], names[2]});
        QStringList failed;
        for (const QString& line : JsonFields(report, {QStringLiteral("status"), QStringLiteral("input")})) {
            // Counted over all three runs, so a name reported by two shards shows up as 2 and one
            // that no shard takes is not in the map.
            ++reported[line.section(u'\t', 1)];
            if (line.startsWith(QStringLiteral("failed"))) failed << line.section(u'\t', 1);
        }
        // A shard that was not given a failing name must end with 0, even though another shard of
        // the same set fails.
        EXPECT_EQ(r.exitCode, failed.isEmpty() ? 0 : 1) << r.err.toStdString();
        for (const QString& name : failed) EXPECT_TRUE(r.err.contains(name)) << r.err.toStdString();
        failedRuns += failed.isEmpty() ? 0 : 1;
    }
    EXPECT_EQ(reported, (QMap<QString, int>{{names[0], 1}, {names[1], 1}, {names[2], 1}}));
    // The failing names may fall in one shard or in two, so the exact number of failed runs is
    // left open.
    EXPECT_GE(failedRuns, 1);
}

TEST_F(BatchFarm, BadShardsAreBadUsage)
{
    NoisyPng(work.file(QStringLiteral("x.png")), 8, 8, 1);
    // An index runs from 0 to one less than the count, so 2/2 is just past the end and 0/0 has no
    // valid index. The others lack a part or have one that is no number.
    for (const char* shard : {"2/2", "-1/2", "1", "0/0", "a/3", "1/x", "/3"}) {
        SCOPED_TRACE(shard);
        const RunResult r = RunIn({QStringLiteral("--shard=") + QLatin1String(shard), QStringLiteral("-o"), out, QStringLiteral("x.png")});
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.err.contains(QStringLiteral("invalid shard '%1'").arg(QLatin1String(shard)))) << r.err.toStdString();
        // Bad usage is found before anything is written.
        EXPECT_EQ(Tree(out), QStringList());
    }
}

TEST_F(BatchFarm, BaseMirrorsTheSameLayoutFromListsSplitDifferently)
{
    const QStringList inputs = MakeTree();
    const QString single = SingleRun();
    // Each way of naming the set: lists, named files, a walked subfolder.
    struct Way {
        const char* name;
        // Each inner list is one run of the program, and all the runs of a way write into the same
        // folder.
        QList<QStringList> runs;  // the inputs of each run; "@" + names: a list
    };
    // Packs a list into one string, "@" and then the names with a newline between them. The loop
    // below unpacks it into a file for --files-from.
    auto list = [](const QStringList& names) { return QStringLiteral("@") + names.join(u'\n'); };
    QStringList even, odd;
    // Index 0 goes to even, 1 to odd and so on, which splits neighbours in the same folder between
    // two runs.
    for (qsizetype i = 0; i < inputs.size(); ++i) (i % 2 ? odd : even) << inputs[i];
    // The last way walks art/a for 4 files, and its pattern keeps the names under art that do not
    // go on with a/, the other 8. Together they are the 12 inputs, each given once.
    const Way ways[] = {
        {"one list", {{list(inputs)}}},
        {"first file apart", {{list(inputs.mid(0, 1))}, {list(inputs.mid(1))}}},
        {"alternate files", {{list(even)}, {list(odd)}}},
        {"named files", {even, odd}},
        {"a walked subfolder and a list", {{QStringLiteral("-r"), QStringLiteral("art/a")},
                                           {list(inputs.filter(QRegularExpression(QStringLiteral("^art/(?!a/)"))))}}},
    };
    int n = 0;
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        // A folder of its own for each way, so that a file missing from one cannot be covered by
        // the output of another.
        const QString folder = work.file(QStringLiteral("based%1").arg(++n));
        for (const QStringList& names : way.runs) {
            QStringList args{QStringLiteral("-q"), QStringLiteral("--base=art"), QStringLiteral("-o"), folder};
            if (names.first().startsWith(u'@')) {
                const QString file = work.file(QStringLiteral("list"));
                // The file is written anew before each run that reads a list, without the "@" and
                // with a newline after the last name.
                WriteFile(file, names.first().mid(1).toUtf8() + '\n');
                args << QStringLiteral("--files-from=") + file;
            } else {
                args << names;
            }
            const RunResult r = RunIn(args);
            ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        }
        // The single run walked art, so its layout starts below art. With --base=art each run must
        // give the same paths, whatever part of the set it was given.
        ExpectSameFiles(folder, single);
    }
}

TEST_F(BatchFarm, InputOutsideTheBaseFailsNamed)
{
    NoisyPng(work.file(QStringLiteral("art/a/x.png")), 8, 8, 1);
    NoisyPng(work.file(QStringLiteral("other/q.png")), 8, 8, 2);
    const QString report = work.file(QStringLiteral("r.jsonl"));
    const RunResult r = RunIn({QStringLiteral("--base=art"), QStringLiteral("--report=") + report, QStringLiteral("-o"), out,
                               QStringLiteral("art/a/x.png"), QStringLiteral("other/q.png")});
    // The input outside the base fails alone, and the run goes on to convert the other one.
    EXPECT_EQ(r.exitCode, 1);
    const QString outside = work.file(QStringLiteral("other/q.png"));
    EXPECT_TRUE(r.err.contains(outside + QStringLiteral(": outside the base folder"))) << r.err.toStdString();
    // The order counts here: the outside input is named second on the command line but comes first
    // in the report.
    EXPECT_EQ(JsonFields(report, {QStringLiteral("status"), QStringLiteral("input")}),
              (QStringList{QStringLiteral("failed\t") + outside, QStringLiteral("converted\t") + work.file(QStringLiteral("art/a/x.png"))}));
    // The output path is taken from the base, so art/a/x.png becomes a/x.dds without the leading
    // art.
    EXPECT_EQ(Tree(out), QStringList{QStringLiteral("a/x.dds")});

    // A base that is no folder is bad usage.
    const RunResult missing = RunIn({QStringLiteral("--base=nowhere"), QStringLiteral("-o"), out, QStringLiteral("art/a/x.png")});
    // Unlike a single input outside the base, this stops the whole run with 2.
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_TRUE(missing.err.contains(QStringLiteral("the base folder 'nowhere' is not a folder"))) << missing.err.toStdString();
}

TEST_F(BatchFarm, PlanListsTheWholeSetAndRefusesAnOutputWrittenTwice)
{
    const QStringList inputs = MakeTree();
    const QString plan = work.file(QStringLiteral("plan.jsonl"));
    // With --dry-run the plan is written, of every shard, and nothing converts.
    const RunResult dry = RunIn({QStringLiteral("-q"), QStringLiteral("-r"), QStringLiteral("--dry-run"), QStringLiteral("--shard=1/3"),
                                 QStringLiteral("--plan=") + plan, QStringLiteral("-o"), out, QStringLiteral("art")});
    ASSERT_EQ(dry.exitCode, 0) << dry.err.toStdString();
    EXPECT_EQ(Tree(out), QStringList());
    const QStringList lines = JsonFields(plan, {QStringLiteral("input"), QStringLiteral("output"), QStringLiteral("shard"),
                                                QStringLiteral("memory_estimate")});
    // The run is for shard 1 of 3, yet the plan has a line for each input of the set.
    ASSERT_EQ(lines.size(), inputs.size());
    for (const QString& line : lines) {
        const QStringList f = line.split(u'\t');
        // The fields are read by index below, so a line of another shape ends the test here.
        ASSERT_EQ(f.size(), 4);
        const QString relative = QDir(work.file(QStringLiteral("art"))).relativeFilePath(f[0]);
        EXPECT_TRUE(inputs.contains(QStringLiteral("art/") + relative)) << line.toStdString();
        // For art/a/x.png the relative path is a/x.png. Taking off the 4 characters of ".png"
        // leaves a/x, and the expected output is a/x.dds under out.
        EXPECT_EQ(f[1], out + u'/' + relative.chopped(4) + QStringLiteral(".dds"));
        EXPECT_GE(f[2].toInt(), 0);
        EXPECT_LT(f[2].toInt(), 3);
        EXPECT_GT(f[3].toLongLong(), 0);
    }
    // The dry run prints only its own shard's files.
    EXPECT_EQ(OutputLines(dry.out).size(), lines.filter(QRegularExpression(QStringLiteral("\t1\t\\d+$"))).size());

    // Flattened, the x.png of every folder writes x.dds: refused from any
    // shard, also where the two fall in different shards, with nothing written.
    const QString clashPlan = work.file(QStringLiteral("clash.jsonl"));
    // The empty string stands for a run without --shard.
    for (const QString& shard : {QString(), QStringLiteral("--shard=0/2"), QStringLiteral("--shard=1/2")}) {
        SCOPED_TRACE(shard.toStdString());
        QStringList args{QStringLiteral("-r"), QStringLiteral("--no-subfolders"), QStringLiteral("--plan=") + clashPlan,
                         QStringLiteral("-o"), out, QStringLiteral("art")};
        if (!shard.isEmpty()) args << shard;
        const RunResult r = RunIn(args);
        EXPECT_EQ(r.exitCode, 2);
        // The same two inputs are named in the same order from each run, so the message does not
        // depend on the shard. The paths go in through one call of arg, which does not look for
        // place markers in text it has just put in.
        EXPECT_TRUE(r.err.contains(QStringLiteral("%1 and %2 both write %3")
                                       .arg(work.file(QStringLiteral("art/a/b/x.png")), work.file(QStringLiteral("art/a/x.png")),
                                            out + QStringLiteral("/x.dds"))))
            << r.err.toStdString();
        // The clash has to be found before the plan is opened for writing, or an unusable plan
        // would be left behind.
        EXPECT_FALSE(QFile::exists(clashPlan));
        EXPECT_EQ(Tree(out), QStringList());
    }

    // A plan that would empty an input or be overwritten by an output is refused.
    struct Case {
        QString plan;
        const char* says;
    };
    // Both plans are given relative to work: the first is a file the walk of art takes as input,
    // the second is where art/y.png would be converted to.
    const Case cases[] = {
        {QStringLiteral("art/y.png"), "the plan 'art/y.png' is the input"},
        {QStringLiteral("out/y.dds"), "the plan 'out/y.dds' is the output of"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        // Read before the run, to show afterwards that the input still has its bytes and was not
        // emptied by opening it as the plan.
        const QByteArray before = ReadFile(work.file(QStringLiteral("art/y.png")));
        // There is no --dry-run here, so the refusal itself must keep the files from being
        // converted.
        const RunResult r = RunIn({QStringLiteral("-r"), QStringLiteral("--plan=") + c.plan, QStringLiteral("-o"), out, QStringLiteral("art")});
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.err.contains(QLatin1String(c.says))) << r.err.toStdString();
        EXPECT_EQ(ReadFile(work.file(QStringLiteral("art/y.png"))), before);
        EXPECT_EQ(Tree(out), QStringList());
    }
}

}  // namespace
