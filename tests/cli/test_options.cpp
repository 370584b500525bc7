/*
 * Checks how a command line becomes settings, a conversion job and a parse state, and which rules
 * the option table keeps. Most parsing tests go through one helper that resets the settings,
 * cleans the parameters and runs the option loop, so each sees just what its own arguments
 * changed. The number readers, the window-only start and the help and banner texts are called
 * directly. Two families of options recur: older ones make what they can of a bad value, newer
 * ones stop the loop with an error. Tests that walk the table cover new rows without a new case.
 */
#include "cli/command_line.h"
#include "cli/option_table.h"
#include "engine/host/format_table.h"
#include "settings/app_settings.h"
#include "settings/keywords.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSet>

#include <cmath>
#include <limits>
#include <optional>

using namespace quorvel;

namespace {

// Everything one run of the option loop writes to, returned together so that a test can look at a
// single field of a temporary.
struct Parsed {
    AppSettings s;
    ConversionJob job;
    ParseState state;
};

Parsed Parse(const QStringList& raw)
{
    Parsed p;
    // The reset comes before the parsing, as the options write on top of these values; the other
    // way round it would wipe them out.
    ResetSettings(p.s, true);
    // Quotes and outer blanks are removed before the loop sees a parameter, so the cases here go
    // through the same cleaning as WindowOnlyStart's.
    ParseOptions(CleanParameters(raw), p.s, p.job, p.state);
    return p;
}

}  // namespace

// The table refers to settings by group and key text, which the compiler cannot check. A misspelt
// key would otherwise show up only when somebody used that option.
TEST(OptionTable, NamesAreUniqueAndEverySettingExists)
{
    QSet<QString> seen;
    for (const OptionRow& row : OptionTable()) {
        const QString name = QString::fromLatin1(row.name);
        // OptionName returns capitals, so a row written with a small letter would not equal any
        // name it gives.
        EXPECT_EQ(name, name.toUpper());
        // The same name may exist once per scope at most.
        const QString id = name + QString::number(static_cast<int>(row.scope));
        // The number of the scope is part of the id, so one name may serve two scopes, but twice
        // in the same scope is a duplicate.
        EXPECT_FALSE(seen.contains(id)) << row.name;
        seen.insert(id);
        // A row may have no key at all, and then there is no setting to look up.
        if (row.key) {
            EXPECT_NE(FindSetting(QLatin1String(row.group), QLatin1String(row.key)), nullptr) << row.name;
        }
        // The second setting is optional in the same way, and has to exist when it is named.
        if (row.alsoKey) {
            EXPECT_NE(FindSetting(QLatin1String(row.alsoGroup), QLatin1String(row.alsoKey)), nullptr) << row.name;
        }
        // A negative table number would leave a keyword option without any words to compare with.
        if (row.kind == OptionKind::Keyword) {
            EXPECT_GE(row.keywordTable, 0) << row.name;
        }
    }
    // Every per-format BPP option sets its own format's key.
    for (const OptionRow& row : OptionTable()) {
        const QString name = QString::fromLatin1(row.name);
        if (!name.endsWith(QLatin1String("-BPP"))) continue;
        // The name loses its two dashes and the four characters of "-BPP": "--DDS-BPP" has 9
        // characters, so 3 are taken from position 2, which gives the key "DDS BPP". This catches
        // a row copied from another format with its old key.
        EXPECT_EQ(QString::fromLatin1(row.key), name.mid(2, name.size() - 6) + QStringLiteral(" BPP"));
    }
}

