/*
 * Checks the settings file from both ends: the exact bytes a save writes, the values a load takes
 * from hand-made text, and what is left on disk when a save fails or the name is a link or a FIFO.
 * The tests point settingsFilePath at a path inside a temporary folder before they call
 * SaveSettings or LoadSettings. The round trip walks SettingsTable(), so a row added there is
 * covered at once, whereas the byte comparisons spell out whole sections and must be changed along
 * with the table.
 */
#include "settings/settings_file.h"

#include "settings/format_lists.h"
#include "settings/preferences_file.h"
#include "test_support.h"
#include "time_limit.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace quorvel;
using quorvel::test::FilesIn;
using quorvel::test::ReadFile;
using quorvel::test::TempDir;
using quorvel::test::WriteFile;

namespace {

QByteArray Bom()
{
    // A file that starts with this UTF-8 mark is read as UTF-8, one without it as Latin-1;
    // ValuesAsTheFileHoldsThem relies on the second case.
    return QByteArray("\xEF\xBB\xBF", 3);
}

// Window rows reach the file only while saveWindowPosition is 1, so RoundTrip has to tell them
// from the others.
bool IsWindowRow(const SettingRow& row)
{
    return std::strcmp(row.group, "Window") == 0;
}

// A row tied to a format counts only if that format is in the supported list; a row tied to none
// always counts. The input format is asked first and alone decides when it is set. RoundTrip
// expects a row that fails this to come back as its default.
bool FormatListed(const SettingRow& row)
{
    if (row.inputFormat) return SupportedInputFormats().contains(QLatin1String(row.inputFormat));
    if (row.outputFormat) return SupportedOutputFormats().contains(QLatin1String(row.outputFormat));
    return true;
}

// A value unlike the row's default, different for every row.
void SetUnusual(AppSettings& s, const SettingRow& row, int index)
{
    switch (row.type) {
    case SettingType::Flag:
        // A flag has just two values, so the one that is not the default is the only choice: 0
        // becomes 1 and 1 becomes 0.
        SetSettingNumber(s, row, 1 - SettingNumber(s, row));
        break;
    case SettingType::Byte:
        // The remainder keeps the value between -100 and -11, which fits a signed byte however
        // long the table grows; index 95 gives -95.
        SetSettingNumber(s, row, -100 + index % 90);
        break;
    case SettingType::Integer:
        // Odd indexes turn negative, so both signs go through the file: index 2 gives 123456791
        // and index 3 gives -123456792.
        SetSettingNumber(s, row, (index % 2 ? -1 : 1) * (123456789 + index));
        break;
    case SettingType::Date:
        SetSettingNumber(s, row, 1234567890 + index);
        break;
    case SettingType::Float:
        // 2.25 is exact in binary and in a few decimals, so RoundTrip can compare the loaded float
        // for equality.
        SetSettingFloat(s, row, 2.25f);
        break;
    case SettingType::Colour:
        // Adding the index carries across the colour bytes: index 1 turns 0x0A00FF into 0x0A0100.
        SetSettingText(s, row, ColourToHex(0x0A00FFu + static_cast<uint32_t>(index)));
        break;
    default:
        // The text holds characters that mean something in the file's own syntax, such as the
        // equals sign, semicolon and brackets, besides a tab and letters outside Latin-1. It is
        // joined with + and not arg(), so the %1 stays literal.
        SetSettingText(s, row, QString::fromUtf8("\xC3\x9C=%1;[x]\t\xE2\x9C\x93 %ext% ") + QString::number(index) +
                                   QString::fromLatin1(row.key));
        break;
    }
}

// Built row by row from the same absent defaults a load uses, so a test can compare a loaded
// record with it. The layout version therefore stays 0 here, not the current one.
AppSettings Defaults()
{
    AppSettings s;
    for (const SettingRow& row : SettingsTable()) ApplyAbsentDefault(s, row);
    s.updateDate = s.customTimestamp = 1000;  // fixed, so files can be compared
    return s;
}

// Every row set to an unusual value, saved, loaded back: what the file holds
// returns, and what it never holds comes back as its absent default.
void RoundTrip(int8_t saveWindowPosition)
{
    SCOPED_TRACE(saveWindowPosition);
    TempDir dir;
    AppSettings out;
    int index = 0;
    for (const SettingRow& row : SettingsTable()) {
        ApplyAbsentDefault(out, row);
        SetUnusual(out, row, index++);
    }
    // This comes after the loop, which has given this flag an unusual value like every other row,
    // so that the caller's choice decides whether the Window rows are written.
    out.saveWindowPosition = saveWindowPosition;
    out.settingsFilePath = dir.file(QStringLiteral("config.ini"));
    ASSERT_TRUE(SaveSettings(out));

    AppSettings in;
    in.settingsFilePath = out.settingsFilePath;
    ASSERT_TRUE(LoadSettings(in));
    const AppSettings defaults = Defaults();
    for (const SettingRow& row : SettingsTable()) {
        SCOPED_TRACE(std::string(row.group) + "/" + row.key);
        // All three conditions must hold for a row to be in the file. With saveWindowPosition 0,
        // for example, the odd width set above is not written and has to load as the default 510.
        const bool stored = row.written && FormatListed(row) && (!IsWindowRow(row) || saveWindowPosition == 1);
        // A save writes the current layout version whatever the record holds, so the unusual
        // number given to cfg must not return.
        if (row.field == SettingField(&AppSettings::cfg)) {
            EXPECT_EQ(in.cfg, CurrentLayoutVersion);
        } else if (row.type == SettingType::Float) {
            EXPECT_EQ(SettingFloat(in, row), stored ? SettingFloat(out, row) : SettingFloat(defaults, row));
        } else if (stored) {
            EXPECT_EQ(SettingText(in, row), SettingText(out, row));
        } else {
            EXPECT_EQ(SettingText(in, row), SettingText(defaults, row));
        }
    }
    EXPECT_EQ(FilesIn(dir.path()), QStringList{QStringLiteral("config.ini")});
}

TEST(SettingsFile, RoundTripOfEveryRow)
{
    RoundTrip(1);
    RoundTrip(0);
}

QByteArray SavedDefaults(const TempDir& dir, int8_t saveWindowPosition = 1)
{
    AppSettings s = Defaults();
    s.saveWindowPosition = saveWindowPosition;
    // 2.2 has no exact binary form, so it shows that floats are written with six decimals, as
    // 2.200000.
    s.imageGamma = 2.2f;
    s.settingsFilePath = dir.file(QStringLiteral("config.ini"));
    EXPECT_TRUE(SaveSettings(s));
    return ReadFile(s.settingsFilePath);
}

// The text from the header of `section` up to the next header.
QByteArray SectionBytes(const QByteArray& file, const QByteArray& section)
{
    // Including the line break before the bracket keeps a bracket inside a value from matching. It
    // works for the first section too, because the file has an empty line after its mark.
    const qsizetype at = file.indexOf("\r\n[" + section + "]\r\n");
    if (at < 0) return {};
    const qsizetype next = file.indexOf("\r\n[", at + 2);
    // The first + 2 skips the line break before the header, the second keeps the one that ends the
    // section. With at = 10 and next = 50 this takes 40 bytes, offsets 12 to 51; -1 takes the rest
    // when no header follows.
    return file.mid(at + 2, next < 0 ? -1 : next + 2 - (at + 2));
}

TEST(SettingsFile, SavedBytes)
{
    TempDir dir;
    const QByteArray file = SavedDefaults(dir);
    // The opening bytes are spelled out here without Bom(), so a mistake in that helper cannot
    // hide one in the file.
    EXPECT_TRUE(file.startsWith(QByteArray("\xEF\xBB\xBF\x0D\x0A\x5B", 6)));
    EXPECT_TRUE(file.startsWith(Bom() + "\r\n[General]\r\nCFG = 17\r\nLanguage = en\r\nUpdate Range = 2\r\n"
                                        "Update Date = 1000\r\nSave Window Position = 1\r\n; \r\n[Window]\r\n"));
    EXPECT_TRUE(file.endsWith("\r\n[Privacy]\r\nClean Recent Files = 0\r\n; \r\n"));
    EXPECT_EQ(SectionBytes(file, "Window"), "[Window]\r\nIsMaximized = 0\r\nWidth = 510\r\nHeight = 260\r\nX = 100\r\nY = 100\r\n; \r\n");
    EXPECT_EQ(SectionBytes(file, "Interface"), "[Interface]\r\nUI Theme = handdrawn\r\nUI Size = 2\r\n; \r\n");
    EXPECT_EQ(SectionBytes(file, "Input"), "[Input]\r\nFormat = png\r\n; \r\n");
    EXPECT_EQ(SectionBytes(file, "Output"), "[Output]\r\nFormat = dds\r\nDDS BPP = 0\r\nDDS Format = 0\r\n"
                                          "DDS Quality = 1\r\nDDS Color Space = 0\r\nDDS Header = 0\r\nMipmap Filter = 0\r\n"
                                          "Mipmap Alpha = 0\r\nAlpha Coverage = 0\r\nNormal Map = 0\r\nMipmap Levels = 0\r\n"
                                          "Mipmap Min Size = 0\r\n; \r\n");
    EXPECT_EQ(SectionBytes(file, "Adjustment"),
              "[Adjustment]\r\nDo Image Color Correction = 0\r\nImage Brightness = 0\r\nImage Contrast = 0\r\n"
              "Image Gamma = 2.200000\r\nImage Invert = 0\r\nDo Image Greyscale = 0\r\nDo Image Threshold = 0\r\n"
              "Image Threshold = 0\r\n; \r\n");
    EXPECT_EQ(SectionBytes(file, "Advanced"),
              "[Advanced]\r\nFilename Mask = %filename%.%ext%\r\nFile Timestamp = 0\r\nCustom Timestamp = 1000\r\n"
              "Out Folders History = 1\r\nOut Folders Number = 5\r\nKeep Subfolders = 1\r\n; \r\n");
    EXPECT_EQ(SectionBytes(file, "File"), "[File]\r\nRecent Out Folders = \r\nRecent Files = \r\n; \r\n");

    // Splitting at LF leaves a CR on each line, which trimmed() removes. Comparing whole lists
    // checks the order of the sections as well as their names.
    QStringList headers;
    for (const QByteArray& line : file.split('\n'))
        if (line.startsWith('[')) headers << QString::fromLatin1(line.trimmed());
    EXPECT_EQ(headers, (QStringList{"[General]", "[Window]", "[Interface]", "[Input]", "[Output]", "[Transform]",
                                    "[Adjustment]", "[Frame]", "[Watermark]", "[Advanced]", "[File]", "[Privacy]"}));
    // Every line ends with CR LF and nothing else breaks a line.
    EXPECT_EQ(file.count('\n'), file.count("\r\n"));
    EXPECT_EQ(file.count('\r'), file.count("\r\n"));
}

TEST(SettingsFile, WindowSectionEmptyWhenPositionNotSaved)
{
    TempDir dir;
    const QByteArray file = SavedDefaults(dir, 0);
    // The header and its closing line stay even when no key is written between them.
    EXPECT_TRUE(file.contains("\r\nSave Window Position = 0\r\n; \r\n[Window]\r\n; \r\n[Interface]\r\n"));
    // The line break ties the key to the start of a line, so a longer key that merely ends in
    // Width does not match.
    EXPECT_FALSE(file.contains("\r\nWidth = "));
}

// Every call starts from a fresh record and rewrites the same config.ini, so one folder can serve
// a whole table of cases and nothing carries over from the case before.
AppSettings LoadText(const TempDir& dir, const QByteArray& text)
{
    AppSettings s;
    s.settingsFilePath = dir.file(QStringLiteral("config.ini"));
    WriteFile(s.settingsFilePath, text);
    EXPECT_TRUE(LoadSettings(s));
    return s;
}

TEST(SettingsFile, OlderLayoutsUpgraded)
{
    // Two upgrades show in these rows. Layout 10 gets .%ext% added to a mask without a lower-case
    // %ext%, and layout 11 does not. Up to 13 a RAW Load As other than 0 moves up by 2, so 3
    // becomes 5, while layout 14 keeps it. A file without CFG counts as 0 and gets both.
    const struct {
        const char* cfg;  // nullptr: no CFG key
        const char* mask;
        const char* rawLoadAs;
        QString expectedMask;
        int32_t expectedRaw;
    } cases[] = {
        {"10", "%filename%", "3", "%filename%.%ext%", 5},
        {"11", "%filename%", "3", "%filename%", 5},
        {"13", "%filename%", "3", "%filename%", 5},
        {"14", "%filename%", "3", "%filename%", 3},
        {"13", "%filename%", "0", "%filename%", 0},
        {"10", "x%ext%y", "1", "x%ext%y", 3},
        {"10", "%filename%.%EXT%", "0", "%filename%.%EXT%.%ext%", 0},
        {nullptr, "%name%", "2", "%name%.%ext%", 4},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mask);
        SCOPED_TRACE(c.cfg ? c.cfg : "no CFG");
        QByteArray text;
        if (c.cfg) text += QByteArray("[General]\r\nCFG = ") + c.cfg + "\r\n";
        text += QByteArray("[Advanced]\r\nFilename Mask = ") + c.mask + "\r\n[Input]\r\nRAW Load As = " + c.rawLoadAs + "\r\n";
        const AppSettings s = LoadText(dir, text);
        // A load upgrades the values but leaves cfg as the file had it; the current number gets
        // into the file with the next save.
        EXPECT_EQ(s.cfg, c.cfg ? QByteArray(c.cfg).toInt() : 0);
        EXPECT_EQ(s.filenameMask, c.expectedMask);
        EXPECT_EQ(s.rawLoadAs, c.expectedRaw);
    }
}

