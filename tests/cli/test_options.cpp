/*
 * Checks command line handling from the bottom up: the option table, the conversion of single
 * values, the splitting of parameters, and then whole argument lists. The list tests mostly go
 * through Parse, which starts from reset settings, cleans the raw arguments and lets ParseOptions
 * write settings, job and state. Results are read back from those three places: option values from
 * the settings, input, output and run mode from the job, errors and flags such as pause or quiet
 * from the state. WindowOnlyStart is tested apart from that path because it takes raw bytes, and
 * the help and banner texts are compared line by line.
 */
#include "cli/command_line.h"
#include "cli/option_table.h"
#include "engine/format_table.h"
#include "settings/app_settings.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSet>

#include <cmath>
#include <limits>

using namespace quorvel;

namespace {

// The three objects ParseOptions writes to, kept together so that one call yields everything a
// test may want to look at.
struct Parsed {
    AppSettings s;
    ConversionJob job;
    ParseState state;
};

// The reset has to come before ParseOptions, since options overwrite single settings and leave the
// others as they were. The result is returned by value, so no case sees what an earlier one has
// set.
Parsed Parse(const QStringList& raw)
{
    Parsed p;
    ResetSettings(p.s, true);
    ParseOptions(CleanParameters(raw), p.s, p.job, p.state);
    return p;
}

}  // namespace

TEST(OptionTable, NamesAreUniqueAndEverySettingExists)
{
    QSet<QString> seen;
    for (const OptionRow& row : OptionTable()) {
        const QString name = QString::fromLatin1(row.name);
        EXPECT_EQ(name, name.toUpper());
        // The same name may exist once per scope at most.
        const QString id = name + QString::number(static_cast<int>(row.scope));
        // The id is the name followed by the number of its scope, so a name listed in two scopes
        // gives two different ids and passes. A repeat within one scope fails.
        EXPECT_FALSE(seen.contains(id)) << row.name;
        seen.insert(id);
        // A row may have no key of its own. Where one is given, FindSetting must know it under
        // exactly this group and key.
        if (row.key) {
            EXPECT_NE(FindSetting(QLatin1String(row.group), QLatin1String(row.key)), nullptr) << row.name;
        }
        // The second setting of a row carries its own group, which need not be the group of the
        // first.
        if (row.alsoKey) {
            EXPECT_NE(FindSetting(QLatin1String(row.alsoGroup), QLatin1String(row.alsoKey)), nullptr) << row.name;
        }
        if (row.kind == OptionKind::Keyword) {
            // Zero is a valid table index; a negative one fails.
            EXPECT_GE(row.keywordTable, 0) << row.name;
        }
    }
    // Every per-format BPP option sets its own format's key.
    for (const OptionRow& row : OptionTable()) {
        const QString name = QString::fromLatin1(row.name);
        if (!name.endsWith(QLatin1String("-BPP"))) continue;
        // The six characters taken off are the two leading dashes and the ending "-BPP". For
        // "--JPG-BPP", nine characters long, mid(2, 3) gives "JPG" and the expected key is "JPG
        // BPP".
        EXPECT_EQ(QString::fromLatin1(row.key), name.mid(2, name.size() - 6) + QStringLiteral(" BPP"));
    }
}

TEST(OptionValues, IntegerConversions)
{
    struct Case { const char* text; int32_t value; };
    const Case cases[] = {
        {"100", 100},        {"  -50", -50},     {"+7x", 7},         {"abc", 0},
        {"", 0},             {"$FF", 255},       {"$ff", 255},       {"%101", 5},
        {"-$10", -16},       {"%102", 2},        {"4294967297", 1},  {"\t12", 12},
        {"2147483648", INT32_MIN},
    };
    // Blanks and one sign are skipped, "$" starts hexadecimal and "%" binary digits, and reading
    // stops at the first character that does not fit. So "%102" reads binary 10 and gives 2.
    // 4294967297 is 2^32 + 1, of which the low 32 bits are 1.
    for (const Case& c : cases) EXPECT_EQ(ParseOptionInteger(QLatin1String(c.text)), c.value) << c.text;
    // Wraps like 64-bit arithmetic, then keeps the low 32 bits.
    const uint64_t wrapped = 99999999999999999ULL * 1000ULL + 999ULL;
    // The number in the text is too large for a 64-bit literal, so it is built by appending three
    // nines through multiplication. Unsigned overflow is defined to wrap, which makes the expected
    // value reliable.
    EXPECT_EQ(ParseOptionInteger(QStringLiteral("99999999999999999999")),
              static_cast<int32_t>(static_cast<uint32_t>(wrapped & 0xFFFFFFFFu)));
}