TEST(OptionValues, IntegerConversions)
{
    // The second column is the ordinary reading, the third the one that demands a whole number. An
    // empty optional means refused, which is different from a value of 0.
    struct Case { const char* text; std::optional<int32_t> value; std::optional<int32_t> whole; };
    const std::optional<int32_t> refused;
    // The ordinary reading stops at the first character that does not fit: "+7x" is 7, "1e9" is 1,
    // and "%102" is binary 10, so 2. With no digits at all it gives 0. The whole reading refuses
    // all of these but still allows blanks around the number. "$FFFFFFFF" is 4294967295 and is
    // refused, not taken as -1.
    const Case cases[] = {
        {"100", 100, 100},        {"  -50", -50, -50},      {"+7x", 7, refused},       {"abc", 0, refused},
        {"", 0, refused},         {"$FF", 255, 255},        {"$ff", 255, 255},         {"%101", 5, 5},
        {"-$10", -16, -16},       {"%102", 2, refused},     {"\t12", 12, 12},          {"1e9", 1, refused},
        {"12 ", 12, 12},          {"-", 0, refused},        {"$", 0, refused},
        {"2147483647", INT32_MAX, INT32_MAX},               {"-2147483648", INT32_MIN, INT32_MIN},
        // Beyond 32 bits nothing is kept: the low bits of 4294967297 would be 1.
        {"2147483648", refused, refused},                   {"-2147483649", refused, refused},
        {"4294967297", refused, refused},                   {"4294967298x", refused, refused},
        {"$FFFFFFFF", refused, refused},                    {"99999999999999999999", refused, refused},
        {"-18446744073709551617", refused, refused},
    };
    for (const Case& c : cases) {
        // Both readings are checked on the same text, so a change to one that leaks into the other
        // is noticed.
        EXPECT_EQ(ParseOptionInteger(QLatin1String(c.text)), c.value) << c.text;
        EXPECT_EQ(ParseOptionInteger(QLatin1String(c.text), true), c.whole) << c.text << " (whole)";
    }
}

TEST(OptionValues, RealConversions)
{
    EXPECT_FLOAT_EQ(ParseOptionReal(QStringLiteral("2.2")), 2.2f);
    // A leading blank, a sign and an exponent are read, and the x after them ends the number: -1.5
    // times 10 is -15.
    EXPECT_FLOAT_EQ(ParseOptionReal(QStringLiteral(" -1.5e1x")), -15.0f);
    EXPECT_FLOAT_EQ(ParseOptionReal(QStringLiteral("+.5")), 0.5f);
    EXPECT_FLOAT_EQ(ParseOptionReal(QStringLiteral("abc")), 0.0f);
    // A comma ends the number as any other stray character does, so the result is 1 and not 1.5.
    EXPECT_FLOAT_EQ(ParseOptionReal(QStringLiteral("1,5")), 1.0f);
    EXPECT_EQ(ParseOptionReal(QStringLiteral("+infinity")), std::numeric_limits<float>::infinity());
    EXPECT_EQ(ParseOptionReal(QStringLiteral("-INFINITY")), -std::numeric_limits<float>::infinity());
    EXPECT_TRUE(std::isnan(ParseOptionReal(QStringLiteral("nan"))));
}

TEST(OptionParsing, NamesAndValuesOfParameters)
{
    EXPECT_EQ(OptionName(QStringLiteral("--Width=100")), QStringLiteral("--WIDTH"));
    // The split is at the first "=", so a value may contain more of them.
    EXPECT_EQ(OptionValue(QStringLiteral("--Width=100=2")), QStringLiteral("100=2"));
    // Only a parameter with two dashes is split at "=". With a single dash the whole text is the
    // name.
    EXPECT_EQ(OptionName(QStringLiteral("-i=x")), QStringLiteral("-I=X"));
    EXPECT_EQ(OptionName(QStringLiteral("foo")), QString());
    // Without an "=" the value is the parameter itself, which is how a short option hands back its
    // own text.
    EXPECT_EQ(OptionValue(QStringLiteral("-o")), QStringLiteral("-o"));
    // Quotes are taken out wherever they stand, not just at the ends, and the blanks inside them
    // are kept.
    EXPECT_EQ(CleanParameters({QStringLiteral(" \"a b\".png  ")}), QStringList{QStringLiteral("a b.png")});
}

// Short options take the next argument as their value, long ones need "=". A value that looks like
// another option is refused, as with "-i" followed by "-o", and so is "--width" with 100 as a
// separate argument. A single minus before a number is fine elsewhere in these tests, but "--50"
// is not.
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
    for (const QStringList& args : refused) {
        const Parsed p = Parse(args);
        EXPECT_EQ(p.state.error, QStringLiteral("Incorrect number of parameters")) << args.join(u' ').toStdString();
    }
    // The loop stops at the refused option: a later pause is never seen.
    EXPECT_FALSE(Parse({QStringLiteral("-o"), QStringLiteral("-p")}).state.pause);
    // The same two options the other way round: what came before the refused one has already taken
    // effect.
    EXPECT_TRUE(Parse({QStringLiteral("-p"), QStringLiteral("-o")}).state.pause);
}