TEST(SettingsFile, CsvDelimiterWords)
{
    // The words match in any letter case but only as a whole, so tabs stays the four letters it
    // is. Text that is no such word is taken literally, even a semicolon.
    const struct {
        const char* stored;
        QString expected;
    } cases[] = {
        {"tab", "\t"}, {"TAB", "\t"}, {"Space", " "}, {"crlf", "\r\n"}, {";", ";"}, {"tabs", "tabs"},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(LoadText(dir, QByteArray("[File]\r\nCsvDelimiter = ") + c.stored + "\r\n").csvDelimiter, c.expected);
    }
    EXPECT_EQ(LoadText(dir, "[File]\r\n").csvDelimiter, ",");
}

TEST(SettingsFile, ValuesAsTheFileHoldsThem)
{
    TempDir dir;
    // The text has no mark, bare LF line ends and lower-case names for the first section and key,
    // all of which a load accepts.
    const AppSettings s = LoadText(dir,
        "[general]\ncfg=14\n"
        "[Window]\nWidth = abc\nWidth = 800\nHeight = 300x\nX = 4294967396\n"
        "[Transform]\nImage Resize Algorithm = 300\nDo Image Resize = 257\n"
        "[Adjustment]\nImage Gamma = oops\n"
        "[Frame]\nSolid Left Color =   ff8000 \t\n"
        "[Watermark]\nText = \xC3\xA9\n");
    EXPECT_EQ(s.cfg, 14);
    // Of two equal keys the first one counts, so the later 800 is not used.
    EXPECT_EQ(s.width, 0);   // present but not a number: 0, not the default
    // Reading a number stops at the first character that is no digit, so 300x gives 300.
    EXPECT_EQ(s.height, 300);
    // 4294967396 is 2^32 + 100, which leaves 100.
    EXPECT_EQ(s.x, 100);     // low 32 bits
    EXPECT_EQ(s.y, 100);     // absent
    // 300 is 256 + 44, and in the same way the 257 below leaves 1.
    EXPECT_EQ(s.imageResizeAlgorithm, 44);  // a byte keeps its low 8 bits
    EXPECT_EQ(s.doImageResize, 1);
    EXPECT_EQ(s.imageGamma, 0.0f);
    // Blanks and tabs around a value are dropped, while the letter case of the digits is kept.
    EXPECT_EQ(s.solidLeftColor, "ff8000");
    // The two bytes C3 and A9 become two characters, and each of those takes two bytes when
    // written as UTF-8.
    EXPECT_EQ(s.text, QString::fromUtf8("\xC3\x83\xC2\xA9"));  // no mark: Latin-1
    EXPECT_EQ(s.keepAspectRatio, 1);
    EXPECT_EQ(s.jpgQuality, 95);
}

