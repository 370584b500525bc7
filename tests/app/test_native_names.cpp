// Names as the system gives them: bytes that are no UTF-8 never name another file.

#include "platform/files.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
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

// Where names are kept as bytes (quorvel-batch), every name comes back as the
// bytes it was; shown, its stray bytes are U+FFFD.
TEST(NativeNames, KeptNamesRoundTripByteForByte)
{
    struct Case { QByteArray bytes; QString shown; };
    const Case cases[] = {
        {"plain.png", QStringLiteral("plain.png")},
        {"Bild \xC3\xA4.png", QStringLiteral("Bild \u00E4.png")},
        {"a\xEF\xBF\xBD.png", QStringLiteral("a\uFFFD.png")},
        {"l\xE4tin.png", QStringLiteral("l\uFFFDtin.png")},
        {"\xC3(.png", QStringLiteral("\uFFFD(.png")},
        {"\xED\xA0\x80.png", QStringLiteral("\uFFFD\uFFFD\uFFFD.png")},
        {"\xC0\xAF.png", QStringLiteral("\uFFFD\uFFFD.png")},          // an overlong "/"
        {"\xF4\x90\x80\x80", QStringLiteral("\uFFFD\uFFFD\uFFFD\uFFFD")},  // beyond U+10FFFF
        {"\xF0\x9F\x98\x80\xFF", QStringLiteral("\U0001F600\uFFFD")},
        {"\xE2\x82", QStringLiteral("\uFFFD\uFFFD")},                      // cut at the end
    };
    KeepUndecodableNames(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.toHex().toStdString());
        const QString name = DecodeNativeName(c.bytes);
        EXPECT_EQ(NativePath(name), c.bytes);
        EXPECT_EQ(NameBytes(name), c.bytes);
        EXPECT_EQ(PrintableName(name), c.shown);
        EXPECT_EQ(IsUtf8Name(name), QFile::encodeName(QFile::decodeName(c.bytes)) == c.bytes);
    }
    KeepUndecodableNames(false);
    EXPECT_TRUE(NativePath(DecodeNativeName("l\xE4tin.png")).isEmpty());
    EXPECT_EQ(NameBytes(DecodeNativeName("l\xE4tin.png")), QByteArray("l\xE4tin.png"));
}

// A C string ends at NUL: a name holding one would reach the file named by
// its first part ("a.png\0b.png" is "a.png"), so it names nothing.
TEST(NativeNames, NameHoldingNulNamesNothing)
{
    TempDir dir;
    WriteFile(dir.file(QStringLiteral("a.png")), "x");
    const QString cut = dir.file(QStringLiteral("a.png")) + QChar(0) + QStringLiteral("b.png");
    for (const bool keep : {false, true}) {
        KeepUndecodableNames(keep);
        EXPECT_TRUE(NativePath(cut).isEmpty()) << keep;
        EXPECT_EQ(FileSize(cut), -1) << keep;
        QFile file;
        EXPECT_FALSE(OpenNamedFile(file, cut)) << keep;
    }
    KeepUndecodableNames(false);
    EXPECT_TRUE(NativePath(QStringLiteral("a") + QChar(0xDC41)).isEmpty());  // a surrogate that stands for no byte
}

TEST(NativeNames, ModifiedInstantKeepsNanoseconds)
{
    TempDir dir;
    const QString path = dir.file(QStringLiteral("t"));
    WriteFile(path, "x");
    const timespec times[2] = {{1700000000, 123456789}, {1700000000, 987654321}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    FileInstant at;
    ASSERT_TRUE(FileModifiedInstant(path, at));
    EXPECT_EQ(at, (FileInstant{1700000000, 987654321}));
    int64_t seconds = 0;
    ASSERT_TRUE(FileModifiedTime(path, seconds));
    EXPECT_EQ(seconds, 1700000000);
    EXPECT_FALSE(FileModifiedInstant(dir.file(QStringLiteral("missing")), at));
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