// A number no setting holds is refused with the option's own error where it
// has one, else with a line naming the option; nothing wraps.
TEST(OptionParsing, NumbersBeyondThirtyTwoBitsAreRefused)
{
    // The closing part of the error for options that have no message of their own.
    const char* const anyNumber = "(a whole number from -2147483648 to 2147483647)";
    struct Case { QStringList args; QString error; };
    // Most of these numbers would look harmless after losing their upper bits: 4294967346 is 2^32
    // + 50 and would become a brightness of 50, and 4294967386 would become a rotation of 90. In
    // the first case both sizes are bad and the width is reported, since the loop ends at the
    // first refusal.
    const Case cases[] = {
        {{"--width=4294967297", "--height=4294967298"}, "Invalid width value"},
        {{"--width=4", "--height=4294967298"}, "Invalid height value"},
        {{"--brightness=4294967346"}, "Invalid brightness value"},
        {{"--contrast=-4294967296"}, "Invalid contrast value"},
        {{"--dds-bpp=4294967328"}, "Invalid dds-bpp value"},
        {{"--rotation=4294967386"}, QStringLiteral("Invalid --rotation value '4294967386' ") + anyNumber},
        {{"--file-timestamp-custom=99999999999"}, QStringLiteral("Invalid --file-timestamp-custom value '99999999999' ") + anyNumber},
        {{"--mipmap-levels=4294967297"}, QStringLiteral("Invalid --mipmap-levels value '4294967297' ") + anyNumber},
        {{"--alpha-coverage=4294967424"}, QStringLiteral("Invalid --alpha-coverage value '4294967424' ") + anyNumber},
        // Our own numbers are whole numbers or nothing: 1e9 is no 1.
        {{"--mipmap-min-size=1e9"}, QStringLiteral("Invalid --mipmap-min-size value '1e9' ") + anyNumber},
        {{"--mipmap-levels=3x"}, QStringLiteral("Invalid --mipmap-levels value '3x' ") + anyNumber},
        {{"--max-pixels=100x"}, QStringLiteral("Invalid --max-pixels value '100x' ") + anyNumber},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const Parsed p = Parse(QStringList{"-i", "a.png"} + c.args);
        EXPECT_EQ(p.state.error, c.error);
    }
    // What fits is taken as before, the older options' trailing letters too.
    const Parsed p = Parse({"--width=2147483647", "--height=12px", "--mipmap-levels=$10", "--brightness=-2147483648"});
    EXPECT_TRUE(p.state.error.isEmpty()) << p.state.error.toStdString();
    EXPECT_EQ(p.s.imageWidth, INT32_MAX);
    EXPECT_EQ(p.s.imageHeight, 12);
    EXPECT_EQ(p.s.mipmapLevels, 16);
    EXPECT_EQ(p.s.imageBrightness, INT32_MIN);
}