TEST(SettingsFile, EmptyFileTakesAbsentDefaults)
{
    TempDir dir;
    const AppSettings s = LoadText(dir, "");
    const AppSettings d = Defaults();
    // An empty file is still a file: it leaves the version at 0, whereas a missing one sets the
    // current version, as the next test shows.
    EXPECT_EQ(s.cfg, 0);
    EXPECT_EQ(s.x, 100);
    EXPECT_EQ(s.y, 100);
    for (const SettingRow& row : SettingsTable()) {
        // Defaults() pins dates at 1000, so they could not match; the check after the loop covers
        // updateDate instead.
        if (row.type == SettingType::Date) continue;  // the current time
        SCOPED_TRACE(row.key);
        EXPECT_EQ(SettingText(s, row), SettingText(d, row));
    }
    EXPECT_GT(s.updateDate, 1000);
}

TEST(SettingsFile, MissingFileResetsForTheWindow)
{
    TempDir dir;
    AppSettings s;
    s.settingsFilePath = dir.file(QStringLiteral("config.ini"));
    // False reports that no file was read, yet the record is filled with usable values all the
    // same.
    EXPECT_FALSE(LoadSettings(s, DesktopSize{1920, 1080}));
    EXPECT_EQ(s.cfg, CurrentLayoutVersion);
    // The window of 510 x 260 is centred on the given desktop, which puts it at 705, 410.
    EXPECT_EQ(s.x, (1920 - 510) / 2);
    EXPECT_EQ(s.y, (1080 - 260) / 2);
    EXPECT_EQ(s.keepAspectRatio, 1);
    EXPECT_EQ(s.filenameMask, "%filename%.%ext%");
    EXPECT_EQ(s.csvDelimiter, ",");
    // Loading must not create the file; that is left to a save.
    EXPECT_TRUE(FilesIn(dir.path()).isEmpty());
}

