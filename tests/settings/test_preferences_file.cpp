/*
 * Checks how PreferencesFile reads, rewrites and walks INI-style text. The read tests put raw
 * bytes on disk, open them, select a section and look keys up with a fallback that shows whether
 * the key was found. The write tests go through Create or OpenForReading, then the Write calls,
 * then Close, and compare the bytes on disk, since edits are expected in the file once Close has
 * run. The later tests step through a section with ExamineKeys and NextKey, and feed in large,
 * random or non-regular files. One PreferencesFile carries the selected section and the walk
 * position between calls, so the order of calls matters throughout.
 */
#include "settings/preferences_file.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <QFile>

#include <sys/stat.h>

#include <cmath>
#include <limits>
#include <random>

using quorvel::PreferencesFile;
using quorvel::test::ReadFile;
using quorvel::test::TempDir;
using quorvel::test::WriteFile;

namespace {

// Passed as the fallback to ReadString. A key without a value reads as an empty string, so an
// empty fallback could not tell "present but empty" from "not found"; this text can.
const QString kAbsent = QStringLiteral("<absent>");

// The UTF-8 byte order mark. On reading, its presence switches decoding from Latin-1 to UTF-8; on
// writing, the expected bytes below begin with it.
QByteArray Bom()
{
    return QByteArray("\xEF\xBB\xBF", 3);
}

// One lookup in one small file: the bytes to store, the section to select, the key to ask for and
// the text that must come back. An empty section means the keys ahead of the first header.
struct Reading {
    const char* name;
    QByteArray file;
    QString section;
    QString key;
    QString expected;  // kAbsent when the key must not be found
};

TEST(PreferencesFileRead, HandWrittenFiles)
{
    // The two encoding rows store the same bytes, C3 A9. Without the mark each byte is one Latin-1
    // character, U+00C3 and U+00A9, which is C3 83 C2 A9 when spelled in UTF-8. With the mark the
    // pair is the single character U+00E9. The last row has only two of the three mark bytes, so
    // they are ordinary text and form a bare key with an empty value.
    const Reading cases[] = {
        {"lower-case section and key, no spaces", "[general]\r\ncfg=17\r\n", "General", "CFG", "17"},
        {"blanks around everything", "  \t[Window]\r\n \t Width \t =  \t 640  \t\r\n", "Window", "width", "640"},
        {"first of two keys counts", "[Window]\nWidth = 1\nWidth = 2\n", "Window", "Width", "1"},
        {"first of two sections counts", "[Window]\nX = 1\n[Window]\nX = 2\nY = 3\n", "Window", "X", "1"},
        {"second section is never seen", "[Window]\nX = 1\n[Window]\nX = 2\nY = 3\n", "Window", "Y", kAbsent},
        {"inner spaces belong to the name", "[ General ]\nCFG = 5\n", "General", "CFG", kAbsent},
        {"inner spaces selected as written", "[ General ]\nCFG = 5\n", " General ", "CFG", "5"},
        {"no '=' means an empty value", "[A]\nflag\nnext = 2\n", "A", "flag", ""},
        {"the line after a bare key is its own", "[A]\nflag\nnext = 2\n", "A", "next", "2"},
        {"no mark: bytes are Latin-1", "[A]\nName = \xC3\xA9\n", "A", "Name", QString::fromUtf8("\xC3\x83\xC2\xA9")},
        {"mark: UTF-8", Bom() + "[A]\nName = \xC3\xA9\n", "A", "Name", QString::fromUtf8("\xC3\xA9")},
        {"CR line ends", "[A]\rK = v\rL = w\r", "A", "L", "w"},
        {"mixed line ends and blank lines", "[A]\r\n\r\n\n\rK = v\n\r\nL = w", "A", "L", "w"},
        {"header without ']'", "[Name rest\nK = 1\n", "Name rest", "K", "1"},
        {"text after ']' is ignored", "[S] junk ] more\nK = 1\n", "S", "K", "1"},
        {"keys ahead of the first header", "K = 0\n[S]\nK = 1\n", "", "K", "0"},
        {"comment lines hold no keys", "[S]\n; K = 9\n;K=9\nL = 3\n", "S", "K", kAbsent},
        {"lookup stops at the next header", "[A]\n[B]\nK = 1\n", "A", "K", kAbsent},
        {"value keeps inner '=' and ';'", "[A]\nK = a=b ; c\n", "A", "K", "a=b ; c"},
        {"value trimmed at the end", "[A]\nK = \t x  y \t \r\n", "A", "K", "x  y"},
        {"the mark alone", Bom(), "", "K", kAbsent},
        {"two mark bytes are Latin-1 text", "\xEF\xBB", "", QString::fromLatin1("\xEF\xBB"), ""},
    };
    TempDir dir;
    for (const Reading& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one path, so each WriteFile has to replace what the row before left
        // there.
        const QString path = dir.file(QStringLiteral("case.ini"));
        WriteFile(path, c.file);
        PreferencesFile f;
        ASSERT_TRUE(f.OpenForReading(path));
        // The result is not checked here, because some rows select a section that the file does
        // not hold under that exact name, such as "General" against "[ General ]". The lookup must
        // then give the fallback.
        f.SelectSection(c.section);
        EXPECT_EQ(f.ReadString(c.key, kAbsent), c.expected);
    }
}

TEST(PreferencesFileRead, SelectSectionReportsWhetherFound)
{
    TempDir dir;
    const QString path = dir.file(QStringLiteral("a.ini"));
    WriteFile(path, "K = top\n[Alpha]\nK = 1\n");
    PreferencesFile f;
    ASSERT_TRUE(f.OpenForReading(path));
    EXPECT_EQ(f.ReadString(QStringLiteral("K"), kAbsent), "top");  // before any selection
    EXPECT_TRUE(f.SelectSection(QStringLiteral("ALPHA")));
    // The key is stored as "K" and found as "k", so key names are matched without regard to case,
    // like section names. The fallback -7 differs from the stored 1, so a missed lookup cannot
    // pass.
    EXPECT_EQ(f.ReadInteger(QStringLiteral("k"), -7), 1);
    EXPECT_FALSE(f.SelectSection(QStringLiteral("Beta")));
    // A failed selection reads nothing, not even the keys ahead of the first header.
    EXPECT_EQ(f.ReadString(QStringLiteral("K"), kAbsent), kAbsent);
    EXPECT_EQ(f.ReadInteger(QStringLiteral("K"), -7), -7);
    EXPECT_EQ(f.ReadFloat(QStringLiteral("K"), 1.5f), 1.5f);
    // An empty name selects the keys ahead of the first header again, which undoes the failed
    // selection of "Beta".
    EXPECT_TRUE(f.SelectSection(QString()));
    EXPECT_EQ(f.ReadString(QStringLiteral("K"), kAbsent), "top");
}

TEST(PreferencesFileRead, MissingOrUnreadablePathFails)
{
    TempDir dir;
    PreferencesFile f;
    EXPECT_FALSE(f.OpenForReading(dir.file(QStringLiteral("none.ini"))));
    EXPECT_FALSE(f.OpenForReading(dir.path()));  // a folder
}

TEST(PreferencesFileRead, IntegerValues)
{
    // Reading takes the longest leading number and ignores the rest, so "12abc" is 12 and "3.9" is
    // 3; with no digits up front the result is 0. The number is read as 64 bits and its low 32
    // bits are kept: 4294967297 is 2^32 + 1 and gives 1, and -4294967295 is -2^32 + 1 and also
    // gives 1. The saturated maximum 2^63 - 1 has all low bits set, which is -1 as a signed value.
    const struct {
        const char* value;
        int32_t expected;
    } cases[] = {
        {"17", 17}, {"-5", -5}, {"+7", 7}, {"12abc", 12}, {"abc", 0}, {"", 0}, {"- 5", 0},
        {"0x10", 0}, {"3.9", 3}, {"2147483647", 2147483647},
        {"2147483648", std::numeric_limits<int32_t>::min()},  // low 32 bits of a 64-bit read
        {"4294967297", 1}, {"-4294967295", 1},
        {"99999999999999999999999", -1},  // saturates at the 64-bit maximum
        {"-99999999999999999999999", 0},  // the 64-bit minimum has zero low bits
    };
    TempDir dir;
    const QString path = dir.file(QStringLiteral("n.ini"));
    QByteArray text("[N]\r\n");
    // Row i is stored under the key "Ki", so one file and one selection serve the whole table, and
    // the loop below can rebuild each key from its index.
    for (size_t i = 0; i < std::size(cases); ++i) text += "K" + QByteArray::number(i) + " = " + cases[i].value + "\r\n";
    WriteFile(path, text);
    PreferencesFile f;
    ASSERT_TRUE(f.OpenForReading(path));
    ASSERT_TRUE(f.SelectSection(QStringLiteral("N")));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].value);
        // 12345 is no row's expected result. A key that is present but holds no number must
        // therefore give 0, not the fallback; only a missing key gives the fallback.
        EXPECT_EQ(f.ReadInteger(QStringLiteral("K%1").arg(i), 12345), cases[i].expected);
    }
    EXPECT_EQ(f.ReadInteger(QStringLiteral("missing"), 12345), 12345);
}