// Our keyword options name what they take; the older ones keep reading an
// unknown word as 0.
TEST(OptionParsing, OurKeywordOptionsRefuseAnUnknownWord)
{
    // The expected errors are written out in full because they list the accepted words; adding a
    // word to one of these tables means changing its line here.
    struct Case { const char* arg; const char* error; };
    const Case cases[] = {
        {"--dds-format=bc77", "Invalid --dds-format value 'bc77' (one of: devil, bc1, bc1a, bc2, bc3, bc4, bc5, bc7, rgba8, auto)"},
        {"--dds-quality=bets", "Invalid --dds-quality value 'bets' (one of: fast, normal, best)"},
        {"--DDS-COLOR-SPACE=rgb", "Invalid --dds-color-space value 'rgb' (one of: srgb, linear)"},
        {"--dds-header=dx9", "Invalid --dds-header value 'dx9' (one of: auto, dx10)"},
        {"--mipmap-filter=lanczos", "Invalid --mipmap-filter value 'lanczos' (one of: devil, box, triangle, kaiser)"},
    };
    for (const Case& c : cases) {
        // The pause option comes after the bad one, so that seeing it set would mean the loop had
        // gone on.
        const Parsed p = Parse({"-i", "a.png", c.arg, "-p"});
        EXPECT_EQ(p.state.error, QLatin1String(c.error)) << c.arg;
        EXPECT_FALSE(p.state.pause) << c.arg;  // the loop stops at the refused option
    }
    // Case does not matter, and neither does the blank after "=", which cleaning the whole
    // parameter would leave in place.
    const Parsed known = Parse({"--dds-format= BC7 ", "--dds-quality=Best", "--mipmap-filter=kaiser"});
    EXPECT_TRUE(known.state.error.isEmpty());
    EXPECT_EQ(known.s.ddsFormat, static_cast<int8_t>(DdsFormatChoice::Bc7));
    EXPECT_EQ(known.s.ddsQuality, static_cast<int8_t>(DdsQualityChoice::Best));
    EXPECT_EQ(known.s.mipmapFilter, MipmapKaiser);
    // The older options end at 0 without an error, so a typing mistake there goes through
    // silently; scripts that rely on this keep working.
    const Parsed older = Parse({"--resize-algorithm=nearest", "--wm-text-position=somewhere"});
    EXPECT_TRUE(older.state.error.isEmpty());
    EXPECT_EQ(older.s.imageResizeAlgorithm, 0);
    EXPECT_EQ(older.s.textPosition, 0);
}

// Which options refuse is said by their row: every keyword table we added
// beyond the older ones belongs to a strict option, and no older one does.
TEST(OptionTable, TheOptionsOfOurOwnKeywordTablesAreStrict)
{
    for (const OptionRow& row : OptionTable()) {
        if (row.kind != OptionKind::Keyword) continue;
        // The comparison rests on the order of the keyword tables: those from DdsFormat onwards
        // count as new. A table inserted before it would be taken for an older one, and its option
        // would then have to be lenient for this to pass.
        EXPECT_EQ(row.strict, row.keywordTable >= DdsFormat) << row.name;
    }
}

TEST(OptionParsing, OurFlagsAreOffWithZeroNoFalseOrOff)
{
    struct Case { const char* arg; int8_t normalMap; };
    // The bare name and an empty value both mean on, and the words are compared without regard to
    // case.
    const Case cases[] = {
        {"--normal-map", 1},      {"--normal-map=", 1},      {"--normal-map=1", 1},   {"--normal-map=Yes", 1},
        {"--normal-map=true", 1}, {"--normal-map=on", 1},    {"--normal-map=0", 0},   {"--normal-map=no", 0},
        {"--normal-map=FALSE", 0}, {"--normal-map=off", 0},
    };
    for (const Case& c : cases) {
        const Parsed p = Parse({"--normal-map", c.arg});  // an earlier one on: a later off turns it off
        EXPECT_TRUE(p.state.error.isEmpty()) << c.arg;
        EXPECT_EQ(p.s.normalMap, c.normalMap) << c.arg;
    }
    // Here no earlier option has set the flag, so the off word is also accepted on its own.
    EXPECT_EQ(Parse({"--mipmap-alpha=no"}).s.mipmapAlpha, 0);
    EXPECT_EQ(Parse({"--mipmap-alpha"}).s.mipmapAlpha, 1);
    EXPECT_EQ(Parse({"--mipmap-alpha=maybe"}).state.error,
              QStringLiteral("Invalid --mipmap-alpha value 'maybe' (nothing, or one of: 1, yes, true, on, 0, no, false, off)"));
    // The older flags are set by their name, whatever follows it.
    const Parsed older = Parse({"--png-interlaced=0", "--greyscale=no"});
    EXPECT_TRUE(older.state.error.isEmpty());
    // The text after "=" is ignored by these flags, so even 0 and "no" leave them on.
    EXPECT_EQ(older.s.pngInterlaced, 1);
    EXPECT_EQ(older.s.doImageGreyscale, 1);
}

