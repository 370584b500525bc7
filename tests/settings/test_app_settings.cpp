/*
 * Checks the table that ties a group and key to a field of AppSettings, the defaults that
 * ResetSettings writes, and the conversion of colours to and from hex text. FindSetting picks a
 * row, and SetSettingNumber and SettingText then write or read the record through that row. Each
 * test that needs a record makes its own, so the order of the tests does not matter.
 */
#include "settings/app_settings.h"

#include <gtest/gtest.h>

#include <QSet>

using namespace quorvel;

TEST(SettingsTable, KeysAreUniqueWithinTheirGroup)
{
    QSet<QString> seen;
    for (const SettingRow& row : SettingsTable()) {
        // Keys are compared in upper case because the lookup ignores case: two keys that differ
        // only in case could not be told apart.
        const QString id = QString::fromLatin1(row.group) + u'/' + QString::fromLatin1(row.key).toUpper();
        EXPECT_FALSE(seen.contains(id)) << id.toStdString();
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), static_cast<int>(SettingsTable().size()));
}

TEST(SettingsTable, FindsKeysWithoutRegardToCase)
{
    // "Image Rotation" exists in both groups, so the group has to take part in the search. The
    // numbers 45 and 90 then show that each row leads to its own field.
    const SettingRow* transform = FindSetting(QStringLiteral("transform"), QStringLiteral("image rotation"));
    const SettingRow* watermark = FindSetting(QStringLiteral("Watermark"), QStringLiteral("Image Rotation"));
    ASSERT_NE(transform, nullptr);
    ASSERT_NE(watermark, nullptr);
    EXPECT_NE(transform, watermark);
    AppSettings s;
    SetSettingNumber(s, *transform, 45);
    SetSettingNumber(s, *watermark, 90);
    EXPECT_EQ(s.imageRotation, 45);
    EXPECT_EQ(s.wmImageRotation, 90);
    EXPECT_EQ(FindSetting(QString(), QStringLiteral("No Such Key")), nullptr);
}

TEST(SettingsTable, NarrowFieldsKeepTheirLowBits)
{
    AppSettings s;
    SetSettingNumber(s, *FindSetting(QStringLiteral("Frame"), QStringLiteral("Do Frame")), 300);
    // 300 is 0x12C; its low byte 0x2C is 44. A number too large for the field is neither refused
    // nor limited to the maximum.
    EXPECT_EQ(s.doFrame, 44);
    SetSettingNumber(s, *FindSetting(QStringLiteral("Transform"), QStringLiteral("Image Width")), 0x1'0000'0005LL);
    // Bit 32 does not fit into the field and is lost, which leaves 5.
    EXPECT_EQ(s.imageWidth, 5);
}

struct DefaultCase {
    const char* group;
    const char* key;
    const char* text;
};