TEST(OptionValues, RealConversions)
{
    EXPECT_FLOAT_EQ(ParseOptionReal(QStringLiteral("2.2")), 2.2f);
    // The exponent belongs to the number, the trailing letter does not: -1.5 times 10 is -15.
    EXPECT_FLOAT_EQ(ParseOptionReal(QStringLiteral(" -1.5e1x")), -15.0f);
    EXPECT_FLOAT_EQ(ParseOptionReal(QStringLiteral("+.5")), 0.5f);
    EXPECT_FLOAT_EQ(ParseOptionReal(QStringLiteral("abc")), 0.0f);
    // A comma is no decimal separator; it ends the number after the 1.
    EXPECT_FLOAT_EQ(ParseOptionReal(QStringLiteral("1,5")), 1.0f);
    // Compared exactly, because EXPECT_FLOAT_EQ would also accept the largest finite float as
    // close enough to infinity.
    EXPECT_EQ(ParseOptionReal(QStringLiteral("+infinity")), std::numeric_limits<float>::infinity());
    EXPECT_EQ(ParseOptionReal(QStringLiteral("-INFINITY")), -std::numeric_limits<float>::infinity());
    // NaN is unequal even to itself, so no equality check could pass here.
    EXPECT_TRUE(std::isnan(ParseOptionReal(QStringLiteral("nan"))));
}

TEST(OptionParsing, NamesAndValuesOfParameters)
{
    EXPECT_EQ(OptionName(QStringLiteral("--Width=100")), QStringLiteral("--WIDTH"));
    // The cut is at the first equals sign; later ones belong to the value.
    EXPECT_EQ(OptionValue(QStringLiteral("--Width=100=2")), QStringLiteral("100=2"));
    // A parameter with a single dash is not split, so the whole text in capitals becomes its name
    // and does not match -I.
    EXPECT_EQ(OptionName(QStringLiteral("-i=x")), QStringLiteral("-I=X"));
    EXPECT_EQ(OptionName(QStringLiteral("foo")), QString());
    // Without an equals sign the whole parameter comes back, not an empty text.
    EXPECT_EQ(OptionValue(QStringLiteral("-o")), QStringLiteral("-o"));
    // Quotes and outer blanks go, the blank inside the name stays.
    EXPECT_EQ(CleanParameters({QStringLiteral(" \"a b\".png  ")}), QStringList{QStringLiteral("a b.png")});
}

TEST(OptionParsing, RefusedValuesStopTheLoop)
{
    const QStringList refused[] = {
        {QStringLiteral("-i")},
        {QStringLiteral("-i"), QStringLiteral("-o"), QStringLiteral("x")},
        {QStringLiteral("--input")},
        {QStringLiteral("--input=")},
        {QStringLiteral("--input=-a.png")},
        {QStringLiteral("--brightness=--50")},
        {QStringLiteral("--width"), QStringLiteral("100")},
        {QStringLiteral("--profile=")},
        {QStringLiteral("-o"), QStringLiteral("-p")},
    };
    // The lists cover a value that is missing, empty or begins with a dash, a number with two
    // signs, and a long option whose value stands in the next argument instead of after an equals
    // sign.
    for (const QStringList& args : refused) {
        const Parsed p = Parse(args);
        EXPECT_EQ(p.state.error, QStringLiteral("Incorrect number of parameters")) << args.join(u' ').toStdString();
    }
    // The loop stops at the refused option: a later pause is never seen.
    EXPECT_FALSE(Parse({QStringLiteral("-o"), QStringLiteral("-p")}).state.pause);
    // In this order -p is handled before -o is refused, and what it set stays in the state despite
    // the error.
    EXPECT_TRUE(Parse({QStringLiteral("-p"), QStringLiteral("-o")}).state.pause);
}