TEST(PreferencesFileRead, FloatValues)
{
    const float inf = std::numeric_limits<float>::infinity();
    // Infinity is accepted only with a sign, in either case: "+Infinity" works, while "Infinity"
    // and "inf" give 0. An exponent without digits is dropped, so "1e+" is 1, and a comma ends the
    // number, so "3,5" is 3. Values too large for a float become infinity, and values too small
    // become 0.
    const struct {
        const char* value;
        float expected;
    } cases[] = {
        {"2.2", 2.2f}, {"-1.5e2", -150.0f}, {"+4.25E-1x", 0.425f}, {".5", 0.5f}, {"5.", 5.0f},
        {"1e", 1.0f}, {"1e+", 1.0f}, {"3,5", 3.0f}, {"abc", 0.0f}, {"", 0.0f}, {"-", 0.0f}, {".", 0.0f},
        {"+Infinity", inf}, {"-INFINITY", -inf}, {"+infinity  ", inf}, {"Infinity", 0.0f}, {"inf", 0.0f},
        {"0x1p3", 0.0f}, {"1e999", inf}, {"-1e999", -inf}, {"1e-999", 0.0f},
    };
    TempDir dir;
    const QString path = dir.file(QStringLiteral("f.ini"));
    // NaN is kept out of the table because it compares unequal to itself, so EXPECT_EQ could not
    // check it. It has its own key and is tested with isnan below.
    QByteArray text("[F]\r\nnan = nAn\r\n");
    for (size_t i = 0; i < std::size(cases); ++i) text += "K" + QByteArray::number(i) + " = " + cases[i].value + "\r\n";
    WriteFile(path, text);
    PreferencesFile f;
    ASSERT_TRUE(f.OpenForReading(path));
    ASSERT_TRUE(f.SelectSection(QStringLiteral("F")));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].value);
        EXPECT_EQ(f.ReadFloat(QStringLiteral("K%1").arg(i), 99.0f), cases[i].expected);
    }
    EXPECT_TRUE(std::isnan(f.ReadFloat(QStringLiteral("NaN"), 99.0f)));
    EXPECT_EQ(f.ReadFloat(QStringLiteral("missing"), 99.0f), 99.0f);
}