TEST(ResetSettings, GivesTheTableDefaults)
{
    AppSettings s;
    // The desktop size decides the window position: (1920 - 510) / 2 = 705 and (1080 - 260) / 2 =
    // 410.
    ResetSettings(s, false, {1920, 1080});
    const DefaultCase cases[] = {
        {"General", "CFG", "17"},           {"General", "Language", "en"},
        {"General", "Update Range", "2"},   {"General", "Save Window Position", "1"},
        {"Window", "Width", "510"},          {"Window", "Height", "260"},
        {"Window", "X", "705"},              {"Window", "Y", "410"},
        {"Interface", "UI Theme", "handdrawn"}, {"Interface", "UI Size", "2"},
        {"Input", "Format", "png"},          {"Output", "Format", "dds"},
        {"Output", "JPG Quality", "95"},     {"Input", "RAW Tone Mapping", "2"},
        {"Transform", "Keep Aspect Ratio", "1"}, {"Transform", "Image Resize Algorithm", "3"},
        {"Transform", "Image Rotation Back Color", "000000"},
        {"Adjustment", "Image Gamma", "1.000000"}, {"Frame", "Solid Opacity", "255"},
        {"Watermark", "Font", "Arial"},      {"Watermark", "Font Size", "14"},
        {"Watermark", "Font Color", "FFFFFF"}, {"Watermark", "Back Opacity", "1"},
        {"Watermark", "Text Position", "8"}, {"Watermark", "Image Scale", "10"},
        {"Watermark", "Fonts", "Arial,Tahoma,Verdana"},
        {"Watermark", "Back Colors", "000000,FFFFFF,FF0000,FF8000,FFFF00,008000,00FFFF,0000FF,8000FF"},
        {"Advanced", "Filename Mask", "%filename%.%ext%"}, {"Advanced", "Out Folders Number", "5"},
        {"Advanced", "Keep Subfolders", "1"}, {"File", "CsvDelimiter", ","},
        {"File", "Recent Out Folders", ""},
    };
    for (const DefaultCase& c : cases) {
        const SettingRow* row = FindSetting(QLatin1String(c.group), QLatin1String(c.key));
        ASSERT_NE(row, nullptr) << c.key;
        // Numbers are compared as the text SettingText makes of them, so the form counts too:
        // gamma has six decimals.
        EXPECT_EQ(SettingText(s, *row), QLatin1String(c.text)) << c.group << "/" << c.key;
    }
    EXPECT_TRUE(s.text.contains(QLatin1String("Tavrolin")));
    EXPECT_GT(s.updateDate, 0);
    EXPECT_EQ(s.customTimestamp, s.updateDate);
}

TEST(ResetSettings, CentresOnlyWhereTheDesktopIsLargeEnough)
{
    struct Case { DesktopSize desktop; int x; int y; };
    // The desktop must be larger than the 510 x 260 window; an equal or unknown size gives 100,
    // 100. With 511 x 261 the spare pixel halves to 0, and 1024 x 768 gives (1024 - 510) / 2 = 257
    // and (768 - 260) / 2 = 254.
    const Case cases[] = {{{0, 0}, 100, 100}, {{510, 260}, 100, 100}, {{511, 261}, 0, 0}, {{1024, 768}, 257, 254}};
    for (const Case& c : cases) {
        AppSettings s;
        ResetSettings(s, false, c.desktop);
        EXPECT_EQ(s.x, c.x) << c.desktop.width;
        EXPECT_EQ(s.y, c.y) << c.desktop.height;
    }
}

TEST(ResetSettings, ConsoleKeepsNoAspectRatioAndEmptiesHistory)
{
    AppSettings s;
    // Filled beforehand, so that the empty lists below come from the reset and not from a new
    // record.
    s.recentOutFolders = QStringLiteral("/a\t/b");
    s.recentFiles = QStringLiteral("x");
    ResetSettings(s, true);
    EXPECT_EQ(s.keepAspectRatio, 0);
    EXPECT_TRUE(s.recentOutFolders.isEmpty());
    EXPECT_TRUE(s.recentFiles.isEmpty());
}

TEST(Colours, HexToColourAndBack)
{
    struct Case { const char* text; uint32_t value; };
    // Red sits in the lowest byte, so "FF8000" becomes 0x0080FF. A text that is not six digits
    // long gives 0, the same as black. Each pair is read by itself up to the first wrong
    // character: "G0" counts as 0 and "1G" as 1, while the other pairs keep their values.
    const Case cases[] = {
        {"FF8000", 0x0080FF}, {"ff8000", 0x0080FF}, {"0A00FF", 0xFF000A}, {"000", 0},
        {"FF80001", 0},       {"", 0},               {"G0FF00", 0x00FF00}, {"1G0000", 1},
    };
    for (const Case& c : cases) EXPECT_EQ(HexToColour(QLatin1String(c.text)), c.value) << c.text;
    // Each byte is written as two upper-case digits, so 10 becomes "0A" and the text stays six
    // characters long.
    EXPECT_EQ(ColourToHex(10 | (0 << 8) | (255 << 16)), QStringLiteral("0A00FF"));
    EXPECT_EQ(ColourToHex(0x0080FF), QStringLiteral("FF8000"));
}
