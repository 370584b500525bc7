// Opening a file the program finds by itself: only a regular file at the name
// opens, at once whatever stands there, and never through a link unless asked.

#include "platform/regular_file.h"

#include "test_support.h"
#include "time_limit.h"

#include <gtest/gtest.h>

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// SetUp lays out one of each kind of name the opener has to tell apart; each test gets a folder of
// its own, so files made by one cannot affect another.
class RegularFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Five bytes, so that the limits 5 and 4 used further down fall on either side of its
        // size.
        WriteFile(dir.file(QStringLiteral("plain")), "12345");
        ASSERT_EQ(::mkfifo(Name("fifo").constData(), 0600), 0);
        ASSERT_EQ(::mkdir(Name("folder").constData(), 0700), 0);
        ASSERT_EQ(::symlink(Name("plain").constData(), Name("link").constData()), 0);
        // The target is never created, so a file at that name later on would prove that an open
        // with O_CREAT went through the link.
        ASSERT_EQ(::symlink(Name("gone").constData(), Name("dangling").constData()), 0);
    }
    QByteArray Name(const char* name) const { return QFile::encodeName(dir.file(QString::fromLatin1(name))); }

    TempDir dir;
    TimeLimit limit{20};  // a FIFO opened for reading with no writer would wait for ever
};

TEST_F(RegularFile, OnlyARegularFileOpensAndNeverBlocks)
{
    struct Case {
        const char* what;
        QByteArray path;
        int flags;
        LinkRule links;
        int error;  // 0: opens
    };
    // A plain open with O_CREAT follows a dangling link and makes its target, hence the ELOOP
    // case. On Linux a FIFO opened for reading and writing succeeds without a peer, so its ENXIO
    // has to come from a check of the file type.
    const Case cases[] = {
        {"plain", Name("plain"), O_RDONLY, LinkRule::Refuse, 0},
        {"FIFO without a writer", Name("fifo"), O_RDONLY, LinkRule::Refuse, ENXIO},
        {"FIFO, read and write", Name("fifo"), O_RDWR | O_CREAT, LinkRule::Refuse, ENXIO},
        {"folder", Name("folder"), O_RDONLY, LinkRule::Refuse, EISDIR},
        {"device", "/dev/null", O_RDONLY, LinkRule::Follow, ENXIO},
        {"link refused", Name("link"), O_RDONLY, LinkRule::Refuse, ELOOP},
        {"link followed", Name("link"), O_RDONLY, LinkRule::Follow, 0},
        {"link to nothing, created", Name("dangling"), O_RDWR | O_CREAT, LinkRule::Refuse, ELOOP},
        {"missing", Name("missing"), O_RDONLY, LinkRule::Refuse, ENOENT},
        {"missing, created", Name("made"), O_RDWR | O_CREAT, LinkRule::Refuse, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared so that an error left by the case before cannot pass for this one.
        errno = 0;
        const int fd = OpenRegularFile(c.path.constData(), c.flags, c.links);
        if (c.error != 0) {
            EXPECT_EQ(fd, -1);
            EXPECT_EQ(errno, c.error);
            continue;
        }
        ASSERT_GE(fd, 0);
        const int status = ::fcntl(fd, F_GETFL);
        EXPECT_EQ(status & O_NONBLOCK, 0) << "blocking again once known to be a regular file";
        // Close-on-exec is a flag of the descriptor and not of the open file, so it is read with
        // F_GETFD where the line above uses F_GETFL.
        EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
        ::close(fd);
    }
    // Nothing was made through the dangling link; the new file is private.
    struct stat st {};
    // lstat looks at the name itself; a failure means that nothing stands there.
    EXPECT_NE(::lstat(Name("gone").constData(), &st), 0);
    ASSERT_EQ(::lstat(Name("made").constData(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // The same inside an open folder.
    const int folder = ::open(QFile::encodeName(dir.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    // No link rule is passed here, and the refused link on the next line shows that the default is
    // to refuse.
    EXPECT_EQ(OpenRegularFileAt(folder, "fifo", O_RDONLY), -1);
    EXPECT_EQ(OpenRegularFileAt(folder, "link", O_RDONLY), -1);
    const int fd = OpenRegularFileAt(folder, "plain", O_RDONLY);
    EXPECT_GE(fd, 0);
    ::close(fd);
    ::close(folder);
}

TEST_F(RegularFile, ReadsTheWholeFileUpToItsLimit)
{
    // Old content shows whether the call replaces the buffer or adds to it.
    QByteArray bytes = "left over";
    EXPECT_TRUE(ReadRegularFile(dir.file(QStringLiteral("plain")), 5, bytes));
    EXPECT_EQ(bytes, QByteArray("12345"));
    // The limit counts as allowed: 5 bytes pass a limit of 5, and a limit of 4 gives failure and
    // an empty buffer instead of the first four bytes.
    EXPECT_FALSE(ReadRegularFile(dir.file(QStringLiteral("plain")), 4, bytes));
    EXPECT_TRUE(bytes.isEmpty());
    EXPECT_TRUE(ReadRegularFile(dir.file(QStringLiteral("link")), 5, bytes, LinkRule::Follow));
    EXPECT_EQ(bytes, QByteArray("12345"));
    // A limit of 100 is far above the file's size, so the refusal comes from the kind of name.
    for (const char* refused : {"link", "fifo", "folder", "missing"}) {
        bytes = "left over";
        EXPECT_FALSE(ReadRegularFile(dir.file(QString::fromLatin1(refused)), 100, bytes)) << refused;
        EXPECT_TRUE(bytes.isEmpty()) << refused;
    }
    // A name holding bytes that were no UTF-8 (a lone surrogate) opens nothing.
    EXPECT_FALSE(ReadRegularFile(dir.file(QStringLiteral("plain")) + QChar(0xDCFF), 100, bytes));
}

}  // namespace