TEST(OptionParsing, SettingsAndSideSettings)
{
    const Parsed p = Parse({QStringLiteral("-i"), QStringLiteral("a.png"), QStringLiteral("--brightness=-50"),
                            QStringLiteral("--Width=abc"), QStringLiteral("--dds-load-as=bgra"),
                            QStringLiteral("--tiff-frame-loading=xyz"), QStringLiteral("--rotation=45"),
                            QStringLiteral("--wm-image=logo.png"), QStringLiteral("--no-subfolders"),
                            QStringLiteral("--gamma=2.5"), QStringLiteral("--jpg-bpp=24"),
                            QStringLiteral("--wm-image-rotation=30"), QStringLiteral("--threshold=$80"),
                            QStringLiteral("--resize-algorithm= Lanczos "), QStringLiteral("-v")});
    // An unreadable number or an unknown keyword is no error: "abc" and "xyz" both end up as 0 and
    // the options after them still count.
    EXPECT_TRUE(p.state.error.isEmpty());
    EXPECT_EQ(p.job.consoleRun, 1);
    EXPECT_EQ(p.job.inputArgument, QStringLiteral("a.png"));
    EXPECT_EQ(p.s.imageBrightness, -50);
    EXPECT_EQ(p.s.doImageColorCorrection, 1);
    EXPECT_EQ(p.s.imageWidth, 0);
    // The resize switch goes on although the width was read as 0, so it does not depend on the
    // value.
    EXPECT_EQ(p.s.doImageResize, 1);
    EXPECT_EQ(p.s.ddsLoadAs, 1);
    EXPECT_EQ(p.s.tiffFrameLoading, 0);
    EXPECT_EQ(p.s.imageRotation, 45);
    EXPECT_EQ(p.s.doImageRotation, 1);
    // Differs from the 45 of --rotation, so a mix-up of the two rotation options would show.
    EXPECT_EQ(p.s.wmImageRotation, 30);
    EXPECT_EQ(p.s.image, QStringLiteral("logo.png"));
    // This setting is more than an on/off switch: 2 is expected here, not 1.
    EXPECT_EQ(p.s.doWatermark, 2);
    EXPECT_EQ(p.s.keepSubfolders, 0);
    EXPECT_FLOAT_EQ(p.s.imageGamma, 2.5f);
    EXPECT_EQ(p.s.jpgBpp, 24);
    // Hexadecimal 80 is 8 times 16, thus 128.
    EXPECT_EQ(p.s.imageThreshold, 128);
    EXPECT_EQ(p.s.doImageThreshold, 1);
    // The keyword matches despite its capital letter and the blanks around it.
    EXPECT_EQ(p.s.imageResizeAlgorithm, 5);
}

TEST(OptionParsing, RunOptionsAndOrder)
{
    const Parsed p = Parse({QStringLiteral("--output=/out"), QStringLiteral("-c"), QStringLiteral("dds"),
                            QStringLiteral("-d"), QStringLiteral("-q"), QStringLiteral("--width=10"),
                            QStringLiteral("--width=20"), QStringLiteral("--wm-solid-opacity=50"),
                            QStringLiteral("--fr-solid-opacity=60"), QStringLiteral("--unknown=1"), QStringLiteral("foo")});
    // The unknown option and the bare name are passed over without an error.
    EXPECT_TRUE(p.state.error.isEmpty());
    EXPECT_EQ(p.job.consoleRun, 0);  // no input: the window would open
    EXPECT_EQ(p.job.outputFolder, QStringLiteral("/out"));
    EXPECT_EQ(p.job.outputFormat, QStringLiteral("dds"));
    EXPECT_EQ(p.job.runMode, QStringLiteral("DEBUG"));
    EXPECT_TRUE(p.state.quiet);
    EXPECT_EQ(p.s.imageWidth, 20);
    EXPECT_EQ(p.s.solidOpacity, 60);  // the profile-only key is ignored on the command line
}

TEST(OptionParsing, WindowTakesTheFileAfterIt)
{
    struct Case {
        QStringList args;
        const char* file;
        bool console;
    };
    const Case cases[] = {
        {{"--window", "/art/a b.png"}, "/art/a b.png", false},
        {{"--WINDOW", "rel.png", "-d"}, "rel.png", false},
        {{"--window"}, "", false},
        {{"--window", "-d"}, "", false},  // an option is no file name
        {{"--window", ""}, "", false},
        {{"--window", "/a.png", "-i", "/b.png"}, "/a.png", true},  // -i still makes it a console run
        {{"/a.png"}, "", false},  // a bare name alone names nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const Parsed p = Parse(c.args);
        // A missing file after --window is accepted, unlike a missing value after -i.
        EXPECT_TRUE(p.state.error.isEmpty());
        EXPECT_EQ(p.state.windowFile, QString::fromUtf8(c.file));
        EXPECT_EQ(p.job.consoleRun, c.console ? 1 : 0);
    }
    // The -d that was not taken as a file name is still read as an option of its own.
    EXPECT_EQ(Parse({QStringLiteral("--window"), QStringLiteral("-d")}).job.runMode, QStringLiteral("DEBUG"));
}

