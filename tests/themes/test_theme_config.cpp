/*
 * Pins down how a theme's configuration text is read and which names a theme may use. Tables of
 * inputs and expected results drive the tests for value lookup, picture entry names and theme ids;
 * the conversion from raw bytes is checked directly. The checks are EXPECTs, so one failing row
 * does not hide those after it.
 */
#include "gui/theme_config.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

// `what` is not an input; it is printed when the row fails, to tell which rule broke.
struct ValueCase {
    const char* what;
    const char* text;
    const char* section;
    const char* key;
    const char* expected;
};

// Several rows fix quirks, not just ordinary syntax. Trimming runs in two passes, blanks before
// tabs: a tab, a blank, "x" and a blank lose the last blank, then the tab, which leaves " x". A
// key matches any line that begins with it, so "Convert" finds "ConvertBig" when that line comes
// first.
const ValueCase kValueCases[] = {
    {"plain", "[Theme]\r\nName=Hand Drawn\r\n", "Theme", "Name", "Hand Drawn"},
    {"other case, blanks around =", "[theme]\r\nname = Hand Drawn\r\n", "Theme", "Name", "Hand Drawn"},
    {"LF line ends yield nothing", "[Theme]\nName = Hand Drawn\n", "Theme", "Name", ""},
    {"last line needs CR LF", "[Theme]\r\nName = Hand Drawn", "Theme", "Name", ""},
    {"key on the header line", "[Theme]Name = x\r\n", "Theme", "Name", ""},
    {"missing section", "[Icons]\r\nName = x\r\n", "Theme", "Name", ""},
    {"key only in the next section", "[Theme]\r\n[Icons]\r\nName = x\r\n", "Theme", "Name", ""},
    {"key before the section", "Name = y\r\n[Theme]\r\nFoo = 1\r\n", "Theme", "Name", ""},
    {"a bracket in a value ends the section", "[Theme]\r\nA = [x]\r\nName = y\r\n", "Theme", "Name", ""},
    {"prefix match, first line wins", "[Icons]\r\nConvertBig = a\r\nConvert = b\r\n", "Icons", "Convert", "a"},
    {"value ends at the second =", "[Theme]\r\nName = a = b\r\n", "Theme", "Name", "a"},
    {"no = gives nothing", "[Theme]\r\nName\r\nOther = 2\r\n", "Theme", "Name", ""},
    {"blanks go before tabs", "[Theme]\r\nName =\t x \r\n", "Theme", "Name", " x"},
    {"blanks, then tabs from both ends", "[Theme]\r\nName = \t\tx\t \r\n", "Theme", "Name", "x"},
    {"empty value", "[Theme]\r\nName =\r\n", "Theme", "Name", ""},
    {"second section", "[Theme]\r\nName = T\r\n[Icons]\r\nHelp = help\r\n", "Icons", "Help", "help"},
    {"section found case-insensitively", "[BUTTONS]\r\nconvert = big.PNG\r\n", "Buttons", "Convert", "big.PNG"},
};

TEST(ThemeConfigValue, FollowsEveryLineRule)
{
    for (const ValueCase& c : kValueCases) {
        EXPECT_EQ(ThemeConfigValue(QString::fromLatin1(c.text), QString::fromLatin1(c.section),
                                   QString::fromLatin1(c.key)),
                  QString::fromLatin1(c.expected))
            << c.what;
    }
}

TEST(ThemeConfigText, StopsAtTheFirstZeroAndReadsLatin1)
{
    // The length is given because QByteArray would otherwise stop at the zero itself and the test
    // would prove nothing.
    EXPECT_EQ(ThemeConfigText(QByteArray("abc\0def", 7)), QStringLiteral("abc"));
    // Byte E9 is an accented e in Latin-1; the expected text spells the same letter as UTF-8.
    EXPECT_EQ(ThemeConfigText(QByteArray("caf\xe9")), QString::fromUtf8("caf\xc3\xa9"));
    EXPECT_EQ(ThemeConfigText(QByteArray()), QString());
}

TEST(ThemeImageEntryName, BaseNamesGetSizeAndExtension)
{
    struct Case { const char* value; int pixels; const char* entry; };
    // A value containing ".png" in either case is taken as a complete entry name, even with more
    // text after it. Other values, the empty one included, get the size and extension added.
    const Case cases[] = {
        {"convert", 16, "convert_16.png"},
        {"convert", 64, "convert_64.png"},
        {"convert.PNG", 16, "convert.PNG"},
        {"icons/big.png.bak", 32, "icons/big.png.bak"},
        {"", 16, "_16.png"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ThemeImageEntryName(QString::fromLatin1(c.value), c.pixels), QString::fromLatin1(c.entry)) << c.value;
}

TEST(IsThemeId, RefusesWhatCouldLeaveTheFolder)
{
    struct Case { QString id; bool ok; };
    // One leading dot is allowed, but two are refused even when a name follows, as in "..x". The
    // last row holds a zero character, which could cut a path short.
    const Case cases[] = {
        {QStringLiteral("handdrawn"), true},  {QStringLiteral("Theme 2"), true},
        {QStringLiteral(".hidden"), true},    {QString(), false},
        {QStringLiteral("a/b"), false},       {QStringLiteral("/etc/x"), false},
        {QStringLiteral(".."), false},        {QStringLiteral("..x"), false},
        {QStringLiteral("a") + QChar(u'\0'), false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsThemeId(c.id), c.ok) << c.id.toStdString();
}

}  // namespace
}  // namespace quorvel