// Writes through a fresh file and returns the bytes Close produced.
template <class Fn>
QByteArray Written(const TempDir& dir, Fn&& write)
{
    // The callback runs between Create and Close, so it chooses its own sections and must not
    // close the file itself. The checks are EXPECT and not ASSERT because ASSERT returns without a
    // value, which a function returning bytes cannot do.
    const QString path = dir.file(QStringLiteral("w.ini"));
    PreferencesFile f;
    EXPECT_TRUE(f.Create(path));
    write(f);
    EXPECT_TRUE(f.Close());
    return ReadFile(path);
}

TEST(PreferencesFileWrite, ValueFormats)
{
    TempDir dir;
    const QByteArray bytes = Written(dir, [](PreferencesFile& f) {
        f.SelectSection(QStringLiteral("V"));
        f.WriteInteger(QStringLiteral("I1"), -42);
        f.WriteInteger(QStringLiteral("I2"), 1700000000);
        f.WriteFloat(QStringLiteral("F1"), 1.0f);
        f.WriteFloat(QStringLiteral("F2"), 2.2f);
        f.WriteFloat(QStringLiteral("F3"), -0.5f);
        f.WriteFloat(QStringLiteral("F4"), std::numeric_limits<float>::infinity());
        f.WriteFloat(QStringLiteral("F5"), -std::numeric_limits<float>::infinity());
        f.WriteFloat(QStringLiteral("F6"), std::numeric_limits<float>::quiet_NaN());
        f.WriteString(QStringLiteral("S"), QString::fromUtf8("a=b\t\xC3\xA9"));
        f.WriteComment(QStringLiteral("note"));
    });
    // The mark is followed by an empty line before the first header. Infinity is written with its
    // sign, which is the form the reader accepts, and the tab and the "=" inside S go out
    // unchanged.
    EXPECT_EQ(bytes, Bom() + "\r\n[V]\r\nI1 = -42\r\nI2 = 1700000000\r\nF1 = 1.000000\r\nF2 = 2.200000\r\n"
                             "F3 = -0.500000\r\nF4 = +Infinity\r\nF5 = -Infinity\r\nF6 = NaN\r\n"
                             "S = a=b\t\xC3\xA9\r\n; note\r\n");
}