// config.ini is found, not named: only a regular file at the name itself is
// read. A FIFO (with no writer a plain open waits for ever) or a link there is
// no file: the window starts from the defaults as without one, and its save
// puts a regular file in that place, never writing into what stood there.
TEST(SettingsFile, OnlyARegularFileAtTheNameIsRead)
{
    // What counts is where the name leads. A link to a regular file is followed and read, while a
    // FIFO, direct or behind a link, is treated as a missing file.
    enum class At { Fifo, LinkToFile, LinkToFifo };
    for (const At at : {At::Fifo, At::LinkToFile, At::LinkToFifo}) {
        SCOPED_TRACE(static_cast<int>(at));
        TempDir dir;
        AppSettings s;
        s.settingsFilePath = dir.file(QStringLiteral("config.ini"));
        const QByteArray name = QFile::encodeName(s.settingsFilePath);
        const QString other = dir.file(QStringLiteral("other"));
        const QByteArray otherText = "[Advanced]\r\nFilename Mask = %name%.linked\r\n";
        if (at == At::LinkToFile) WriteFile(other, otherText);
        if (at == At::LinkToFifo) {
            ASSERT_EQ(::mkfifo(QFile::encodeName(other).constData(), 0600), 0);
        }
        if (at == At::Fifo) {
            ASSERT_EQ(::mkfifo(name.constData(), 0600), 0);
        } else {
            ASSERT_EQ(::symlink(QFile::encodeName(other).constData(), name.constData()), 0);
        }

        // The limit has to be in place before the load, the first step that could block on the
        // FIFO.
        quorvel::test::TimeLimit limit(20);
        if (at == At::LinkToFile) {
            // A link to a regular file is read (dotfile managers keep config.ini so).
            EXPECT_TRUE(LoadSettings(s, DesktopSize{1920, 1080}));
            // The linked file has no CFG and its mask lacks %ext%, so the upgrade for old layouts
            // adds the ending. That also proves the text came through the link.
            EXPECT_EQ(s.filenameMask, "%name%.linked.%ext%");
        } else {
            EXPECT_FALSE(LoadSettings(s, DesktopSize{1920, 1080}));
            EXPECT_EQ(s.filenameMask, "%filename%.%ext%");
            EXPECT_EQ(s.x, (1920 - 510) / 2);
        }

        s.uiSize = 4;
        ASSERT_TRUE(SaveSettings(s));
        struct stat info {};
        // lstat looks at the name itself; stat would follow a link that was still there and report
        // its target.
        ASSERT_EQ(::lstat(name.constData(), &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode));
        if (at == At::LinkToFile) {
            EXPECT_EQ(ReadFile(other), otherText);
        }
        if (at == At::LinkToFifo) {
            ASSERT_EQ(::lstat(QFile::encodeName(other).constData(), &info), 0);
            EXPECT_TRUE(S_ISFIFO(info.st_mode));
        }
        AppSettings back;
        back.settingsFilePath = s.settingsFilePath;
        ASSERT_TRUE(LoadSettings(back));
        EXPECT_EQ(back.uiSize, 4);
    }
}