// Many options in one run, to show that they do not disturb each other and that some set more than
// the value they name.
TEST(OptionParsing, SettingsAndSideSettings)
{
    const Parsed p = Parse({QStringLiteral("-i"), QStringLiteral("a.png"), QStringLiteral("--brightness=-50"),
                            QStringLiteral("--Width=abc"), QStringLiteral("--dds-load-as=bgra"),
                            QStringLiteral("--tiff-frame-loading=xyz"), QStringLiteral("--rotation=45"),
                            QStringLiteral("--wm-image=logo.png"), QStringLiteral("--no-subfolders"),
                            QStringLiteral("--gamma=2.5"), QStringLiteral("--jpg-bpp=24"),
                            QStringLiteral("--wm-image-rotation=30"), QStringLiteral("--threshold=$80"),
                            QStringLiteral("--resize-algorithm= Lanczos "), QStringLiteral("-v")});
    EXPECT_TRUE(p.state.error.isEmpty());
    // An input on the command line is what makes this a console run; the run without one further
    // down gives 0.
    EXPECT_EQ(p.job.consoleRun, 1);
    EXPECT_EQ(p.job.inputArgument, QStringLiteral("a.png"));
    EXPECT_EQ(p.s.imageBrightness, -50);
    // Giving a brightness also switches on the step that applies it; resizing, rotation and
    // threshold work the same way below.
    EXPECT_EQ(p.s.doImageColorCorrection, 1);
    EXPECT_EQ(p.s.imageWidth, 0);
    // The width was "abc" and is read as 0, yet resizing is switched on, because that follows from
    // the option being given and not from its value.
    EXPECT_EQ(p.s.doImageResize, 1);
    EXPECT_EQ(p.s.ddsLoadAs, 1);
    EXPECT_EQ(p.s.tiffFrameLoading, 0);
    EXPECT_EQ(p.s.imageRotation, 45);
    EXPECT_EQ(p.s.doImageRotation, 1);
    // The watermark's own angle is kept apart from the picture's 45 degrees set above.
    EXPECT_EQ(p.s.wmImageRotation, 30);
    EXPECT_EQ(p.s.image, QStringLiteral("logo.png"));
    // The image option sets this field to 2, not to a plain 1.
    EXPECT_EQ(p.s.doWatermark, 2);
    EXPECT_EQ(p.s.keepSubfolders, 0);
    EXPECT_FLOAT_EQ(p.s.imageGamma, 2.5f);
    EXPECT_EQ(p.s.jpgBpp, 24);
    // The dollar sign marks hexadecimal: $80 is 128.
    EXPECT_EQ(p.s.imageThreshold, 128);
    EXPECT_EQ(p.s.doImageThreshold, 1);
    EXPECT_EQ(p.s.imageResizeAlgorithm, 5);
}

TEST(OptionParsing, RunOptionsAndOrder)
{
    const Parsed p = Parse({QStringLiteral("--output=/out"), QStringLiteral("-c"), QStringLiteral("dds"),
                            QStringLiteral("-d"), QStringLiteral("-q"), QStringLiteral("--width=10"),
                            QStringLiteral("--width=20"), QStringLiteral("--wm-solid-opacity=50"),
                            QStringLiteral("--fr-solid-opacity=60"), QStringLiteral("--unknown=1"), QStringLiteral("foo")});
    // Neither the unknown option nor the bare word "foo" is an error; the loop passes over both.
    EXPECT_TRUE(p.state.error.isEmpty());
    EXPECT_EQ(p.job.consoleRun, 0);  // no input: the window would open
    EXPECT_EQ(p.job.outputFolder, QStringLiteral("/out"));
    EXPECT_EQ(p.job.outputFormat, QStringLiteral("dds"));
    EXPECT_EQ(p.job.runMode, QStringLiteral("DEBUG"));
    EXPECT_TRUE(p.state.quiet);
    // Options are applied in order, so the later of the two widths remains.
    EXPECT_EQ(p.s.imageWidth, 20);
    EXPECT_EQ(p.s.solidOpacity, 60);  // the profile-only key is ignored on the command line
}

