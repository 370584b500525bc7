// How quorvel-batch splits its command line, and which names give which files.

#include "batch/batch.h"
#include "engine/format_table.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <QDir>

using namespace quorvel;
using namespace quorvel::test;

namespace {

QStringList L(std::initializer_list<const char*> items)
{
    QStringList out;
    for (const char* item : items) out << QString::fromUtf8(item);
    return out;
}

struct SplitCase {
    QStringList args;
    QStringList inputs;
    QStringList options;
    bool recursive;
    const char* error;  // part of the usage error, or nullptr
};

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
        if (c.error) {
            EXPECT_TRUE(r.error.contains(QString::fromUtf8(c.error))) << r.error.toStdString();
            continue;
        }
        EXPECT_EQ(r.error, QString());
        EXPECT_EQ(r.inputs, c.inputs);
        EXPECT_EQ(r.optionParams, c.options);
        EXPECT_EQ(r.recursive, c.recursive);
    }
    EXPECT_TRUE(ParseBatchArguments(L({"-o", "o", "--HELP"})).help);
    EXPECT_TRUE(ParseBatchArguments(L({"-V"})).version);
    EXPECT_TRUE(ParseBatchArguments(L({"--quiet", "a"})).quiet);
}

TEST(BatchArguments, NamesBecomeAbsoluteFilesAndFoldersNeedRecursion)
{
    BuildInputFormats(Formats());
    BuildAcceptedInputExtensions(Formats());
    TempDir work;
    QDir().mkpath(work.file(QStringLiteral("art/deep/er")));
    QDir().mkpath(work.file(QStringLiteral("empty")));
    for (const char* name : {"art/a.png", "art/B.PNG", "art/notes.txt", "art/deep/er/c.png", "top.png"})
        WriteFile(work.file(QString::fromUtf8(name)), "x");

    const BatchInputs flat = CollectBatchInputs(L({"top.png", "./art/../top.png", "missing.png", "art"}), false, work.path());
    EXPECT_EQ(flat.files.size(), 2u);
    EXPECT_EQ(flat.files.count(work.file(QStringLiteral("top.png"))), 1u);
    // A missing name is queued: the conversion says why it fails.
    EXPECT_EQ(flat.files.count(work.file(QStringLiteral("missing.png"))), 1u);
    EXPECT_EQ(flat.failures, QStringList{work.file(QStringLiteral("art")) + QStringLiteral(": is a folder (use -r)")});

    const BatchInputs deep = CollectBatchInputs(QStringList{QStringLiteral("art"), work.file(QStringLiteral("empty"))}, true, work.path());
    const std::map<QString, QString> expected{
        {work.file(QStringLiteral("art/B.PNG")), QString()},
        {work.file(QStringLiteral("art/a.png")), QString()},
        {work.file(QStringLiteral("art/deep/er/c.png")), QStringLiteral("deep/er/")},
    };
    EXPECT_EQ(deep.files, expected);
    EXPECT_EQ(deep.failures, QStringList{work.file(QStringLiteral("empty")) + QStringLiteral(": no PNG files in this folder")});
}

}  // namespace