// Lets a test make every file write past `bytes` fail, as a full disk would.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        // Writing past the limit raises SIGXFSZ, which ends the process by default. With the
        // signal ignored, the write fails with an error the save can report, so this must come
        // before the limit is set.
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit limit = previous_;
        // Only the soft limit is lowered. The hard one stays, so the destructor can raise the soft
        // limit again without privileges.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        // The limit goes back first, so there is no moment when it is low and the signal can end
        // the process. Both settings belong to the whole process, so an object of this class
        // should live only around the save under test.
        setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousHandler_);
    }

private:
    rlimit previous_{};
    void (*previousHandler_)(int) = nullptr;
};

TEST(SettingsFile, FailedSaveKeepsTheOldFile)
{
    TempDir dir;
    AppSettings s = Defaults();
    s.settingsFilePath = dir.file(QStringLiteral("config.ini"));
    const QByteArray old("[General]\nCFG = 12\nLanguage = en\n");
    WriteFile(s.settingsFilePath, old);

    {
        const FileSizeLimit limit(64);  // the new file is far longer
        EXPECT_FALSE(SaveSettings(s));
    }
    // The comparison runs after the limit is lifted. An unchanged file means the save did not
    // truncate or write into it before the new text was complete.
    EXPECT_EQ(ReadFile(s.settingsFilePath), old);
    EXPECT_EQ(FilesIn(dir.path()), QStringList{QStringLiteral("config.ini")});

    // Where no file can be created at all, nothing appears either.
    WriteFile(dir.file(QStringLiteral("plain")), "x");
    AppSettings inside = s;
    // A regular file stands where the path needs a folder, so nothing can be created below it; the
    // second path names a folder that does not exist.
    inside.settingsFilePath = dir.file(QStringLiteral("plain/config.ini"));
    EXPECT_FALSE(SaveSettings(inside));
    AppSettings nowhere = s;
    nowhere.settingsFilePath = dir.file(QStringLiteral("gone/config.ini"));
    EXPECT_FALSE(SaveSettings(nowhere));
    EXPECT_EQ(FilesIn(dir.path()), (QStringList{QStringLiteral("config.ini"), QStringLiteral("plain")}));
    EXPECT_EQ(ReadFile(dir.file(QStringLiteral("plain"))), "x");

    // The same save goes through once the disk has room, and keeps the file's mode.
    QFile::setPermissions(s.settingsFilePath, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
    EXPECT_TRUE(SaveSettings(s));
    EXPECT_TRUE(ReadFile(s.settingsFilePath).startsWith(Bom() + "\r\n[General]\r\nCFG = 17\r\n"));
    struct stat info {};
    ASSERT_EQ(stat(QFile::encodeName(s.settingsFilePath).constData(), &info), 0);
    // The mask drops the file type bits and leaves the permissions: read and write for the owner,
    // read for the group, as set before the save.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(FilesIn(dir.path()), (QStringList{QStringLiteral("config.ini"), QStringLiteral("plain")}));
}

// A link at the settings file's name is replaced by the save, never written
// through: a FIFO (standing in for a device) or a file it points to stays as it was.
TEST(SettingsFile, SaveReplacesALinkNeverItsTarget)
{
    // Nothing makes a dangling link: symlink does not need its target to exist, and a save that
    // wrote through the link would create that target.
    enum class Target { Fifo, File, Nothing };
    for (const Target target : {Target::Fifo, Target::File, Target::Nothing}) {
        SCOPED_TRACE(static_cast<int>(target));
        TempDir dir;
        const QString pointed = dir.file(QStringLiteral("target"));
        const QByteArray pointedPath = QFile::encodeName(pointed);
        if (target == Target::Fifo) {
            ASSERT_EQ(::mkfifo(pointedPath.constData(), 0600), 0);
        }
        if (target == Target::File) WriteFile(pointed, "other");
        AppSettings s = Defaults();
        s.settingsFilePath = dir.file(QStringLiteral("config.ini"));
        s.uiSize = 4;
        ASSERT_EQ(::symlink(pointedPath.constData(), QFile::encodeName(s.settingsFilePath).constData()), 0);

        EXPECT_TRUE(SaveSettings(s));
        struct stat info {};
        ASSERT_EQ(::lstat(QFile::encodeName(s.settingsFilePath).constData(), &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode));
        // This reuses info, so the check of the settings file itself has to come first.
        const int pointedState = ::lstat(pointedPath.constData(), &info);
        if (target == Target::Nothing) {
            // The target still does not exist, which shows that the save did not follow the link.
            EXPECT_NE(pointedState, 0);
        } else {
            ASSERT_EQ(pointedState, 0);
            EXPECT_EQ(target == Target::Fifo ? S_ISFIFO(info.st_mode) : S_ISREG(info.st_mode), true);
            if (target == Target::File) {
                EXPECT_EQ(ReadFile(pointed), "other");
            }
        }
        // The defaults hold a uiSize of 2, so the 4 expected below can only come from the saved
        // file.
        AppSettings back = Defaults();
        back.settingsFilePath = s.settingsFilePath;
        EXPECT_TRUE(LoadSettings(back));
        EXPECT_EQ(back.uiSize, 4);
        // No temporary file is left behind.
        EXPECT_EQ(FilesIn(dir.path()).filter(QStringLiteral(".config")), QStringList());
    }
}

// Each byte that was no UTF-8 comes back as three: 22 MiB of them once saved
// as 69 MB, which the next start refused whole, dropping every setting.
TEST(SettingsFile, SaveNeverWritesAFileTheReaderRefuses)
{
    TempDir dir;
    const QString path = dir.file(QStringLiteral("config.ini"));
    // 22 MiB is 23068672 bytes. Each FF loads as the replacement character U+FFFD, which takes
    // three bytes in UTF-8, so saving them all would need 69206016 bytes.
    const qsizetype invalid = qsizetype{22} << 20;
    WriteFile(path, Bom() + "\r\n[Interface]\r\nUI Size = 4\r\n[Watermark]\r\nText = " + QByteArray(invalid, '\xFF') +
                        "\r\nFont = Mono\r\n[Advanced]\r\nFilename Mask = %name%.%ext%\r\n");
    AppSettings s;
    s.settingsFilePath = path;
    ASSERT_TRUE(LoadSettings(s));
    // One character for each invalid byte: the load itself cuts nothing, so any shortening seen
    // later comes from the save.
    ASSERT_EQ(s.text.size(), invalid);
    ASSERT_TRUE(SaveSettings(s));
    EXPECT_LE(static_cast<uint64_t>(QFileInfo(path).size()), PreferencesFile::MaxFileBytes);

    AppSettings back;
    back.settingsFilePath = path;
    ASSERT_TRUE(LoadSettings(back));
    EXPECT_EQ(back.uiSize, 4);
    // Font follows the long value in the same section, so its return shows that only that value
    // was cut and not the rest of the file.
    EXPECT_EQ(back.font, QStringLiteral("Mono"));
    // The file has no CFG, but this mask already contains %ext%, so the upgrade leaves it alone.
    EXPECT_EQ(back.filenameMask, QStringLiteral("%name%.%ext%"));
    // The long value is cut at a whole character, and nothing more than needed.
    EXPECT_GT(back.text.size(), invalid * 9 / 10);
    // What remains must be an unbroken beginning of the old value, with nothing added or changed
    // at the cut.
    EXPECT_TRUE(s.text.startsWith(back.text));
    // Saved again, it stays as it is.
    const QByteArray once = ReadFile(path);
    // A value cut once already fits, so a second save must not shorten it further; otherwise it
    // would shrink with every run.
    ASSERT_TRUE(SaveSettings(back));
    EXPECT_EQ(ReadFile(path), once);
}

}  // namespace