// The file after --window is optional. The next argument is taken unless it is empty or starts
// like an option, and a missing file is no error.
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
        EXPECT_TRUE(p.state.error.isEmpty());
        EXPECT_EQ(p.state.windowFile, QString::fromUtf8(c.file));
        EXPECT_EQ(p.job.consoleRun, c.console ? 1 : 0);
    }
    // The argument that was not taken as a file is still read as an option in its own right.
    EXPECT_EQ(Parse({QStringLiteral("--window"), QStringLiteral("-d")}).job.runMode, QStringLiteral("DEBUG"));
}

// What a start hands to a window already open: only a start that opens the
// window and nothing else, its file as an absolute name in bytes.
TEST(OptionParsing, AWindowOnlyStartNamesItsFileAbsolutely)
{
    // The expected names are built in bytes, as the result is, because a name that is not UTF-8
    // would not survive a trip through QString.
    const QByteArray here = QFile::encodeName(QDir::currentPath());
    const QByteArray oldHome = qgetenv("HOME");
    // A known home folder makes the "~" case independent of who runs the tests. The variable
    // belongs to the whole process, so it is put back after the loop.
    qputenv("HOME", "/home/artist");
    struct Case {
        QList<QByteArray> args;
        bool windowOnly;
        QByteArray file;
    };
    // A single further option is enough to make the answer false, and the file is then empty even
    // if one was named. Relative names go below the current folder, "~" becomes the home folder,
    // and a file URL is decoded from its percent form.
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
        // Filled beforehand so that the rows expecting an empty name prove that the call clears
        // it.
        QByteArray file = "left over";
        EXPECT_EQ(WindowOnlyStart(c.args, file), c.windowOnly);
        EXPECT_EQ(file, c.file);
    }
    qputenv("HOME", oldHome);
}

// 201 parameters in all. Had the loop stopped at 128, the width would be 128 and the height would
// not be 777.
TEST(OptionParsing, EveryParameterIsAddressedBeyond128)
{
    QStringList args;
    for (int i = 0; i < 200; ++i) args << QStringLiteral("--width=%1").arg(i + 1);
    args << QStringLiteral("--height=777");
    const Parsed p = Parse(args);
    EXPECT_EQ(p.s.imageWidth, 200);
    EXPECT_EQ(p.s.imageHeight, 777);
}

// A profile that cannot be found ends in its own error and does not silently leave the defaults in
// place.
TEST(OptionParsing, MissingProfileIsAnError)
{
    const Parsed p = Parse({QStringLiteral("--profile=/no/such/profile.ini")});
    EXPECT_EQ(p.state.error, QStringLiteral("Invalid profile file"));
}

TEST(HelpText, FillsProgramNameAndFormat)
{
    const QStringList lines = HelpLines(QStringLiteral("quorvel"));
    // The size is asserted and not just expected, because the fixed positions read below would lie
    // outside a shorter list.
    ASSERT_EQ(lines.size(), 36);
    EXPECT_EQ(lines[0], QStringLiteral(" "));
    EXPECT_EQ(lines[1], QStringLiteral("Usage: quorvel -i <filename> [options]"));
    EXPECT_EQ(lines[4], QStringLiteral("  quorvel -i c:\\tmp\\example.png"));
    EXPECT_EQ(lines[13], QStringLiteral("  -c STR, --conversion=STR  Set output extension, STR = (jpg | bmp | ...)"));
    EXPECT_EQ(lines[35], QStringLiteral("  -v, --version             Display version information and exit"));
    // The lines are templates with places for the program name and the format, so a percent sign
    // left over means that one was not filled.
    for (const QString& line : lines) EXPECT_FALSE(line.contains(u'%')) << line.toStdString();
}

TEST(Banner, FourLinesWithThePlainNotice)
{
    const QStringList lines = BannerLines();
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], QStringLiteral("Tavrolin PNG to DDS 2.5"));
    // Only the start of the notice is compared, so its remaining text can change without breaking
    // the test.
    EXPECT_TRUE(lines[1].startsWith(QLatin1String("(c) ")));
    EXPECT_EQ(lines[3], QStringLiteral(" "));
}