// What a start hands to a window already open: only a start that opens the
// window and nothing else, its file as an absolute name in bytes.
TEST(OptionParsing, AWindowOnlyStartNamesItsFileAbsolutely)
{
    // Relative names are expected below this folder, in the same byte encoding.
    const QByteArray here = QFile::encodeName(QDir::currentPath());
    const QByteArray oldHome = qgetenv("HOME");
    // A fixed home makes the result of "~" predictable. The environment belongs to the whole
    // process, so the old value is put back at the end.
    qputenv("HOME", "/home/artist");
    struct Case {
        QList<QByteArray> args;
        bool windowOnly;
        QByteArray file;
    };
    const Case cases[] = {
        {{}, true, ""},
        {{"--window"}, true, ""},
        {{"--Window", ""}, true, ""},
        {{"--window", "/art/a b.png"}, true, "/art/a b.png"},
        {{"--window", "\"/art/q.png\" "}, true, "/art/q.png"},  // cleaned as every parameter is
        {{"--window", "sub/r.png"}, true, here + "/sub/r.png"},
        {{"--window", "~/s.png"}, true, "/home/artist/s.png"},
        {{"--window", "file:///art/%C3%A9t%C3%A9.png"}, true, "/art/\xc3\xa9t\xc3\xa9.png"},
        {{"--window", "/art/caf\xc3\xa9.png"}, true, "/art/caf\xc3\xa9.png"},
        // No UTF-8: the bytes as they came, below the current folder.
        {{"--window", "/art/\xff.png"}, true, "/art/\xff.png"},
        {{"--window", "\xfe.png"}, true, here + "/\xfe.png"},
        {{"--window", "-d"}, false, ""},
        {{"--window", "/a.png", "-d"}, false, ""},
        {{"-i", "/a.png"}, false, ""},
        {{"/a.png"}, false, ""},
        {{"-v"}, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        // Starts out filled, so the check shows that the name is also emptied when the answer is
        // false.
        QByteArray file = "left over";
        EXPECT_EQ(WindowOnlyStart(c.args, file), c.windowOnly);
        EXPECT_EQ(file, c.file);
    }
    qputenv("HOME", oldHome);
}

TEST(OptionParsing, EveryParameterIsAddressedBeyond128)
{
    QStringList args;
    for (int i = 0; i < 200; ++i) args << QStringLiteral("--width=%1").arg(i + 1);
    args << QStringLiteral("--height=777");
    const Parsed p = Parse(args);
    // The widths run from 1 to 200 and the last one wins; the height behind them is argument
    // number 201.
    EXPECT_EQ(p.s.imageWidth, 200);
    EXPECT_EQ(p.s.imageHeight, 777);
}

TEST(OptionParsing, MissingProfileIsAnError)
{
    const Parsed p = Parse({QStringLiteral("--profile=/no/such/profile.ini")});
    EXPECT_EQ(p.state.error, QStringLiteral("Invalid profile file"));
}

TEST(HelpText, FillsProgramNameAndFormat)
{
    const QStringList lines = HelpLines(QStringLiteral("quorvel"));
    // Stops the test on a wrong count, as the indexes below go up to 35.
    ASSERT_EQ(lines.size(), 36);
    EXPECT_EQ(lines[0], QStringLiteral(" "));
    EXPECT_EQ(lines[1], QStringLiteral("Usage: quorvel -i <filename> [options]"));
    EXPECT_EQ(lines[4], QStringLiteral("  quorvel -i c:\\tmp\\example.png"));
    EXPECT_EQ(lines[13], QStringLiteral("  -c STR, --conversion=STR  Set output extension, STR = (jpg | bmp | ...)"));
    EXPECT_EQ(lines[35], QStringLiteral("  -v, --version             Display version information and exit"));
    // A percent sign left over would mean a placeholder that was not filled.
    for (const QString& line : lines) EXPECT_FALSE(line.contains(u'%')) << line.toStdString();
}

TEST(Banner, FourLinesWithThePlainNotice)
{
    const QStringList lines = BannerLines();
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], QStringLiteral("Tavrolin PNG to DDS 2.5"));
    EXPECT_TRUE(lines[1].startsWith(QLatin1String("(c) ")));
    EXPECT_EQ(lines[3], QStringLiteral(" "));
}
