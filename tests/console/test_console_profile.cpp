// Profiles on the console: applied in place, missing ones refused.

#include "test_support.h"

#include <gtest/gtest.h>

#include <QDir>

using namespace quorvel::test;

// Runs the program three times on one sample image: with a readable profile, with a path to no
// file, and with an empty profile value. The first run is judged by the name and contents of the
// DDS it leaves, the other two by their exact standard output.
TEST(ConsoleProfile, ProfileValuesExceptLaterOptions)
{
    TempDir home, work;
    const QString out = work.file(QStringLiteral("out"));
    QDir().mkpath(out);
    const QString profile = work.file(QStringLiteral("p.ini"));
    // The byte order mark, CRLF line ends, blank first line, spaces around the equals signs and
    // quoted mask must all be coped with for 10x32.dds to come out.
    WriteFile(profile, "\xEF\xBB\xBF\r\n[CLI]\r\n--width = 64\r\n--height = 32\r\n--filename-mask = \"%width%x%height%.%ext%\"\r\n");
    const QString sample = SourceDir() + QStringLiteral("/assets/sample.png");
    // Keep --width=10 after --profile, since the order is what lets 10 replace the profile's 64.
    const RunResult r = RunQuorvel({QStringLiteral("-q"), QStringLiteral("-i"), sample, QStringLiteral("-o"), out,
                                    QStringLiteral("--profile=") + profile, QStringLiteral("--width=10")},
                                   home.path());
    EXPECT_EQ(r.out, QString());
    // The profile's height and mask, the later option's width.
    EXPECT_EQ(FilesIn(out), QStringList{QStringLiteral("10x32.dds")});
    EXPECT_EQ(DdsProblems(ReadFile(out + QStringLiteral("/10x32.dds")), 10, 32), QString());

    const RunResult missing = RunQuorvel({QStringLiteral("-i"), sample, QStringLiteral("-o"), out,
                                          QStringLiteral("--profile=") + work.file(QStringLiteral("missing.ini"))},
                                         home.path());
    EXPECT_EQ(missing.out, QStringLiteral("Error: Invalid profile file\n"));
    // An empty value counts as a parameter error, not as an invalid profile file.
    const RunResult empty = RunQuorvel({QStringLiteral("-i"), sample, QStringLiteral("--profile=")}, home.path());
    EXPECT_EQ(empty.out, QStringLiteral("Error: Incorrect number of parameters\n"));
}