// Six decimals are kept where they give the float back; a value they would
// change (a gamma of 1e-7 read back as 0) is written with more digits.
TEST(PreferencesFileWrite, FloatsReadBackAsWritten)
{
    // `text` is the exact output wanted, or null where only the way back to the same float is
    // checked.
    struct Case { float value; const char* text; };
    // 1e-7 with six decimals would be "0.000000" and read back as 0, so it gets nine significant
    // digits. -2.5e-5 fits as "-0.000025" and keeps the short form. 1.0000001f would shrink to
    // "1.000000", hence "1.00000012". Negative zero loses its sign, yet still passes the
    // comparison below because -0.0f == 0.0f.
    const Case cases[] = {
        {0.1f, "0.100000"}, {1e-7f, "1.00000001e-07"}, {-2.5e-5f, "-0.000025"}, {-2.5e-7f, "-2.49999999e-07"},
        {1.0000001f, "1.00000012"}, {3.0e38f, nullptr}, {std::numeric_limits<float>::denorm_min(), nullptr},
        {-0.0f, "0.000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const QString text = PreferencesFile::FormatFloat(c.value);
        if (c.text) {
            EXPECT_EQ(text, QLatin1String(c.text));
        }
        EXPECT_EQ(PreferencesFile::ParseFloat(text), c.value) << text.toStdString();
    }
}

TEST(PreferencesFileWrite, EmptyListIsMarkAndEmptyLine)
{
    TempDir dir;
    // Even with no sections or keys, Create followed by Close writes five bytes: the three of the
    // mark, then CR LF.
    EXPECT_EQ(Written(dir, [](PreferencesFile&) {}), Bom() + "\r\n");
}

TEST(PreferencesFileWrite, LineBreakInValueStaysOnOneLine)
{
    TempDir dir;
    const QByteArray bytes = Written(dir, [](PreferencesFile& f) {
        f.SelectSection(QStringLiteral("A"));
        f.WriteString(QStringLiteral("K"), QStringLiteral("one\r\n[B]\nX = 1"));
    });
    // CR and LF each turn into one blank, so "one\r\n[B]" has two blanks in the middle and
    // "[B]\nX" has one. Left as they were, the breaks would make the next read see a section B
    // with a key X.
    EXPECT_EQ(bytes, Bom() + "\r\n[A]\r\nK = one  [B] X = 1\r\n");
}

TEST(PreferencesFileWrite, ExistingKeyReplacedInPlaceNewKeyEndsItsSection)
{
    TempDir dir;
    const QString path = dir.file(QStringLiteral("e.ini"));
    WriteFile(path, "top = 0\n[A]\nK = 1\n;  two spaces\nL = 2\n[B]\nM = 3\n");
    PreferencesFile f;
    ASSERT_TRUE(f.OpenForReading(path));
    ASSERT_TRUE(f.SelectSection(QStringLiteral("a")));
    // The lookup ignores case, and the line keeps its stored spelling: the file still says "K",
    // now with 5. The other lines of the section, including the comment with two blanks, keep
    // their text and place.
    f.WriteInteger(QStringLiteral("k"), 5);
    // A new key goes to the end of its own section, ahead of "[B]", and not to the end of the
    // file. The comment written next follows it there.
    f.WriteString(QStringLiteral("N"), QStringLiteral("x"));
    f.WriteComment(QStringLiteral("after N"));
    // The empty name selects the lines ahead of "[A]", so top2 lands before that header although
    // [A] was edited first.
    f.SelectSection(QString());
    f.WriteString(QStringLiteral("top2"), QStringLiteral("y"));
    ASSERT_TRUE(f.Close());
    EXPECT_EQ(ReadFile(path), Bom() + "\r\ntop = 0\r\ntop2 = y\r\n[A]\r\nK = 5\r\n;  two spaces\r\nL = 2\r\nN = x\r\n"
                                      "; after N\r\n[B]\r\nM = 3\r\n");
}

TEST(PreferencesFileWrite, PendingSectionAppendedAtFirstWrite)
{
    TempDir dir;
    const QString path = dir.file(QStringLiteral("p.ini"));
    WriteFile(path, "[A]\nK = 1\n");
    PreferencesFile f;
    ASSERT_TRUE(f.OpenForReading(path));
    // The name is remembered although the section is absent. The header is added only by the first
    // write, here a comment, so "[C]" comes before "; hi" in the result.
    EXPECT_FALSE(f.SelectSection(QStringLiteral("C")));
    EXPECT_EQ(f.ReadString(QStringLiteral("K"), kAbsent), kAbsent);
    f.WriteComment(QStringLiteral("hi"));
    f.WriteInteger(QStringLiteral("Z"), 1);
    // A value just written can be read back through the same object before Close.
    EXPECT_EQ(f.ReadInteger(QStringLiteral("Z"), 0), 1);
    EXPECT_TRUE(f.SelectSection(QStringLiteral("c")));  // now present
    ASSERT_TRUE(f.Close());
    EXPECT_EQ(ReadFile(path), Bom() + "\r\n[A]\r\nK = 1\r\n[C]\r\n; hi\r\nZ = 1\r\n");
}

TEST(PreferencesFileWrite, CloseWithoutWritesLeavesFileAlone)
{
    TempDir dir;
    const QString path = dir.file(QStringLiteral("r.ini"));
    // No mark and bare LF line ends: a rewrite would change these bytes even if it kept every key,
    // so the comparison below shows whether the file was written at all.
    const QByteArray original("[A]\nK = 1\n; c\n");
    WriteFile(path, original);
    {
        PreferencesFile f;
        ASSERT_TRUE(f.OpenForReading(path));
        // Selecting an absent section does not count as a write. Close must succeed without adding
        // a "[Missing]" header.
        f.SelectSection(QStringLiteral("Missing"));
        EXPECT_TRUE(f.Close());
    }
    EXPECT_EQ(ReadFile(path), original);
}

TEST(PreferencesFileWrite, CreateFailsWhereNoFileCanBe)
{
    TempDir dir;
    WriteFile(dir.file(QStringLiteral("plain")), "x");
    PreferencesFile f;
    // "plain" is a regular file, so no path can lead through it. The next two cases are a missing
    // folder and a path that is itself a folder.
    EXPECT_FALSE(f.Create(dir.file(QStringLiteral("plain/config.ini"))));
    EXPECT_FALSE(f.Create(dir.file(QStringLiteral("no/such/folder/config.ini"))));
    EXPECT_FALSE(f.Create(dir.path()));
    EXPECT_EQ(quorvel::test::FilesIn(dir.path()), QStringList{QStringLiteral("plain")});
}

TEST(PreferencesFileEnumerate, KeysOfCurrentSectionInOrder)
{
    TempDir dir;
    const QString path = dir.file(QStringLiteral("k.ini"));
    WriteFile(path, "lead = 0\r\n[S]\r\nA = 1\r\n; c\r\nB =  \t x y \t\r\nbare\r\n[T]\r\nC = 3\r\n");
    PreferencesFile f;
    ASSERT_TRUE(f.OpenForReading(path));
    // Restarts the walk, then collects "name|value" until NextKey returns false. KeyName and
    // KeyValue are read only after NextKey has returned true, as they describe the key it stopped
    // at.
    const auto keys = [&f] {
        QStringList out;
        f.ExamineKeys();
        while (f.NextKey()) out << f.KeyName() + u'|' + f.KeyValue();
        return out;
    };
    ASSERT_TRUE(f.SelectSection(QStringLiteral("s")));
    // The comment line between A and B is passed over, and the walk ends at "[T]" without reaching
    // C.
    EXPECT_EQ(keys(), (QStringList{"A|1", "B|x y", "bare|"}));
    EXPECT_FALSE(f.NextKey());
    ASSERT_TRUE(f.SelectSection(QString()));
    EXPECT_EQ(keys(), QStringList{"lead|0"});
    // After a failed selection there is nothing to walk, not even the leading keys that the
    // previous selection showed.
    EXPECT_FALSE(f.SelectSection(QStringLiteral("U")));
    EXPECT_EQ(keys(), QStringList{});
}

TEST(PreferencesFileEnumerate, LastSectionAndManyKeysInOrder)
{
    TempDir dir;
    const QString path = dir.file(QStringLiteral("many.ini"));
    QByteArray text = "[S]\nfirst = 1\n[Big]\n";
    // A comment line follows every key, so the walk has to pass 100000 of them as well. The
    // section sits between two others, which checks both of its ends.
    for (int i = 0; i < 100000; ++i) text += "k" + QByteArray::number(i) + " = " + QByteArray::number(i) + "\n; note\n";
    text += "[T]\nC = 3\n; trailing comment\n";
    WriteFile(path, text);
    PreferencesFile f;
    ASSERT_TRUE(f.OpenForReading(path));
    ASSERT_TRUE(f.SelectSection(QStringLiteral("big")));
    f.ExamineKeys();
    int count = 0;
    // Folds the comparisons into one flag, so a wrong order is reported once and not up to 100000
    // times.
    bool inOrder = true;
    while (f.NextKey()) {
        inOrder = inOrder && f.KeyName() == QStringLiteral("k%1").arg(count) && f.KeyValue() == QString::number(count);
        ++count;
    }
    EXPECT_EQ(count, 100000);
    EXPECT_TRUE(inOrder);
    EXPECT_FALSE(f.NextKey());
    // T is the last section, so its walk ends at the end of the file and not at a header. The
    // trailing comment must not be taken for a key, and NextKey must keep returning false after
    // the end.
    ASSERT_TRUE(f.SelectSection(QStringLiteral("T")));
    f.ExamineKeys();
    ASSERT_TRUE(f.NextKey());
    EXPECT_EQ(f.KeyName(), QStringLiteral("C"));
    EXPECT_FALSE(f.NextKey());
    EXPECT_FALSE(f.NextKey());
    // Examining again starts over.
    f.ExamineKeys();
    EXPECT_TRUE(f.NextKey());
}

TEST(PreferencesFileRead, OnlyRegularFilesBelowTheCapAreRead)
{
    TempDir dir;
    const QString fifo = dir.file(QStringLiteral("fifo.ini"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString over = dir.file(QStringLiteral("over.ini"));
    {
        QFile f(over);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(static_cast<qint64>(PreferencesFile::MaxFileBytes) + 1));  // sparse
    }
    // The same object goes through five refused opens and then opens a regular file, so a failed
    // open must leave it usable.
    PreferencesFile f;
    // A FIFO without a writer would block a plain open for ever; /dev/zero never ends.
    for (const QString& path : {fifo, over, QStringLiteral("/dev/zero"), QStringLiteral("/dev/null"), dir.path()})
        EXPECT_FALSE(f.OpenForReading(path)) << path.toStdString();
    // A symbolic link to a regular file is read like the file.
    const QString real = dir.file(QStringLiteral("real.ini"));
    WriteFile(real, "[CLI]\nK = v\n");
    ASSERT_TRUE(QFile::link(real, dir.file(QStringLiteral("link.ini"))));
    ASSERT_TRUE(f.OpenForReading(dir.file(QStringLiteral("link.ini"))));
    ASSERT_TRUE(f.SelectSection(QStringLiteral("CLI")));
    EXPECT_EQ(f.ReadString(QStringLiteral("K"), kAbsent), QStringLiteral("v"));
    // A name holding bytes that are no UTF-8 (a lone surrogate) opens nothing.
    EXPECT_FALSE(f.OpenForReading(dir.file(QStringLiteral("real")) + QChar(0xDCFF) + QStringLiteral(".ini")));
}

TEST(PreferencesFileRobust, BinaryGarbage)
{
    TempDir dir;
    const QString path = dir.file(QStringLiteral("g.ini"));
    // The fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937 rng(20240611);
    for (const QByteArray& prefix : {QByteArray(), Bom()}) {
        QByteArray garbage = prefix;
        for (int i = 0; i < (1 << 20); ++i) garbage += static_cast<char>(rng() & 0xFF);
        // The leading line break ends whatever line the random bytes left open; without it the
        // header could be swallowed by that line.
        garbage += "\n[Known]\nKey = value\n";
        WriteFile(path, garbage);
        PreferencesFile f;
        ASSERT_TRUE(f.OpenForReading(path));
        ASSERT_TRUE(f.SelectSection(QStringLiteral("Known")));
        EXPECT_EQ(f.ReadString(QStringLiteral("Key"), kAbsent), "value");
        // Whatever came before reads back the same after a rewrite.
        ASSERT_TRUE(f.SelectSection(QString()));
        QStringList before;
        // ReadInteger looks the current key up by name in the middle of the walk, so a lookup must
        // not move the walk position. Where random names repeat, it returns the first one's value,
        // both before and after the rewrite.
        f.ExamineKeys();
        while (f.NextKey()) before << f.KeyName() << f.KeyValue() << QString::number(f.ReadInteger(f.KeyName(), 0));
        // Without a write Close would leave the file alone. This one forces a full rewrite, and in
        // the round without a mark it also turns Latin-1 input into UTF-8 output, so the text must
        // survive the change of encoding.
        f.WriteString(QStringLiteral("Added"), QStringLiteral("1"));
        ASSERT_TRUE(f.Close());

        PreferencesFile g;
        ASSERT_TRUE(g.OpenForReading(path));
        QStringList after;
        g.ExamineKeys();
        while (g.NextKey())
            if (g.KeyName() != QLatin1String("Added"))
                after << g.KeyName() << g.KeyValue() << QString::number(g.ReadInteger(g.KeyName(), 0));
        EXPECT_EQ(after, before);
    }
}

TEST(PreferencesFileRobust, OneHugeLine)
{
    TempDir dir;
    const QString path = dir.file(QStringLiteral("h.ini"));
    const qsizetype huge = 5 * 1024 * 1024;
    const QByteArray text(huge, 'x');
    const QByteArray digits(huge, '9');
    // Four stretches of 5 MiB each. The last line is a header with neither "]" nor a line end, so
    // its name is everything up to the end of the file, and the final check selects it by that
    // whole name.
    WriteFile(path, "[H]\nText = " + text + "\nNumber = " + digits + "\nTiny = 0." + QByteArray(huge, '0') + "1\n[" + text);
    PreferencesFile f;
    ASSERT_TRUE(f.OpenForReading(path));
    ASSERT_TRUE(f.SelectSection(QStringLiteral("H")));
    EXPECT_EQ(f.ReadString(QStringLiteral("Text"), kAbsent).size(), huge);
    // The nines saturate the 64-bit read, whose low 32 bits are -1, and overflow the float read to
    // infinity. Tiny has its first non-zero digit after more than five million zeros and
    // underflows to 0; the fallback 1.0 shows that the key was found.
    EXPECT_EQ(f.ReadInteger(QStringLiteral("Number"), 0), -1);
    EXPECT_EQ(f.ReadFloat(QStringLiteral("Number"), 0.0f), std::numeric_limits<float>::infinity());
    EXPECT_EQ(f.ReadFloat(QStringLiteral("Tiny"), 1.0f), 0.0f);
    EXPECT_TRUE(f.SelectSection(QString::fromLatin1(text)));
}

}  // namespace
