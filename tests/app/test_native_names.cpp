// Names as the system gives them: bytes that are no UTF-8 never name another file.

#include "platform/files.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

using namespace quorvel;
using namespace quorvel::test;

TEST(NativeNames, ValidNamesRoundTripAndOthersNameNothing)
{
    struct Case { QByteArray bytes; bool faithful; };
    const Case cases[] = {
        {"plain.png", true},
        {"Bild \xC3\xA4\xC3\xB6\xC3\xBC.png", true},  // UTF-8 umlauts
        {"a\xEF\xBF\xBD.png", true},                  // a real U+FFFD in the name
        {"a\xFF.png", false},
        {"\xC3(.png", false},                          // a cut sequence
        {"\xED\xA0\x80.png", false},                   // an encoded surrogate
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.toHex().toStdString());
        const QString name = DecodeNativeName(c.bytes);
        EXPECT_EQ(NativePath(name) == c.bytes, c.faithful);
        EXPECT_EQ(NativePath(name).isEmpty(), !c.faithful);
    }
}

TEST(NativeNames, LookAlikeFileIsNeverReached)
{
    TempDir dir;
    const QByteArray folder = QFile::encodeName(dir.path());
    // The file a lossy decoding of "a\xFF.png" would name.
    const int fd = ::open(folder + "/a\xEF\xBF\xBD.png", O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "x", 1), 1);
    ::close(fd);
    const QString lossy = DecodeNativeName(folder + "/a\xFF.png");
    EXPECT_EQ(FileSize(lossy), -1);
    EXPECT_FALSE(IsDirectory(DecodeNativeName(folder + "\xFF")));
    EXPECT_EQ(FileSize(DecodeNativeName(folder + "/a\xEF\xBF\xBD.png")), 1);
}

TEST(NativeNames, ExecutableFolderIsAbsolute)
{
    const QByteArray folder = ExecutableFolderBytes();
    ASSERT_FALSE(folder.isEmpty());
    EXPECT_TRUE(folder.startsWith('/'));
    EXPECT_TRUE(folder.endsWith('/'));
    EXPECT_EQ(QFile::decodeName(folder), ProgramFolder());
}
